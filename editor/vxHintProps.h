#pragma once
// The editor control's own hints: their settings (THintProps) and the window that shows them
// (TSyntHintWindow). What triggers a hint and what it shows arrive with the hint work; here are
// the settings, the window and cancelling.

#include "Components.h"
#include "TFont.h"
#include "vxSyntAnalStyles.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// A top-level tool-tip window in the hint colour, owned by its control.
class TSyntHintWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSyntHintWindow(QWidget *Owner);

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont *Font() const { return FFont; }
    // Drops whatever the window showed (plain mode again).
    void ClearContent() { FText.clear(); }
    QString Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }

private:
    TColor FColor = TColor(0xC6FFFF);
    TFont *FFont;
    QString FText;
};

class THintProps : public TPersistent {
    Q_OBJECT
public:
    enum TSyntShowHint { shScroll = 0x1, shCollapsed = 0x2, shGutter = 0x4, shTokens = 0x8 };
    Q_DECLARE_FLAGS(TSyntShowHints, TSyntShowHint)
    Q_FLAG(TSyntShowHints)

private:
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(TSyntShowHints ShowHints READ ShowHints WRITE SetShowHints)
    Q_PROPERTY(int DelayBefore READ DelayBefore WRITE SetDelayBefore)
    Q_PROPERTY(int TimeCollapsed READ TimeCollapsed WRITE SetTimeCollapsed)
    Q_PROPERTY(int TimeGutter READ TimeGutter WRITE SetTimeGutter)
    Q_PROPERTY(int TimeTokens READ TimeTokens WRITE SetTimeTokens)
    Q_PROPERTY(int CollapsedLines READ CollapsedLines WRITE SetCollapsedLines)
    Q_PROPERTY(TSyntStyles *Styles READ Styles WRITE SetStyles)
    Q_PROPERTY(bool Formated READ Formated WRITE SetFormated)
    Q_PROPERTY(bool ShowFirstLine READ ShowFirstLine WRITE SetShowFirstLine)
    Q_CLASSINFO("default:Color", "$C6FFFF")
    Q_CLASSINFO("default:ShowHints", "[shScroll, shCollapsed, shGutter, shTokens]")
    Q_CLASSINFO("default:DelayBefore", "500")
    Q_CLASSINFO("default:TimeCollapsed", "10000")
    Q_CLASSINFO("default:TimeGutter", "5000")
    Q_CLASSINFO("default:TimeTokens", "10000")
    Q_CLASSINFO("default:CollapsedLines", "20")
    Q_CLASSINFO("default:Styles", "nil")
    Q_CLASSINFO("default:Formated", "False")
    Q_CLASSINFO("default:ShowFirstLine", "False")

public:
    // Window: the hint window whose font and colour these settings are (null for a copy).
    explicit THintProps(TSyntHintWindow *Window, QObject *Owner = nullptr);

    TFont *Font() const { return FWindow ? FWindow->Font() : FFont; }
    void SetFont(TFont *Value);
    TColor Color() const { return FWindow ? FWindow->Color() : FColor; }
    void SetColor(TColor Value);
    TSyntShowHints ShowHints() const { return FShowHints; }
    void SetShowHints(TSyntShowHints Value) { FShowHints = Value; }
    // The four times and CollapsedLines raise "Time must be greater 0" for a value below 1 and
    // keep the old one.
    int DelayBefore() const { return FDelayBefore; }
    void SetDelayBefore(int Value) { SetTime(FDelayBefore, Value); }
    int TimeCollapsed() const { return FTimeCollapsed; }
    void SetTimeCollapsed(int Value) { SetTime(FTimeCollapsed, Value); }
    int TimeGutter() const { return FTimeGutter; }
    void SetTimeGutter(int Value) { SetTime(FTimeGutter, Value); }
    int TimeTokens() const { return FTimeTokens; }
    void SetTimeTokens(int Value) { SetTime(FTimeTokens, Value); }
    int CollapsedLines() const { return FCollapsedLines; }
    void SetCollapsedLines(int Value) { SetTime(FCollapsedLines, Value); }
    TSyntStyles *Styles() const { return FStyles; }
    void SetStyles(TSyntStyles *Value) { FStyles = Value; }
    bool Formated() const { return FFormated; }
    void SetFormated(bool Value) { FFormated = Value; }
    bool ShowFirstLine() const { return FShowFirstLine; }
    void SetShowFirstLine(bool Value) { FShowFirstLine = Value; }

    // Copies Font, Color, ShowHints, DelayBefore, TimeCollapsed, TimeGutter and TimeTokens.
    void Assign(const TPersistent *Source) override;

private:
    static void SetTime(int &Field, int Value);

    QPointer<TSyntHintWindow> FWindow;
    TFont *FFont; // used when there is no window
    TColor FColor = TColor(0xC6FFFF);
    TSyntShowHints FShowHints = TSyntShowHints(shScroll | shCollapsed | shGutter | shTokens);
    int FDelayBefore = 500;
    int FTimeCollapsed = 10000;
    int FTimeGutter = 5000;
    int FTimeTokens = 10000;
    int FCollapsedLines = 20;
    QPointer<TSyntStyles> FStyles;
    bool FFormated = false;
    bool FShowFirstLine = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(THintProps::TSyntShowHints)
