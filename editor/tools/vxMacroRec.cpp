/*
 * Records the commands sent to an editor control as macros, plays them back and stores the macro
 * list in a binary format. BeforeCommand is where commands arrive: it carries out the four
 * recorder commands itself and appends others to FRecording while a recording runs. RecordedData
 * turns a command's argument into text and PlayedData turns it back, with positions kept relative
 * to the caret so that a macro works from wherever the caret stands. FRecording is the macro being
 * made, FMacros the finished ones and FPlaying those now running; nothing is recorded while
 * FPlaying has entries. Files, streams, Assign and the stored property share SaveToBytes and
 * LoadFromBytes.
 */
#include "vxMacroRec.h"

#include "vxCommands.h"
#include "vxToolDialogHooks.h"

#include "AtomicFile.h"
#include "Collections.h"
#include "Prompts.h"

#include <QBuffer>
#include <QIODevice>
#include <QPoint>
#include <QtEndian>

#include <algorithm>

// ---- Data checks ----------------------------------------------------------------------------------

namespace vxmacro {

QString InvalidPointDataMessage()
{
    return QStringLiteral("Invalid data format. Must be:\r\n0;0");
}

// Needs a semicolon in Data, which callers check first. It splits at the first one, so "3;4;5"
// fails on "4;5". X and Y are written even on failure: "3;x" leaves 3 and 0, so the result has to
// be tested before they are used.
static bool SplitPoint(const QString &Data, int &X, int &Y)
{
    const qsizetype semicolon = Data.indexOf(u';');
    bool okX = false;
    bool okY = false;
    X = Data.left(semicolon).toInt(&okX);
    Y = Data.mid(semicolon + 1).toInt(&okY);
    return okX && okY;
}

bool IsPointData(const QString &Data)
{
    int x = 0;
    int y = 0;
    return Data.contains(u';') && SplitPoint(Data, x, y);
}

// Data without a semicolon passes, including the empty text RecordedData gives when a position
// command carried no point; PointOffset reads it as no movement. "3;" fails, because a semicolon
// promises two numbers.
bool ValidPointData(const QString &Data)
{
    return !Data.contains(u';') || IsPointData(Data);
}

QPoint PointOffset(const QString &Data)
{
    int x = 0;
    int y = 0;
    // Half-read data such as "3;x" gives (0, 0) rather than (3, 0).
    if (!Data.contains(u';') || !SplitPoint(Data, x, y))
        return {};
    return {x, y};
}

// Sizes count UTF-16 units, so a character above U+FFFF has size 2 and must be a high surrogate
// followed by a low one.
bool IsOneCodePoint(const QString &Text)
{
    if (Text.size() == 1)
        return true;
    return Text.size() == 2 && Text[0].isHighSurrogate() && Text[1].isLowSurrogate();
}

} // namespace vxmacro

// ---- TMacroRecord ----------------------------------------------------------------------------------

static void CheckIndex(int Index, int Count)
{
    // With a Count of 0 any index throws, so an empty list needs no check of its own.
    if (Index < 0 || Index >= Count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TMacroRecord::DeleteEvent(int Index)
{
    CheckIndex(Index, Count());
    FEvents.erase(FEvents.begin() + Index);
}

// NewIndex is the event's final place, counted after its removal: moving 0 to 2 in A B C D gives B
// C A D. Both indexes are checked before anything changes, so an error leaves the order alone.
void TMacroRecord::MoveEvent(int CurIndex, int NewIndex)
{
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    TMacroEvent event = FEvents[size_t(CurIndex)];
    FEvents.erase(FEvents.begin() + CurIndex);
    FEvents.insert(FEvents.begin() + NewIndex, std::move(event));
}

const TMacroEvent &TMacroRecord::Events(int Index) const
{
    CheckIndex(Index, Count());
    return FEvents[size_t(Index)];
}

TMacroEvent &TMacroRecord::Events(int Index)
{
    CheckIndex(Index, Count());
    return FEvents[size_t(Index)];
}

// ---- The file format ----------------------------------------------------------------------------------

namespace {

const char *const InvalidStreamFormat = "Invalid stream format";

// Builds the stored form from two elements, a 32-bit integer and a counted string. The byte order
// is fixed, so the result does not depend on the machine; MacroReader must mirror any change.
class MacroWriter {
public:
    void Int(qint32 Value)
    {
        char bytes[4];
        qToLittleEndian(Value, bytes);
        FOut.append(bytes, 4);
    }
    void String(const QString &Text)
    {
        // The count is in UTF-16 units, not bytes: "Ab" is stored as 02 00 00 00 41 00 62 00.
        Int(qint32(Text.size()));
        for (const QChar unit : Text) {
            char bytes[2];
            qToLittleEndian(quint16(unit.unicode()), bytes);
            FOut.append(bytes, 2);
        }
    }
    // Moves the buffer out, so it is the last call on a writer.
    QByteArray Take() { return std::move(FOut); }

private:
    QByteArray FOut;
};

// Reads from a buffer; every read checks what is left first, so a count in the data never
// decides how much is allocated or read beyond the end.
class MacroReader {
public:
    explicit MacroReader(const QByteArray &Bytes) : FBytes(Bytes) {}

    bool AtEnd() const { return FPos == FBytes.size(); }
    qsizetype Left() const { return FBytes.size() - FPos; }
    qsizetype Pos() const { return FPos; }

    qint32 Int()
    {
        if (Left() < 4)
            Fail();
        const qint32 value = qFromLittleEndian<qint32>(FBytes.constData() + FPos);
        FPos += 4;
        return value;
    }
    qint32 Count()
    {
        const qint32 count = Int();
        if (count < 0)
            Fail();
        return count;
    }
    QString String()
    {
        const qint32 units = Count();
        // Widened to 64 bits before doubling, since a large count times 2 would overflow 32 bits.
        // With 8 bytes left a count of 5 needs 10 and fails before the string is allocated.
        if (qint64(units) * 2 > Left())
            Fail();
        QString text(units, Qt::Uninitialized);
        for (qint32 i = 0; i < units; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(FBytes.constData() + FPos + 2 * qsizetype(i)));
        FPos += 2 * qsizetype(units);
        return text;
    }

    [[noreturn]] static void Fail() { throw EMacroError(QString::fromLatin1(InvalidStreamFormat)); }

private:
    // A reference, so the buffer must outlive the reader.
    const QByteArray &FBytes;
    qsizetype FPos = 0;
};

} // namespace

// ---- TvxMacroRecorder --------------------------------------------------------------------------------

TvxMacroRecorder::TvxMacroRecorder(QObject *AOwner) : TSyntMemoPlugin(AOwner) {}

TvxMacroRecorder::~TvxMacroRecorder()
{
    // Set first, so that the Changed call from CancelRecord does not hand listeners a recorder
    // that is being destroyed.
    FDestroying = true;
    CancelRecord();
}

void TvxMacroRecorder::Changed()
{
    if (!FDestroying)
        FOnChange.Invoke<void(QObject *)>(this);
}

// A real change drops the recording in progress, whichever way it goes; setting the current value
// leaves it running.
void TvxMacroRecorder::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    CancelRecord();
}

// Cancels a recording in progress even when Value is the current setting.
void TvxMacroRecorder::SetAllowRecord(bool Value)
{
    FAllowRecord = Value;
    CancelRecord();
}

void TvxMacroRecorder::StartRecord()
{
    // A second start while recording changes nothing, so the events gathered so far are kept.
    if (FRecording || !FAllowRecord)
        return;
    FRecording = std::make_unique<TMacroRecord>();
    Changed();
}

void TvxMacroRecorder::StopRecord()
{
    if (!FRecording)
        return;
    // The move leaves FRecording null, which is what marks the recorder as not recording. An empty
    // recording is kept here; the ecStopRecord command filters it out earlier.
    FMacros.push_back(std::move(FRecording));
    FModified = true;
    Changed();
}

void TvxMacroRecorder::CancelRecord()
{
    if (!FRecording)
        return;
    FRecording.reset();
    Changed();
}

TMacroRecord *TvxMacroRecorder::Items(int Index) const
{
    CheckIndex(Index, Count());
    return FMacros[size_t(Index)].get();
}

void TvxMacroRecorder::Add(std::unique_ptr<TMacroRecord> Macro)
{
    if (!Macro)
        return;
    FMacros.push_back(std::move(Macro));
    FModified = true;
}

void TvxMacroRecorder::Delete(int Index)
{
    CheckIndex(Index, Count());
    FMacros.erase(FMacros.begin() + Index);
}

// Same order rule as MoveEvent. Only the pointer moves, so the macro object keeps its address.
void TvxMacroRecorder::Move(int CurIndex, int NewIndex)
{
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    std::shared_ptr<TMacroRecord> macro = std::move(FMacros[size_t(CurIndex)]);
    FMacros.erase(FMacros.begin() + CurIndex);
    FMacros.insert(FMacros.begin() + NewIndex, std::move(macro));
}

void TvxMacroRecorder::Clear()
{
    FMacros.clear();
}

// ---- Storage -----------------------------------------------------------------------------------------

QByteArray TvxMacroRecorder::SaveToBytes() const
{
    // Layout: macro count, then for each macro its name, event count and events, each a command
    // number and its data. One macro "A" without events takes 4 + 4 + 2 + 4 = 14 bytes. A
    // recording in progress is not included.
    MacroWriter out;
    out.Int(qint32(FMacros.size()));
    for (const std::shared_ptr<TMacroRecord> &macro : FMacros) {
        out.String(macro->Name);
        out.Int(qint32(macro->Count()));
        for (int i = 0; i < macro->Count(); ++i) {
            out.Int(qint32(macro->Events(i).Command));
            out.String(macro->Events(i).Data);
        }
    }
    return out.Take();
}

void TvxMacroRecorder::LoadFromBytes(const QByteArray &Bytes)
{
    // The old macros go before the data is checked, so a failed load does not bring them back.
    // FLastLoadComplete stays false unless the end is reached.
    Clear();
    FModified = false;
    FLastLoadComplete = false;
    MacroReader in(Bytes);
    // An empty stream is an empty list.
    if (!in.AtEnd()) {
        const qint32 count = in.Count();
        // A macro takes at least 8 bytes, and so does an event, so a count too large for the data
        // soon ends in Fail. Bytes after the last macro are ignored.
        for (qint32 m = 0; m < count; ++m) {
            // The macro joins the list before it is read: what was read of it stays on an error.
            FMacros.push_back(std::make_shared<TMacroRecord>());
            TMacroRecord &macro = *FMacros.back();
            macro.Name = in.String();
            const qint32 events = in.Count();
            for (qint32 e = 0; e < events; ++e) {
                // Read in a statement of its own: C++ does not fix the order in which arguments
                // are evaluated, and the command precedes its data in the stream.
                const qint32 command = in.Int();
                macro.AddEvent(command, in.String());
            }
        }
    }
    FLastLoadComplete = true;
}

void TvxMacroRecorder::LoadFromStream(QIODevice &Stream)
{
    LoadFromBytes(platform::ReadRemaining(Stream));
}

void TvxMacroRecorder::SaveToStream(QIODevice &Stream) const
{
    const QByteArray bytes = SaveToBytes();
    // A short write counts as a failure too, since a cut-off list could not be loaded whole.
    if (Stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Cannot write the macros: %1").arg(Stream.errorString()));
}

void TvxMacroRecorder::LoadFromFile(const QString &FileName)
{
    // The file is read before LoadFromBytes clears the list, so an exception from reading leaves
    // the macros as they were.
    LoadFromBytes(platform::ReadWholeFile(FileName));
}

void TvxMacroRecorder::SaveToFile(const QString &FileName) const
{
    platform::WriteFileAtomically(FileName, SaveToBytes());
}

void TvxMacroRecorder::Assign(const TPersistent *Source)
{
    if (const auto *source = qobject_cast<const TvxMacroRecorder *>(Source)) {
        // Loading clears this list, so assigning a recorder to itself stops here.
        if (source == this)
            return;
        // Needed although SetActive cancels too, because SetActive returns early when both
        // recorders have the same state.
        CancelRecord();
        // Going through bytes gives this recorder macros of its own, so later edits do not reach
        // the source.
        LoadFromBytes(source->SaveToBytes());
        SetActive(source->Active());
        return;
    }
    TSyntMemoPlugin::Assign(Source);
}

bool TvxMacroRecorder::Customize()
{
    const auto &dialog = ToolDialogHooks().EditMacros;
    return dialog && dialog(this, true);
}

QStringList TvxMacroRecorder::DefinedBinaryProperties() const
{
    // WriteDefinedProperty compares with this exact spelling, so the two must change together;
    // data stored under this name depends on it as well.
    return {QStringLiteral("MarcosData")};
}

std::optional<QByteArray> TvxMacroRecorder::WriteDefinedProperty(const QString &Name) const
{
    // An empty list stores nothing at all rather than a zero count.
    if (Name != QLatin1String("MarcosData") || FMacros.empty())
        return std::nullopt;
    return SaveToBytes();
}

void TvxMacroRecorder::ReadDefinedProperty(const QString &Name, const QByteArray &Bytes)
{
    Q_UNUSED(Name);
    LoadFromBytes(Bytes);
}

// ---- Recording and playing ---------------------------------------------------------------------------

static QString CharacterText(const QVariant &Data)
{
    switch (Data.typeId()) {
    case QMetaType::QString:
        return Data.toString();
    case QMetaType::QChar:
        return QString(Data.toChar());
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::Char32: {
        // The number is a code point: 0x1F600 becomes a surrogate pair of size 2, which PlayedData
        // recognises and turns back into the same number.
        const char32_t code = char32_t(Data.toUInt());
        return QString::fromUcs4(&code, 1);
    }
    default:
        return Data.toString();
    }
}

QString TvxMacroRecorder::RecordedData(int Command, const QVariant &Data) const
{
    switch (Command) {
    case cmdGotoXY:
    case cmdDropMarker: {
        if (Data.typeId() != QMetaType::QPoint)
            return {};
        const QPoint target = Data.toPoint();
        // Works because this runs before the command, while the caret is still at its starting
        // point: caret (10, 5) and target (12, 4) give "2;-1".
        const QPoint caret = SyntMemo()->CaretPos();
        return QStringLiteral("%1;%2").arg(target.x() - caret.x()).arg(target.y() - caret.y());
    }
    case cmdChar:
        return CharacterText(Data);
    case cmdString:
        return Data.toString();
    default:
        return {};
    }
}

QVariant TvxMacroRecorder::PlayedData(const TMacroEvent &Event) const
{
    switch (Event.Command) {
    case cmdGotoXY:
    case cmdDropMarker:
        // The offset counts from the caret as earlier events left it: "2;-1" with the caret at (3,
        // 8) goes to (5, 7).
        return SyntMemo()->CaretPos() + vxmacro::PointOffset(Event.Data);
    case cmdChar:
        // A typed character travels as its code point.
        if (vxmacro::IsOneCodePoint(Event.Data))
            return QVariant::fromValue(uint(Event.Data.toUcs4().value(0)));
        return Event.Data;
    case cmdString:
    case cmdPlayMacro:
        return Event.Data;
    default:
        return {};
    }
}

bool TvxMacroRecorder::Play(int Index)
{
    // Held here as well: a played command may delete the macro from the list.
    const std::shared_ptr<const TMacroRecord> macro = Index >= 0 && Index < Count() ? FMacros[size_t(Index)] : nullptr;
    // An index out of range has become a null pointer above, so it ends here without an exception,
    // as do an empty macro and a recorder without an editor.
    if (!macro || macro->Count() == 0 || !SyntMemo())
        return false;
    // A macro already running, directly or through another one, is not started again. If A plays B
    // and B plays A, the inner call returns false instead of recursing without end.
    if (std::find(FPlaying.begin(), FPlaying.end(), macro) != FPlaying.end())
        return false;
    // The whole macro is checked before anything runs, so a bad event cannot leave it half done.
    for (int i = 0; i < macro->Count(); ++i) {
        const TMacroEvent &event = macro->Events(i);
        if ((event.Command == 17 || event.Command == 430) && !vxmacro::ValidPointData(event.Data)) {
            platform::Prompts().MessageDlg(vxmacro::InvalidPointDataMessage(), mtError, mbOK);
            return false;
        }
    }

    struct PlayingGuard {
        std::vector<std::shared_ptr<const TMacroRecord>> &Stack;
        ~PlayingGuard() { Stack.pop_back(); }
    };
    // Besides stopping recursion, a non-empty FPlaying keeps BeforeCommand from recording the
    // commands played below.
    FPlaying.push_back(macro);
    const QPointer<TvxMacroRecorder> self(this);
    PlayingGuard guard{FPlaying};
    // Events are copied one by one: a played command may edit the macros.
    for (int i = 0; i < macro->Count(); ++i) {
        const TMacroEvent event = macro->Events(i);
        if (event.Command == 564) // "Go to line number" asks the user: not repeated
            continue;
        // Fetched anew for each event, because a command may detach the editor; playing then stops
        // early and still returns true.
        TCustomSyntaxMemo *memo = SyntMemo();
        if (!memo)
            break;
        memo->ExecuteCommand(event.Command, PlayedData(event));
        if (!self)
            throw EMacroError(QStringLiteral("The macro recorder was freed while playing"));
    }
    return true;
}

bool TvxMacroRecorder::PlayByName(const QString &Name)
{
    // An empty name means the last macro in the list; with an empty list the index is -1 and Play
    // returns false.
    if (Name.isEmpty())
        return Play(Count() - 1);
    // Names need not be unique: the first exact match is played, even if Play then refuses it.
    for (int i = 0; i < Count(); ++i)
        if (FMacros[size_t(i)]->Name == Name)
            return Play(i);
    return false;
}

void TvxMacroRecorder::BeforeCommand(int Command, const QVariant &Data, bool &Handled)
{
    if (!FActive || !SyntMemo())
        return;
    switch (Command) {
    case ecStartRecord:
        Handled = true;
        StartRecord();
        return;
    case ecStopRecord:
        // Like its enabled state: an empty recording is not kept by the command.
        Handled = true;
        if (FRecording && FRecording->Count() > 0)
            StopRecord();
        return;
    case ecCancelRecord:
        Handled = true;
        CancelRecord();
        return;
    case ecPlayMacro: {
        Handled = true;
        // A command without data gives an empty name, which is recorded as such and so means
        // whichever macro is last at playback.
        const QString name = Data.isValid() ? Data.toString() : QString();
        // Recorded before playing, as one event by name; the commands that macro runs are not
        // added, as FPlaying is not empty by then.
        if (FRecording && FPlaying.empty())
            FRecording->AddEvent(ecPlayMacro, name);
        PlayByName(name);
        return;
    }
    default:
        // Handled is left alone, so recording a command does not claim it.
        if (FRecording && FPlaying.empty())
            FRecording->AddEvent(Command, RecordedData(Command, Data));
        return;
    }
}

void TvxMacroRecorder::AfterCommand(int Command, const QVariant &Data, bool &Handled)
{
    // Nothing to do here: recording needs the caret position from before the command, so it is
    // done in BeforeCommand.
    Q_UNUSED(Command);
    Q_UNUSED(Data);
    Q_UNUSED(Handled);
}

void TvxMacroRecorder::CommandEnabled(int Command, const QVariant &Data, bool &Enabled)
{
    Q_UNUSED(Data);
    // Enabled keeps the caller's value here, and also for commands other than the four below.
    if (!FActive || !SyntMemo())
        return;
    switch (Command) {
    case ecStartRecord:
        Enabled = !FRecording && FAllowRecord;
        return;
    case ecStopRecord:
        Enabled = FRecording && FRecording->Count() > 0;
        return;
    case ecCancelRecord:
        Enabled = FRecording != nullptr;
        return;
    case ecPlayMacro:
        Enabled = !FMacros.empty() && !FRecording;
        return;
    default:
        return;
    }
}
