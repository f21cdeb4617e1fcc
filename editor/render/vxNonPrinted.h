#pragma once
// Visible marks for blanks, tabs and line ends. The marks are single characters; the ones of a new
// control are U+203A (tab), U+00B7 (blank) and U+00B6 (line end).

#include "Components.h"
#include "TFont.h"

#include <QString>
#include <functional>

class TCanvas;

class TNonPrinted : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool UseFont READ UseFont WRITE SetUseFont)
    Q_PROPERTY(TFont *Font READ Font WRITE SetFont)
    Q_PROPERTY(QString TabChar READ TabChar WRITE SetTabChar)
    Q_PROPERTY(QString SpaceChar READ SpaceChar WRITE SetSpaceChar)
    Q_PROPERTY(QString LineBreakChar READ LineBreakChar WRITE SetLineBreakChar)
    Q_CLASSINFO("default:Visible", "False")
    Q_CLASSINFO("default:Color", "clSilver")
    Q_CLASSINFO("default:UseFont", "False")
    Q_CLASSINFO("default:TabChar", "#8250")
    Q_CLASSINFO("default:SpaceChar", "#183")
    Q_CLASSINFO("default:LineBreakChar", "#182")
public:
    explicit TNonPrinted(QObject *Owner = nullptr);

    bool Visible() const { return FVisible; }
    // A change re-lays out every line (OnLayoutChange).
    void SetVisible(bool Value);
    // The colour of the marks is the colour of Font.
    TColor Color() const { return FFont->Color(); }
    void SetColor(TColor Value);
    bool UseFont() const { return FUseFont; }
    void SetUseFont(bool Value);
    TFont *Font() const { return FFont; }
    // Copies Value.
    void SetFont(TFont *Value);
    // The marks; a value is cut to its first character and an empty one is ignored.
    QString TabChar() const { return QString(FTabChar); }
    void SetTabChar(const QString &Value);
    QString SpaceChar() const { return QString(FSpaceChar); }
    void SetSpaceChar(const QString &Value);
    QString LineBreakChar() const { return QString(FLineBreakChar); }
    void SetLineBreakChar(const QString &Value);
    QChar TabMark() const { return FTabChar; }
    QChar SpaceMark() const { return FSpaceChar; }
    QChar LineBreakMark() const { return FLineBreakChar; }

    // The mark drawn for C: TabChar for a tab, SpaceChar for a blank, LineBreakChar for a CR or
    // LF (the line end); a null character for anything else.
    QChar MarkFor(QChar C) const;
    // Sets Canvas up for the marks: Font with UseFont, else TextFont in Color; a clear brush.
    void PrepareCanvas(TCanvas &Canvas, const TFont &TextFont) const;
    // Draws the mark of C with its cell's top-left corner at (X, Y); nothing for other characters.
    void DrawMark(TCanvas &Canvas, int X, int Y, QChar C, const TFont &TextFont) const;

    // Copies the three marks, the font, Visible and UseFont.
    void Assign(const TPersistent *Source) override;

    // Repaint (a mark or colour changed while visible) and re-layout (Visible changed).
    std::function<void()> OnChange;
    std::function<void()> OnLayoutChange;

private:
    void Repaint(bool Always = false);
    void SetMark(QChar &Mark, const QString &Value);

    bool FVisible = false;
    bool FUseFont = false;
    TFont *FFont;
    QChar FTabChar = QChar(0x203A);
    QChar FSpaceChar = QChar(0x00B7);
    QChar FLineBreakChar = QChar(0x00B6);
};
