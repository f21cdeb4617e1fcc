#pragma once
// TvxMacroRecorder: records the commands run in one editor control into named macros and plays
// them back relative to the caret.
//
// It is a plug-in of the control (SyntMemo) and sees every command through IvxCommandHook: the
// macro commands 570-573 (start, stop, cancel recording, play by name) are its own; any other
// command is recorded while a recording runs and no macro plays. Data is kept as text:
//   17, 430  "dx;dy" - the target point relative to the caret (430 without a point: empty)
//   341      the one character typed (one code point)
//   342, 573 the text inserted / the name of the macro played
//   others   empty
//
// The macro list is stored in one binary format, used by ".mcs" files and by the component
// stream's "MarcosData" value: int32 little-endian counts, strings as an int32 count of UTF-16
// code units followed by the units (little-endian, no terminator):
//   macro count; per macro: name, event count; per event: command, data.

#include "vxSyntMemoPluginBase.h"

#include "DefinedProperties.h"
#include "Methods.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// A macro file or stream that is not in the macro format, and macro data that cannot be played.
class EMacroError : public Exception {
public:
    using Exception::Exception;
};

struct TMacroEvent {
    int Command = 0;
    QString Data;
};

class TMacroRecord {
public:
    QString Name;

    void AddEvent(int Command, const QString &Data) { FEvents.push_back({Command, Data}); }
    // Raises EListError outside 0..Count-1.
    void DeleteEvent(int Index);
    // Takes the event at CurIndex out and puts it at NewIndex; raises EListError outside the list.
    void MoveEvent(int CurIndex, int NewIndex);
    void ClearEvents() { FEvents.clear(); }
    int Count() const { return int(FEvents.size()); }
    const TMacroEvent &Events(int Index) const;
    TMacroEvent &Events(int Index);

private:
    std::vector<TMacroEvent> FEvents;
};

class TvxMacroRecorder : public TSyntMemoPlugin, public IvxCommandHook, public platform::IDefinedBinaryProperties {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AllowRecord READ AllowRecord WRITE SetAllowRecord)
    Q_PROPERTY(TMethod OnChange READ OnChange WRITE SetOnChange)
    Q_CLASSINFO("default:Active", "True")
    Q_CLASSINFO("default:AllowRecord", "True")
public:
    // The macro commands.
    static constexpr int ecStartRecord = 570;
    static constexpr int ecStopRecord = 571;
    static constexpr int ecCancelRecord = 572;
    static constexpr int ecPlayMacro = 573;

    explicit TvxMacroRecorder(QObject *AOwner = nullptr);
    ~TvxMacroRecorder() override;

    // False: the recorder neither records nor answers commands.
    bool Active() const { return FActive; }
    // A new value cancels a recording in progress.
    void SetActive(bool Value);
    bool AllowRecord() const { return FAllowRecord; }
    // Setting it, to any value, cancels a recording in progress.
    void SetAllowRecord(bool Value);
    // Fires when a recording starts, stops or is cancelled.
    const TMethod &OnChange() const { return FOnChange; }
    void SetOnChange(const TMethod &Value) { FOnChange = Value; }

    // ---- Recording -------------------------------------------------------------------------------
    // When not recording and AllowRecord: a new, empty macro is being recorded.
    void StartRecord();
    // When recording: the recorded macro joins the list (also an empty one) and sets Modified.
    void StopRecord();
    // When recording: the recorded macro is dropped.
    void CancelRecord();
    bool IsRecording() const { return FRecording != nullptr; }
    // The macro being recorded, or null.
    const TMacroRecord *Recording() const { return FRecording.get(); }

    // ---- Playing ---------------------------------------------------------------------------------
    // Runs the events of macro Index through the control's ExecuteCommand. False, and nothing
    // run, for a macro without events, without a control, or one already playing (directly or
    // through nested "Play macro" events). A macro whose point data is malformed plays nothing:
    // the error is shown through the prompts service and the answer is False.
    bool Play(int Index);
    // The first macro named Name (case-sensitive), the last macro for an empty name. False when
    // there is none or it does not play.
    bool PlayByName(const QString &Name);
    // Whether any macro is playing.
    bool IsPlaying() const { return !FPlaying.empty(); }

    // ---- The list --------------------------------------------------------------------------------
    int Count() const { return int(FMacros.size()); }
    // Raise EListError outside 0..Count-1.
    TMacroRecord *Items(int Index) const;
    // Takes ownership; sets Modified.
    void Add(std::unique_ptr<TMacroRecord> Macro);
    void Delete(int Index);
    void Move(int CurIndex, int NewIndex);
    void Clear();
    // Set when a recording or Add joins the list, cleared by loading.
    bool Modified() const { return FModified; }

    // ---- Storage ---------------------------------------------------------------------------------
    // Replaces the list from the stream's position on and clears Modified. A stream not in the
    // format raises EMacroError "Invalid stream format"; the macros read up to then stay (the
    // one being read included) and LastLoadComplete() answers False.
    void LoadFromStream(QIODevice &Stream);
    void SaveToStream(QIODevice &Stream) const;
    // File errors raise EFileError; saving replaces the file atomically.
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName) const;
    void LoadFromBytes(const QByteArray &Bytes);
    QByteArray SaveToBytes() const;
    // False after a load that stopped at an error; True after a whole one (and initially).
    bool LastLoadComplete() const { return FLastLoadComplete; }

    // From another recorder: cancels a recording, copies the macros through the file format and
    // takes Active. Anything else goes to the inherited Assign.
    void Assign(const TPersistent *Source) override;

    // Opens the "Macros Edit" dialog on this recorder; True on OK.
    bool Customize();

    // ---- IvxCommandHook --------------------------------------------------------------------------
    void BeforeCommand(int Command, const QVariant &Data, bool &Handled) override;
    void AfterCommand(int Command, const QVariant &Data, bool &Handled) override;
    void CommandEnabled(int Command, const QVariant &Data, bool &Enabled) override;

    // ---- "MarcosData" in the component stream ----------------------------------------------------
    QStringList DefinedBinaryProperties() const override;
    std::optional<QByteArray> WriteDefinedProperty(const QString &Name) const override;
    void ReadDefinedProperty(const QString &Name, const QByteArray &Bytes) override;

private:
    void Changed();
    // The data text recorded for Command with the control's Data.
    QString RecordedData(int Command, const QVariant &Data) const;
    // The data passed to ExecuteCommand when playing Event.
    QVariant PlayedData(const TMacroEvent &Event) const;

    bool FActive = true;
    bool FAllowRecord = true;
    bool FModified = false;
    bool FLastLoadComplete = true;
    bool FDestroying = false;
    TMethod FOnChange;
    std::vector<std::shared_ptr<TMacroRecord>> FMacros;
    std::unique_ptr<TMacroRecord> FRecording;
    // The macros playing, outermost first; the last is the one being played.
    std::vector<std::shared_ptr<const TMacroRecord>> FPlaying;
};

// The checks of macro event data, shared by playing and the command dialog.
namespace vxmacro {

// The message of point data that is not "dx;dy".
QString InvalidPointDataMessage();
// Whether Data is two integers joined by ";".
bool IsPointData(const QString &Data);
// Whether Data can be played as point data (17 or 430): two integers joined by ";", or no ";"
// at all (the caret itself).
bool ValidPointData(const QString &Data);
// The offset "dx;dy" holds; (0, 0) for data without ";". Assumes ValidPointData.
QPoint PointOffset(const QString &Data);
// Whether Text is exactly one code point (a surrogate pair counts as one).
bool IsOneCodePoint(const QString &Text);

} // namespace vxmacro
