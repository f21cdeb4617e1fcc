#pragma once
// The editor control's own hints: their settings (THintProps) and the window that shows them
// (TSyntHintWindow). What triggers a hint and how it is placed is the control's
// (vxSyntMemoHints.cpp).

#include "Components.h"
#include "ImageList.h"
#include "TFont.h"
#include "vxSyntAnalStyles.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCanvas;
class TComplexRender;
class THintProps;
class TLineInfo;

// What a hint window reads of the editor control whose hints it shows; the control fills it in.
// A window without one (a bare window) shows plain text only.
struct TSyntHintSite {
    // The control's hint settings (formatted mode, its images and styles) and font.
    std::function<const THintProps *()> Props;
    std::function<TFont *()> Font;
    // The width of the control's text area: the widest a hint grows by default.
    std::function<int()> TextWidth;
    std::function<std::unique_ptr<TCanvas>()> CreateCanvas;
    // The control's text lines: their number, and one laid out into Info or painted from it at Rect.
    std::function<int()> LineCount;
    std::function<void(TCanvas &Canvas, TLineInfo *Info, int Line, const QRect &Rect)> LayoutLine;
    std::function<void(TCanvas &Canvas, TLineInfo *Info, int Line, const QRect &Rect)> PaintLine;
};

// A top-level tool-tip window in the hint colour with a one-pixel frame, owned by its control. It
// never takes the focus. Its content is in one of three modes:
//   lines mode      text lines First..Last of the control, drawn by the control's line renderer;
//   formatted mode  the text as markup drawn by a TComplexRender (HintProps.Formated);
//   plain mode      the text, word-wrapped, in the hint font.
class TSyntHintWindow : public QWidget {
    Q_OBJECT
public:
    // Owner: the editor control whose hints the window shows (any widget for a bare window).
    explicit TSyntHintWindow(QWidget *Owner);
    ~TSyntHintWindow() override;
    // Given by the control the window shows hints of.
    void SetSite(TSyntHintSite Site) { FSite = std::move(Site); }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFont *Font() const { return FFont; }
    QString Text() const { return FText; }
    void SetText(const QString &Value) { FText = Value; }

    // Enters lines mode for text lines First..Last.
    void SetLines(int First, int Last);
    bool LinesMode() const { return FLinesMode; }
    int FirstLine() const { return FFirstLine; }
    int LastLine() const { return FLastLine; }
    // Drops whatever the window showed (plain mode again).
    void ClearContent();
    // The size the content wants within MaxWidth (<= 0: the control's text width), with its frame.
    QRect CalcHintRect(int MaxWidth, const QString &Hint);
    // Takes Text and shows the window at Rect (screen coordinates) without activating it.
    void ActivateHint(const QRect &Rect, const QString &Text);
    // Draws the content (not the frame or the background) on Canvas within the client rectangle.
    void PaintContent(TCanvas &Canvas);
    // The renderer of formatted mode (null in the other modes).
    TComplexRender *Render() const { return FRender.get(); }

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    bool FormattedMode() const;

    std::optional<TSyntHintSite> FSite;
    TColor FColor = TColor(0xC6FFFF);
    TFont *FFont;
    QString FText;
    bool FLinesMode = false;
    int FFirstLine = 0;
    int FLastLine = -1;
    std::vector<std::unique_ptr<TLineInfo>> FLayouts;
    std::unique_ptr<TCanvas> FMeasure; // the canvas the formatted renderer measured on
    std::unique_ptr<TComplexRender> FRender;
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
    Q_PROPERTY(TImageList *Images READ Images WRITE SetImages)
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
    Q_CLASSINFO("default:Images", "nil")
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
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value) { FImages = Value; }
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
    QPointer<TImageList> FImages;
    bool FFormated = false;
    bool FShowFirstLine = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(THintProps::TSyntShowHints)
