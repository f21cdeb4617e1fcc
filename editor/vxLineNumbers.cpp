/*
 * Line number settings that report changes through two optional callbacks, OnChange and
 * OnSizeChange. A change of the font arrives by its Changed signal and is passed on only while the
 * numbers are visible.
 */
#include "vxLineNumbers.h"

TLineNumbers::TLineNumbers(QObject *Owner) : TPersistent(Owner), FFont(new TFont(this))
{
    FFont->SetSize(7);
    connect(FFont, &TFont::Changed, this, [this] {
        if (FVisible && OnChange)
            OnChange();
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
        // Holds back the font's Changed signal, so OnChange does not run while the other fields
        // still have their old values; the call at the end reports the whole assignment.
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
}

void TLineNumbers::LineCountChanged(int LineCount)
{
    FLineCount = LineCount;
    if (FAutoSize && FVisible && OnSizeChange)
        OnSizeChange();
}
