#pragma once
// TCustomSyntaxMemo: the syntax-aware editor control. It shows one document, either a text of its
// own or the shared text of a TSyntTextSource, analysed by the client analyzer of its lexer, and
// holds everything that other editor work hangs on:
//
//   - the sub-objects (gutter, line numbers, tab list, non-printed marks, ruler, text margins,
//     collapsed ranges, user ranges, hints, synchronous editing ...), created in one fixed order;
//   - the shared state: caret, selection, scroll position, search marks, bookmarks, markers;
//   - the update bracket (one undo group, one refresh) and the two text primitives, which record
//     the undo history themselves;
//   - the reaction to every text change, which moves every position-bearing object by one rule;
//   - the plug-in list through which tools attach and hear of changes;
//   - the command dispatch frame.
//
// The shift rule: after Count characters were inserted (> 0) or deleted (< 0) at Pos, an offset
// X <= Pos stays; a later one becomes max(X + Count, Pos). A position exactly at Pos therefore
// stays before inserted text, and positions inside a deleted stretch collapse onto Pos.
//
// Published properties and events are declared by TSyntaxMemo (vxSyntMemoPublished.h); the event
// handlers are held by TSyntMemoEvents (vxSyntMemoEvents.h).

#include "vxBookmarks.h"
#include "vxCharWidthCache.h"
#include "vxSyntAnimation.h"
#include "vxLineInfo.h"
#include "vxMemoLayoutTypes.h"
#include "vxMemoRenderer.h"
#include "vxVisualLines.h"
#include "vxHintProps.h"
#include "vxKeyMap.h"
#include "vxSyntMemoEvents.h"
#include "vxSyntMemoPlugins.h"
#include "vxSyntMemoSettings.h"
#include "vxSyntMemoTypes.h"

#include "vxLists.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalViews.h"
#include "vxSyntTextSource.h"

#include "Methods.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVariant>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QDrag;
class QMenu;
class QTimer;
class TClientSyntAnalyzer;
class TBlockStaple;
class TCanvas;
class TCollapsedRange;
class TCollapsedRanges;
class TDefaultStyles;
class TFont;
class TGutter;
class THintProps;
class TKeyQueue;
class TLineNumbers;
class TLineStateDisplay;
class TNonPrinted;
class TPublishedPen;
class TStrings;
class TStyleEntries;
class TSyntAnalyzer;
class TSyntAnimation;
class TSyntHintWindow;
class TSyntKeyMapping;
class TSyntMemoStrings;
class TSyntStyles;
class TSyntSyncEdit;
class TSyntTextSource;
class TSyntTextSourceLines;
class TSyntaxFormat;
class TTabList;
class TGutterObjectList;
class TTextRange;
class TUserRange;
class TUserRanges;
class TvxBackGround;
class TvxCaret;
class TvxHorzRuler;
class TvxTextMargin;
class TvxTextMargins;

class TCustomSyntaxMemo : public QAbstractScrollArea,
                          public IvxSyntClient,
                          public IvxTextClient,
                          public TSyntMemoEvents {
    Q_OBJECT
public:
    explicit TCustomSyntaxMemo(QWidget *Parent = nullptr);
    ~TCustomSyntaxMemo() override;

    // ---- The text and its analysis ------------------------------------------------------------
    // The text every operation reads and writes: the text source's, else the control's own.
    TSyntMemoStrings *GetLines() const;
    // The text as a string list (the published Lines); writing copies the given lines.
    TStrings *LinesStrings() const;
    void SetLinesStrings(TStrings *Value);
    TSyntAnalyzer *SyntaxAnalyzer() const { return FSyntaxAnalyzer; }
    // A different lexer replaces the control's client analyzer (see vxSyntMemoControl.cpp).
    void SetSyntaxAnalyzer(TSyntAnalyzer *Value);
    TSyntTextSource *TextSource() const { return FTextSource; }
    // Attaches a shared document (null: back to the control's own text).
    void SetTextSource(TSyntTextSource *Value);
    // The control's own client analyzer, else the text source's, else null.
    TClientSyntAnalyzer *GetClientAnalyzer() const;
    // True only while a text source is being attached.
    bool AttachingTextSource() const { return FAttachingSource; }

    QPoint PosToCaret(int Pos) const;
    int CaretToPos(QPoint Caret) const;
    int LineLength(int Line) const;
    int GetTextLength() const;
    QString GetText() const;
    int LineCount() const;
    bool GetModified() const;
    // False also empties the undo history.
    void SetModified(bool Value);
    // Stored by the text source when one is attached.
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    // Stored in the text; a change also sets the font's character set and re-lays out.
    int Charset() const;
    void SetCharset(int Value);
    // The style of the lexer rule that made the token at Pos (analysing up to there), else null.
    TSyntaxFormat *GetTokenStyleAt(int Pos);

    // ---- Caret, selection and scroll position (stored state) ------------------------------------
    QPoint CaretPos() const { return FCaretPos; }
    // Stores the caret and runs DoCaretPosChanged when it moved.
    virtual void SetCaretPos(QPoint Value);
    int GetCaretOffset() const;
    void SetCaretOffset(int Offset);
    int SelStart() const { return FSelStart; }
    void SetSelStart(int Value) { SetSelection(Value, FSelLength); }
    int SelLength() const { return FSelLength; }
    void SetSelLength(int Value) { SetSelection(FSelStart, Value); }
    // A stream selection (msNormal unless in line mode). Unless KeepCaret, a non-empty selection
    // not starting at the caret puts the caret at its end and the anchor at its start.
    virtual void SetSelection(int Start, int Length, bool KeepCaret = false);
    // The plain range setter: no caret move, no mode change.
    void SetSelRange(int Start, int Length, bool Repaint = true);
    // Empties the selection at the caret (the mode stays).
    void ResetSelection();
    bool HasSelection() const;
    int SelAnchor() const { return FSelAnchor; }
    void SetSelAnchor(int Value) { FSelAnchor = Value; }
    // The column block: Left and Right in display columns, Top and Bottom in lines.
    QRect SelRect() const { return FSelRect; }
    // Takes the rectangle with reversed corners swapped and selects it as a column block.
    void SetSelRect(QRect Value);
    TSyntSelectionMode SelectionMode() const { return FSelectionMode; }
    // Refuses msColumn without soEnableBlockSel; msLine selects the caret line.
    void SetSelectionMode(TSyntSelectionMode Mode);
    // The caret to column 0 of Line and the line with its break selected (a folded head: up to
    // the line after the fold).
    void SelectLine(int Line);
    // From the start of the line of Offset to the start of the line of Offset + Count (with
    // soGreedySelect that line whole).
    void SelectLines(int Offset, int Count, bool Repaint);
    bool IsInSelection(int Offset) const;
    bool IsInSelection(QPoint Caret) const;
    // Point := (Column, Line) moved off lines folded away, hidden styles and the inside of a
    // surrogate pair, in the direction Forward says.
    void CorrectCaretPos(int Column, int Line, QPoint &Point, bool Forward);
    // The selected text; a column block gives each of its line parts followed by CR LF.
    QString GetSelText() const;
    int ScrollPosX() const { return FScrollPosX; }
    void SetScrollPosX(int Value);
    int TopLine() const { return FTopLine; }
    // Clamped to the lines of the text.
    void SetTopLine(int Value);
    int TopSubLine() const { return FTopSubLine; }
    // The offset remembered by the command that marks a selection start; -1 none.
    int BlockStartMark() const { return FBlockStartMark; }
    void SetBlockStartMark(int Value) { FBlockStartMark = Value; }

    // ---- Display columns (tabs expanded to the tab list's stops) --------------------------------
    // The display column of character column X of Text; columns past its end count one each.
    int LinePosToColumn(const QString &Text, int X) const;
    // Text with every tab replaced by the blanks up to its stop, its first character standing at
    // display column Column; a line break starts again at column 0.
    QString TabsExpanded(const QString &Text, int Column) const;
    // (display column, line) of a caret position; a line outside the text keeps the column.
    QPoint CaretToDisplay(QPoint Caret) const;
    // The caret position of (display column, line): a column inside a tab maps to the tab, one
    // past the line end to the line length plus the remaining columns.
    QPoint ColumnToCaretPos(QPoint Display) const;

    // ---- Update bracket and text primitives -----------------------------------------------------
    // Nesting brackets; the outermost one opens one undo group in the text and its end refreshes
    // layout, scroll bars, caret and painting once.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Refreshes layout, scroll bars and caret and repaints, unless a bracket is open.
    virtual void UpdateEditor();
    // The two text primitives: no checks, and each records its own undo entry, in the group of
    // the open update bracket, before it changes the text (so a throwing change handler cannot
    // leave a change unrecorded). CaretAfter: undo and redo leave the caret behind the text they
    // put back. Both clear the caret-moved flag.
    virtual void DoInsertText(int Pos, const QString &Text, bool CaretAfter = true);
    virtual void DoDeleteText(int Pos, int Count, bool CaretAfter = false);
    // Set by every caret move, cleared by the primitives.
    bool CaretMoved() const { return FCaretMoved; }
    // Accept := CanInsertText(Pos), then OnBeforeInsert may change Pos, Text and Accept.
    virtual bool DoBeforeInsert(int &Pos, QString &Text);
    virtual bool DoBeforeDelete(int &Pos, int &Count);
    virtual bool CanInsertText(int Pos);
    virtual bool CanDeleteText(int Pos, int Count);
    // Whether the whole selection may be deleted (read-only styles).
    bool CanDeleteSelection();
    // The read-only verdict of the style entries at one offset: the lexer's default style, then
    // every entry whose style carries ffReadOnly; the last one wins.
    bool IsReadOnlyStyle(const TStyleEntries &List) const;

    // ---- Editing operations (each one update bracket, so one undo step) -------------------------
    // Types or pastes Text at the caret (replacing the selection with soOverwriteBlocks).
    void InsertText(const QString &Text);
    // InsertText, with the tabs of Text turned into blanks to their stops on the way in: one edit.
    void InsertTextTabsExpanded(const QString &Text);
    // Count characters at the caret; negative: backwards. Never splits a pair or a CR LF.
    void DeleteText(int Count);
    // True exactly when the range was replaced; nothing changes when either check refuses.
    bool ReplaceText(int Pos, int Count, const QString &Text);
    void DeleteSelection();
    // Inserts the lines as a column block at At; the offset behind the last inserted part.
    int InsertBlock(const QStringList &Lines, QPoint At);
    void MoveSelection(QPoint At, bool Copy);
    // The blanks (and line breaks below the text) that make At a real position.
    QString GetVirtualFiller(QPoint At) const;
    // Tabs between the 1-based positions (ToPos -1: the text end) become blanks to their stops.
    void TabsToSpaces(int FromPos, int ToPos);
    // Deletes all text and drops folds, markers, bookmarks and user ranges.
    void Clear();
    // Pos, or the line end when Pos falls between a CR and its LF (where an insertion lands).
    int InsertionPoint(int Pos) const;
    // Synchronous editing may take an edit over (true); it then made the change itself.
    virtual bool SyncEditChange(int Pos, int DeleteCount, const QString &Insert);

    // ---- Clipboard and undo -------------------------------------------------------------------------
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Answered from a flag that follows the clipboard's changes, not by asking it each time.
    bool CanPaste();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void ClearUndo();

    // ---- Drag and drop (vxOleDrag.cpp) ------------------------------------------------------------
    // Drags the selection (only with soDragText); true when it was dropped. What the drag carries
    // and who deletes what follows DragTypeOLE (see vxOleDrag.h).
    bool StartOleDrag();
    // Runs a prepared drag to its end and answers the action (QDrag::exec unless replaced).
    using TDragExecutor = std::function<Qt::DropAction(QDrag &Drag)>;
    void SetDragExecutor(TDragExecutor Executor) { FDragExecutor = std::move(Executor); }
    // True while a drag started in this control is under way.
    bool Dragging() const { return FDragging; }

    // ---- Words and navigation ------------------------------------------------------------------------
    QPoint WordLeftPos(QPoint P);
    QPoint WordRightPos(QPoint P);
    // Index of the first character of Line that is no space (0 when none), and the index behind
    // the last one (0 when none).
    int FirstNonBlankChar(int Line) const;
    int LastNonBlankChar(int Line) const;

    // Deletes the blanks at every line end (before saving); nothing when read-only.
    void TrimTrailingBlanks(bool WithUndo);

    // ---- Files and the editor state (vxSyntMemoState.cpp) ---------------------------------------
    // Loads the text; loaded or not, then drops folds, markers, bookmarks, user ranges and undo,
    // clears Modified and puts the caret at (0, 0); with ssoAutoLoad reads the ".esi" beside it.
    void LoadFromFile(const QString &FileName);
    // Trims trailing blanks (unless soKeepTrailingBlanks), writes the text, marks it saved, writes
    // the ".esi" beside it with ssoAutoSave, and fires OnChange.
    void SaveToFile(const QString &FileName);
    // The editor state file, as SaveState selects. A missing file changes nothing; errors are
    // shown to the user, never raised.
    void LoadStateFromFile(const QString &FileName);
    void SaveStateToFile(const QString &FileName);

    // ---- Reactions ------------------------------------------------------------------------------
    // Every change of the text: moves every position-bearing object, restarts the analysis,
    // tells the plug-ins and fires OnTextChanged and OnChange.
    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;
    void FormatChanged() override;
    void Finished() override;
    void ViewReached() override;
    // Runs for every caret move; True when the whole control must be repainted.
    virtual bool DoCaretPosChanged();
    // Text up to Pos is about to be laid out or painted.
    virtual void PrepareTo(int Pos);
    virtual void DoChange();
    virtual void DoSelectionChanged();
    virtual void DoScroll();
    // Restarts the analysis of the control's own analyzer and re-lays out every line.
    void ResetAnalysis();
    // Clears folds, markers, bookmarks, user ranges and the undo history.
    void ResetDocumentObjects();
    // Marks every line for layout again, dropping the word breaks when asked.
    void MarkLinesDirty(bool DropWordBreaks) { MarkLinesDirty(DropWordBreaks, 0, -1); }
    // Recomputes the left (text margin, gutter) and top (ruler) insets of the text area.
    void UpdateTextRect();
    int TextLeft() const { return FTextLeft; }
    int TextTop() const { return FTextTop; }
    // Stops the hint timer and hides the hint window.
    void CancelHint();

    // ---- Small overridable steps ------------------------------------------------------------------
    // The utilities' word-character test, then OnCheckChar may change the answer.
    virtual bool IsWordChar(QChar C);
    // Fires OnGetTokenHint.
    virtual void DoGetTokenHint(int TokenIndex, QString &HintText);
    // The line-number band's text for Line, then OnGetLineNumberStr may replace it.
    virtual void GetLineNumberStr(int Line, QString &Text);
    // Fires OnGetGutterImage with the line's object list; the handler may add objects.
    virtual void DoGetGutterImage(int Line, TGutterObjectList &List);
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();

    // ---- What an edit control answers -------------------------------------------------------------
    // The line holding Pos (-1: the caret line).
    int LineFromPos(int Pos) const;
    // The offset of the first character of Line (-1: the caret line); 0 without lines or for a
    // line past the last.
    int LineIndex(int Line) const;
    // The whole text is replaced by Value.
    void SetText(const QString &Value);
    // Selects the whole text.
    void SelectAll();

    // ---- Metrics (vxSyntMemoMetrics.cpp) -----------------------------------------------------------
    // The control takes every canvas it measures or draws on from one factory (a measuring canvas
    // without a painter by default); tests put the fixed-metrics recording canvas there.
    using TCanvasFactory = std::function<std::unique_ptr<TCanvas>()>;
    void SetCanvasFactory(TCanvasFactory Factory);
    std::unique_ptr<TCanvas> CreateCanvas() const;
    // The canvas layout and hit tests measure on (the control's own canvas).
    TCanvas &MeasureCanvas();
    // True for the control's own canvases (measuring and painting), false for printers and hints.
    bool IsOwnCanvas(const TCanvas &Canvas) const;
    // Painting registers its canvas while it draws.
    void SetPaintCanvas(TCanvas *Canvas) { FPaintCanvas = Canvas; }
    // The default character cell; raises "Internal error: DefTextExt.cx = 0" for a width of 0.
    QSize DefTextExt();
    int GetTextHeight(TCanvas &Canvas);
    int DefaultLineHeight();
    // Decides whether text is laid out by character counts (see vxSyntMemoMetrics.cpp).
    void CheckMonoFont();
    bool IsMonoFont() const { return FMonoFont; }
    QSize MonoCell() const { return FMonoCell; }
    // The pixels per inch fonts get on the control's canvas: the screen's scaled by Zoom.
    int ZoomedPixelsPerInch() const;

    // ---- Style gathering and application (vxSyntMemoStyleEntries.cpp) -----------------------------
    // Adds the entries at CurPos from the sources Flags selects (see vxMemoLayoutTypes.h) and
    // answers the next offset at which any style changes (the text length when none).
    int GetStyleEntries(int CurPos, TStyleEntries &List, int Flags, bool WithLineStyles);
    // Sets the canvas to the style at Pos; answers the next change offset.
    int PrepareCanvasAt(TCanvas &Canvas, int Pos);
    void ResetCanvasStyle(TCanvas &Canvas);
    void ApplyStyle(TCanvas &Canvas, TSyntaxFormat *Style);
    void ApplyStyleEntries(TCanvas &Canvas, TStyleEntries &List, int Priority);
    // The canvas settings of a run of Line (Mode 0 painting, 1 layout), in their order of precedence.
    void PrepareRunCanvas(TCanvas &Canvas, int Line, int Mode, TStyleEntries &List, const TLineHighlightAttr *Records);
    // The two line-highlight records of Line (none on another canvas without Highlight).
    void GetLineHighlights(TCanvas &Canvas, int Line, TLineHighlightAttr Records[2], bool Highlight = true);
    // The style of the lexer for a role, else the control's default style.
    TSyntaxFormat *SelectionStyle() const;
    TSyntaxFormat *SearchMarkStyle() const;
    TSyntaxFormat *CurrentLineStyle() const;
    TSyntaxFormat *CollapseMarkStyle() const;
    TSyntaxFormat *LexerDefaultStyle() const;
    // The style OnGetLineStyle names for Line, else null.
    TSyntaxFormat *LineStyleOf(int Line);
    // State left by applying styles.
    bool CanvasHidden() const { return FCanvasHidden; }
    int CanvasVertAlign() const { return FCanvasVertAlign; }
    // Entries of the styled user ranges at Pos; answers their next change (-1 none).
    virtual int GetUserRangeStyles(int Pos, TStyleEntries &List);
    // The options other canvases (hint windows) render with.
    TSyntMemoPrintOptions PrintOptions() const { return FPrintOptions; }
    void SetPrintOptions(TSyntMemoPrintOptions Value) { FPrintOptions = Value; }

    // ---- Line layout (vxLineLayout.cpp; the renderer in vxMemoRenderer.h) ----------------------------
    // The renderer of this control's lines on Canvas: the control's own view on its own canvases,
    // else another target with PrintOptions.
    TMemoRenderer Renderer(const TCanvas &Canvas);
    // The renderer for another target (a page) with its own options.
    TMemoRenderer Renderer(TSyntMemoPrintOptions Options);
    // The mark of a collapsed range starting on Line and the offset where the folded text begins.
    bool GetCollapsedText(int Line, int &Pos, QString &Text);

    // ---- Painting (vxSyntMemoPaint.cpp) ----
    // Paints what lies inside Clip (viewport pixels): the strip left of the text, the ruler, the
    // lines with their gutter strips, margins and separators, the rest below the text and the
    // caret. paintEvent calls it with a canvas on the viewport's painter; tests call it with the
    // recording canvas. An exception while lines are painted ends that paint (logged once per
    // message); the next paint starts afresh.
    void Paint(TCanvas &Canvas, const QRect &Clip);
    // One block staple: a vertical line at X - StapleOffset from Top to Bottom with ticks to the
    // right at the top (IsStart) and at the bottom (IsEnd).
    virtual void DrawStaple(TCanvas &Canvas, int X, int Top, int Bottom, bool IsStart, bool IsEnd, int Level,
                            TBlockStaple *Staple);
    // The staple's x in the text (pixels from the text's left edge before scrolling): on the screen
    // measured at the first call and kept; on another Target (a printer) measured there each time.
    int StapleXPos(TBlockStaple *Staple, int FirstLine, int LastLine, TCanvas *Target = nullptr);
    // One marker sign: a red triangle with a black outline, corners (X-4,Y), (X+4,Y), (X,Y-4).
    virtual void DrawMarker(TCanvas &Canvas, int X, int Y);

    // ---- Visual lines (vxVisualLines.cpp, vxSyntMemoVisual.cpp) --------------------------------------
    // The line's record, laid out first when dirty; the spare record outside the text.
    TLineInfo *GetLineLayout(int Line);
    // The line's record as it stands (null when it has none or Line is outside the text).
    TLineInfo *LineInfoAt(int Line) const;
    void MarkLinesDirty(bool ClearBreaks, int FromLine, int ToLine);
    // Keeps the cache aligned after a change at caret position Pos adding LineChange lines (Count
    // characters inserted, < 0 deleted).
    void LinesChanged(QPoint Pos, int LineChange, int Count = 0);
    int CountVisualLines();
    int VisualLinesTotal();
    using TShownLineCallback = std::function<void(int Line, TLineInfo *Info, bool &Stop)>;
    int ForEachShownLine(int FromLine, bool Forward, bool LayOut, const TShownLineCallback &Callback);
    int NextShownLine(int Line, bool Forward);
    bool IsLineShown(int Line) const;
    int VisualIndexOf(int Line, int SubLine);
    // (line, sub-line) of a visual index; past the total, the line count and 0.
    QPoint VisualToLine(int Index);

    // ---- Pixels (vxSyntMemoPixels.cpp) -----------------------------------------------------------------
    QRect TextAreaRect() const;
    int VisibleColumns();
    QPoint CaretPosToPixel(QPoint Pos);
    QPoint PixelToCaretPos(int X, int Y);
    int GetSubLineHeightAt(QPoint Pos);
    bool IsOverCollapseMark(int X, int Y);
    void InvalidateLines(int FromLine, int ToLine, bool Relayout);
    // Lines From..To (To -1: down to the bottom of the view) are repainted across the whole width,
    // gutter included: when the outermost update bracket closes, or at once outside one.
    void RepaintLines(int From, int To);
    // The whole view, likewise.
    void RepaintView();
    // The x of a line's first character (the text-area left less the horizontal scroll).
    int LineLeft();
    // The height a shown line takes (0 folded away or hidden; without a record, the default).
    int ShownLineHeight(int Line);

    // ---- Gutter, margins and the ruler's strip (vxSyntMemoGutter.cpp) ----
    // The objects shown on Line into List, in order: the line-break object (SubLine -2) when the
    // line wraps, the gutter's objects that accept the line, the bookmarks on it, then what
    // OnGetGutterImage adds. The caller releases List after the paint or click.
    void CollectGutterObjects(int Line, TGutterObjectList &List);
    // Lays out the images of List for Line with its first sub-line at Top (bounds empty for an
    // object without a picture).
    void LayoutGutterObjects(int Line, int Top, TGutterObjectList &List);
    // Paints the gutter of text Line over Rect (x from 0 to the gutter width, y over all its
    // shown sub-lines): bands, line number, object images, collapse line and expand button.
    // FoldState is the line's GetLineCollapseState, PrevFoldState that of the line before (-3
    // for the first line).
    void PaintGutterLine(TCanvas &Canvas, int Line, const QRect &Rect, int FoldState, int PrevFoldState);
    // The bands over Rect with no line state (the area below the last line).
    void PaintGutterBands(TCanvas &Canvas, const QRect &Rect, int Line = -1);
    // The two separator columns right of the gutter from Top to Bottom (below the ruler).
    void PaintGutterSeparator(TCanvas &Canvas, int Top, int Bottom);
    // The expand-button rectangle of a line whose first sub-line spans Top..Bottom.
    QRect ExpandButtonRect(int Top, int Bottom);
    // Whether Point (viewport pixels) hits the expand button of Line with fold state FoldState.
    bool IsOverExpandButton(int Line, int FoldState, QPoint Point);
    // A press in the gutter that no expand button took: objects under the point (menu on the
    // right button, OnClick on the left), else the gutter menu, OnGutterClick and the caret move.
    virtual void GutterClick(int Line, Qt::MouseButton Button, QPoint Point, Qt::KeyboardModifiers Shift);
    // The object whose image is under (X, Y); null over none, past the gutter, or for an object
    // that belongs to no collection.
    TCustomGutterObject *GutterObjectAt(int X, int Y);
    // The cursor over the gutter at (X, Y): the object's, else the band's, else the gutter's.
    int GutterCursorAt(int X, int Y);
    // Line colours of the gutter objects of Line into Record (after the analyzer's and the user
    // ranges' line highlights, before OnLineHighLight).
    void ApplyGutterLineColors(int Line, TLineHighlightAttr &Record);
    // Opens Menu at Point of the viewport: every menu of the gutter pops up here.
    virtual void PopupGutterMenu(QMenu *Menu, QPoint Point);
    // Sizes the auto-sized line-number band or gutter to the digits of the line count.
    void UpdateLineNumbersWidth();
    // The x of text margin Margin's line; the first visible margin within 3 pixels of X (null
    // none); the column a margin dragged to X stands at.
    int TextMarginX(const TvxTextMargin *Margin);
    TvxTextMargin *TextMarginAt(int X);
    int TextMarginDragColumn(int X);
    // Draws the visible text margins from Top to Bottom.
    void PaintTextMargins(TCanvas &Canvas, int Top, int Bottom);
    // The platform cursor of a cursor number (crArrow -2, crIBeam -4 ...; 0 default: the arrow).
    static Qt::CursorShape CursorShapeOf(int Cursor);

    // ---- Scrolling (vxSyntMemoScroll.cpp) ----
    // The top visual line (TopLine, TopSubLine); the setter clamps without soScrollLastLine.
    int GetTopVisualLine();
    void SetTopVisualLine(int Value);
    // Sets the whole scroll position; moves pixels for near jumps. True when anything moved.
    bool ScrollTo(int X, int Line, int SubLine);
    // Scrolls so that Pos shows. Modes: 0 keep, 1 automatic, 2 top/left, 3 centre, 4 bottom/right.
    bool MakeVisible(QPoint Pos, int VertMode = 1, int HorzMode = 1);
    // Whole sub-lines that fit in the text area from the top line down (space below the text
    // counts whole default lines).
    int LinesInWindow();
    void UpdateScrollBars();
    // Unfolds the collapsed ranges that hide Line; true when any was opened.
    bool ExpandAroundLine(int Line);
    // Commands 311-322 and their enabling; Known is set for those rows.
    bool RunScrollCommand(int Command);
    bool ScrollCommandEnabled(int Command, bool &Known);
    // Places the caret for the current caret position, or hides it (vxCaret.cpp holds the looks).
    void UpdateCaret();

    // ---- Words, indents and line breaks (vxSyntMemoWords.cpp) -------------------------------------
    // The word holding P or ending right at P, as offsets on P's line; equal offsets on a blank,
    // between two non-word characters and on an empty line (the line start). Unset without lines.
    void WordBounds(QPoint P, int &StartPos, int &EndPos);
    QString GetWordAtPos(QPoint P);
    // Selects the word at the caret with the caret at its end; without one the caret steps one
    // character right (at a line end to the next line's start).
    void SelectWordAtCaret();
    // Width columns of indent: with soOptimalFill (not ForceSpaces, not tmSpaces) tabs to the
    // stops first, then blanks.
    QString IndentString(int Width, bool ForceSpaces = false) const;
    // The display column of the first character that is neither blank nor tab; -1 when none.
    int IndentWidth(const QString &Text) const;
    // Breaks the line at the caret with Indent columns on the new line, closing the blocks the
    // lexer closes automatically; LeaveCaret keeps the caret where it was.
    void NewLine(int Indent, bool LeaveCaret);
    // What Delete Word and Back Delete Word remove from the caret (in characters).
    int ForwardWordLength();
    int BackwardWordLength();
    // The display column Tab reaches with tmSmartTab.
    int SmartTabColumn();
    // The typing and deleting rows 331-342, 352, 353, the mode rows 371-373, 377, 378 and the
    // view toggles 530-533 (vxSyntMemoEditing.cpp), and their enabling.
    bool RunTypingCommand(int Command, const QVariant &Data);
    bool TypingCommandEnabled(int Command, const QVariant &Data, bool &Known);

    // ---- Line and word operations (vxSyntMemoLineOps.cpp, vxSyntMemoBlocks.cpp) ----
    // Character by character with the simple mapping (a surrogate pair by its code point), so no
    // length changes; written back only when it differs. True when the text changed.
    enum TLetterCase : int { lcUpper = 1, lcLower = 2, lcToggle = 3, lcTitle = 4 };
    bool ChangeCaseRange(int Pos, int Count, TLetterCase Mode);
    // The selection (each line part of a column block), else the character at the caret.
    void ChangeCase(TLetterCase Mode);
    // Re-indents the part of each non-blank line from display column FromColumn on by Change
    // columns (blanks only when FromColumn > 0). An unindent without NoAlignLimit is limited by
    // the least indented line, and a line without indent cancels it. One undo step.
    void IndentLines(int FirstLine, int LastLine, bool NoAlignLimit, int FromColumn, int Change);
    // IndentLines over the selected lines (from the column block's left column).
    void IndentSelection(int Change, bool NoAlignLimit);
    // The lines the selection touches (a stream selection ending at column 0 of a later line
    // leaves that line out), else the caret line; answers their number.
    int GetSelectedLines(int &FirstLine, int &LastLine);
    // Puts the lexer's line comment at column 0 of the lines, or removes it where it is the first
    // non-blank text. FirstLine -1: the selected lines; LastLine -1: the last line.
    void CommentLines(bool Comment, int FirstLine = -1, int LastLine = -1);
    // Sorts at least three lines by their text from display column FromColumn on, by the user's
    // collation; equal keys keep their order. LastLine -1: the last line.
    void SortLines(bool Ascending, bool CaseSensitive, int FromColumn, int LastLine, int FirstLine);
    void SortSelectedLines(bool Ascending, bool CaseSensitive);
    bool CanSortLines();
    // Moves the selected lines past the line above (Up) or below; the selection travels along.
    bool CanMoveLines(bool Up);
    void MoveLines(bool Up);
    // A copy of Line in front of it; the caret stays.
    void DuplicateLine(int Line);
    // Lines up the tokens of the lines into columns; changes nothing when a line continues a
    // token of the line above or holds text no token covers.
    void AlignTokens(int FirstLine, int LastLine);
    // Rows 350, 351, 360-363, 365-368, 560-563, 565-568 and the block rows 620-625.
    bool RunLineCommand(int Command);
    bool LineCommandEnabled(int Command, bool &Known);
    bool RunBlockCommand(int Command);
    bool BlockCommandEnabled(int Command, bool &Known);

    // ---- Keys, mouse, wheel, focus, input method and popup (vxSyntMemoKeys.cpp,
    // vxSyntMemoMouse.cpp, vxSyntMemoInputMethod.cpp, vxSyntMemoPopupMenu.cpp) ----
    // Starts a mouse selection at P: Shift keeps the anchor; the mode comes from GetMouseSelMode.
    void BeginMouseSelect(QPoint P, Qt::KeyboardModifiers Shift);
    // The selection mode of a mouse selection; OnGetMouseSelMode may change it.
    virtual TSyntSelectionMode GetMouseSelMode(Qt::KeyboardModifiers Shift);
    // The pointer for a point of the text area; the input hooks may change it.
    virtual Qt::CursorShape GetCursorAt(int X, int Y, Qt::KeyboardModifiers Shift);
    // One tick of the drag-scroll timer: outside the text area the caret follows the mouse.
    void DragScrollTick();
    bool MouseSelecting() const { return FMouseSelecting; }
    bool DragPending() const { return FDragPending; }
    // The default context menu, built afresh from the key mapping; the previous one is freed.
    QMenu *BuildDefaultPopup();
    QMenu *DefaultPopupMenu() const { return FDefaultPopupMenu; }
    // The input method's composition shown at the caret (not part of the text).
    QString PreeditText() const { return FPreedit; }
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;

protected:
    bool event(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool focusNextPrevChild(bool Next) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void inputMethodEvent(QInputMethodEvent *Event) override;
    // Seams for folding and the gutter objects: whether Pt lies on the fold mark of Line in the
    // gutter, folding toggling a line's range (Nested: its nested ranges too), and a gutter object
    // of Line taking a click. False: nothing there (yet).
    virtual bool IsOnFoldMark(int Line, QPoint Pt);
    virtual bool ToggleFoldAt(int Line, bool Nested);
    // Whether the gutter at X lets a mouse selection move the caret.
    virtual bool GutterMovesCaret(int X) const;

private:
    void InsertAtCaret(const QString &Text, bool ExpandTabs);
    // Hands what the bracket collected to the viewport; true when anything was pending.
    bool FlushRepaint();
    void KeyDown(QKeyEvent &Event);
    void KeyPress(const QString &Text, Qt::KeyboardModifiers Modifiers);
    void KeyUp(QKeyEvent &Event);
    void FocusChanged(bool Gained);
    void MouseDown(QMouseEvent &Event, bool DoubleClick);
    void MouseMove(QMouseEvent &Event);
    void MouseUp(QMouseEvent &Event);
    void ShowPointer(QPoint Pt, Qt::KeyboardModifiers Shift);
    void HidePointerWhileTyping();
    // The visible text margin within 3 pixels of X (Draggable: one that allows dragging), else -1.
    int TextMarginNear(int X, bool Draggable);
    // A block staple taken by Ctrl+press: its lines and its x in the text; FirstLine -1 for none.
    struct TStapleGrip {
        int FirstLine = -1;
        int LastLine = -1;
        int XPos = 0;
    };
    // The staple drawn within 1 pixel of Pt on Pt's line, else none.
    TStapleGrip StapleNear(QPoint Pt);
    TStapleGrip FDraggedStaple;
    // The caret's cell in client pixels (its line height tall) for the input method.
    QRect CaretCellRect();
    void PlacePreedit();
    int FWheelRest = 0;
    std::uint32_t FLastDoubleClick = 0;
    bool FHadDoubleClick = false;
    QPoint FLastMousePos;
    bool FPointerHidden = false;
    int FDraggedMargin = -1;
    QPoint FDragStartPos;
    QPointer<QMenu> FDefaultPopupMenu;
    QString FPreedit;
    QWidget *FPreeditView = nullptr;

public:

    // ---- Plug-ins ---------------------------------------------------------------------------------
    // Adds Component once (null ignored); a destroyed plug-in leaves the list.
    void AddPlugin(QObject *Component);
    void RemovePlugin(QObject *Component);
    // The first plug-in of class AClass or a class derived from it, else null.
    QObject *FindPlugin(const QMetaObject *AClass) const;
    int PluginCount() const { return int(FPlugins.size()); }
    QObject *Plugins(int Index) const { return FPlugins.at(Index); }

    // ---- Commands -----------------------------------------------------------------------------
    // Offers the command to OnExecuteCommand, the key mapping and the command hooks, runs it and
    // tells the after-hooks.
    virtual void ExecuteCommand(int Command, const QVariant &Data = QVariant());
    // True unless a hook or OnEnableCommand says otherwise.
    virtual bool CommandEnabled(int Command, const QVariant &Data = QVariant());
    // The control's own part of a command; true when it knew the command.
    virtual bool RunCommand(int Command, const QVariant &Data);
    // The control's own answer for a command before the hooks are asked.
    virtual bool OwnCommandEnabled(int Command, const QVariant &Data);
    // The navigation commands (1-20 and their selecting forms) and the clipboard and undo rows.
    bool RunNavigationCommand(int Command, const QVariant &Data);
    bool RunEditCommand(int Command, const QVariant &Data);
    // The answers for those rows; Known is set when the row is one of them.
    bool NavigationCommandEnabled(int Command, const QVariant &Data, bool &Known);
    bool EditCommandEnabled(int Command, bool &Known);
    // One row per topic unit: its runner and its answer, tried in turn by RunCommand and
    // OwnCommandEnabled. A new topic adds its row in CommandTopics().
    struct TCommandTopic {
        bool (*Run)(TCustomSyntaxMemo &Memo, int Command, const QVariant &Data);
        bool (*Enabled)(TCustomSyntaxMemo &Memo, int Command, const QVariant &Data, bool &Known);
    };
    static std::span<const TCommandTopic> CommandTopics();

    // ---- Records that follow the text -------------------------------------------------------------
    TRangeList &SearchMarks() { return FSearchMarks; }
    TBookmarks *Bookmarks() const { return FBookmarks; }
    // The marker stack, newest last.
    std::vector<std::unique_ptr<TMarker>> &Markers() { return FMarkers; }
    TCollapsedRanges *CollapsedRanges() const { return FCollapsed; }
    // The line cache (one entry per text line, or empty).
    std::vector<std::unique_ptr<TLineInfo>> &LineInfos() { return FLineInfos; }
    // The per-line data of a text just loaded (empty layout slots, one visual line each), made
    // ahead on a loader's worker so that the GUI thread neither allocates nor faults in its
    // pages. The next whole-text change to exactly that many lines takes it; any other drops it.
    struct TPreparedLines {
        std::vector<std::unique_ptr<TLineInfo>> Infos;
        TVisualLineIndex Index;
    };
    static TPreparedLines PrepareLines(int LineCount);
    void SetPreparedLines(TPreparedLines Lines) { FPreparedLines = std::move(Lines); }
    // How often the visual index was built from the layouts (not counting prepared ones).
    int VisualIndexBuilds() const { return FVisualIndexBuilds; }
    // Examined lexers of the last CheckMonoFont (each lexer once).
    int MonoLexersExamined() const { return FMonoLexersExamined; }
    void ExpandRanges(int AStart, int AEnd);
    // After an analysis: collapsed ranges that edits moved find their block range (or user range)
    // again and take its new span; those that find none open.
    void UpdateCollapsedRanges();

    // ---- Search marks and search commands (vxSyntMemoSearch.cpp) ----
    // Marks [Start, Start + Len) (0-based); without Append the mark replaces all others and the
    // control repaints. Nothing for Len <= 0.
    void AddSearchMark(int Start, int Len, bool Append);
    // Removes every mark (repainting once when there were any).
    void ResetSearchMarks();
    // The find and replace rows 600-608, 610-616 and the mark rows 640-642 and their enabling.
    bool RunSearchCommand(int Command, const QVariant &Data);
    bool SearchCommandEnabled(int Command, bool &Known);

    // ---- Commands that ask in a dialog (vxSyntMemoDialogs.cpp) ----
    // Row 564 (go to line) and its enabling.
    bool RunDialogCommand(int Command);
    bool DialogCommandEnabled(int Command, bool &Known);

    // ---- Bookmarks, markers and the range jump (vxSyntMemoBookmarks.cpp) ----
    // Bookmark numbers run from 0 to 9; the operations ignore other numbers.
    TBookmark *FindBookmark(int Index) const;
    // The bookmark's offset, -1 when it is not set.
    int GetBookmarkPos(int Index) const;
    // Moves bookmark Index to Offset, or creates it there (OnSetBookmark may refuse a new one).
    void SetBookmark(int Index, int Offset);
    // The caret to the bookmark; nothing when it is not set.
    void GotoBookmark(int Index);
    // Sets the bookmark at the caret, removes it on the caret line (OnDeleteBookmark may keep
    // it, then it moves to the caret), or moves it from another line to the caret.
    void ToggleBookmark(int Index);
    void ClearBookmarks();
    // Pushes the scroll position, Caret and its offset onto the marker stack (no repaint).
    TMarker *DropMarker(QPoint Caret);
    // DropMarker and a repaint.
    void PlaceMarker(QPoint Caret);
    // Back to the newest marker, which leaves the stack; false with an empty stack.
    bool CollectMarker();
    // Exchanges the caret with the newest marker; false with an empty stack.
    bool SwapMarker();
    // The view and the caret of Marker (by offset with soFloatMarkers, else by column and line).
    void RestoreMarker(const TMarker &Marker);
    // Runs the animation of Type at the bottom of the caret line (nothing for atNone or while the
    // animation is disabled).
    void PlayAnimation(TAnimationType Type);
    // From the start or end token of a block range (the token end included) to the start of the
    // other; false (and no move) when the caret is on none.
    bool JumpToMatchingRangeSide();
    // Without a selection the innermost user range holding the caret, with one the user range
    // that is exactly the selection; else null.
    TUserRange *UserRangeAtCaret() const;
    // Rows 401-420, 430-433 and 550 (incremental search) and their enabling.
    bool RunBookmarkCommand(int Command, const QVariant &Data);
    bool BookmarkCommandEnabled(int Command, bool &Known);
    // Printing and page setup through the attached printer (vxSyntMemoPrint.cpp).
    bool RunPrintCommand(int Command);
    bool PrintCommandEnabled(int Command, bool &Known);

    // ---- Incremental search (vxSyntMemoIncSearch.cpp) ----
    // Starts a search from Offset (-1: the caret); typed characters then extend the search text.
    void StartIncSearch(int Offset = -1);
    // Finds Text from the start offset; found, the caret follows and Text becomes the search text
    // and the only mark; not found, nothing changes.
    void IncSearch(const QString &Text);
    void StopIncSearch();
    bool IncSearchActive() const { return FIncSearchActive; }
    QString IncSearchText() const { return FIncSearchText; }
    // A key during the search: Backspace shortens the text, navigation keys end the search.
    // True when the key was the search's.
    bool IncSearchKey(int VirtualKey);

private:
    bool FIncSearchActive = false;
    int FIncSearchStart = 0;
    QString FIncSearchText;
    // Where FIncSearchText was found (-1: not yet); typing on searches from there.
    int FIncSearchHit = -1;

public:
    // ---- Folding (vxSyntMemoFolding.cpp) ----
    // 1 a collapsed range heads Line, else the larger of the lexer's and the user ranges' state:
    // 0 a fold starts here, -1 one ends here, -2 inside one, -3 none (also outside the text and
    // while DisableFolding).
    int GetLineCollapseState(int Line);
    // Folds one block range of the analyzer / one user range; a range within one line does not
    // fold. With Update the display follows at once.
    void CollapseBlock(TTextRange *Range, bool Update);
    void CollapseUserRange(TUserRange *Range, bool Update);
    // Folds the lines from the one of AStart to the one of AEnd as a Manual fold.
    void CollapseText(int AStart, int AEnd);
    // Opens the fold heading Line, else folds the block range or collapsible user range starting
    // there; true when something changed.
    bool ToggleCollapse(int Line);
    // On a fold: opens it with every fold inside it; on an open range: folds its children only.
    bool ToggleNested(int Line);
    // Folds the innermost block range around the end of Line.
    void CollapseNearest(int Line);
    // (0, -1): every block range (CollapseLevel filters) and multi-line user range; otherwise
    // those lying wholly in [AStart, AEnd), after opening the folds starting there.
    void CollapseRanges(int AStart, int AEnd);
    // The layout follows the folds, and a caret in text folded away moves to the fold's head.
    void FoldingChanged();
    // Commands 520-528 and 532 and their enabling.
    bool RunFoldingCommand(int Command, const QVariant &Data);
    bool FoldingCommandEnabled(int Command, bool &Known);
    // Drawing for the line renderer. Under a collapsed head line without mark text: a line in
    // CollapseBreakColor along the bottom pixel row of LineRect; true when drawn (the line's clip
    // then loses that row).
    bool DrawCollapsedLineSeparator(TCanvas &Canvas, int Line, const QRect &LineRect);
    // The collapse mark of Line (GetCollapsedText) at X on the sub-line [Top, Top + Height): its
    // text in the collapse-mark style (the selection style when the fold start is selected),
    // framed by the default collapse-mark style's borders. Its width; 0 when Line has no mark.
    int DrawCollapseMark(TCanvas &Canvas, int Line, int X, int Top, int Height);

protected:
    // The last line of a fold ending at EndPos: one less when EndPos is at column 0 of a later line.
    int FoldEndLine(int EndPos) const;
    // With soCallapseEmptyLines, Line moved over the blank lines after it.
    int ExtendOverBlankLines(int Line) const;
    // The fold a block range or user range would make, null when it makes none.
    std::unique_ptr<TCollapsedRange> MakeBlockFold(TTextRange *Range);
    std::unique_ptr<TCollapsedRange> MakeUserFold(const TUserRange *Range);
    // Opens the folds starting in [AStart, AEnd) in one pass; the number opened.
    int ExpandWithin(int AStart, int AEnd);
    void ValidateCaretAfterFolding();

public:
    // ---- Sub-objects and settings ---------------------------------------------------------------
    TGutter *Gutter() const { return FGutter; }
    void SetGutter(TGutter *Value);
    TNonPrinted *NonPrinted() const { return FNonPrinted; }
    void SetNonPrinted(TNonPrinted *Value);
    TLineNumbers *LineNumbers() const { return FLineNumbers; }
    void SetLineNumbers(TLineNumbers *Value);
    TTabList *TabList() const { return FTabList; }
    void SetTabList(TTabList *Value);
    TPublishedPen *StaplePen() const { return FStaplePen; }
    void SetStaplePen(TPublishedPen *Value);
    TSyntAnimation *Animation() const { return FAnimation; }
    void SetAnimation(TSyntAnimation *Value);
    TFont *Font() const { return FFont; }
    void SetFont(TFont *Value);
    TUserRanges *UserRanges() const { return FUserRanges; }
    void SetUserRanges(TUserRanges *Value);
    TDefaultStyles *DefaultStyles() const { return FDefaultStyles; }
    void SetDefaultStyles(TDefaultStyles *Value);
    TLineStateDisplay *LineStateDisplay() const { return FLineStateDisplay; }
    void SetLineStateDisplay(TLineStateDisplay *Value);
    TvxBackGround *BackGround() const { return FBackGround; }
    void SetBackGround(TvxBackGround *Value);
    TKeyQueue *KeyQueue() const { return FKeyQueue; }
    void SetKeyQueue(TKeyQueue *Value);
    TvxHorzRuler *HorzRuler() const { return FHorzRuler; }
    void SetHorzRuler(TvxHorzRuler *Value);
    TSyntSyncEdit *SyncEditing() const { return FSyncEditing; }
    void SetSyncEditing(TSyntSyncEdit *Value);
    THintProps *HintProps() const { return FHintProps; }
    void SetHintProps(THintProps *Value);
    TSyntHintWindow *HintWindow() const { return FHintWindow; }
    TvxTextMargins *TextMargins() const { return FTextMargins; }
    void SetTextMargins(TvxTextMargins *Value);
    TvxCaret *Caret() const { return FCaret; }
    void SetCaret(TvxCaret *Value);

    TSyntKeyMapping *KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TSyntKeyMapping *Value);
    TSyntStyles *UserStyles() const { return FUserStyles; }
    void SetUserStyles(TSyntStyles *Value);
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }

    TSyntaxMemoOptions Options() const { return FSettings.Options; }
    void SetOptions(TSyntaxMemoOptions Value);
    TSyntaxMemoOptionsEx OptionsEx() const { return FSettings.OptionsEx; }
    void SetOptionsEx(TSyntaxMemoOptionsEx Value);
    TSaveStateOptions SaveState() const { return FSettings.SaveState; }
    void SetSaveState(TSaveStateOptions Value) { FSettings.SaveState = Value; }

    bool ReplaceMode() const { return FSettings.ReplaceMode; }
    void SetReplaceMode(bool Value);
    int UndoLimit() const;
    void SetUndoLimit(int Value);
    TTabMode TabMode() const { return FSettings.TabMode; }
    void SetTabMode(TTabMode Value) { FSettings.TabMode = Value; }
    int Cursor() const { return FSettings.Cursor; }
    void SetCursor(int Value);
    TScrollStyle ScrollBars() const { return FSettings.ScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    int TextMargin() const { return FSettings.TextMargin; }
    void SetTextMargin(int Value);
    int BlockIndent() const { return FSettings.BlockIndent; }
    void SetBlockIndent(int Value) { FSettings.BlockIndent = Value; }
    int CollapseLevel() const { return FSettings.CollapseLevel; }
    void SetCollapseLevel(int Value) { FSettings.CollapseLevel = Value; }
    int StapleOffset() const { return FSettings.StapleOffset; }
    void SetStapleOffset(int Value);
    bool WordWrap() const { return FSettings.WordWrap; }
    void SetWordWrap(bool Value);
    bool IncSearchBack() const { return FSettings.IncSearchBack; }
    // A change stops a running incremental search.
    void SetIncSearchBack(bool Value);
    bool IncSearchIgnoreCase() const { return FSettings.IncSearchIgnoreCase; }
    void SetIncSearchIgnoreCase(bool Value);
    // Stored only: the scroll bars are the platform's.
    bool FlatScrollBars() const { return FSettings.FlatScrollBars; }
    void SetFlatScrollBars(bool Value) { FSettings.FlatScrollBars = Value; }
    TColor CollapseBreakColor() const { return FSettings.CollapseBreakColor; }
    void SetCollapseBreakColor(TColor Value);
    TCollapseStyle CollapseStyle() const { return FSettings.CollapseStyle; }
    void SetCollapseStyle(TCollapseStyle Value);
    bool DefaultPopup() const { return FSettings.DefaultPopup; }
    void SetDefaultPopup(bool Value) { FSettings.DefaultPopup = Value; }
    bool DisableFolding() const { return FSettings.DisableFolding; }
    void SetDisableFolding(bool Value);
    TMonoFontMode MonoFontMode() const { return FSettings.MonoFontMode; }
    void SetMonoFontMode(TMonoFontMode Value);
    bool DragTypeOLE() const { return FSettings.DragTypeOLE; }
    void SetDragTypeOLE(bool Value) { FSettings.DragTypeOLE = Value; }
    int LineSpacing() const { return FSettings.LineSpacing; }
    void SetLineSpacing(int Value);
    int LineSpacingBefore() const { return FSettings.LineSpacingBefore; }
    void SetLineSpacingBefore(int Value);
    int LineSpacingAfter() const { return FSettings.LineSpacingAfter; }
    void SetLineSpacingAfter(int Value);
    TBorderStyle BorderStyle() const { return FSettings.BorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TEditCharCase CharCase() const { return FSettings.CharCase; }
    void SetCharCase(TEditCharCase Value);
    bool DoubleBuffered() const { return FSettings.DoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FSettings.DoubleBuffered = Value; }
    bool MultiLine() const { return FSettings.MultiLine; }
    void SetMultiLine(bool Value);
    int Zoom() const { return FSettings.Zoom; }
    // Accepted from 11 to 999; other values are ignored.
    void SetZoom(int Value);
    // Views of the first text margin: 0, False and black without one (writes ignored then).
    bool ShowRightMargin() const;
    void SetShowRightMargin(bool Value);
    TColor RightMarginColor() const;
    void SetRightMarginColor(TColor Value);
    int RightMargin() const;
    void SetRightMargin(int Value);
    TColor Color() const { return FSettings.Color; }
    void SetColor(TColor Value);
    bool Ctl3D() const { return FSettings.Ctl3D; }
    void SetCtl3D(bool Value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool Value) { setEnabled(Value); }
    // Not hidden on purpose (a control that was never shown or hidden reads True).
    bool Visible() const;
    void SetVisible(bool Value) { setVisible(Value); }
    bool TabStop() const;
    void SetTabStop(bool Value);
    bool ShowHint() const { return FSettings.ShowHint; }
    void SetShowHint(bool Value) { FSettings.ShowHint = Value; }
    QString About() const { return QStringLiteral("Version 2.60"); }
    void SetAbout(const QString &Value) { Q_UNUSED(Value); }

    // The modified-changed notification of the control's own text (and of the text source's
    // text while one is attached).
    const TMethod &OnModifiedChanged() const { return FOnModifiedChanged; }
    void SetOnModifiedChanged(const TMethod &Value);

    // Copies the settings of another editor control; anything else raises "Cannot assign".
    virtual void Assign(const QObject *Source);

public:
    // Runs Step; an exception it raises is logged once and goes no further (event boundaries).
    static void Guarded(const char *Where, const std::function<void()> &Step);

    // Settings were read from a stream: every line is laid out again, line states reset and the
    // analysis restarts. The control is not a component, so whoever read it calls this.
    void Loaded();

    // ---- Hints (vxSyntMemoHints.cpp) ----
    // The screen rectangle hints are kept within, for a screen point: by default the virtual
    // desktop of the screen under it.
    using THintDesktop = std::function<QRect(QPoint ScreenPoint)>;
    void SetHintDesktop(THintDesktop Desktop) { FHintDesktop = std::move(Desktop); }
    QRect HintDesktopAt(QPoint ScreenPoint) const;
    QTimer *HintTimer() const { return FHintTimer; }
    // While the mouse stays inside this rectangle (viewport pixels) the hint stays.
    QRect HintTriggerRect() const { return FHintTrigger; }
    // One tick of the hint timer: a showing hint goes; else the hint of what is under the mouse
    // shows, or the timer stays off until the mouse moves.
    void HintTimerTick();
    // The mouse moved to Point (viewport pixels): outside the trigger rectangle the hint goes and
    // the delay starts again.
    void HintMouseMoved(QPoint Point);
    // Shows Text at Rect (screen) for Time ms (0: until cancelled).
    void ShowHintRect(const QString &Text, const QRect &Rect, int Time);
    // Shows Text with its top-left at Point (viewport pixels), kept on the desktop; FullWidth
    // lets it take the desktop's width, else it wraps to the room right of Point.
    void ShowHintAt(const QString &Text, QPoint Point, bool FullWidth, int Time);
    // The hidden lines of the fold heading Line; TriggerRect keeps it.
    void ShowCollapsedHint(int Line, const QRect &TriggerRect);
    // While the vertical thumb is dragged: "Line: N" right-aligned at the mouse's height.
    void ShowScrollHint();

private:
    bool ShowGutterHint(int Line, QPoint Point);
    bool ShowCollapseMarkHint(int Line, QPoint Point);
    bool ShowMarginHint(QPoint Point);
    bool ShowTokenHint(int Line, int Column, QPoint Point);
    THintDesktop FHintDesktop;
    QRect FHintTrigger;

protected:
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;
    // ---- Scrolling (vxSyntMemoScroll.cpp) ----
    // The bars drive the view through their signals; Qt's own content scrolling is not used.
    void scrollContentsBy(int Dx, int Dy) override;
    // The bars are set once the control is on screen.
    void showEvent(QShowEvent *Event) override;

    // Snapshot walk over the plug-ins implementing Interface: Call(Interface*) returns true to
    // stop. The walk skips plug-ins freed meanwhile and ends when the control goes; the result is
    // false then, and the caller must not touch the control any more.
    template <class Interface, class Call>
    bool ForEachPlugin(Call &&Visit);

public:
    // Whether the control still exists, for steps that call out to handlers.
    std::weak_ptr<bool> AliveToken() const { return FAlive; }

protected:
    // Whether the character at Pos has a hidden style.
    bool IsHiddenAt(int Pos);
    // The place where visual-line layout slots in: the caret move of Up/Down (3/4) and the
    // wrapped sub-line ends of 7, 8, 18 and 19 with soSmartCaret. False: the basic step runs.
    virtual bool SmartCaretStep(int N, QPoint &Target);
    // Scrolls the caret into view once the view can measure it; repaints the lines concerned.
    virtual void CaretIntoView();
    // The number of whole text lines and columns the view shows (at least 1).
    virtual int VisibleLineCount() const;
    virtual int VisibleColumnCount() const;

private:
    friend class TSyntaxMemo;
    // ---- Painting (vxSyntMemoPaint.cpp) ----
    // Where the gutter, the ruler and the text margins are painted (their objects draw there).
    void PaintGutterStrip(TCanvas &Canvas, int Line, int Top, int Bottom);
    void PaintRulerStrip(TCanvas &Canvas);
    void PaintLines(TCanvas &Canvas, const QRect &Clip);
    QStringList FPaintErrorsLogged;
    // ---- Scrolling (vxSyntMemoScroll.cpp) ----
    void ConnectScrollBars();
    void ScrollBarAction(Qt::Orientation Orientation, int Action);
    void ScrollBarMoved(Qt::Orientation Orientation, int Value);
    // The top visual line limited as SetTopVisualLine limits it.
    int ClampedTop(int Value);
    // Resizing: re-wrap, clamp the top, bars and caret.
    void ResizeView();
    bool FUpdatingBars = false;
    bool FVertTracking = false;
    bool FHorzTracking = false;
    bool FScrollBarsConnected = false;
    void NavigationStep(int N, const QVariant &Data);
    // Page Up and Down over wrapped lines: Start moved by Step visual lines (the view follows).
    QPoint PageByVisualLines(QPoint Start, int Step);
    void ColumnBlockFromAnchor();
    void UndoOne(int &CaretOffset);
    void RedoOne(int &CaretOffset);
    void WatchClipboard();
    void CreateSubObjects();
    void ApplyViewportColor();
    void ApplyScrollBars();
    void ApplyFrame();
    void OwnLinesModifiedChanged();
    void LexerFreed();
    void TextSourceFreed(QObject *Source);
    void FreeClientAnalyzer();
    void ShiftRecords(int Pos, int Count, int LineChange, int Line);
    void ShiftSelection(int Pos, int Count, int LineChange, int Line);
    void ShiftSearchMarks(int Pos, int Count);
    void LineCountChanged();
    void BindModifiedNotification(TSyntMemoStrings *Lines);

    // ---- Sub-objects (created in this order) ----
    std::vector<std::unique_ptr<TLineInfo>> FLineInfos;
    std::unique_ptr<TLineInfo> FSpareLineInfo;
    TVisualLineIndex FVisualIndex;
    TPreparedLines FPreparedLines;
    int FVisualIndexBuilds = 0;
    TCanvasFactory FCanvasFactory;
    std::unique_ptr<TCanvas> FMeasureCanvas;
    TCanvas *FPaintCanvas = nullptr;
    bool FMonoFont = false;
    QSize FMonoCell;
    QSize FDefTextExt;
    bool FDefTextExtValid = false;
    bool FCanvasHidden = false;
    int FCanvasVertAlign = 1; // vaCenter
    // The set the hint window renders with until a printer copies in its own.
    TSyntMemoPrintOptions FPrintOptions = mpLineHighlight | mpBlockHighlight | mpBackColor;
    int FMonoLexersExamined = 0;
    void RebuildVisualIndex();
    int LineVisualCount(int Line) const;
    int MeasureRun(TCanvas &Canvas, const QString &Text, int From, int To, int &Column, bool Hidden);
    // Measured widths and text heights per font, filed under WidthsOwner: the control's own
    // canvases share theirs.
    TCharWidthCache FCharWidths;
    std::uint64_t WidthsOwner(const TCanvas &Canvas) const;
    // Whether any source may hide text (then widths need the styles run by run).
    bool TextMayHide();
    // What the renderer reads of the control (vxSyntMemoRenderView.cpp), and the options of its
    // own view and of other targets.
    class TRenderView;
    std::unique_ptr<IMemoRenderView> FRenderView;
    static std::unique_ptr<IMemoRenderView> NewRenderView(TCustomSyntaxMemo &Memo);
    TMemoRenderOptions ScreenRenderOptions();
    TMemoRenderOptions OtherRenderOptions(TSyntMemoPrintOptions Print);
    std::unique_ptr<TSyntMemoStrings> FOwnLines;
    TSyntTextSourceLines *FOwnLinesStrings = nullptr;
    TGutter *FGutter = nullptr;
    TNonPrinted *FNonPrinted = nullptr;
    TLineNumbers *FLineNumbers = nullptr;
    TTabList *FTabList = nullptr;
    TPublishedPen *FStaplePen = nullptr;
    TSyntAnimation *FAnimation = nullptr;
    TFont *FFont = nullptr;
    QTimer *FDragScrollTimer = nullptr;
    TRangeList FSearchMarks{false};
    TBookmarks *FBookmarks = nullptr;
    std::vector<std::unique_ptr<TMarker>> FMarkers;
    TCollapsedRanges *FCollapsed = nullptr;
    TUserRanges *FUserRanges = nullptr;
    TDefaultStyles *FDefaultStyles = nullptr;
    TLineStateDisplay *FLineStateDisplay = nullptr;
    TvxBackGround *FBackGround = nullptr;
    TKeyQueue *FKeyQueue = nullptr;
    TvxHorzRuler *FHorzRuler = nullptr;
    QList<QPointer<QObject>> FPlugins;
    TSyntSyncEdit *FSyncEditing = nullptr;
    QTimer *FHintTimer = nullptr;
    QPointer<TSyntHintWindow> FHintWindow;
    THintProps *FHintProps = nullptr;
    TvxTextMargins *FTextMargins = nullptr;
    TvxCaret *FCaret = nullptr;

    // ---- References (not owned) ----
    QPointer<TSyntAnalyzer> FSyntaxAnalyzer;
    std::unique_ptr<TClientSyntAnalyzer> FClientAnalyzer;
    QPointer<TSyntTextSource> FTextSource;
    TSyntTextSource *FTextSourceSeen = nullptr; // compared only: the source being watched
    QPointer<TSyntKeyMapping> FKeyMapping;
    QPointer<TSyntStyles> FUserStyles;
    QPointer<QMenu> FPopupMenu;

    // ---- Shared state ----
    QPoint FCaretPos;
    int FSelStart = 0;
    int FSelLength = 0;
    int FSelAnchor = 0;
    QRect FSelRect;
    TSyntSelectionMode FSelectionMode = msNone;
    int FScrollPosX = 0;
    int FTopLine = 0;
    int FTopSubLine = 0;
    int FTextLeft = 0;
    int FTextTop = 0;
    int FUpdateCount = 0;
    // What the open update bracket has to repaint when it closes: lines FRepaintFrom..FRepaintTo
    // (-1: to the bottom; FRepaintFrom INT_MAX: none), or the whole view.
    int FRepaintFrom = INT_MAX;
    int FRepaintTo = 0;
    bool FRepaintAll = false;
    bool FCaretMoved = false;
    bool FAttachingSource = false;
    bool FDestroying = false;
    int FBlockStartMark = -1;
    // The anchor as a caret position (it may stand beyond a line end in a column block).
    QPoint FSelAnchorPos;
    bool FMouseSelecting = false;
    bool FKeySelecting = false;
    bool FKeyNavigating = false;
    bool FDragPending = false;
    bool FDragging = false;
    TDragExecutor FDragExecutor;
    // The display column kept by a run of vertical moves (-1 none) and where the last
    // navigation command left the caret.
    int FVertColumn = -1;
    QPoint FLastNavPos{-1, -1};
    // Whether the clipboard holds text, kept from its change signal.
    bool FClipboardHasText = false;
    bool FClipboardWatched = false;
    // Cleared in the destructor: a walk over the plug-ins stops once the control goes.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

    // ---- Settings ----
    TSyntMemoSettings FSettings;
    TMethod FOnModifiedChanged;
};

template <class Interface, class Call>
bool TCustomSyntaxMemo::ForEachPlugin(Call &&Visit)
{
    const QList<QPointer<QObject>> snapshot = FPlugins;
    const std::weak_ptr<bool> alive = FAlive;
    for (const QPointer<QObject> &plugin : snapshot) {
        if (!plugin)
            continue;
        auto *service = dynamic_cast<Interface *>(plugin.data());
        if (!service)
            continue;
        const bool stop = Visit(service);
        if (alive.expired())
            return false;
        if (stop)
            break;
    }
    return true;
}
