/*
 * Keeps named items in collections with unique names, builds text styles on them, and draws style
 * borders. A collection counts the names its items bear, and items report each gain or loss of a
 * name to it, so finding a free name or a clash needs no scan. A style funnels changes of its own
 * fields and of its font through StyleChanged, which tells the collection and then the style's own
 * listener. Copying goes through Assign, which matches styles by name in SyncByName and moves
 * whole sets into and out of the customizing dialog.
 */
#include "vxSyntAnalStyles.h"

#include "vxSyntAnalDialogHooks.h"

#include <QMetaClassInfo>

namespace {

// The ItemBaseName class info of Class or of its nearest base that declares one.
QString ItemBaseNameOf(const QMetaObject *Class)
{
    // classInfoOffset skips the entries inherited from bases, so each class is asked only for its
    // own and the most derived declaration wins.
    for (const QMetaObject *mo = Class; mo; mo = mo->superClass())
        for (int i = mo->classInfoOffset(); i < mo->classInfoCount(); ++i)
            if (qstrcmp(mo->classInfo(i).name(), "ItemBaseName") == 0)
                return QString::fromLatin1(mo->classInfo(i).value());
    return QStringLiteral("Item");
}

// Except is the item about to take the name, so its own use of it does not count as a clash.
bool CollectionHasName(const TCollection *Collection, const QString &Name, const TCollectionItem *Except)
{
    if (const auto *synt = qobject_cast<const TSyntCollection *>(Collection)) {
        // If Except alone bears Name, the count is 1 - 1 = 0 and the name is free for it; if a
        // second item bears it too, 2 - 1 = 1 and it is taken.
        const int others = synt->NameCount(Name) - (Except && Except->DisplayName() == Name ? 1 : 0);
        return others > 0;
    }
    for (int i = 0; i < Collection->Count(); ++i) {
        const TCollectionItem *item = Collection->Items(i);
        if (item != Except && item->DisplayName() == Name)
            return true;
    }
    return false;
}

} // namespace

QString FirstFreeItemName(const TCollection *Collection, const QString &Base)
{
    if (const auto *synt = qobject_cast<const TSyntCollection *>(Collection))
        return synt->FirstFreeName(Base);
    // Numbers start at 1 and the first gap is taken; with no collection the answer is "<Base> 1"
    // at once.
    for (int n = 1;; ++n) {
        QString name = Base + u' ' + QString::number(n);
        if (!Collection || !CollectionHasName(Collection, name, nullptr))
            return name;
    }
}

// ---- TSyntCollectionItem ----------------------------------------------------------------------

TSyntCollectionItem::TSyntCollectionItem(TCollection *Collection) : TCollectionItem(Collection)
{
    // The derived part does not exist yet, so the base name comes from the class the collection
    // makes its items of.
    if (Collection)
        FDisplayName = FirstFreeItemName(Collection, ItemBaseNameOf(Collection->ItemClass()));
    // The flag records that this name is in the owner's counts, so a later cnAdded notice does not
    // count it a second time.
    if (TSyntCollection *owner = SyntCollection()) {
        owner->NameAdded(FDisplayName);
        FNameCounted = true;
    }
}

// An item extracted earlier has its flag cleared already, so its name is not taken off the counts
// twice.
TSyntCollectionItem::~TSyntCollectionItem()
{
    // Freed directly while in a collection: the collection's notice comes only once this part
    // is gone. (A collection being destroyed is no longer a TSyntCollection here.)
    if (TSyntCollection *owner = SyntCollection(); owner && FNameCounted) {
        owner->NameRemoved(FDisplayName);
        FNameCounted = false;
    }
}

bool TSyntCollectionItem::NameTaken(const QString &Name) const
{
    return Collection() && CollectionHasName(Collection(), Name, this);
}

// A name another item of the collection bears is refused silently: the old name stays and no
// change is reported. Callers that need to know must compare DisplayName afterwards.
void TSyntCollectionItem::SetDisplayName(const QString &Value)
{
    if (NameTaken(Value))
        return;
    Rename(Value);
    Changed(false);
}

void TSyntCollectionItem::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed(false);
}

// On a finished object metaObject() gives the real class, which the constructor could not ask for
// yet.
QString TSyntCollectionItem::GetItemBaseName() const
{
    return ItemBaseNameOf(metaObject());
}

// Copies the name and enabled state and returns whether either changed, leaving the report to the
// caller, so that a derived Assign can send one notice for its whole copy. A name already taken
// here is skipped while the enabled state is still copied.
bool TSyntCollectionItem::AssignItem(const TSyntCollectionItem &Source)
{
    bool changed = false;
    if (FDisplayName != Source.FDisplayName && !NameTaken(Source.FDisplayName)) {
        Rename(Source.FDisplayName);
        changed = true;
    }
    if (FEnabled != Source.FEnabled) {
        FEnabled = Source.FEnabled;
        changed = true;
    }
    return changed;
}

void TSyntCollectionItem::Assign(const TPersistent *Source)
{
    if (const auto *source = qobject_cast<const TSyntCollectionItem *>(Source)) {
        if (AssignItem(*source))
            Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TSyntCollection *TSyntCollectionItem::SyntCollection() const
{
    return qobject_cast<TSyntCollection *>(Collection());
}

// Every change of the name after construction must come through here: the old name leaves the
// counts before the field is overwritten, and the new one enters after. An item whose name is not
// counted changes only its field.
void TSyntCollectionItem::Rename(const QString &Value)
{
    if (Value == FDisplayName)
        return;
    TSyntCollection *owner = FNameCounted ? SyntCollection() : nullptr;
    if (owner)
        owner->NameRemoved(FDisplayName);
    FDisplayName = Value;
    if (owner)
        owner->NameAdded(FDisplayName);
}

// ---- TSyntCollection --------------------------------------------------------------------------

TSyntCollection::TSyntCollection(TItemClass ItemClass, QObject *Owner) : TCollection(ItemClass, Owner)
{
    // Update casts items to TSyntCollectionItem without checking, which holds only because other
    // item classes are refused here.
    if (!ItemClass.MetaObject || !ItemClass.MetaObject->inherits(&TSyntCollectionItem::staticMetaObject))
        throw Exception(QStringLiteral("Allow only TSyntCollectionItem Class"));
}

// Compares exactly, case included, and returns the first match in collection order, or null.
TSyntCollectionItem *TSyntCollection::ItemByName(const QString &Name) const
{
    for (int i = 0; i < Count(); ++i) {
        TSyntCollectionItem *item = GetItems(i);
        if (item->DisplayName() == Name)
            return item;
    }
    return nullptr;
}

void TSyntCollection::Notify(TCollectionItem *Item, TCollectionNotification Action)
{
    TCollection::Notify(Item, Action);
    // An item whose TSyntCollectionItem part is not constructed yet fails this cast; its
    // constructor counts the name itself.
    auto *item = qobject_cast<TSyntCollectionItem *>(Item);
    if (!item)
        return;
    // Extraction and addition are mirror images, and the flag makes each of them count once
    // however the item came or went.
    if (Action == cnExtracting && item->FNameCounted) {
        NameRemoved(item->FDisplayName);
        item->FNameCounted = false;
    } else if (Action == cnAdded && !item->FNameCounted) {
        NameAdded(item->FDisplayName);
        item->FNameCounted = true;
    }
}

// FFreeFrom remembers for each base a number below which all are taken, so repeated calls do not
// start again at 1. With "Style 1" and "Style 2" in use, the search climbs from 1 to 3 and gives
// "Style 3". The name is not reserved: until it is added, the next call gives the same one.
QString TSyntCollection::FirstFreeName(const QString &Base) const
{
    int &from = FFreeFrom[Base];
    // A base asked for the first time has the default 0 in the table, which becomes 1 here.
    from = std::max(from, 1);
    while (FNameCount.contains(Base + u' ' + QString::number(from)))
        ++from;
    return Base + u' ' + QString::number(from);
}

void TSyntCollection::NameAdded(const QString &Name)
{
    ++FNameCount[Name];
}

// Must be called once for each NameAdded. While other items still bear the name, only the count
// drops; an unknown name is ignored.
void TSyntCollection::NameRemoved(const QString &Name)
{
    auto it = FNameCount.find(Name);
    if (it == FNameCount.end())
        return;
    if (--it.value() > 0)
        return;
    FNameCount.erase(it);
    // A freed "<Base> N" below the first free N of its base is free again.
    const qsizetype blank = Name.lastIndexOf(u' ');
    // Without a blank, or with the only one in front, the name has no base to look up.
    if (blank <= 0)
        return;
    bool number = false;
    const int n = Name.mid(blank + 1).toInt(&number);
    if (!number)
        return;
    // If the search for "Style" had reached 4 and "Style 2" goes, it starts again at 2. Starting
    // too low costs only a few steps, since FirstFreeName skips names in use; starting too high
    // would miss a gap.
    if (auto from = FFreeFrom.find(Name.left(blank)); from != FFreeFrom.end() && n < from.value())
        from.value() = std::max(n, 1);
}

bool TSyntCollection::ValidItem(const TCollectionItem *Item) const
{
    return Item && Item->Collection() == this;
}

void TSyntCollection::Loaded()
{
    for (int i = 0; i < Count(); ++i)
        GetItems(i)->Loaded();
}

// The collection's own handling comes before the handler. A null Item reaches the handler as null.
void TSyntCollection::Update(TCollectionItem *Item)
{
    TCollection::Update(Item);
    if (OnChange)
        OnChange(this, static_cast<TSyntCollectionItem *>(Item));
}

// ---- TSyntaxFormat ----------------------------------------------------------------------------

TSyntaxFormat::TSyntaxFormat(TCollection *Collection) : TSyntCollectionItem(Collection), FFont(new TFont(this))
{
    // Edits made directly on the font thus count as changes of the style.
    QObject::connect(FFont, &TFont::Changed, this, [this] { StyleChanged(); });
}

TSyntaxFormat::~TSyntaxFormat()
{
    // The font goes with this object; its last change must not reach a half-destroyed style.
    QObject::disconnect(FFont, nullptr, this, nullptr);
}

// Assign sets FAssigning while it copies, which silences the font's signals as well as the fields.
void TSyntaxFormat::StyleChanged()
{
    if (FAssigning)
        return;
    Changed(false);
    if (OnChange)
        OnChange(this);
}

void TSyntaxFormat::SetBgColor(TColor Value)
{
    FBgColor = Value;
    StyleChanged();
}

void TSyntaxFormat::SetVertAlignment(TVertAlignment Value)
{
    FVertAlignment = Value;
    StyleChanged();
}

void TSyntaxFormat::SetFormatType(TFormatType Value)
{
    FFormatType = Value;
    StyleChanged();
}

void TSyntaxFormat::SetHidden(bool Value)
{
    FHidden = Value;
    StyleChanged();
}

void TSyntaxFormat::SetMultiLineBorder(bool Value)
{
    FMultiLineBorder = Value;
    StyleChanged();
}

void TSyntaxFormat::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    StyleChanged();
}

void TSyntaxFormat::SetChangeCase(TChangeCase Value)
{
    FChangeCase = Value;
    StyleChanged();
}

void TSyntaxFormat::SetFormatFlags(TFormatFlags Value)
{
    if (FFormatFlags == Value)
        return;
    FFormatFlags = Value;
    StyleChanged();
}

// Valid indexes are 0 to 3. Any other reads as no border here, and the setters ignore it without a
// notice.
TBorderLineType TSyntaxFormat::GetBorderType(int Index) const
{
    return Index >= 0 && Index < 4 ? FBorderTypes[Index] : blNone;
}

TColor TSyntaxFormat::GetBorderColor(int Index) const
{
    return Index >= 0 && Index < 4 ? FBorderColors[Index] : TColor(0);
}

void TSyntaxFormat::SetBorderType(int Index, TBorderLineType Value)
{
    if (Index < 0 || Index >= 4)
        return;
    FBorderTypes[Index] = Value;
    StyleChanged();
}

void TSyntaxFormat::SetBorderColor(int Index, TColor Value)
{
    if (Index < 0 || Index >= 4)
        return;
    FBorderColors[Index] = Value;
    StyleChanged();
}

bool TSyntaxFormat::HasBorder() const
{
    for (TBorderLineType type : FBorderTypes)
        if (type != blNone)
            return true;
    return false;
}

// Changes only what the style defines and leaves the rest of the canvas as it was, so styles
// applied one after another add up. A disabled style changes nothing.
void TSyntaxFormat::ApplyTo(TCanvas &Canvas, bool AllowFontChange) const
{
    if (!FEnabled)
        return;
    if (FBgColor != clNone)
        Canvas.Brush().SetColor(FBgColor);
    // The format types widen step by step: ftBackGround ends here, ftColor adds the text colour,
    // the others go on to the font attributes, and only ftCustomFont may reach name and height.
    if (FFormatType == ftBackGround)
        return;
    if (FFont->Color() != clNone)
        Canvas.Font().SetColor(FFont->Color());
    if (FFormatType == ftColor)
        return;

    static constexpr struct {
        TFormatFlag Flag;
        TFont::TFontStyle Style;
    } attributes[] = {{ffBold, fsBold}, {ffItalic, fsItalic}, {ffUnderline, fsUnderline}, {ffStrikeOut, fsStrikeOut}};
    TFontStyles style = Canvas.Font().Style();
    // A flag means that the style decides the attribute, on or off; without it the canvas keeps
    // its own. On a bold italic canvas, a style with only ffBold set and a font that is not bold
    // clears bold and leaves italic.
    for (const auto &a : attributes)
        if (FFormatFlags.testFlag(a.Flag))
            style.setFlag(a.Style, FFont->Style().testFlag(a.Style));
    if (style != Canvas.Font().Style())
        Canvas.Font().SetStyle(style);

    // AllowFontChange lets a caller keep the canvas font's name and height while still taking
    // colours and attributes.
    if (FFormatType == ftCustomFont && AllowFontChange) {
        if (FFormatFlags.testFlag(ffFontName))
            Canvas.Font().SetName(FFont->Name());
        // ffFontCharset: the charset is kept for the file only; text is Unicode on screen.
        if (FFormatFlags.testFlag(ffFontSize))
            Canvas.Font().SetHeight(FFont->Height());
    }
}

void TSyntaxFormat::Assign(const TPersistent *Source)
{
    const auto *source = qobject_cast<const TSyntaxFormat *>(Source);
    if (!source) {
        TSyntCollectionItem::Assign(Source);
        return;
    }
    if (source == this)
        return;
    // One notification for the whole copy.
    FAssigning = true;
    // AssignItem is used rather than the base Assign because it sends no notice of its own.
    AssignItem(*source);
    FBgColor = source->FBgColor;
    // The contents are copied into this style's own font object, so the connection made in the
    // constructor stays valid.
    FFont->Assign(*source->FFont);
    FVertAlignment = source->FVertAlignment;
    FFormatType = source->FFormatType;
    FHidden = source->GetHidden();
    FReadOnly = source->FReadOnly;
    FMultiLineBorder = source->FMultiLineBorder;
    FChangeCase = source->FChangeCase;
    for (int i = 0; i < 4; ++i) {
        FBorderTypes[i] = source->FBorderTypes[i];
        FBorderColors[i] = source->FBorderColors[i];
    }
    FFormatFlags = source->FFormatFlags;
    FAssigning = false;
    StyleChanged();
}

// ---- TStylesCollection, TSyntStyles -----------------------------------------------------------

TStylesCollection::TStylesCollection(QObject *Owner) : TSyntCollection(ItemClassOf<TSyntaxFormat>(), Owner) {}

// Updates the styles already here from those of the same name in Source. Styles found only in
// Source are not added, and those without a counterpart keep their settings. The result counts
// matches, whether or not they differed.
int TStylesCollection::SyncByName(const TStylesCollection *Source)
{
    if (!Source)
        return 0;
    int assigned = 0;
    for (int i = 0; i < Count(); ++i) {
        TSyntaxFormat *style = GetItems(i);
        if (const TSyntaxFormat *from = Source->ItemByName(style->DisplayName())) {
            style->Assign(from);
            ++assigned;
        }
    }
    return assigned;
}

TSyntStyles::TSyntStyles(QObject *AOwner) : TLoadableComponent(AOwner), FStyles(new TStylesCollection(this)) {}

// Value is only the source: FStyles stays the same object, so pointers to the collection remain
// good.
void TSyntStyles::SetStyles(TStylesCollection *Value)
{
    FStyles->Assign(Value);
}

// ---- Style entries ----------------------------------------------------------------------------

TStyleEntry *TStyleEntries::GetItems(int Index) const
{
    // The list keeps ownership of the entry it returns, so the pointer must not be used after the
    // entry is deleted.
    if (Index < 0 || Index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[std::size_t(Index)].get();
}

void TStyleEntries::Delete(int Index)
{
    // Called for its range check alone: a bad index throws before erase could run on it.
    GetItems(Index);
    FItems.erase(FItems.begin() + Index);
}

void AddStyleEntry(TStyleEntries &Entries, TSyntaxFormat *Style, int StartPos, int EndPos, uint8_t Priority)
{
    Entries.Add(std::make_unique<TStyleEntry>(Style, StartPos, EndPos, Priority));
}

// ---- Borders ----------------------------------------------------------------------------------

void DrawBorderLine(TCanvas &Canvas, TBorderLineType LineType, QPoint P1, QPoint P2)
{
    TPen &pen = Canvas.Pen();
    pen.SetWidth(1);
    switch (LineType) {
    case TSyntaxFormat::blNone:
        return;
    case TSyntaxFormat::blDash:
        pen.SetStyle(psDash);
        break;
    case TSyntaxFormat::blDot:
        pen.SetStyle(psDot);
        break;
    case TSyntaxFormat::blDashDot:
        pen.SetStyle(psDashDot);
        break;
    case TSyntaxFormat::blDashDotDot:
        pen.SetStyle(psDashDotDot);
        break;
    case TSyntaxFormat::blSolid2:
        pen.SetStyle(psSolid);
        pen.SetWidth(2);
        break;
    case TSyntaxFormat::blSolid3:
        pen.SetStyle(psSolid);
        pen.SetWidth(3);
        break;
    // Double and wavy lines come here too and are drawn with a solid pen of width 1.
    default:
        pen.SetStyle(psSolid);
        break;
    }

    const bool horizontal = P1.y() == P2.y();
    const bool vertical = P1.x() == P2.x();
    // Two thin lines one pixel either side of the axis leave the axis itself free, which makes up
    // the 3 that BorderLineWidth reports.
    if (LineType == TSyntaxFormat::blDouble) {
        if (horizontal) {
            Canvas.MoveTo(P1.x(), P1.y() - 1);
            Canvas.LineTo(P2.x(), P1.y() - 1);
            Canvas.MoveTo(P1.x(), P1.y() + 1);
            Canvas.LineTo(P2.x(), P1.y() + 1);
        } else {
            Canvas.MoveTo(P1.x() - 1, P1.y());
            Canvas.LineTo(P2.x() - 1, P2.y());
            Canvas.MoveTo(P1.x() + 1, P1.y());
            Canvas.LineTo(P2.x() + 1, P2.y());
        }
        return;
    }
    if (LineType == TSyntaxFormat::blWavyLine && horizontal) {
        Canvas.MoveTo(P1.x(), P1.y());
        int x = P1.x();
        // The line alternates between 2 above the axis and the axis itself, in steps of 2. From
        // (0,10) to (6,10) it passes (2,8), (4,10) and (6,8). The condition keeps x from passing
        // P2, and P1 must be the left end or nothing is drawn.
        for (int a = 1; x <= P2.x() - 2; a = 1 - a) {
            x += 2;
            Canvas.LineTo(x, P1.y() - 2 * a);
        }
        return;
    }
    if (LineType == TSyntaxFormat::blWavyLine && vertical) {
        Canvas.MoveTo(P1.x(), P1.y());
        int y = P1.y();
        for (int b = 1; y <= P2.y() - 2; b = 1 - b) {
            y += 2;
            // Here the swing is one pixel to each side, first +1 and then -1. From (5,0) to (5,6)
            // it passes (6,2), (4,4) and (6,6).
            Canvas.LineTo(P1.x() + 2 * b - 1, y);
        }
        return;
    }
    // Single lines of any direction end up here, and so do wavy ones that are neither horizontal
    // nor vertical.
    Canvas.MoveTo(P1.x(), P1.y());
    Canvas.LineTo(P2.x(), P2.y());
}

int BorderLineWidth(TBorderLineType LineType)
{
    // Only the low seven bits select the width; higher bits in the value are ignored.
    switch (int(LineType) & 0x7F) {
    case TSyntaxFormat::blNone:
        return 0;
    case TSyntaxFormat::blSolid2:
    case TSyntaxFormat::blWavyLine:
        return 2;
    case TSyntaxFormat::blSolid3:
    case TSyntaxFormat::blDouble:
        return 3;
    default:
        return 1;
    }
}

// The dialog works on a copy, so cancelling leaves these styles untouched; they are replaced only
// when it returns true. With no dialog installed the result is false, the same as a cancel.
bool TSyntStyles::Customize(bool ShowListPanels)
{
    const auto &dialog = LexerDialogHooks().CustomizeStyleSet;
    if (!dialog)
        return false;
    TSyntStyles copy;
    copy.SetStyles(FStyles);
    if (!dialog(copy, ShowListPanels))
        return false;
    SetStyles(copy.Styles());
    return true;
}
