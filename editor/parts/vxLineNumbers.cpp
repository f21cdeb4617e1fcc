/*
 * Holds the line-number settings, turns a 0-based line index into its gutter text and works out
 * the width of an auto-sized band. LineCountChanged records the count and raises OnSizeChange;
 * UpdateWidth then measures from that stored count, so the count must be set first.
 */
#include "vxLineNumbers.h"

#include "vxGutter.h"

#include "TCanvas.h"

TLineNumbers::TLineNumbers(QObject *Owner) : TPersistent(Owner), FFont(new TFont(this))
{
    // Set before the connect, so this initial size raises no notice.
    FFont->SetSize(7);
    connect(FFont, &TFont::Changed, this, [this] {
        if (FVisible && OnChange)
            OnChange();
        if (OnSizeChange)
            OnSizeChange();
    });
}

void TLineNumbers::SetFont(TFont *Value)
{
    if (Value && Value != FFont)
        FFont->Assign(*Value);
}

void TLineNumbers::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TLineNumbers *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    {
        // Holds back the font's notice until all settings are copied; both callbacks follow below.
        // FLineCount is not copied and keeps its own value.
        const QSignalBlocker quiet(FFont);
        FFont->Assign(*other->FFont);
    }
    FVisible = other->FVisible;
    FUnderColor = other->FUnderColor;
    FMargin = other->FMargin;
    FAlignment = other->FAlignment;
    FVertAlignment = other->FVertAlignment;
    FBand = other->FBand;
    FFirstLineNumber = other->FFirstLineNumber;
    FNumberingStart = other->FNumberingStart;
    FNumberingEnd = other->FNumberingEnd;
    FNumberingStyle = other->FNumberingStyle;
    FAutoSize = other->FAutoSize;
    if (OnChange)
        OnChange();
    if (OnSizeChange)
        OnSizeChange();
}

void TLineNumbers::LineCountChanged(int LineCount)
{
    FLineCount = LineCount;
    if (FAutoSize && FVisible && OnSizeChange)
        OnSizeChange();
}

int TLineNumbers::UpdateWidth(TCanvas &Canvas, TGutter &Gutter) const
{
    if (!FAutoSize || !FVisible)
        return -1;
    int digits = 1;
    // Counts decimal digits by repeated division: 1234 gives 4, and 0 still gives 1. If "8" is 6
    // pixels wide, 4 digits make a width of 26.
    for (int n = FLineCount; n >= 10; n /= 10)
        ++digits;
    Canvas.Font().Assign(*FFont);
    const int width = digits * Canvas.TextWidth(QStringLiteral("8")) + 2;
    if (FBand >= 0 && FBand < Gutter.Bands()->Count())
        Gutter.Bands()->Items(FBand)->SetWidth(width);
    else
        Gutter.SetWidth(width);
    return width;
}

QString TLineNumbers::GetLineNumberString(int Line, bool CollapsedHead, bool CaretLine) const
{
    // The bounds are 1-based and inclusive, hence Line + 1; zero or a negative value means no
    // bound.
    if ((FNumberingStart > 0 && Line + 1 < FNumberingStart) || (FNumberingEnd > 0 && Line + 1 > FNumberingEnd))
        return QString();
    int n = Line + FFirstLineNumber;
    if (FNumberingStart > 0)
        n += 1 - FNumberingStart;
    const QString number = QString::number(n);
    // The styles test the displayed number n, not Line. Under lsBDS an ordinary line shows 20 as
    // "20", 15 as "-" and 13 as ".".
    switch (FNumberingStyle) {
    case lsBDS:
        if (n % 10 == 0 || CollapsedHead || CaretLine)
            return number;
        return n % 5 == 0 ? QStringLiteral("-") : QStringLiteral(".");
    case lsEach5:
        return n % 5 == 0 || CollapsedHead || CaretLine ? number : QStringLiteral(".");
    case lsOnlyCurent:
        // CollapsedHead has no effect in this style.
        return CaretLine ? number : QString();
    default:
        return number;
    }
}
