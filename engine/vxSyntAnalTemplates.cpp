/*
 * Holds code templates and finds one by name. The setters of plain values report through Changed
 * only when the value differs, while the code lines report through their list's OnChange, whoever
 * edits them.
 */
#include "vxSyntAnalTemplates.h"

TCodeTemplate::TCodeTemplate(TCollection *Collection) : TCollectionItem(Collection), FCode(new TStringList(this))
{
    // Covers edits made directly on the list that Code() hands out, which is why SetCode does not
    // call Changed itself.
    FCode->OnChange = [this](QObject *) { Changed(false); };
}

void TCodeTemplate::SetName(const QString &Value)
{
    if (FName == Value)
        return;
    FName = Value;
    Changed(false);
}

void TCodeTemplate::SetDescription(const QString &Value)
{
    if (FDescription == Value)
        return;
    FDescription = Value;
    Changed(false);
}

void TCodeTemplate::SetCode(TStringList *Value)
{
    // Null empties the list, and the template's own list is left alone; FCode itself is never
    // replaced, so its OnChange stays in place.
    if (!Value)
        FCode->Clear();
    else if (Value != FCode)
        FCode->Assign(Value);
}

void TCodeTemplate::SetAdvanced(bool Value)
{
    if (FAdvanced == Value)
        return;
    FAdvanced = Value;
    Changed(false);
}

void TCodeTemplate::Assign(const TPersistent *Source)
{
    const auto *src = qobject_cast<const TCodeTemplate *>(Source);
    if (!src) {
        TCollectionItem::Assign(Source);
        return;
    }
    SetName(src->FName);
    SetDescription(src->FDescription);
    SetAdvanced(src->FAdvanced);
    SetCode(src->FCode);
}

TCodeTemplates::TCodeTemplates(QObject *Owner) : TCollection(TCollection::ItemClassOf<TCodeTemplate>(), Owner) {}

TCodeTemplate *TCodeTemplates::TemplateByName(const QString &Word) const
{
    for (int i = 0; i < Count(); ++i) {
        TCodeTemplate *item = GetItems(i);
        if (item->Name().compare(Word, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}
