/*
 * Builds and owns four preset text formats and passes any change in one of them on through a
 * single OnChange callback. The constructor first gives each format its colours and borders and
 * only then hooks up the callbacks; the destructor takes them off again. Copying goes format by
 * format into the existing objects.
 */
#include "vxMemoAppearance.h"

#include "vxSyntAnalStyles.h"

TDefaultStyles::TDefaultStyles(QObject *Owner) : TPersistent(Owner)
{
    for (TSyntaxFormat *&style : FStyles)
        style = new TSyntaxFormat(nullptr);

    FStyles[0]->SetFormatType(TSyntaxFormat::ftColor);
    FStyles[0]->Font()->SetColor(clHighlightText);
    FStyles[0]->SetBgColor(clHighlight);

    FStyles[1]->SetFormatType(TSyntaxFormat::ftColor);
    FStyles[1]->Font()->SetColor(clWhite);
    FStyles[1]->SetBgColor(clBlack);

    FStyles[2]->SetFormatType(TSyntaxFormat::ftBackGround);
    FStyles[2]->SetBgColor(clNone);
    FStyles[2]->SetEnabled(false);

    FStyles[3]->SetFormatType(TSyntaxFormat::ftColor);
    FStyles[3]->Font()->SetColor(clSilver);
    for (int side = 0; side < 4; ++side) {
        FStyles[3]->SetBorderType(side, TSyntaxFormat::blSolid);
        FStyles[3]->SetBorderColor(side, clSilver);
    }

    // Hooked up last, so the settings made above are not reported as changes.
    for (TSyntaxFormat *style : FStyles) {
        style->setParent(this);
        style->OnChange = [this](QObject *) {
            if (OnChange)
                OnChange();
        };
    }
}

TDefaultStyles::~TDefaultStyles()
{
    // The formats are children, deleted by the base class after this body, when the callback's
    // target is already gone.
    for (TSyntaxFormat *style : FStyles)
        style->OnChange = nullptr;
}

void TDefaultStyles::Copy(int Index, TSyntaxFormat *Value)
{
    // Index must be 0 to 3. Assigning into the slot keeps the format's address, parent and
    // callback.
    if (Value && Value != FStyles[Index])
        FStyles[Index]->Assign(Value);
}

void TDefaultStyles::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TDefaultStyles *>(Source);
    if (!other)
        return; // another class: nothing
    for (int i = 0; i < 4; ++i)
        Copy(i, other->FStyles[i]);
}
