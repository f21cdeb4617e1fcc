/*
 * Turns recent key presses into command numbers. Each keystroke compares its key defs with the
 * newest end of the key queue, an item reports its longest matching keystroke, and the mapping
 * picks the longest over all items. The item tree is filled from a tab-separated resource inside
 * the program, and its bindings can be written to and read back from hex text. Changes to the
 * command list drop its index of numbers, which the next lookup outside an update block builds
 * again.
 */
#include "vxKeyMap.h"

#include "vxToolDialogHooks.h"

#include "Clock.h"
#include "vxLists.h"

#include <QFile>

#include <limits>

// ---------------------------------------------------------------------------------------------
// TKeyQueue

void TKeyQueue::Add(TShortCut ShortCut)
{
    const platform::TTickCount now = platform::GetTickCount();
    // The gap is measured from the previous key, not from the first of the chord. With the default
    // of 1000, a key after exactly 1000 still joins and one after 1001 starts afresh. Expiry is
    // tested only here, so old keys stay visible through Keys until the next Add.
    if (FMaxInterval != 0 && qint64(platform::TicksBetween(FLastTick, now)) > qint64(FMaxInterval))
        FKeys.clear();
    FLastTick = now;
    FKeys.insert(FKeys.begin(), ShortCut);
    // The newest key is in front, so cutting the end drops the oldest: with a limit of 3, pressing
    // A, B, C, D leaves D, C, B.
    if (FKeys.size() > std::size_t(FMaxQueueSize))
        FKeys.resize(std::size_t(FMaxQueueSize));
}

TShortCut TKeyQueue::Keys(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FKeys[std::size_t(Index)];
}

void TKeyQueue::SetMaxQueueSize(int Value)
{
    if (Value < 1)
        throw Exception(QStringLiteral("MaxQueueSize should be greater 1"));
    FMaxQueueSize = Value;
    // A lower limit drops the oldest keys at once instead of waiting for the next Add.
    if (FKeys.size() > std::size_t(Value))
        FKeys.resize(std::size_t(Value));
}

void TKeyQueue::Assign(const TPersistent *Source)
{
    if (const auto *queue = qobject_cast<const TKeyQueue *>(Source)) {
        FMaxInterval = queue->FMaxInterval;
        // The setter, unlike a plain copy of the field, also trims the keys already held here.
        SetMaxQueueSize(queue->FMaxQueueSize);
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// Keystrokes

void TKeyDef::SetShortCut(TShortCut Value)
{
    if (Value == FShortCut)
        return;
    FShortCut = Value;
    Changed(false);
}

void TKeyDef::SetOptionalControlKeys(bool Value)
{
    if (Value == FOptionalControlKeys)
        return;
    FOptionalControlKeys = Value;
    Changed(false);
}

QString TKeyDef::DisplayName() const
{
    return platform::ShortCutToText(FShortCut);
}

void TKeyDef::Assign(const TPersistent *Source)
{
    if (const auto *def = qobject_cast<const TKeyDef *>(Source)) {
        // Both fields are written directly so that the copy reports one change, not one for each
        // setter.
        FShortCut = def->FShortCut;
        FOptionalControlKeys = def->FOptionalControlKeys;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

// The key list is made once with this keystroke as its owner and is never replaced. SetKeyDefs and
// Assign copy into it, so the pointer from KeyDefs stays the same for the keystroke's life.
TKeyStroke::TKeyStroke(TCollection *Collection)
    : TCollectionItem(Collection), FKeyDefs(new TKeyDefs(this))
{
}

bool TKeyStroke::Matches(const TKeyQueue &Queue, bool UseFirstControlKeys) const
{
    const int n = FKeyDefs->Count();
    // Without the first test a keystroke with no keys would match everything, as the loop would
    // find no mismatch. The second keeps Keys from raising on an index past the end.
    if (n == 0 || Queue.Count() < n)
        return false;
    // The last key def against the newest key, the first against the key pressed n-1 before it.
    for (int j = n - 1; j >= 0; --j) {
        // The j > 0 test keeps the flag from loosening the opening key. With the flag set, a
        // binding of Ctrl+K then B also answers to Ctrl+K then Ctrl+B, but not to a plain K then
        // B.
        if (!FKeyDefs->GetItem(j)->Matches(Queue.Keys(n - 1 - j), UseFirstControlKeys && j > 0))
            return false;
    }
    return true;
}

// Order counts, so A then B differs from B then A. Two keystrokes without keys are the same.
bool TKeyStroke::SameKeys(const TKeyStroke &Other) const
{
    const int n = FKeyDefs->Count();
    if (n != Other.FKeyDefs->Count())
        return false;
    for (int i = 0; i < n; ++i) {
        if (!FKeyDefs->GetItem(i)->SameKey(*Other.FKeyDefs->GetItem(i)))
            return false;
    }
    return true;
}

namespace {

const QString &ChordSeparator()
{
    // Built on first use and shared by DisplayName and ChordToText, so both write a chord alike.
    // 0xB7 is the middle dot, given by number so that the source file's encoding does not matter.
    static const QString separator = QStringLiteral(" ") + QChar(0xB7) + QStringLiteral(" ");
    return separator;
}

} // namespace

QString TKeyStroke::DisplayName() const
{
    QString text;
    for (int i = 0; i < FKeyDefs->Count(); ++i) {
        if (i > 0)
            text += ChordSeparator();
        text += FKeyDefs->GetItem(i)->DisplayName();
    }
    return text;
}

void TKeyStroke::Assign(const TPersistent *Source)
{
    if (const auto *stroke = qobject_cast<const TKeyStroke *>(Source)) {
        FKeyDefs->Assign(stroke->FKeyDefs);
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

void TKeyStrokes::AddChord(std::uint32_t Value)
{
    // Leaving before Add keeps a zero value from creating a keystroke without keys.
    if (Value == 0)
        return;
    TKeyStroke *stroke = Add();
    // The low half comes first because it is the key pressed first: 0x0042404B adds 0x404B and
    // then 0x0042. A value with only its high half set gives a keystroke of one key.
    for (const std::uint32_t half : {Value & 0xFFFFu, Value >> 16}) {
        if (half != 0)
            stroke->KeyDefs()->Add()->SetShortCut(TShortCut(half));
    }
}

QString ChordToText(std::uint32_t Value)
{
    const QString first = (Value & 0xFFFFu) ? platform::ShortCutToText(TShortCut(Value & 0xFFFFu)) : QString();
    const QString second = (Value >> 16) ? platform::ShortCutToText(TShortCut(Value >> 16)) : QString();
    // With one text empty the sum is just the other one, without a stray separator.
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    return first + ChordSeparator() + second;
}

// ---------------------------------------------------------------------------------------------
// Commands

TvxCommandItem::TvxCommandItem(TCollection *Collection)
    : TCollectionItem(Collection), FKeyStrokes(new TKeyStrokes(this))
{
}

void TvxCommandItem::SetCommand(int Value)
{
    if (Value == FCommand)
        return;
    FCommand = Value;
    // The command list's index is keyed by this number, so an unreported change would leave
    // FindCommand answering from the old one.
    Changed(false);
}

void TvxCommandItem::SetCaption(const QString &Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    Changed(false);
}

void TvxCommandItem::SetCategory(const QString &Value)
{
    if (Value == FCategory)
        return;
    FCategory = Value;
    Changed(false);
}

int TvxCommandItem::MatchLength(const TKeyQueue &Queue, bool UseFirstControlKeys) const
{
    int length = 0;
    for (int i = 0; i < FKeyStrokes->Count(); ++i) {
        const TKeyStroke *stroke = FKeyStrokes->GetItem(i);
        const int n = stroke->KeyDefs()->Count();
        // The length is tested first, so keystrokes that could not raise the result are not
        // compared with the queue. Matching keystrokes of 1, 2 and 2 keys give 2.
        if (n > length && stroke->Matches(Queue, UseFirstControlKeys))
            length = n;
    }
    return length;
}

TShortCut TvxCommandItem::GetShortCut() const
{
    if (FKeyStrokes->Count() == 0)
        return 0;
    const TKeyDefs *defs = FKeyStrokes->GetItem(0)->KeyDefs();
    // For a chord this is its opening key alone.
    return defs->Count() == 0 ? TShortCut(0) : defs->GetItem(0)->ShortCut();
}

void TvxCommandItem::Assign(const TPersistent *Source)
{
    if (const auto *item = qobject_cast<const TvxCommandItem *>(Source)) {
        // The number is set here without its setter, so the Changed call at the end is what tells
        // the owning list that its index is out of date.
        FCommand = item->FCommand;
        FKeyStrokes->Assign(item->FKeyStrokes);
        FCustomizable = item->FCustomizable;
        FCaption = item->FCaption;
        FCategory = item->FCategory;
        FDisplayName = item->FDisplayName;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

namespace {

// One entry of the command-number index.
class TCmdKey : public TSortedItem {
public:
    // Item is borrowed from the collection that owns it; the entry must not outlive it.
    TCmdKey(int Command, TvxCommandItem *Item) : FCommand(Command), FItem(Item) {}
    int GetKey() const override { return FCommand; }
    TvxCommandItem *Item() const { return FItem; }

private:
    int FCommand;
    TvxCommandItem *FItem;
};

} // namespace

TvxCommandItems::TvxCommandItems(QObject *Owner) : TCollection(ItemClassOf<TvxCommandItem>(), Owner) {}

// Defaulted here because unique_ptr needs the complete TSortedList to delete it, and the header
// only declares that class.
TvxCommandItems::~TvxCommandItems() = default;

TvxCommandItem *TvxCommandItems::FindCommand(int Command) const
{
    // Inside an update block changes are not reported, so an index built now could go stale.
    if (UpdateCount() > 0) {
        // Scanning in table order gives the same answer as the index: the first item with this
        // number.
        for (int i = 0; i < Count(); ++i) {
            if (GetItem(i)->Command() == Command)
                return GetItem(i);
        }
        return nullptr;
    }
    if (!FIndex) {
        // Filled as a local and moved into FIndex when complete, so an exception on the way leaves
        // no partial index behind.
        auto index = std::make_unique<TSortedList>(true);
        for (int i = 0; i < Count(); ++i) {
            TvxCommandItem *item = GetItem(i);
            if (index->IndexOfKey(item->Command()) < 0) // the first item of a number answers
                index->Add(new TCmdKey(item->Command(), item));
        }
        FIndex = std::move(index);
    }
    // The cast relies on the loop above adding nothing but TCmdKey entries; a null result stays
    // null.
    const auto *key = static_cast<const TCmdKey *>(FIndex->ItemByKey(Command));
    return key ? key->Item() : nullptr;
}

void TvxCommandItems::Update(TCollectionItem *Item)
{
    // Dropped whole, whatever Item is, because the entries hold raw item pointers and copied
    // numbers that a removed or renumbered item makes stale.
    FIndex.reset();
    TCollection::Update(Item);
}

// ---------------------------------------------------------------------------------------------
// TSyntKeyMapping

EDuplicateKeyStroke::EDuplicateKeyStroke(TvxCommandItem *AItem, int AKeyStrokeIndex)
    : Exception(QStringLiteral("Command \"%1\" has duplicated keystroke \"%2\"")
                    .arg(AItem->DisplayName(), AItem->KeyStrokes()->GetItem(AKeyStrokeIndex)->DisplayName())),
      Item(AItem), KeyStrokeIndex(AKeyStrokeIndex)
{
}

TSyntKeyMapping::TSyntKeyMapping(QObject *AOwner) : TComponent(AOwner), FItems(new TvxCommandItems(this)) {}

namespace {

// Appends the lowest byte first on every platform, as ReadInt expects: 0x0000404B becomes 4B 40 00
// 00.
void PutInt32(QByteArray &Buffer, std::uint32_t Value)
{
    for (int shift = 0; shift < 32; shift += 8)
        Buffer.append(char((Value >> shift) & 0xFF));
}

// The bindings of one record of the AsString text.
struct TBindingRecord {
    int Command = 0;
    // One inner vector for each keystroke, with its keys in the order pressed.
    std::vector<std::vector<TShortCut>> KeyStrokes;
};

// Accepts both letter cases, although AsString writes upper case. The -1 for other characters lets
// DecodeBindings report their position.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Reads the little-endian integers of the decoded text, checking every count against the bytes
// that are left.
class TBindingReader {
public:
    explicit TBindingReader(const QByteArray &Bytes) : FBytes(Bytes) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }

    std::int32_t ReadInt(const char *What)
    {
        // Checked before FPos moves, so the message gives the byte where the integer begins.
        if (FBytes.size() - FPos < 4)
            Fail(QStringLiteral("the text ends inside the %1 at byte %2").arg(QLatin1String(What)).arg(FPos));
        std::uint32_t value = 0;
        // The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
        // higher bytes where char is signed.
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(std::uint8_t(FBytes[FPos + i])) << (8 * i);
        FPos += 4;
        return std::int32_t(value);
    }

    // A count of entries that take at least 4 bytes each.
    int ReadCount(const char *What)
    {
        // Kept because ReadInt moves FPos past the count, while the message should name where it
        // starts.
        const int at = FPos;
        const std::int32_t count = ReadInt(What);
        // A keystroke takes at least its key count and a key takes its value, so 12 bytes left
        // allow a count of 3 at most. Testing here keeps the callers' resize from being given a
        // negative or huge number.
        if (count < 0 || count > (FBytes.size() - FPos) / 4)
            Fail(QStringLiteral("the %1 %2 at byte %3 does not fit the text").arg(QLatin1String(What)).arg(count).arg(at));
        return count;
    }

    [[noreturn]] static void Fail(const QString &Reason)
    {
        throw platform::EReadError(QStringLiteral("Invalid key mapping text: %1").arg(Reason));
    }

private:
    // A reference, so the byte array must outlive the reader.
    const QByteArray &FBytes;
    qsizetype FPos = 0;
};

std::vector<TBindingRecord> DecodeBindings(const QString &Text)
{
    // The division rounds down: 9 characters give 4 bytes and the ninth is not looked at.
    QByteArray bytes(Text.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = HexDigitValue(Text[2 * i]);
        const int low = HexDigitValue(Text[2 * i + 1]);
        // Positions count from 1: for i = 3 a bad high digit is reported as character 7 and a bad
        // low one as character 8.
        if (high < 0 || low < 0)
            TBindingReader::Fail(QStringLiteral("character %1 is not a hexadecimal digit").arg(2 * i + (high < 0 ? 1 : 2)));
        bytes[i] = char(high * 16 + low);
    }
    std::vector<TBindingRecord> records;
    TBindingReader reader(bytes);
    // The text carries no number of records, so reading goes on until the bytes run out.
    while (!reader.AtEnd()) {
        TBindingRecord record;
        record.Command = reader.ReadInt("command number");
        record.KeyStrokes.resize(std::size_t(reader.ReadCount("keystroke count")));
        for (std::vector<TShortCut> &keys : record.KeyStrokes) {
            keys.resize(std::size_t(reader.ReadCount("key count")));
            // A key takes 32 bits in the text, but only its low 16 are kept; higher bits are
            // dropped without an error.
            for (TShortCut &key : keys)
                key = TShortCut(std::uint32_t(reader.ReadInt("key")) & 0xFFFFu);
        }
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace

QString TSyntKeyMapping::AsString() const
{
    // Command 5 with one keystroke of the single key 0x404B is written as 05000000, 01000000,
    // 01000000, 4B400000, joined without separators.
    QByteArray buffer;
    for (int i = 0; i < FItems->Count(); ++i) {
        const TvxCommandItem *item = FItems->GetItem(i);
        if (item->Command() == 0)
            continue;
        const TKeyStrokes *strokes = item->KeyStrokes();
        PutInt32(buffer, std::uint32_t(item->Command()));
        // An item without keystrokes is still written, with a count of 0, so that reading the text
        // back clears that command's keys instead of leaving them.
        PutInt32(buffer, std::uint32_t(strokes->Count()));
        for (int k = 0; k < strokes->Count(); ++k) {
            const TKeyDefs *defs = strokes->GetItem(k)->KeyDefs();
            PutInt32(buffer, std::uint32_t(defs->Count()));
            for (int d = 0; d < defs->Count(); ++d)
                PutInt32(buffer, defs->GetItem(d)->ShortCut());
        }
    }
    return QString::fromLatin1(buffer.toHex().toUpper());
}

void TSyntKeyMapping::SetAsString(const QString &Value)
{
    if (Value.size() < 2)
        return;
    const std::vector<TBindingRecord> records = DecodeBindings(Value);
    for (const TBindingRecord &record : records) {
        // If several records name one command, the last wins, since each clears the keystrokes
        // first. If several items share a number, just the first in table order is changed.
        TvxCommandItem *item = FindCommand(record.Command);
        if (!item)
            continue;
        TKeyStrokes *strokes = item->KeyStrokes();
        strokes->BeginUpdate();
        // The keystrokes are made anew rather than edited, so their keys return to the default
        // OptionalControlKeys of false.
        strokes->Clear();
        for (const std::vector<TShortCut> &keys : record.KeyStrokes) {
            TKeyStroke *stroke = strokes->Add();
            for (const TShortCut key : keys)
                stroke->KeyDefs()->Add()->SetShortCut(key);
        }
        strokes->EndUpdate();
    }
}

TvxCommandItem *TSyntKeyMapping::AddCommand(int Command, const QString &Category, const QString &Caption,
                                            const QString &DisplayName, int ShortCut1, int ShortCut2)
{
    TvxCommandItem *item = FItems->Add();
    item->SetCommand(Command);
    item->SetCategory(Category);
    item->SetCaption(Caption);
    item->SetDisplayName(DisplayName);
    // Tested before the conversion below, where -1 would become 0xFFFFFFFF and AddChord would read
    // it as two keys of 0xFFFF. ShortCut2 is ignored in this case.
    if (ShortCut1 == -1) {
        item->SetCustomizable(false);
    } else {
        // The two values are alternatives, each added as a keystroke of its own, and each may
        // itself be a chord.
        item->KeyStrokes()->AddChord(std::uint32_t(ShortCut1));
        item->KeyStrokes()->AddChord(std::uint32_t(ShortCut2));
    }
    return item;
}

TvxCommandItem *TSyntKeyMapping::FindItemByKeys(const TKeyQueue &Queue) const
{
    if (Queue.Count() == 0)
        return nullptr;
    TvxCommandItem *found = nullptr;
    int foundLength = 0;
    for (int i = 0; i < FItems->Count(); ++i) {
        TvxCommandItem *item = FItems->GetItem(i);
        const int length = item->MatchLength(Queue, FUseFirstControlKeys);
        // If one item binds B and another binds Ctrl+K then B, pressing Ctrl+K and B gives lengths
        // 1 and 2, so the chord wins wherever it stands in the table. Starting from 0 keeps items
        // without a match out.
        if (length > foundLength) { // on equal lengths the earlier item stays
            found = item;
            foundLength = length;
        }
    }
    return found;
}

int TSyntKeyMapping::GetCommandByKeys(const TKeyQueue &Queue) const
{
    const TvxCommandItem *item = FindItemByKeys(Queue);
    // An item whose own number is 0 gives the same answer as no match.
    return item ? item->Command() : 0;
}

void TSyntKeyMapping::CheckDuplicates() const
{
    // Items are taken from the last to the first and compared with themselves and those before
    // them. A keystroke shared by items 2 and 5 is therefore raised for item 5.
    for (int i = FItems->Count() - 1; i >= 0; --i) {
        TvxCommandItem *item = FItems->GetItem(i);
        const TKeyStrokes *strokes = item->KeyStrokes();
        for (int k = 0; k < strokes->Count(); ++k) {
            const TKeyStroke *stroke = strokes->GetItem(k);
            for (int j = i; j >= 0; --j) {
                const TKeyStrokes *others = FItems->GetItem(j)->KeyStrokes();
                // Within one item the comparison starts after k, so a keystroke does not meet
                // itself.
                for (int m = (j == i ? k + 1 : 0); m < others->Count(); ++m) {
                    if (stroke->SameKeys(*others->GetItem(m)))
                        throw EDuplicateKeyStroke(item, k);
                }
            }
        }
    }
}

bool TSyntKeyMapping::DoExecuteCommand(QObject *Sender, int Command, const QVariant &Data)
{
    // Starts as false, so a handler that leaves it alone lets the command run.
    bool handled = false;
    FOnExecuteCommand.Invoke<TExecuteCommandProc>(Sender, Command, Data, handled);
    return handled;
}

void TSyntKeyMapping::Assign(const TPersistent *Source)
{
    if (const auto *mapping = qobject_cast<const TSyntKeyMapping *>(Source)) {
        FItems->Assign(mapping->FItems);
        FUseFirstControlKeys = mapping->FUseFirstControlKeys;
        return;
    }
    TComponent::Assign(Source);
}

bool TSyntKeyMapping::Customize()
{
    const auto &dialog = ToolDialogHooks().CustomizeKeyMapping;
    // With no dialog hooked in, the answer is false and the mapping stays as it is.
    return dialog && dialog(this);
}

// ---------------------------------------------------------------------------------------------
// The default table

namespace {

struct TDefaultRow {
    int Command;
    QString Category, Caption, Description;
    std::uint32_t KeyStroke1, KeyStroke2;
    bool Customizable;
};

// Ok can be turned off here but not back on, so one flag gathers the result of several cells. The
// text must start with 0x, and it is read as 64 bits so that 0x100000000 is refused instead of
// being cut to 0.
std::uint32_t ParseChord(const QString &Text, bool &Ok)
{
    bool ok = false;
    const qulonglong value = Text.startsWith(QLatin1String("0x")) ? Text.mid(2).toULongLong(&ok, 16) : 0;
    Ok = Ok && ok && value <= std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(value);
}

// The rows of the table shipped inside the program. A row it cannot read is a defect of the
// build, reported with its line.
std::vector<TDefaultRow> ReadDefaultRows()
{
    QFile file(QStringLiteral(":/editor/vxKeyMapDefaults.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The default command table is missing from the program"));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::vector<TDefaultRow> rows;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        // The newline that ends the text leaves an empty last element in the list, which is
        // skipped here too.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        // The eighth cell, the command's name in the code, is for the build only.
        bool ok = cells.size() == 8;
        TDefaultRow row{};
        if (ok) {
            // toInt overwrites ok, so it has to come before the ParseChord calls; after them it
            // could hide their failure.
            row.Command = cells[0].toInt(&ok);
            row.Category = cells[1];
            row.Caption = cells[2];
            row.Description = cells[3];
            row.KeyStroke1 = ParseChord(cells[4], ok);
            row.KeyStroke2 = ParseChord(cells[5], ok);
            // Anything but these two exact words is an error, so a misspelt cell does not pass as
            // False.
            ok = ok && (cells[6] == QLatin1String("True") || cells[6] == QLatin1String("False"));
            row.Customizable = cells[6] == QLatin1String("True");
        }
        if (!ok)
            throw Exception(QStringLiteral("The default command table has a bad line %1").arg(n + 1));
        // The row is stored only after its check, so a bad line ends the reading without adding a
        // half-filled row.
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::vector<TDefaultRow> &DefaultRows()
{
    // Read once, on the first call. If reading throws, the static stays uninitialised and the next
    // call tries again.
    static const std::vector<TDefaultRow> rows = ReadDefaultRows();
    return rows;
}

} // namespace

void FillDefaultKeyMapping(TSyntKeyMapping *Mapping)
{
    TvxCommandItems *items = Mapping->Items();
    items->BeginUpdate();
    try {
        for (const TDefaultRow &row : DefaultRows()) {
            // The -1 for a row that is not customizable also leaves out both of its keystrokes.
            // The conversions to int are undone in AddCommand, so chord values with the top bit
            // set keep their bits.
            Mapping->AddCommand(row.Command, row.Category, row.Caption, row.Description,
                                row.Customizable ? int(row.KeyStroke1) : -1, int(row.KeyStroke2));
        }
    } catch (...) {
        // A block left open would keep FindCommand scanning and changes unreported from then on.
        // Rows added before the failure stay in the list.
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

TSyntKeyMapping *DefaultKeyMapping()
{
    // The static is set only after the fill succeeds; if it throws, the partly filled mapping is
    // destroyed and the next call starts anew.
    static const std::unique_ptr<TSyntKeyMapping> mapping = [] {
        auto created = std::make_unique<TSyntKeyMapping>();
        FillDefaultKeyMapping(created.get());
        return created;
    }();
    // The static keeps ownership, so callers must not delete the result, and a change made through
    // it is seen by everyone who uses this mapping.
    return mapping.get();
}
