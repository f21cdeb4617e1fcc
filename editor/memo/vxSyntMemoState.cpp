/*
 * Loads and saves the control's text and keeps its view state, either in an ini file beside the
 * document or in a storage component in memory. Loading a document resets the control first and
 * then, if the options ask for it, applies the state file; saving writes the text first and the
 * state after it. The SaveState flags choose which parts go to or come from the file, and values
 * read back are largely checked against the current text, since the two files can differ in age.
 * The storage component copies between itself and a control without those flags. Both ways of
 * restoring run inside one update bracket.
 */
#include "vxSyntMemoState.h"

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"
#include "vxNonPrinted.h"

#include "IniFile.h"
#include "Prompts.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kEditor = QStringLiteral("Editor");
const QString kMarkers = QStringLiteral("Markers");
const QString kBookmarks = QStringLiteral("Bookmarks");

// Closes the bracket however the steps inside it end.
class TStateBracket {
public:
    // The token is taken while the control is known to exist, and being weak it does not prolong
    // its life.
    explicit TStateBracket(TCustomSyntaxMemo &Memo) : FMemo(Memo), FAlive(Memo.AliveToken()) { Memo.BeginUpdate(); }
    ~TStateBracket()
    {
        // A handler run during the update may destroy the control. The expired token then keeps
        // this destructor from calling EndUpdate through a dangling reference.
        if (!FAlive.expired())
            TCustomSyntaxMemo::Guarded("closing an update", [this] { FMemo.EndUpdate(); });
    }
    TStateBracket(const TStateBracket &) = delete;
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TStateBracket &operator=(const TStateBracket &) = delete;

private:
    TCustomSyntaxMemo &FMemo;
    std::weak_ptr<bool> FAlive;
};

void ReportStateError(const std::exception &Error)
{
    // The library's own exceptions carry their message as a QString, which is used as it is;
    // others offer only the bytes of what(), decoded in the local 8-bit encoding.
    const auto *own = dynamic_cast<const Exception *>(&Error);
    const QString message = own ? own->Message() : QString::fromLocal8Bit(Error.what());
    platform::Prompts().MessageDlg(message, mtError, mbOK);
}

// The vertical scroll position counts visual lines; the state keeps it as the view does.
int TopVisualLine(const TCustomSyntaxMemo &Memo) { return const_cast<TCustomSyntaxMemo &>(Memo).GetTopVisualLine(); }

// Methods of TCustomSyntaxMemo must call this with a leading ::, because their own member of the
// same name hides it.
void SetTopVisualLine(TCustomSyntaxMemo &Memo, int Visual) { Memo.SetTopVisualLine(Visual); }

} // namespace

// ---- Text forms ---------------------------------------------------------------------------------

namespace vxstate {

// Only the last extension is replaced: "src/main.pas" gives "src/main.esi", and "archive.tar.gz"
// gives "archive.tar.esi".
QString StateFileName(const QString &DocumentName)
{
    const QFileInfo info(DocumentName);
    const QString name = info.fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    // A name that only starts with a dot (".htaccess") has no extension to replace.
    const QString stem = dot > 0 ? name.left(dot) : name;
    // The folder is cut from the given text, not rebuilt from the file info, so a relative path
    // stays as written. For "src/main.pas" this keeps the first 12 - 8 = 4 characters, "src/".
    const QString folder = DocumentName.left(DocumentName.size() - name.size());
    return folder + stem + QStringLiteral(".esi");
}

// Callers use this to skip the automatic state when the document is itself a state file: "a.esi"
// maps to "a.esi", so saving its state would write over the text just saved. Case is ignored, and
// a bare ".esi" does not count because its dot is at index 0.
bool IsStateFileName(const QString &FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    return dot > 0 && name.mid(dot).compare(u".esi", Qt::CaseInsensitive) == 0;
}

QString MarkerToText(const TMarker &Marker)
{
    return Marker.AsText();
}

// "0;3;5;7;120" gives ScrollPosX 0, TopLine 3, CaretX 5, CaretY 7 and Position 120. Any other
// number of fields, or a field that is not an integer, returns false.
bool MarkerFromText(const QString &Text, TMarker &Marker)
{
    const QStringList fields = Text.split(u';');
    if (fields.size() != 5)
        return false;
    // The values are gathered here first so that Marker is left untouched when a later field
    // fails.
    int values[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        values[i] = fields.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    Marker.ScrollPosX = values[0];
    Marker.TopLine = values[1];
    Marker.CaretX = values[2];
    Marker.CaretY = values[3];
    Marker.Position = values[4];
    return true;
}


} // namespace vxstate

// ---- The control's files ------------------------------------------------------------------------

void TCustomSyntaxMemo::LoadFromFile(const QString &FileName)
{
    // This runs whether or not the load succeeds, so objects belonging to the previous text do not
    // outlive a failed load. The exception is then passed on to the caller.
    auto reset = [this] {
        ResetDocumentObjects();
        SetModified(false);
        SetCaretPos(QPoint(0, 0));
    };
    try {
        GetLines()->LoadFromFile(FileName);
    } catch (...) {
        reset();
        throw;
    }
    reset();
    // The state must come after the reset, which would otherwise send the restored caret back to
    // the origin.
    if (FSettings.SaveState.testFlag(ssoAutoLoad) && !vxstate::IsStateFileName(FileName))
        LoadStateFromFile(vxstate::StateFileName(FileName));
}

void TCustomSyntaxMemo::SaveToFile(const QString &FileName)
{
    const bool keepUndo = FSettings.Options.testFlag(soUndoAfterSave);
    // Trimming comes before the write so that the file holds the trimmed text.
    if (!FSettings.Options.testFlag(soKeepTrailingBlanks))
        TrimTrailingBlanks(keepUndo);
    GetLines()->SaveToFile(FileName);
    // With undo kept across saves, the lines are told that this is the saved point; otherwise the
    // modified flag is simply cleared.
    if (keepUndo)
        GetLines()->MarkSaved();
    else
        SetModified(false);
    // This is reached only if writing the text did not throw, so a failed save leaves the state
    // file alone.
    if (FSettings.SaveState.testFlag(ssoAutoSave) && !vxstate::IsStateFileName(FileName))
        SaveStateToFile(vxstate::StateFileName(FileName));
    DoChange();
}

// A standard exception raised here is reported in a message and not passed on, so failing to store
// the state does not make SaveToFile fail.
void TCustomSyntaxMemo::SaveStateToFile(const QString &FileName)
{
    try {
        TMemIniFile ini(FileName);
        const TSaveStateOptions state = FSettings.SaveState;
        if (state.testFlag(ssoUserRanges))
            FUserRanges->SaveToIni(ini);
        // Clearing the section drops the values of options that have since been switched off.
        ini.EraseSection(kEditor);
        if (state.testFlag(ssoCaretPos)) {
            ini.WriteInteger(kEditor, QStringLiteral("CaretPosX"), FCaretPos.x());
            ini.WriteInteger(kEditor, QStringLiteral("CaretPosY"), FCaretPos.y());
        }
        if (state.testFlag(ssoSelection)) {
            ini.WriteInteger(kEditor, QStringLiteral("SelectMode"), int(FSelectionMode));
            // The selection is stored in one form only, the rectangle for a column block or start
            // and length for the other modes. The loader picks the same form from SelectMode.
            if (FSelectionMode == msColumn) {
                int left, top, right, bottom;
                // getCoords gives inclusive edges, so a block over columns 2 to 5 is stored as 2
                // and 5. The loader rebuilds it with setCoords, which uses the same convention.
                FSelRect.getCoords(&left, &top, &right, &bottom);
                ini.WriteInteger(kEditor, QStringLiteral("SelRect_Left"), left);
                ini.WriteInteger(kEditor, QStringLiteral("SelRect_Top"), top);
                ini.WriteInteger(kEditor, QStringLiteral("SelRect_Right"), right);
                ini.WriteInteger(kEditor, QStringLiteral("SelRect_Bottom"), bottom);
            } else {
                ini.WriteInteger(kEditor, QStringLiteral("SelStart"), FSelStart);
                ini.WriteInteger(kEditor, QStringLiteral("SelLength"), FSelLength);
            }
        }
        if (state.testFlag(ssoWordWrap))
            ini.WriteBool(kEditor, QStringLiteral("WordWrap"), FSettings.WordWrap);
        if (state.testFlag(ssoNonPrinted))
            ini.WriteBool(kEditor, QStringLiteral("NonPrinted"), FNonPrinted->Visible());
        if (state.testFlag(ssoScrollPos)) {
            ini.WriteInteger(kEditor, QStringLiteral("TopLine"), FTopLine);
            ini.WriteInteger(kEditor, QStringLiteral("ScrollPosY"), TopVisualLine(*this));
            ini.WriteInteger(kEditor, QStringLiteral("ScrollPosX"), FScrollPosX);
        }
        if (state.testFlag(ssoDisableFolding))
            ini.WriteBool(kEditor, QStringLiteral("DisableFolding"), FSettings.DisableFolding);
        if (state.testFlag(ssoMarkers)) {
            // Markers are numbered from 0 and the loader counts the keys. If five markers were
            // stored and three remain, keys 3 and 4 would otherwise come back as markers.
            ini.EraseSection(kMarkers);
            for (std::size_t i = 0; i < FMarkers.size(); ++i)
                ini.WriteString(kMarkers, QString::number(i), vxstate::MarkerToText(*FMarkers[i]));
        }
        if (state.testFlag(ssoBookmarks)) {
            // All ten slots are written each time, with -1 for an unset one, so a removed bookmark
            // overwrites its old offset.
            for (int i = 0; i <= 9; ++i) {
                const TBookmark *bookmark = FBookmarks->Find(i);
                ini.WriteInteger(kBookmarks, QStringLiteral("Bookmark%1").arg(i), bookmark ? bookmark->Position() : -1);
            }
        }
        // The writes above are held in memory until this call puts them on disk.
        ini.UpdateFile();
    } catch (const std::exception &error) {
        ReportStateError(error);
    }
}

void TCustomSyntaxMemo::LoadStateFromFile(const QString &FileName)
{
    // A missing state file is normal, for instance on the first opening of a document, and leaves
    // the control as it is without a message.
    if (!QFileInfo(FileName).isFile())
        return;
    // The token is held outside the try block because the catch block needs it too.
    const std::weak_ptr<bool> alive = FAlive;
    try {
        const TMemIniFile ini(FileName);
        TStateBracket bracket(*this);
        const TSaveStateOptions state = FSettings.SaveState;
        // The floor of 0 keeps the range given to std::clamp valid even if the line count is 0.
        const int lastLine = std::max(LineCount() - 1, 0);
        if (state.testFlag(ssoUserRanges))
            FUserRanges->LoadFromIni(ini);
        if (state.testFlag(ssoCaretPos)) {
            const int y = ini.ReadInteger(kEditor, QStringLiteral("CaretPosY"), FCaretPos.y());
            const int x = ini.ReadInteger(kEditor, QStringLiteral("CaretPosX"), FCaretPos.x());
            SetCaretPos(QPoint(x, std::clamp(y, 0, lastLine)));
        }
        if (state.testFlag(ssoSelection)) {
            const int mode = ini.ReadInteger(kEditor, QStringLiteral("SelectMode"), int(FSelectionMode));
            // A mode this control does not know (a damaged file) selects nothing.
            if (mode >= msNone && mode <= msLine) {
                // The mode is set before the block or the range, and it decides which of the two
                // forms is read below.
                SetSelectionMode(TSyntSelectionMode(mode));
                if (mode == msColumn) {
                    int left, top, right, bottom;
                    FSelRect.getCoords(&left, &top, &right, &bottom);
                    // Each edge missing from the file falls back to that of the current selection
                    // rectangle.
                    left = ini.ReadInteger(kEditor, QStringLiteral("SelRect_Left"), left);
                    top = ini.ReadInteger(kEditor, QStringLiteral("SelRect_Top"), top);
                    right = ini.ReadInteger(kEditor, QStringLiteral("SelRect_Right"), right);
                    bottom = ini.ReadInteger(kEditor, QStringLiteral("SelRect_Bottom"), bottom);
                    QRect block;
                    block.setCoords(std::max(left, 0), std::clamp(top, 0, lastLine), std::max(right, 0),
                                    std::clamp(bottom, 0, lastLine));
                    SetSelRect(block);
                } else {
                    const int start = ini.ReadInteger(kEditor, QStringLiteral("SelStart"), FSelStart);
                    const int length = ini.ReadInteger(kEditor, QStringLiteral("SelLength"), FSelLength);
                    SetSelection(start, length);
                }
            }
        }
        // Wrapping is restored before the scroll position, because the scroll step below tests the
        // WordWrap setting that is then in force.
        if (state.testFlag(ssoWordWrap))
            SetWordWrap(ini.ReadBool(kEditor, QStringLiteral("WordWrap"), FSettings.WordWrap));
        if (state.testFlag(ssoNonPrinted))
            FNonPrinted->SetVisible(ini.ReadBool(kEditor, QStringLiteral("NonPrinted"), FNonPrinted->Visible()));
        if (state.testFlag(ssoScrollPos)) {
            SetTopLine(ini.ReadInteger(kEditor, QStringLiteral("TopLine"), FTopLine));
            SetScrollPosX(ini.ReadInteger(kEditor, QStringLiteral("ScrollPosX"), FScrollPosX));
            // TopLine has already placed the view; the visual line is applied over it only when
            // wrapping is on.
            if (FSettings.WordWrap)
                ::SetTopVisualLine(*this, ini.ReadInteger(kEditor, QStringLiteral("ScrollPosY"), TopVisualLine(*this)));
        }
        if (state.testFlag(ssoDisableFolding))
            SetDisableFolding(ini.ReadBool(kEditor, QStringLiteral("DisableFolding"), FSettings.DisableFolding));
        if (state.testFlag(ssoMarkers)) {
            // The saver numbers its keys without gaps, so the count of keys also gives the range
            // of numbers to read.
            const int count = int(ini.ReadSection(kMarkers).size());
            FMarkers.clear();
            const int length = GetTextLength();
            for (int i = 0; i < count; ++i) {
                auto marker = std::make_unique<TMarker>();
                // A key that is not there reads as an empty string, which splits into one field
                // and is rejected like any malformed entry.
                if (!vxstate::MarkerFromText(ini.ReadString(kMarkers, QString::number(i), QString()), *marker))
                    continue;
                // A marker beyond the text (a file older than the document) is dropped.
                if (marker->Position < 0 || marker->Position > length || marker->CaretY < 0 || marker->CaretY > lastLine)
                    continue;
                FMarkers.push_back(std::move(marker));
            }
        }
        if (state.testFlag(ssoBookmarks)) {
            const int length = GetTextLength();
            for (int i = 0; i <= 9; ++i) {
                const int offset = ini.ReadInteger(kBookmarks, QStringLiteral("Bookmark%1").arg(i), -1);
                // An offset equal to the text length is accepted, as it marks the end of the text.
                // A skipped slot keeps whatever it held before.
                if (offset == -1 || offset < 0 || offset > length)
                    continue;
                SetBookmark(i, offset);
                // Setting a bookmark can end with the control destroyed. Returning at once avoids
                // touching its members, and the bracket makes the same check as it unwinds.
                if (alive.expired())
                    return;
            }
        }
    } catch (const std::exception &error) {
        // Nothing is reported for a control that has gone while its state was loading.
        if (!alive.expired())
            ReportStateError(error);
    }
}

// ---- TvxMemoStateStorage ------------------------------------------------------------------------

TvxMemoStateStorage::TvxMemoStateStorage(QObject *AOwner)
    : TComponent(AOwner), FUserRanges(new TUserRanges(this)), FBookmarks(new TBookmarks(this)),
      FCollapsed(new TCollapsedRanges(this))
{
}

TvxMemoStateStorage::~TvxMemoStateStorage() = default;

// Another storage is copied directly; any other source is left to the base class.
void TvxMemoStateStorage::Assign(const TPersistent *Source)
{
    if (const auto *storage = qobject_cast<const TvxMemoStateStorage *>(Source)) {
        AssignFromStorage(*storage);
        return;
    }
    TComponent::Assign(Source);
}

// A control is not handled by the TPersistent overload, so it is tested for here first. A null
// source fails both casts and ends in the exception, named as "nil".
void TvxMemoStateStorage::Assign(const QObject *Source)
{
    if (const auto *memo = qobject_cast<const TCustomSyntaxMemo *>(Source)) {
        AssignFromMemo(*memo);
        return;
    }
    if (const auto *persistent = qobject_cast<const TPersistent *>(Source)) {
        Assign(persistent);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(Source ? QString::fromLatin1(Source->metaObject()->className()) : QStringLiteral("nil"),
                                 QString::fromLatin1(metaObject()->className())));
}

void TvxMemoStateStorage::AssignTo(QObject *Dest) const
{
    if (auto *memo = qobject_cast<TCustomSyntaxMemo *>(Dest)) {
        AssignToMemo(*memo);
        return;
    }
    // The static type of the pointer selects the TPersistent overload. Passing Dest itself would
    // call this same method again without end.
    if (auto *persistent = qobject_cast<TPersistent *>(Dest)) {
        AssignTo(persistent);
        return;
    }
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(QString::fromLatin1(metaObject()->className()),
                                 Dest ? QString::fromLatin1(Dest->metaObject()->className()) : QStringLiteral("nil")));
}

void TvxMemoStateStorage::AssignTo(TPersistent *Dest) const
{
    TComponent::AssignTo(Dest);
}

void TvxMemoStateStorage::AssignFromMemo(const TCustomSyntaxMemo &Memo)
{
    FCaretPos = Memo.CaretPos();
    FScrollPosX = Memo.ScrollPosX();
    // This is a visual line, not a text line, so it only fits together with the wrapping and
    // folding stored beside it.
    FScrollPosY = TopVisualLine(Memo);
    FSelectMode = Memo.SelectionMode();
    FSelRect = Memo.SelRect();
    FSelStart = Memo.SelStart();
    FSelLength = Memo.SelLength();
    FReplaceMode = Memo.ReplaceMode();
    FWordWrap = Memo.WordWrap();
    FDisableFolding = Memo.DisableFolding();
    FUserRanges->Assign(Memo.UserRanges());
    FBookmarks->Assign(Memo.Bookmarks());
    FCollapsed->Assign(Memo.CollapsedRanges());
    FMarkers.clear();
    // Each marker is copied into a new object, so the storage stays valid after the control
    // changes or drops its own.
    for (const std::unique_ptr<TMarker> &marker : const_cast<TCustomSyntaxMemo &>(Memo).Markers())
        FMarkers.push_back(std::make_unique<TMarker>(*marker));
    FModified = Memo.GetModified();
}

void TvxMemoStateStorage::AssignFromStorage(const TvxMemoStateStorage &Source)
{
    // Assigning a storage to itself stops here, before its collections would be assigned to
    // themselves.
    if (&Source == this)
        return;
    FCaretPos = Source.FCaretPos;
    FScrollPosX = Source.FScrollPosX;
    FScrollPosY = Source.FScrollPosY;
    FSelectMode = Source.FSelectMode;
    FSelRect = Source.FSelRect;
    FSelStart = Source.FSelStart;
    FSelLength = Source.FSelLength;
    FReplaceMode = Source.FReplaceMode;
    FWordWrap = Source.FWordWrap;
    FUserRanges->Assign(Source.FUserRanges);
    FBookmarks->Assign(Source.FBookmarks);
    FCollapsed->Assign(Source.FCollapsed);
    FModified = Source.FModified;
}

// Puts the stored state into a control within one update. Values go in as stored, with no check
// here against the length of the control's text.
void TvxMemoStateStorage::AssignToMemo(TCustomSyntaxMemo &Memo) const
{
    TStateBracket bracket(Memo);
    Memo.SetCaretPos(FCaretPos);
    Memo.SetReplaceMode(FReplaceMode);
    Memo.SetWordWrap(FWordWrap);
    Memo.UserRanges()->Assign(FUserRanges);
    Memo.Bookmarks()->Assign(FBookmarks);
    // The control's markers are replaced, not merged, and it receives its own copies, so one
    // storage can be applied to several controls.
    Memo.Markers().clear();
    for (const std::unique_ptr<TMarker> &marker : FMarkers)
        Memo.Markers().push_back(std::make_unique<TMarker>(*marker));
    Memo.CollapsedRanges()->Assign(FCollapsed);
    // The visual lines count only what the folds leave shown: folding is settled first.
    Memo.SetDisableFolding(FDisableFolding);
    Memo.SetScrollPosX(FScrollPosX);
    // The visual line also depends on wrapping, which was set above: a text line wrapped into
    // three rows counts as three.
    SetTopVisualLine(Memo, FScrollPosY);
    Memo.SetSelectionMode(FSelectMode);
    // The flag follows the settings and collections, so a change of it caused by assigning them
    // does not last.
    Memo.SetModified(FModified);
    // Only the form that matches the stored mode is applied; the other fields hold values that do
    // not describe this selection.
    if (FSelectMode == msColumn)
        Memo.SetSelRect(FSelRect);
    else
        Memo.SetSelection(FSelStart, FSelLength);
}
