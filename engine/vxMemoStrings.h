#pragma once
// The text of one document: the whole text as one string, the index of line starts, a change
// state and an optional object per line, the undo history with its groups and save point, and
// the encoding and line-break style of the file it came from.
//
// The text is kept with a gap at the last edit, and the line starts behind the last edit carry
// their shift as one pending amount, so a run of nearby edits (Replace All, an indent of many
// lines, their undo) costs what the edits touch, not the length of the text. GetTextStr and
// LineStarts close the gap and settle the starts; the other queries read around the gap. The
// analysis reads after each key through a read window: the start of the text up to a little past
// the edit, with the gap moved just behind that, so a key costs the same near the start of a long
// text as near its end.
//
// Every change goes through InsertText and DeleteText, which keep the line index equal to a
// fresh scan of the text and report the change through OnChange. Offsets of those primitives,
// of the undo records and of OnChange are 0-based; GetLineStart, GetSubText, GetChar and
// GetDBCSCharKind take 1-based positions; lines are 0-based; a caret point is (column, line).

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QObject;
class TSyntMemoStrings;

// What an undo record holds: an insertion, possibly over a deleted stretch (a replacement), or
// a plain deletion.
enum TUndoKind : int { ukInsert = 0, ukDelete = 1 };

// One recorded change, written by the editor's text primitives and replayed by its undo.
class TUndoRec {
public:
    TUndoKind Kind = ukInsert;
    int Position = 0;      // 0-based offset of the change
    QString InsertedText;  // what the change put in
    QString DeletedText;   // what the change took out
    bool CaretAfter = false; // after undo or redo the caret goes behind the re-inserted text
    int Group = -1;        // the undo group open when the record was added (-1 none)
};

// Pos, Count (> 0 inserted, < 0 deleted, 0 for a whole new text with Pos -1), LineChange.
using TTextChangedEvent = std::function<void(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)>;
using TStringsNotifyEvent = std::function<void(TSyntMemoStrings *Sender)>;

// Line states shown in the gutter.
enum TLineState : int { lsUnchanged = 0, lsModified = 1, lsInserted = 2, lsSaved = 3 };

class TSyntMemoStrings {
public:
    TSyntMemoStrings();
    ~TSyntMemoStrings();
    TSyntMemoStrings(const TSyntMemoStrings &) = delete;
    TSyntMemoStrings &operator=(const TSyntMemoStrings &) = delete;

    // ---- Line access -------------------------------------------------------------------------
    // The content of line Index (without its break); empty outside the lines.
    QString Get(int Index) const;
    int GetCount() const { return int(FLineStarts.size()); }
    // The whole text as one string. Keep a reference, not a copy: while a copy lives, the next
    // edit has to copy the whole text. The reference is valid until the next edit, and asking for
    // it after an edit moves the text behind that edit, so a loop of edits reads the text through
    // GetSubText, GetChar, TextFrom or ReadWindow instead.
    const QString &GetTextStr() const;
    // Replaces the whole text; a break at its very end starts no further line.
    void SetTextStr(const QString &Text);
    // Replaces the content of line Index.
    void Put(int Index, const QString &S);
    // Inserts a line before line Index (Index = count appends). Raises "Index %d is out of range".
    void Insert(int Index, const QString &S);
    int Add(const QString &S);
    // Deletes line Index with its line break.
    void Delete(int Index);
    void Clear();
    // Appends lines (each followed by CRLF); objects, when given, go onto the new lines.
    void AddStrings(const QStringList &Strings, const QList<QObject *> *Objects = nullptr);
    // The lines as a list, and a whole new text from such a list (the form-stream "Strings").
    QStringList GetStrings() const;
    void SetStrings(const QStringList &Strings);

    // ---- Line objects (off by default) ---------------------------------------------------------
    void SetLineObjects(bool Enable, bool OwnObjects);
    bool LineObjectsEnabled() const { return FObjectsOn; }
    // Nil while the list is off or the index is outside the lines; writes are then ignored.
    QObject *GetObject(int Index) const;
    void PutObject(int Index, QObject *Object);

    // ---- The two primitives ----------------------------------------------------------------------
    // Puts Text at Pos. A position inside a line break moves to the end of that line's content;
    // a position at or past the end of the text appends after everything, also after a final
    // line break. Records no undo (the editor's primitives record it, see TUndoRec).
    void InsertText(const QString &Text, int Pos);
    // Where InsertText puts text asked for at Pos.
    int InsertionPos(int Pos) const;
    // Puts Text exactly at Pos (clamped to the text), even between a CR and an LF. Undo and redo
    // use it: a deletion may have joined a CR and an LF that its undo must part again.
    void InsertTextAt(const QString &Text, int Pos);
    // Removes Count characters at Pos (fewer at the end of the text) and returns how many.
    int DeleteText(int Pos, int Count);

    // ---- Queries ---------------------------------------------------------------------------------
    int GetTextLength() const { return int(FText.size()) - FGapLen; }
    // The text from the 0-based offset From to its end as one view, valid until the next edit or
    // GetTextStr. Costs the distance from the last edit, not the length of the text: a loop that
    // edits forwards searches on through it.
    QStringView TextFrom(int From) const;
    // The text from its start to the 0-based offset To (exclusive) as one view, valid likewise;
    // the same cost, for a loop that edits backwards.
    QStringView TextTo(int To) const;
    // The text from its start to at least the 0-based offset To (exclusive) as one string that
    // shares the storage: the analysis reads through it after an edit. The gap moves just past
    // To, not to the end of the text, so the read costs the distance from the last edit, not the
    // length of the text; all that lies before the gap is in the window anyway. The window is one
    // string kept by the storage: WidenWindow and a later ReadWindow grow it in place, and a
    // reference to it sees that. Valid until the next edit; GetTextStr leaves it valid.
    const QString &ReadWindow(int To) const;
    // Makes Window (the string ReadWindow gave) reach past the 0-based offset Index when the text
    // goes on there; the part behind the last edit at least doubles. False when the text ends at
    // or before Index, or when Window is another string: then Window's end is the text's end.
    bool WidenWindow(const QString &Window, int Index) const;
    // How far a read window reaches past the last edit at least, and the least it grows by (4096
    // characters). Tests set it small, so that reads meet the window's end everywhere.
    int WindowStep() const { return FWindowStep; }
    void SetWindowStep(int Value) { FWindowStep = std::max(1, Value); }
    // Whether Text is the read window: its positions are the text's, its end may not be.
    bool IsReadWindow(const QString &Text) const { return &Text == &FWindow; }
    // The characters moved by moving the gap, in all: what edits and reads cost the storage
    // beyond what they touch.
    std::int64_t MovedChars() const { return FMovedChars; }
    // 1-based position of the first character of line Index (past the last: the last line); 0
    // for a negative index or when there are no lines.
    int GetLineStart(int Index) const;
    int GetLineLength(int Index) const;
    // Length with the line break (the last line: up to the end of the text).
    int GetLineSpan(int Index) const;
    QString GetSubText(int StartPos, int Count) const;
    QChar GetChar(int Pos) const;
    bool LastLineUnterminated() const;
    bool IsLineBlank(int Index) const;
    int CaretToPos(QPoint Caret) const;
    QPoint PosToCaret(int Pos) const;
    // 1 for a high surrogate followed by a low one, 2 for that low one, else 0.
    int GetDBCSCharKind(int Pos) const;
    // True when some character cannot be written in the code page of Charset.
    bool HasUnicodeChars() const;
    // The 0-based starts of all lines (for checks and fast scans).
    const std::vector<int> &LineStarts() const;

    // ---- Line states -----------------------------------------------------------------------------
    int GetLineState(int Index) const;
    // State 0 for lines FromLine .. ToLine (-1 or past the last line: the last line).
    void ResetLineStates(int FromLine, int ToLine);

    // ---- Files -----------------------------------------------------------------------------------
    // Detects the encoding (byte-order mark, else valid UTF-8, else the code page of Charset) and
    // the line-break style. A UTF-16 mark on a file of odd length is not taken: such a file is
    // read in the code page of Charset, so that it saves back byte for byte. Raises EFileError when the data cannot be read; the storage is then
    // unchanged.
    void LoadFromStream(QIODevice &Stream);
    void LoadFromFile(const QString &FileName);
    void LoadFromBytes(const QByteArray &Bytes);
    // LoadFromBytes in two steps, so that the decoding of a big file can run on another thread:
    // DecodeBytes touches no storage; LoadDecoded takes its result as LoadFromBytes would.
    // IndexDecoded adds the line index and the buffer of the first edit to a decoded text, so
    // that LoadDecoded takes them as they are and walks nothing of the text.
    struct TDecoded {
        QString Text;
        int Format = 0;
        bool Mark = true;
        std::vector<int> LineStarts;
        std::vector<int> LineStates; // one lsUnchanged per line, made with the index
        int BreakKinds = 0;
        bool Indexed = false;
    };
    static TDecoded DecodeBytes(const QByteArray &Bytes, int Charset);
    static void IndexDecoded(TDecoded &Decoded);
    void LoadDecoded(TDecoded Decoded);
    // How many times this storage has walked its whole text to index its lines.
    int TextScans() const { return FTextScans; }
    // Writes the byte-order mark (unless ByteOrderMark is off) and the text in TextFormat with
    // line breaks converted to LineBreakStyle. SaveToFile replaces the file atomically; failures
    // raise EFileError and leave the previous file as it was.
    void SaveToStream(QIODevice &Stream) const;
    void SaveToFile(const QString &FileName) const;
    QByteArray SaveToBytes() const;

    int TextFormat() const { return FTextFormat; }
    // A different format also switches the byte-order mark back on.
    void SetTextFormat(int Value);
    int LineBreakStyle() const { return FLineBreakStyle; }
    void SetLineBreakStyle(int Value) { FLineBreakStyle = Value; }
    int Charset() const { return FCharset; }
    void SetCharset(int Value) { FCharset = Value; }
    // Whether saving writes the mark of formats 1 to 3; off after loading UTF-8 that had none.
    bool ByteOrderMark() const { return FByteOrderMark; }
    void SetByteOrderMark(bool Value) { FByteOrderMark = Value; }

    // ---- Undo history ----------------------------------------------------------------------------
    void AddUndo(TUndoKind Kind, const QString &InsertedText, const QString &DeletedText, int Pos, bool CaretAfter);
    int UndoCount() const { return int(FUndo.size()); }
    const TUndoRec &UndoItem(int Index) const;
    int RedoCount() const { return FRedoCount; }
    void SetRedoCount(int Value);
    void ClearUndo();
    int UndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int Value);
    void BeginUndoGroup();
    void EndUndoGroup();
    int UndoGroup() const { return FGroupId; }

    bool GetModified() const;
    void SetModified(bool Value);
    void MarkSaved();

    TTextChangedEvent OnChange;
    TStringsNotifyEvent OnModifiedChanged;

private:
    class TModifiedWatch;

    int ContentLength(int Index) const;
    // The character at the 0-based offset Pos (inside the text) and a piece of the text, read
    // around the gap.
    QChar At(int Pos) const { return FText.constData()[Pos < FGap ? Pos : Pos + FGapLen]; }
    QString Mid(int Pos, int Count) const;
    bool TextEndsWithBreak() const;
    // The 0-based start of line Index with its pending shift.
    int StartOf(std::size_t Index) const { return FLineStarts[Index] + (Index >= FShiftFrom ? FShift : 0); }
    // The first line whose start is at or after Pos (Strict: after Pos).
    std::size_t FirstStartFrom(int Pos, bool Strict) const;
    // Moves the gap to the 0-based offset Pos, and gives it at least Need characters.
    void MoveGap(int Pos) const;
    void GrowGap(int Need);
    // Closes the gap for a reader of the whole text.
    void CloseGap() const;
    // The same without counting as a read.
    void ShutGap() const;
    // Makes the starts before line Index exact and the ones from it pending.
    void MoveShift(std::size_t Index) const;
    void Changed(int Pos, int Count, int LineChange);
    // Replaces Count characters at Pos by Text and brings the line index up to date.
    void Splice(int Pos, int Count, const QString &Text);
    // The line index of the whole text; a final empty line when FFinalEmptyLine and the text
    // ends with a break. Existing states and objects stay with their index. Returns the kinds of
    // line break met (bk... bits).
    enum { bkCR = 1, bkLF = 2, bkCRLF = 4 };
    int Rebuild();
    // Opens the gap at the end of a text just indexed, with room for the edits to come.
    void OpenFirstGap();
    void ResizeLineData(std::size_t count);
    void FreeObject(QObject *Object);
    void DropRedo();
    void ApplyLimit();

    // The text with a gap of FGapLen unused characters at the offset FGap (closed: at the end,
    // length 0). Reading the whole text closes the gap, hence mutable.
    mutable QString FText;
    mutable int FGap = 0;
    mutable int FGapLen = 0;
    mutable bool FReadSinceEdit = true; // the whole text was read (the gap closed) since the last edit
    // The read window: a string over the start of FText, never past the gap.
    mutable QString FWindow;
    // Where the last edit ended: a window widens by at least what lies between it and its end.
    int FLastEdit = 0;
    int FWindowStep = 4096;
    mutable std::int64_t FMovedChars = 0;
    // Line starts from FShiftFrom on still lack FShift.
    mutable std::vector<int> FLineStarts;
    mutable std::size_t FShiftFrom = 0;
    mutable int FShift = 0;
    std::vector<int> FLineStates;
    std::vector<QObject *> FObjects;
    bool FObjectsOn = false;
    bool FOwnObjects = false;
    // Whether a text ending in a line break has an empty last line after it.
    bool FFinalEmptyLine = false;

    std::vector<std::unique_ptr<TUndoRec>> FUndo;
    int FRedoCount = 0;
    // How many records at the front are known to share the first record's group.
    std::size_t FFrontRun = 0;
    int FSavePoint = 0; // -1: the saved state has been dropped from the history
    bool FModified = false;
    int FUndoLimit = 0;
    int FGroupId = -1;
    int FGroupNesting = 0;

    int FTextFormat = 0;
    int FLineBreakStyle = 0;
    int FCharset = 1;
    bool FByteOrderMark = true;
    int FTextScans = 0;
};
