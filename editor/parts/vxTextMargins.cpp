/*
 * Margin items hold their own settings, and each setter reports a change once the value really
 * differs. The report goes through Changed to the collection's Update, which calls OnChange for
 * the owning control. A move of the item at index 0 also calls OnRightMarginMoved, before the
 * general report.
 */
#include "vxTextMargins.h"

TvxTextMargin::TvxTextMargin(TCollection *Collection) : TCollectionItem(Collection), FPen(new TPublishedPen(this))
{
    FPen->OnChange = [this] { Changed(false); };
}

void TvxTextMargin::SetVisible(bool Value)
{
    if (Value != FVisible) {
        FVisible = Value;
        Changed(false);
    }
}

void TvxTextMargin::SetPen(TPublishedPen *Value)
{
    if (Value && Value != FPen)
        FPen->Assign(*Value);
}

void TvxTextMargin::SetHint(const QString &Value)
{
    if (Value != FHint) {
        FHint = Value;
        Changed(false);
    }
}

void TvxTextMargin::SetAllowDrag(bool Value)
{
    if (Value != FAllowDrag) {
        FAllowDrag = Value;
        Changed(false);
    }
}

void TvxTextMargin::SetPosition(int Value)
{
    if (Value == FPosition)
        return;
    FPosition = Value;
    if (auto *margins = qobject_cast<TvxTextMargins *>(Collection()); margins && Index() == 0 && margins->OnRightMarginMoved)
        margins->OnRightMarginMoved();
    Changed(false);
}

void TvxTextMargin::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const TvxTextMargin *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    FAllowDrag = other->FAllowDrag;
    FVisible = other->FVisible;
    FHint = other->FHint;
    {
        // The pen's handler is taken off during the copy, so that the pen does not report by
        // itself; the one report follows below.
        auto quiet = std::exchange(FPen->OnChange, nullptr);
        FPen->Assign(*other->FPen);
        FPen->OnChange = std::move(quiet);
    }
    // SetPosition returns without a report when the value is equal, so that case has to report
    // here.
    if (FPosition != other->FPosition)
        SetPosition(other->FPosition);
    else
        Changed(false);
}

TvxTextMargins::TvxTextMargins(QObject *Owner) : TCollection(ItemClassOf<TvxTextMargin>(), Owner) {}

void TvxTextMargins::Update(TCollectionItem *Item)
{
    Q_UNUSED(Item);
    if (OnChange)
        OnChange();
}
