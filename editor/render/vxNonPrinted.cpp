/*
 * Holds the characters, colour and font that stand for blanks, tabs and line ends, and draws one
 * mark at a time on a canvas. The colour has no field of its own: it is kept in the font, so it
 * applies with or without UseFont. Changes of look go through Repaint, which calls OnChange while
 * the marks are visible, and a change of visibility calls OnLayoutChange instead. DrawMark asks
 * MarkFor for the mark, sets up the canvas and writes one character.
 */
#include "vxNonPrinted.h"

#include "TCanvas.h"

TNonPrinted::TNonPrinted(QObject *Owner) : TPersistent(Owner), FFont(new TFont(this))
{
    FFont->SetColor(clSilver);
    connect(FFont, &TFont::Changed, this, [this] {
        if (FVisible && FUseFont)
            Repaint();
    });
}

void TNonPrinted::Repaint(bool Always)
{
    if ((Always || FVisible) && OnChange)
        OnChange();
}

void TNonPrinted::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (OnLayoutChange)
        OnLayoutChange();
}

void TNonPrinted::SetColor(TColor Value)
{
    if (Value == FFont->Color())
        return;
    // With UseFont on, the font's own signal would repaint as well; holding it back leaves the one
    // call below, which also serves when UseFont is off.
    const QSignalBlocker quiet(FFont);
    FFont->SetColor(Value);
    Repaint();
}

void TNonPrinted::SetUseFont(bool Value)
{
    if (Value == FUseFont)
        return;
    FUseFont = Value;
    Repaint();
}

void TNonPrinted::SetFont(TFont *Value)
{
    if (Value && Value != FFont)
        FFont->Assign(*Value);
}

void TNonPrinted::SetMark(QChar &Mark, const QString &Value)
{
    if (Value.isEmpty() || Value[0] == Mark)
        return;
    Mark = Value[0];
    Repaint();
}

void TNonPrinted::SetTabChar(const QString &Value) { SetMark(FTabChar, Value); }
void TNonPrinted::SetSpaceChar(const QString &Value) { SetMark(FSpaceChar, Value); }
void TNonPrinted::SetLineBreakChar(const QString &Value) { SetMark(FLineBreakChar, Value); }

void TNonPrinted::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TNonPrinted *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    FTabChar = other->FTabChar;
    FSpaceChar = other->FSpaceChar;
    FLineBreakChar = other->FLineBreakChar;
    {
        // The font's signal is held back until the other fields are copied, so listeners hear
        // once, with the new state complete.
        const QSignalBlocker quiet(FFont);
        FFont->Assign(*other->FFont);
    }
    FUseFont = other->FUseFont;
    if (FVisible != other->FVisible)
        SetVisible(other->FVisible);
    else
        Repaint();
}

QChar TNonPrinted::MarkFor(QChar C) const
{
    switch (C.unicode()) {
    case u'\t': return FTabChar;
    case u' ': return FSpaceChar;
    case u'\r':
    case u'\n': return FLineBreakChar;
    default: return QChar();
    }
}

void TNonPrinted::PrepareCanvas(TCanvas &Canvas, const TFont &TextFont) const
{
    if (FUseFont) {
        Canvas.Font().Assign(*FFont);
    } else {
        Canvas.Font().Assign(TextFont);
        Canvas.Font().SetColor(FFont->Color());
    }
    // The clear brush keeps the background already painted behind the mark.
    Canvas.Brush().SetStyle(bsClear);
}

void TNonPrinted::DrawMark(TCanvas &Canvas, int X, int Y, QChar C, const TFont &TextFont) const
{
    const QChar mark = MarkFor(C);
    if (mark.isNull())
        return;
    PrepareCanvas(Canvas, TextFont);
    Canvas.TextOut(X, Y, QString(mark));
}
