// The control's construction, its text binding (own text, text source, lexer) and its settings.

#include "vxSyntMemoControl.h"

#include "vxCaret.h"
#include "vxCollapsedRanges.h"
#include "vxGutter.h"
#include "vxHintProps.h"
#include "vxHorzRuler.h"
#include "vxKeyMap.h"
#include "vxLineNumbers.h"
#include "vxMemoAppearance.h"
#include "vxNonPrinted.h"
#include "vxSyncEdit.h"
#include "vxTabList.h"
#include "vxTextMargins.h"
#include "vxUserRanges.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntTextSource.h"

#include "Graphics.h"
#include "TCanvas.h"
#include "TFont.h"

#include <QCursor>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// What each sub-object reads of the control and asks of it.

TvxRulerSite RulerSite(TCustomSyntaxMemo &Memo)
{
    // The callbacks hold a reference to the control and read it at the moment of the call, so a
    // site must not be used once the control is gone.
    TvxRulerSite site;
    site.ClientRect = [&Memo] { return Memo.viewport()->rect(); };
    site.TextLeft = [&Memo] { return Memo.TextLeft(); };
    site.FirstColumn = [&Memo] { return Memo.ScrollPosX(); };
    // One character column as the layout counts it.
    site.ColumnWidth = [&Memo] { return Memo.DefTextExt().width(); };
    site.ControlColor = [&Memo] { return Memo.Color(); };
    // The ruler counts display columns, so the caret is converted first; its raw x would fall
    // short on a line with tabs before it.
    site.CaretColumn = [&Memo] { return Memo.CaretToDisplay(Memo.CaretPos()).x(); };
    site.Repaint = [&Memo](const QRect &Area) { Memo.viewport()->update(Area); };
    site.TextAreaMoved = [&Memo] { Memo.UpdateTextRect(); };
    return site;
}

TUserRangesSite UserRangesSite(TCustomSyntaxMemo &Memo)
{
    TUserRangesSite site;
    site.PosToCaret = [&Memo](int Pos) { return Memo.PosToCaret(Pos); };
    site.Lines = [&Memo]() -> const TSyntMemoStrings * { return Memo.GetLines(); };
    site.UserStyles = [&Memo]() -> const TSyntStyles * { return Memo.UserStyles(); };
    // The lexer that analyses the text: the shared document's when one is attached.
    site.Lexer = [&Memo]() -> const TSyntAnalyzer * {
        const TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
        return client && client->Owner() ? client->Owner() : Memo.SyntaxAnalyzer();
    };
    // Marks the lines without asking for a repaint; that is the separate Repaint callback below.
    site.StylesChanged = [&Memo] { Memo.MarkLinesDirty(false); };
    site.FormatChanged = [&Memo] { Memo.FormatChanged(); };
    // While an update is open the request is dropped rather than queued here.
    site.Repaint = [&Memo] {
        if (Memo.UpdateCount() == 0)
            Memo.viewport()->update();
    };
    return site;
}

TSyncEditSite SyncEditSite(TCustomSyntaxMemo &Memo)
{
    TSyncEditSite site;
    site.Text = [&Memo]() -> const QString & { return Memo.GetLines()->GetTextStr(); };
    site.IsWordChar = [&Memo](QChar C) { return Memo.IsWordChar(C); };
    site.LineCount = [&Memo] { return Memo.LineCount(); };
    site.LineStart = [&Memo](int Line) { return Memo.CaretToPos(QPoint(0, Line)); };
    site.LineSpan = [&Memo](int Line) { return Memo.GetLines()->GetLineSpan(Line); };
    site.CaretOffset = [&Memo] { return Memo.GetCaretOffset(); };
    // A column selection is not one run of text, so it is reported as an empty run at its start.
    site.StreamSelection = [&Memo] {
        if (Memo.SelectionMode() == msColumn)
            return std::pair(Memo.SelStart(), 0);
        return std::pair(Memo.SelStart(), Memo.SelLength());
    };
    site.DropSelection = [&Memo] { Memo.ResetSelection(); };
    site.AskGroup = [&Memo](TRangeList *Group, bool &Can) {
        if (!Memo.OnCanSyncEdit().Assigned())
            return true;
        // The handler may destroy the control. The token is taken before the call and tested after
        // it, and nothing of the control is touched in between. The result says whether the
        // control still exists; whether the group may be edited is what the handler leaves in Can.
        const std::weak_ptr<bool> alive = Memo.AliveToken();
        Memo.OnCanSyncEdit().Invoke<TCanSyncEditEvent>(&Memo, Group, Can);
        return !alive.expired();
    };
    site.Repaint = [&Memo] { Memo.viewport()->update(); };
    return site;
}

TSyntHintSite HintSite(TCustomSyntaxMemo &Memo)
{
    TSyntHintSite site;
    site.Props = [&Memo]() -> const THintProps * { return Memo.HintProps(); };
    site.Font = [&Memo] { return Memo.Font(); };
    site.TextWidth = [&Memo] { return Memo.viewport()->width() - Memo.TextLeft(); };
    site.CreateCanvas = [&Memo] { return Memo.CreateCanvas(); };
    site.LineCount = [&Memo] { return Memo.LineCount(); };
    // Hint lines are laid out and drawn by the editor's own renderer, on the canvas the hint hands
    // in.
    site.LayoutLine = [&Memo](TCanvas &Canvas, TLineInfo *Info, int Line, const QRect &Rect) {
        Memo.Renderer(Canvas).LayoutLine(Canvas, Info, Line, Rect);
    };
    site.PaintLine = [&Memo](TCanvas &Canvas, TLineInfo *Info, int Line, const QRect &Rect) {
        Memo.Renderer(Canvas).PaintLine(Canvas, Info, Line, Rect, 0, 0);
    };
    return site;
}

} // namespace

// The sub-objects come first because the steps after them depend on them: UpdateTextRect, for one,
// reads the gutter and the ruler. The Apply methods then carry the default settings over to the
// widget, as the setters do later for single changes.
TCustomSyntaxMemo::TCustomSyntaxMemo(QWidget *Parent) : QAbstractScrollArea(Parent)
{
    CreateSubObjects();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The pointer's shape follows the mouse without a button.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    // Text dragged in from anywhere; other data goes on to a parent that takes it.
    viewport()->setAcceptDrops(true);
    SetCursor(FSettings.Cursor);
    ApplyViewportColor();
    ApplyScrollBars();
    ApplyFrame();
    UpdateTextRect();
}

// Creates the parts and wires their notifications back to the control. Where a part gets a
// starting value here, such as the first tab stop, the pen colours or the font, the value is set
// before its handler is connected. Otherwise the handler would mark lines and update an editor
// whose later parts do not exist yet.
void TCustomSyntaxMemo::CreateSubObjects()
{
    FSpareLineInfo = std::make_unique<TLineInfo>();
    FRenderView = NewRenderView(*this);

    FOwnLines = std::make_unique<TSyntMemoStrings>();
    FOwnLines->SetUndoLimit(1000);
    // Edits of the own text enter the control here; TextChanged also gets the sender, so it can
    // tell which text has changed.
    FOwnLines->OnChange = [this](TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) {
        TextChanged(Sender, Pos, Count, LineChange);
    };
    FOwnLinesStrings = new TSyntTextSourceLines(FOwnLines.get(), this);

    FGutter = new TGutter(this);
    FGutter->OnChange = [this] { viewport()->update(); };
    FGutter->OnLayoutChange = [this] { UpdateTextRect(); };
    FGutter->OnObjectsChange = [this] { viewport()->update(); };

    FNonPrinted = new TNonPrinted(this);
    FNonPrinted->OnChange = [this] { viewport()->update(); };
    // A layout change marks the lines and updates the editor, where the plain OnChange above only
    // repaints.
    FNonPrinted->OnLayoutChange = [this] {
        MarkLinesDirty(true);
        UpdateEditor();
    };

    FLineNumbers = new TLineNumbers(this);
    FLineNumbers->OnChange = [this] { viewport()->update(); };
    FLineNumbers->OnSizeChange = [this] { UpdateLineNumbersWidth(); };

    FTabList = new TTabList(this);
    FTabList->Add(4);
    FTabList->OnChange = [this] {
        MarkLinesDirty(true);
        UpdateEditor();
    };

    FStaplePen = new TPublishedPen(this);
    FStaplePen->SetColor(clGray);
    FStaplePen->OnChange = [this] { viewport()->update(); };

    FAnimation = new TSyntAnimation(this);
    FAnimation->OnFrame = [this](const QRect &Area) { viewport()->update(Area); };
    FAnimation->OnCustom = [this](QPoint Centre, int Radius) {
        // The application's handler runs inside a guard, so an exception it throws is logged and
        // does not break the animation's timer.
        Guarded("animation", [&] { FOnAnimate.Invoke<TAnimateEvent>(this, Centre, Radius); });
    };

    FFont = new TFont(this);
    FFont->SetName(QStringLiteral("Courier New"));
    FFont->SetSize(10);
    connect(FFont, &TFont::Changed, this, [this] {
        // The state is decided again from scratch, so that the cached cell is measured anew.
        FMonoFont = false;
        CheckMonoFont();
        MarkLinesDirty(false);
        viewport()->update();
    });

    FDragScrollTimer = new QTimer(this);
    FDragScrollTimer->setInterval(100);
    connect(FDragScrollTimer, &QTimer::timeout, this, [this] { Guarded("drag scroll", [this] { DragScrollTick(); }); });

    FBookmarks = new TBookmarks(this);
    // Bookmarks ask for the line through PosToCaret, so the answer follows the text source when
    // one is attached.
    FBookmarks->LineOfPos = [this](int Pos) { return PosToCaret(Pos).y(); };
    FBookmarks->OnChange = [this] { viewport()->update(); };

    FCollapsed = new TCollapsedRanges(this);
    FUserRanges = new TUserRanges(this);
    FUserRanges->SetSite(UserRangesSite(*this));
    FDefaultStyles = new TDefaultStyles(this);
    FLineStateDisplay = new TLineStateDisplay(this);
    FLineStateDisplay->OnChange = [this] { viewport()->update(); };
    FBackGround = new TvxBackGround(this);
    FBackGround->OnChange = [this] {
        // Once a background is set the control stays double-buffered.
        if (FBackGround->FillStyle() != fstNone)
            FSettings.DoubleBuffered = true;
        viewport()->update();
    };
    FKeyQueue = new TKeyQueue(this);
    FHorzRuler = new TvxHorzRuler(this);
    FHorzRuler->SetSite(RulerSite(*this));
    FHorzRuler->OnChange = [this] { viewport()->update(); };

    FSyncEditing = new TSyntSyncEdit(this);
    FSyncEditing->SetSite(SyncEditSite(*this));

    FHintTimer = new QTimer(this);
    // The window must exist before the hint properties, which take it in their constructor, and
    // the properties before the timer can get its first interval from them.
    FHintWindow = new TSyntHintWindow(this);
    FHintWindow->SetSite(HintSite(*this));
    FHintProps = new THintProps(FHintWindow, this);
    FHintTimer->setInterval(FHintProps->DelayBefore());
    connect(FHintTimer, &QTimer::timeout, this, [this] { Guarded("hint timer", [this] { HintTimerTick(); }); });

    FTextMargins = new TvxTextMargins(this);
    // This first margin is item 0, the one that the right margin properties of the control read
    // and change.
    FTextMargins->Add()->Pen()->SetColor(clSilver);
    FTextMargins->OnChange = [this] { viewport()->update(); };
    FTextMargins->OnRightMarginMoved = [this] { MarkLinesDirty(true); };

    FCaret = new TvxCaret(this);
    FCaret->OnInvalidate = [this](const QRect &Rect) { viewport()->update(Rect); };
    FCaret->OnChange = [this] { Guarded("caret", [this] { UpdateCaret(); }); };
    // Watching starts last, once both caret handlers are in place.
    FCaret->Watch(this);
}

// Takes the control apart in a set order. FDestroying comes first so that late notifications such
// as LexerFreed leave the viewport alone, and FAlive is reset so that code holding a weak token
// sees the control as gone. The source is disconnected before it is unregistered, so
// TextSourceFreed cannot run during the teardown.
TCustomSyntaxMemo::~TCustomSyntaxMemo()
{
    FDestroying = true;
    FAlive.reset();
    if (FTextSource) {
        disconnect(FTextSource, &QObject::destroyed, this, nullptr);
        FTextSource->UnregisterClient(this);
    }
    // From here on GetLines answers with the own text, which stays valid until the body has
    // finished, so parts that reach back never meet the detached source.
    FTextSource = nullptr;
    // With the handlers cut, a late change of the own text cannot call TextChanged on a control
    // that is half gone.
    FOwnLines->OnChange = nullptr;
    FOwnLines->OnModifiedChanged = nullptr;
    // The sub-objects go in a fixed order while the control is still whole: some of them reach
    // back into it as they go. The own text goes last.
    delete FBackGround;
    FreeClientAnalyzer();
    delete FDragScrollTimer;
    delete FCollapsed;
    FPlugins.clear();
    delete FTabList;
    delete FNonPrinted;
    delete FLineNumbers;
    delete FGutter;
    delete FHintTimer;
    // CancelHint returns at once when the timer is null. Without this, a call from one of the
    // later steps would use the timer and the hint properties after their deletion.
    FHintTimer = nullptr;
    delete FHintWindow.data();
    delete FHintProps;
    FSearchMarks.Clear();
    delete FBookmarks;
    FMarkers.clear();
    delete FUserRanges;
    delete FStaplePen;
    delete FAnimation;
    delete FDefaultStyles;
    FLineInfos.clear();
    FSpareLineInfo.reset();
    delete FLineStateDisplay;
    delete FSyncEditing;
    delete FKeyQueue;
    delete FHorzRuler;
    delete FTextMargins;
    delete FCaret;
    delete FFont;
    // This object was built over FOwnLines, so it has to go before the members are destroyed and
    // take the text with them.
    delete FOwnLinesStrings;
}

// Runs a step and turns an exception into a logged warning carrying the name in Where. It wraps
// code that Qt calls, such as events and timers, because exceptions must not travel through Qt's
// event loop. The step is neither undone nor repeated: whatever it did before it failed stays, and
// the rest of it is skipped.
void TCustomSyntaxMemo::Guarded(const char *Where, const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const std::exception &error) {
        qWarning("editor control, %s: %s", Where, error.what());
    } catch (...) {
        qWarning("editor control, %s: unknown failure", Where);
    }
}

// ---- The text and its analysis ---------------------------------------------------------------------

TSyntMemoStrings *TCustomSyntaxMemo::GetLines() const
{
    // An attached source takes the place of the own text, and the accessors built on GetLines
    // follow without further tests. The own text is kept meanwhile and shows again once the source
    // is detached.
    if (FTextSource)
        return FTextSource->GetLines();
    return FOwnLines.get();
}

// Makes the same choice as GetLines, so both views refer to the same text.
TStrings *TCustomSyntaxMemo::LinesStrings() const
{
    if (FTextSource)
        return FTextSource->LinesStrings();
    return FOwnLinesStrings;
}

// Copies the lines into the current text, which may be the shared one of a source. The object
// passed in is not kept; null and the control's own list are ignored.
void TCustomSyntaxMemo::SetLinesStrings(TStrings *Value)
{
    TStrings *lines = LinesStrings();
    if (Value && Value != lines)
        lines->Assign(Value);
}

// The control's own analyzer wins over the one of the source, so a lexer set here overrides the
// shared analysis for this control. Null means that neither exists, and callers have to allow for
// it.
TClientSyntAnalyzer *TCustomSyntaxMemo::GetClientAnalyzer() const
{
    if (FClientAnalyzer)
        return FClientAnalyzer.get();
    if (FTextSource)
        return FTextSource->ClientAnalyzer();
    return nullptr;
}

void TCustomSyntaxMemo::FreeClientAnalyzer()
{
    // Reset first: a restart the analyzer's destruction might cause must not find it.
    std::unique_ptr<TClientSyntAnalyzer> client = std::move(FClientAnalyzer);
    client.reset();
}

// Changes the lexer and rebuilds the analysis that depends on it. The old client is freed while
// its lexer is still the current one. The new client asks for the text through GetLines at each
// use, so it need not be replaced when a source is attached later. The lexer is not owned; the
// connection to its destroyed signal lets LexerFreed drop the pointer in time.
void TCustomSyntaxMemo::SetSyntaxAnalyzer(TSyntAnalyzer *Value)
{
    if (Value == FSyntaxAnalyzer)
        return;
    if (FSyntaxAnalyzer)
        disconnect(FSyntaxAnalyzer, &QObject::destroyed, this, nullptr);
    FreeClientAnalyzer();
    FSyntaxAnalyzer = Value;
    if (Value) {
        FClientAnalyzer = std::make_unique<TClientSyntAnalyzer>(Value, this, [this] { return GetLines(); });
        connect(Value, &QObject::destroyed, this, [this] { LexerFreed(); });
    }
    // The changes are made within one update. A failure closes the update before it is passed on,
    // since an unbalanced count would keep updates held back for good.
    BeginUpdate();
    try {
        CheckMonoFont();
        MarkLinesDirty(true);
        ExpandRanges(0, -1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    // Without a lexer no client was created, so Finished is called directly.
    if (!Value)
        Finished();
}

// Runs from the lexer's destroyed signal, which QObject emits in its own destructor. The lexer's
// derived part no longer exists by then, so nothing here may call it.
void TCustomSyntaxMemo::LexerFreed()
{
    // The lexer has already let go of its clients; the analysis it made goes with it.
    FSyntaxAnalyzer = nullptr;
    FreeClientAnalyzer();
    if (!FDestroying)
        viewport()->update();
}

// Makes a text report changes of its modified flag to this control. The text may belong to a
// source that outlives the control, so the handler holds a guarded pointer rather than a bare
// this. A text has one such handler, and binding replaces the one before.
void TCustomSyntaxMemo::BindModifiedNotification(TSyntMemoStrings *Lines)
{
    const QPointer<TCustomSyntaxMemo> self(this);
    Lines->OnModifiedChanged = [self](TSyntMemoStrings *Sender) {
        // A text the control no longer shows (a detached source) is not its concern.
        if (self && Sender == self->GetLines())
            self->OwnLinesModifiedChanged();
    };
}

void TCustomSyntaxMemo::OwnLinesModifiedChanged()
{
    FOnModifiedChanged.Invoke<TMemoNotifyEvent>(this);
}

// Stores the application's handler and hooks the texts only while there is one. The hook on the
// own text also serves as a sign for SetTextSource, which tests it to see whether notifications
// are wanted and copies it to a new source.
void TCustomSyntaxMemo::SetOnModifiedChanged(const TMethod &Value)
{
    FOnModifiedChanged = Value;
    if (Value.Assigned()) {
        BindModifiedNotification(FOwnLines.get());
        if (FTextSource)
            BindModifiedNotification(FTextSource->GetLines());
    } else {
        FOwnLines->OnModifiedChanged = nullptr;
        if (FTextSource)
            FTextSource->GetLines()->OnModifiedChanged = nullptr;
    }
}

// Attaches a source, swaps it for another or, with null, returns to the own text. The old source
// is released first, then the new one registered, then the control told that its whole text is
// different. The source is not owned: TextSourceFreed handles its destruction.
void TCustomSyntaxMemo::SetTextSource(TSyntTextSource *Value)
{
    if (Value == FTextSource)
        return;
    // Read before the switch, because afterwards GetModified asks the new text.
    const bool wasModified = GetModified();
    if (FTextSource) {
        disconnect(FTextSource, &QObject::destroyed, this, nullptr);
        FTextSource->UnregisterClient(this);
    }
    // A handler that the source's text already has is left in place. The copied one works for
    // either text, since it compares the sender with what GetLines returns when it is called.
    if (Value && !Value->GetLines()->OnModifiedChanged && FOwnLines->OnModifiedChanged)
        Value->GetLines()->OnModifiedChanged = FOwnLines->OnModifiedChanged;
    FTextSource = Value;
    FTextSourceSeen = Value;
    if (Value) {
        Value->RegisterClient(this);
        connect(Value, &QObject::destroyed, this, [this](QObject *Source) { TextSourceFreed(Source); });
    }
    // The flag is up only during the TextChanged call and is lowered on failure too; left set,
    // later edits would be taken for part of the attachment.
    FAttachingSource = true;
    try {
        TextChanged(nullptr, -1, 0, 0);
    } catch (...) {
        FAttachingSource = false;
        throw;
    }
    FAttachingSource = false;
    // The old caret position may not exist in the new text, so the caret starts again at the top.
    SetCaretPos(QPoint(0, 0));
    viewport()->update();
    // The flag of neither text has changed, so no text reports anything. Going from a modified own
    // text to an unmodified source still changes what the control answers, and that calls for one
    // notification.
    if (GetModified() != wasModified && FOwnLines->OnModifiedChanged)
        OwnLinesModifiedChanged();
}

// Reacts to a source destroyed while attached. The signal's pointer is only compared with the one
// remembered at attachment, so a signal from a source already replaced is ignored.
void TCustomSyntaxMemo::TextSourceFreed(QObject *Source)
{
    if (Source != FTextSourceSeen)
        return;
    // The source and its text are gone: detach without asking them anything.
    FTextSource = nullptr;
    FTextSourceSeen = nullptr;
    if (FDestroying)
        return;
    FAttachingSource = true;
    // Both pointers are null by now, so this works on the own text. The call is guarded because it
    // runs inside the source's destructor, where an escaping exception would end the program.
    Guarded("detaching a freed text source", [this] { TextChanged(nullptr, -1, 0, 0); });
    FAttachingSource = false;
    SetCaretPos(QPoint(0, 0));
    viewport()->update();
}

// Asks the source itself rather than its lines, so the source has the say in how offsets map to
// lines. CaretToPos and LineLength do the same, and the three must agree.
QPoint TCustomSyntaxMemo::PosToCaret(int Pos) const
{
    if (FTextSource)
        return FTextSource->PosToCaret(Pos);
    return FOwnLines->PosToCaret(Pos);
}

int TCustomSyntaxMemo::CaretToPos(QPoint Caret) const
{
    if (FTextSource)
        return FTextSource->CaretToPos(Caret);
    return FOwnLines->CaretToPos(Caret);
}

int TCustomSyntaxMemo::LineLength(int Line) const
{
    if (FTextSource)
        return FTextSource->GetLineLength(Line);
    return FOwnLines->GetLineLength(Line);
}

int TCustomSyntaxMemo::GetTextLength() const { return GetLines()->GetTextLength(); }
QString TCustomSyntaxMemo::GetText() const { return GetLines()->GetTextStr(); }
int TCustomSyntaxMemo::LineCount() const { return GetLines()->GetCount(); }
bool TCustomSyntaxMemo::GetModified() const { return GetLines()->GetModified(); }
void TCustomSyntaxMemo::SetModified(bool Value) { GetLines()->SetModified(Value); }

// With a source attached the flag is the source's and so applies to its other clients as well. The
// control's own setting is untouched meanwhile and counts again after detaching.
bool TCustomSyntaxMemo::ReadOnly() const { return FTextSource ? FTextSource->ReadOnly() : FSettings.ReadOnly; }

void TCustomSyntaxMemo::SetReadOnly(bool Value)
{
    if (FTextSource)
        FTextSource->SetReadOnly(Value);
    else
        FSettings.ReadOnly = Value;
    // The caret object has not changed, so its handler is called by hand to make UpdateCaret run.
    if (FCaret->OnChange)
        FCaret->OnChange();
}

int TCustomSyntaxMemo::Charset() const { return GetLines()->Charset(); }

void TCustomSyntaxMemo::SetCharset(int Value)
{
    if (Value == Charset())
        return;
    GetLines()->SetCharset(Value);
    // The font is given the charset of the text before the cell is measured again and the lines
    // are marked, so both steps see the new font.
    FFont->SetCharset(TFontCharset(Value));
    CheckMonoFont();
    MarkLinesDirty(false);
    viewport()->update();
}

// Null can mean that there is no analysis or that no token lies at the position, as in blank space
// between tokens.
TSyntaxFormat *TCustomSyntaxMemo::GetTokenStyleAt(int Pos)
{
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!client)
        return nullptr;
    const int index = client->TokenAtPos(Pos);
    if (index < 0)
        return nullptr;
    return client->GetTokens(index)->GetStyle();
}

// ---- Sub-objects -------------------------------------------------------------------------------------

void TCustomSyntaxMemo::SetGutter(TGutter *Value)
{
    // The settings are copied into the existing gutter. The control keeps its own object, and with
    // it the ownership and the pointers others hold, and the caller keeps the one passed in. The
    // sub-object setters below follow the same rule and ignore null and self-assignment.
    if (Value && Value != FGutter)
        FGutter->Assign(Value);
}

void TCustomSyntaxMemo::SetNonPrinted(TNonPrinted *Value)
{
    if (Value && Value != FNonPrinted)
        FNonPrinted->Assign(Value);
}

void TCustomSyntaxMemo::SetLineNumbers(TLineNumbers *Value)
{
    if (Value && Value != FLineNumbers)
        FLineNumbers->Assign(Value);
}

void TCustomSyntaxMemo::SetTabList(TTabList *Value)
{
    if (Value && Value != FTabList) {
        FTabList->Assign(Value);
        MarkLinesDirty(true);
        UpdateEditor();
    }
}

void TCustomSyntaxMemo::SetStaplePen(TPublishedPen *Value)
{
    if (Value && Value != FStaplePen)
        FStaplePen->Assign(*Value);
    viewport()->update();
}

void TCustomSyntaxMemo::SetAnimation(TSyntAnimation *Value)
{
    if (Value && Value != FAnimation)
        FAnimation->Assign(Value);
}

void TCustomSyntaxMemo::SetFont(TFont *Value)
{
    if (Value && Value != FFont)
        FFont->Assign(*Value);
}

void TCustomSyntaxMemo::SetUserRanges(TUserRanges *Value)
{
    if (Value && Value != FUserRanges)
        FUserRanges->Assign(Value);
}

void TCustomSyntaxMemo::SetDefaultStyles(TDefaultStyles *Value)
{
    if (Value && Value != FDefaultStyles)
        FDefaultStyles->Assign(Value);
}

void TCustomSyntaxMemo::SetLineStateDisplay(TLineStateDisplay *Value)
{
    if (Value && Value != FLineStateDisplay)
        FLineStateDisplay->Assign(Value);
}

void TCustomSyntaxMemo::SetBackGround(TvxBackGround *Value)
{
    if (Value && Value != FBackGround)
        FBackGround->Assign(Value);
}

void TCustomSyntaxMemo::SetKeyQueue(TKeyQueue *Value)
{
    if (Value && Value != FKeyQueue)
        FKeyQueue->Assign(Value);
}

void TCustomSyntaxMemo::SetHorzRuler(TvxHorzRuler *Value)
{
    if (Value && Value != FHorzRuler)
        FHorzRuler->Assign(Value);
}

void TCustomSyntaxMemo::SetSyncEditing(TSyntSyncEdit *Value)
{
    if (Value && Value != FSyncEditing)
        FSyncEditing->Assign(Value);
}

void TCustomSyntaxMemo::SetHintProps(THintProps *Value)
{
    if (Value && Value != FHintProps)
        FHintProps->Assign(Value);
}

void TCustomSyntaxMemo::SetTextMargins(TvxTextMargins *Value)
{
    if (Value && Value != FTextMargins)
        FTextMargins->Assign(Value);
}

void TCustomSyntaxMemo::SetCaret(TvxCaret *Value)
{
    if (Value && Value != FCaret)
        FCaret->Assign(Value);
}

// Kept by pointer, unlike the sub-objects above: later changes to the mapping count here too, and
// the destructor does not delete it.
void TCustomSyntaxMemo::SetKeyMapping(TSyntKeyMapping *Value) { FKeyMapping = Value; }

void TCustomSyntaxMemo::SetUserStyles(TSyntStyles *Value)
{
    FUserStyles = Value;
    viewport()->update();
}

// ---- Settings ----------------------------------------------------------------------------------------

void TCustomSyntaxMemo::SetOptions(TSyntaxMemoOptions Value)
{
    const TSyntaxMemoOptions old = FSettings.Options;
    FSettings.Options = Value;
    // Exclusive or leaves the flags that differ. If soScrollLastLine stays on and
    // soKeepCaretInText is switched on, only the latter is in the set, and only its follow-up
    // below runs.
    const TSyntaxMemoOptions changed = old ^ Value;
    // A column selection may not outlast the option that permits it.
    if (!Value.testFlag(soEnableBlockSel) && FSelectionMode == msColumn)
        FSelectionMode = msNone;
    // The break position matters only to wrapped text, so without word wrap the lines keep their
    // layout.
    if (changed.testFlag(soBreakOnRightMargin) && FSettings.WordWrap) {
        MarkLinesDirty(true);
        UpdateEditor();
    } else if ((changed & (soHideSelection | soHideDynamic)) && hasFocus()) {
        viewport()->update();
    }
    // Sending the current caret through its setter again applies the new rule to it; the top line
    // is treated the same way below.
    if (changed.testFlag(soKeepCaretInText))
        SetCaretPos(FCaretPos);
    if (changed.testFlag(soScrollLastLine))
        SetTopLine(FTopLine);
}

void TCustomSyntaxMemo::SetOptionsEx(TSyntaxMemoOptionsEx Value)
{
    if (Value == FSettings.OptionsEx)
        return;
    FSettings.OptionsEx = Value;
    MarkLinesDirty(false);
    viewport()->update();
}

void TCustomSyntaxMemo::SetReplaceMode(bool Value)
{
    FSettings.ReplaceMode = Value;
    // The caret settings are unchanged, but UpdateCaret has to run for the new mode, so the
    // handler is called directly.
    if (FCaret->OnChange)
        FCaret->OnChange();
    DoChange();
}

int TCustomSyntaxMemo::UndoLimit() const { return GetLines()->UndoLimit(); }
void TCustomSyntaxMemo::SetUndoLimit(int Value) { GetLines()->SetUndoLimit(Value); }

void TCustomSyntaxMemo::SetCursor(int Value)
{
    FSettings.Cursor = Value;
    viewport()->setCursor(CursorShapeOf(Value));
}

void TCustomSyntaxMemo::SetScrollBars(TScrollStyle Value)
{
    FSettings.ScrollBars = Value;
    ApplyScrollBars();
}

// A bar is either always shown or always off, never shown as needed, so the viewport does not
// change size when the text grows.
void TCustomSyntaxMemo::ApplyScrollBars()
{
    const bool horz = FSettings.ScrollBars == ssHorizontal || FSettings.ScrollBars == ssBoth;
    const bool vert = FSettings.ScrollBars == ssVertical || FSettings.ScrollBars == ssBoth;
    setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomSyntaxMemo::SetBorderStyle(TBorderStyle Value)
{
    FSettings.BorderStyle = Value;
    ApplyFrame();
}

void TCustomSyntaxMemo::SetCtl3D(bool Value)
{
    FSettings.Ctl3D = Value;
    ApplyFrame();
}

// Ctl3D chooses between a sunken and a plain frame and has no effect while the border style is
// bsNone.
void TCustomSyntaxMemo::ApplyFrame()
{
    if (FSettings.BorderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
        return;
    }
    setFrameStyle(FSettings.Ctl3D ? (QFrame::StyledPanel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
}

void TCustomSyntaxMemo::SetColor(TColor Value)
{
    FSettings.Color = Value;
    ApplyViewportColor();
}

// Base is the role the viewport fills itself with, through the automatic background switched on in
// the constructor. Window gets the same colour, so code reading either role agrees.
void TCustomSyntaxMemo::ApplyViewportColor()
{
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, platform::ColorToQColor(FSettings.Color));
    palette.setColor(QPalette::Window, platform::ColorToQColor(FSettings.Color));
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
}

// Tells the wish rather than what is on screen. Qt holds a widget hidden until it is first shown,
// so isHidden counts only after an explicit show or hide, and until then the answer is true. A
// hidden parent does not make it false.
bool TCustomSyntaxMemo::Visible() const
{
    return !testAttribute(Qt::WA_WState_ExplicitShowHide) || !isHidden();
}

bool TCustomSyntaxMemo::TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }

// Both policies accept focus by mouse click; only the Tab key is switched.
void TCustomSyntaxMemo::SetTabStop(bool Value) { setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus); }

void TCustomSyntaxMemo::SetTextMargin(int Value)
{
    if (Value == FSettings.TextMargin)
        return;
    FSettings.TextMargin = Value;
    UpdateTextRect();
}

void TCustomSyntaxMemo::SetStapleOffset(int Value)
{
    FSettings.StapleOffset = Value;
    viewport()->update();
}

void TCustomSyntaxMemo::SetWordWrap(bool Value)
{
    if (Value == FSettings.WordWrap)
        return;
    FSettings.WordWrap = Value;
    // Wrapped lines are broken to fit, so a horizontal offset left from before would hide their
    // beginnings.
    if (Value)
        FScrollPosX = 0;
    // The lines are marked first, so that the sub-line count asked for below comes from the new
    // layout and not from the old one.
    MarkLinesDirty(true);
    UpdateEditor();
    // The top sub-line may no longer exist; the caret stays in view.
    if (FTopSubLine > 0 && LineCount() > 0 && FTopSubLine >= GetLineLayout(std::min(FTopLine, LineCount() - 1))->GetSubLineCount())
        FTopSubLine = 0;
    // Within an update the scrolling is left out, as the view may still change before the update
    // ends.
    if (FUpdateCount == 0)
        MakeVisible(FCaretPos, 1, 1);
}

void TCustomSyntaxMemo::SetCollapseBreakColor(TColor Value)
{
    FSettings.CollapseBreakColor = Value;
    viewport()->update();
}

void TCustomSyntaxMemo::SetCollapseStyle(TCollapseStyle Value)
{
    FSettings.CollapseStyle = Value;
    viewport()->update();
}

void TCustomSyntaxMemo::SetDisableFolding(bool Value)
{
    if (Value == FSettings.DisableFolding)
        return;
    FSettings.DisableFolding = Value;
    // Without collapsed ranges the switch alters no line, so none is marked.
    if (FCollapsed->Count() > 0)
        MarkLinesDirty(false);
    // With folding back in force the caret may stand in a line that a collapsed range hides, so it
    // is checked again.
    if (!Value)
        ValidateCaretAfterFolding();
    UpdateEditor();
}

void TCustomSyntaxMemo::SetMonoFontMode(TMonoFontMode Value)
{
    if (Value == FSettings.MonoFontMode)
        return;
    FSettings.MonoFontMode = Value;
    CheckMonoFont();
    MarkLinesDirty(false);
    UpdateEditor();
}

void TCustomSyntaxMemo::SetLineSpacing(int Value)
{
    if (Value == FSettings.LineSpacing)
        return;
    FSettings.LineSpacing = Value;
    MarkLinesDirty(false);
    UpdateEditor();
}

void TCustomSyntaxMemo::SetLineSpacingBefore(int Value)
{
    if (Value == FSettings.LineSpacingBefore)
        return;
    FSettings.LineSpacingBefore = Value;
    MarkLinesDirty(false);
    UpdateEditor();
}

void TCustomSyntaxMemo::SetLineSpacingAfter(int Value)
{
    if (Value == FSettings.LineSpacingAfter)
        return;
    FSettings.LineSpacingAfter = Value;
    MarkLinesDirty(false);
    UpdateEditor();
}

void TCustomSyntaxMemo::SetCharCase(TEditCharCase Value)
{
    FSettings.CharCase = Value;
    viewport()->update();
}

// In either direction the view returns to the first line and the caret goes there too, keeping its
// column. Both moves share one update, which is closed on failure as well.
void TCustomSyntaxMemo::SetMultiLine(bool Value)
{
    if (Value == FSettings.MultiLine)
        return;
    FSettings.MultiLine = Value;
    BeginUpdate();
    try {
        SetTopLine(0);
        SetCaretPos(QPoint(FCaretPos.x(), 0));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Accepts 11 to 999. Values outside are ignored, not clamped: 10 or 1000 leaves the zoom as it
// was. The event fires only after a real change, when the cell has been measured and the editor
// updated.
void TCustomSyntaxMemo::SetZoom(int Value)
{
    if (Value < 11 || Value > 999 || Value == FSettings.Zoom)
        return;
    FSettings.Zoom = Value;
    CheckMonoFont();
    MarkLinesDirty(true);
    UpdateEditor();
    FOnZoom.Invoke<TMemoNotifyEvent>(this);
}

// The right margin is simply item 0 of the text margins. If that list has been emptied, the
// getters here answer false, black and 0, and the setters do nothing.
bool TCustomSyntaxMemo::ShowRightMargin() const
{
    return FTextMargins->Count() > 0 && FTextMargins->Items(0)->Visible();
}

void TCustomSyntaxMemo::SetShowRightMargin(bool Value)
{
    if (FTextMargins->Count() > 0)
        FTextMargins->Items(0)->SetVisible(Value);
}

TColor TCustomSyntaxMemo::RightMarginColor() const
{
    return FTextMargins->Count() > 0 ? FTextMargins->Items(0)->Pen()->Color() : clBlack;
}

void TCustomSyntaxMemo::SetRightMarginColor(TColor Value)
{
    if (FTextMargins->Count() > 0)
        FTextMargins->Items(0)->Pen()->SetColor(Value);
}

int TCustomSyntaxMemo::RightMargin() const
{
    return FTextMargins->Count() > 0 ? FTextMargins->Items(0)->Position() : 0;
}

void TCustomSyntaxMemo::SetRightMargin(int Value)
{
    if (FTextMargins->Count() > 0)
        FTextMargins->Items(0)->SetPosition(Value);
}

// Works out where the text begins: a margin of 2 and a gutter offset of 30 give 32, and a hidden
// ruler leaves the top at 0. Parts may call it freely, because an unchanged result returns before
// the repaint.
void TCustomSyntaxMemo::UpdateTextRect()
{
    const int left = FSettings.TextMargin + FGutter->TextOffset();
    const int top = FHorzRuler->Visible() ? FHorzRuler->Height() : 0;
    if (left == FTextLeft && top == FTextTop)
        return;
    FTextLeft = left;
    FTextTop = top;
    viewport()->update();
}

void TCustomSyntaxMemo::CancelHint()
{
    // The timer is null late in the destructor, when the hint properties may be gone as well.
    if (!FHintTimer)
        return;
    if (FHintWindow)
        FHintWindow->ClearContent();
    FHintTimer->setProperty("Tag", 0);
    // The wait before a hint is restored for the next one. Changing the interval of a running
    // QTimer restarts it, so the stop has to come after this.
    FHintTimer->setInterval(FHintProps->DelayBefore());
    FHintTimer->stop();
    if (FHintWindow && FHintWindow->isVisible())
        FHintWindow->hide();
}

// Copies a selection of settings from another editor; text, caret and selection stay as they are.
// Any other source, null included, throws EConvertError before anything has changed.
void TCustomSyntaxMemo::Assign(const QObject *Source)
{
    const auto *other = qobject_cast<const TCustomSyntaxMemo *>(Source);
    if (!other) {
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(Source ? QLatin1String(Source->metaObject()->className()) : QStringLiteral("nil"),
                                     QLatin1String(metaObject()->className())));
    }
    if (other == this)
        return;
    // The public setters are used so that their follow-up work, such as new layout and repaints,
    // happens here as well.
    SetReplaceMode(other->ReplaceMode());
    SetUndoLimit(other->UndoLimit());
    // The lexer itself is shared by pointer, while the setter builds a separate client over this
    // control's text.
    SetSyntaxAnalyzer(other->SyntaxAnalyzer());
    SetTabList(other->TabList());
    SetTabMode(other->TabMode());
    SetLineNumbers(other->LineNumbers());
    SetGutter(other->Gutter());
    SetShowRightMargin(other->ShowRightMargin());
    SetRightMargin(other->RightMargin());
    SetRightMarginColor(other->RightMarginColor());
    SetNonPrinted(other->NonPrinted());
    SetScrollBars(other->ScrollBars());
    SetOptions(other->Options());
    SetCursor(other->Cursor());
    SetColor(other->Color());
    SetFont(other->Font());
}

void TCustomSyntaxMemo::Loaded()
{
    MarkLinesDirty(true);
    GetLines()->ResetLineStates(0, -1);
    // Clears only the control's own analysis; that of a source is shared with its other clients
    // and is left alone.
    if (FClientAnalyzer)
        FClientAnalyzer->Clear();
}

// ---- Small overridable steps ---------------------------------------------------------------------------

bool TCustomSyntaxMemo::IsWordChar(QChar C)
{
    // The general rule gives the first answer, which the handler may overturn. The leading colons
    // are needed, since without them the method would call itself.
    bool isWord = ::IsWordChar(C);
    FOnCheckChar.Invoke<void(QObject *, char16_t, bool &)>(this, C.unicode(), isWord);
    return isWord;
}

void TCustomSyntaxMemo::DoGetTokenHint(int TokenIndex, QString &HintText)
{
    FOnGetTokenHint.Invoke<TGetTokenHintEvent>(this, TokenIndex, HintText);
}

void TCustomSyntaxMemo::GetLineNumberStr(int Line, QString &Text)
{
    const bool collapsedHead = FCollapsed->ByLine(Line) != nullptr;
    Text = FLineNumbers->GetLineNumberString(Line, collapsedHead, Line == FCaretPos.y());
    // The handler receives the finished default text and may replace it.
    FOnGetLineNumberStr.Invoke<TGetLineNumberStringEvent>(this, Line, Text);
}

void TCustomSyntaxMemo::DoMouseEnter() { FOnMouseEnter.Invoke<TMemoNotifyEvent>(this); }

void TCustomSyntaxMemo::DoMouseLeave() { FOnMouseLeave.Invoke<TMemoNotifyEvent>(this); }

// ---- What an edit control answers ---------------------------------------------------------------------

int TCustomSyntaxMemo::LineFromPos(int Pos) const
{
    // A position of -1 stands for the caret's line.
    return Pos == -1 ? FCaretPos.y() : PosToCaret(Pos).y();
}

int TCustomSyntaxMemo::LineIndex(int Line) const
{
    const TSyntMemoStrings *lines = GetLines();
    if (Line == -1)
        Line = FCaretPos.y();
    if (lines->GetCount() == 0 || Line < 0 || Line >= lines->GetCount())
        return 0;
    // Turns the stored start into a zero-based offset: a start of 1 gives 0. An unknown line also
    // gives 0, so that result alone does not prove the line exists.
    return lines->GetLineStart(Line) - 1;
}

// Replaces the current text, which is the shared one when a source is attached.
void TCustomSyntaxMemo::SetText(const QString &Value) { GetLines()->SetTextStr(Value); }

void TCustomSyntaxMemo::SelectAll() { SetSelRange(0, GetTextLength(), true); }

// ---- Widget events ---------------------------------------------------------------------------------

void TCustomSyntaxMemo::focusInEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // The base class has run outside the guard. The control updates its own state before the
    // handler is told, and if that fails the handler is skipped, as both are in one step.
    Guarded("focus in", [this] {
        FocusChanged(true);
        FOnEnter.Invoke<TMemoNotifyEvent>(this);
    });
}

void TCustomSyntaxMemo::focusOutEvent(QFocusEvent *Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    Guarded("focus out", [this] {
        FocusChanged(false);
        FOnExit.Invoke<TMemoNotifyEvent>(this);
    });
}

void TCustomSyntaxMemo::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    Guarded("resize", [this] { ResizeView(); });
    // A guard of its own, so the handler still hears of the new size when ResizeView fails.
    Guarded("resize", [this] { FOnResize.Invoke<TMemoNotifyEvent>(this); });
}

void TCustomSyntaxMemo::enterEvent(QEnterEvent *Event)
{
    QAbstractScrollArea::enterEvent(Event);
    Guarded("mouse enter", [this] { DoMouseEnter(); });
}

void TCustomSyntaxMemo::leaveEvent(QEvent *Event)
{
    QAbstractScrollArea::leaveEvent(Event);
    Guarded("mouse leave", [this] {
        // The hint is withdrawn before the handler runs, so a failing handler cannot leave it on
        // screen.
        CancelHint();
        DoMouseLeave();
    });
}

void TCustomSyntaxMemo::paintEvent(QPaintEvent *Event)
{
    // All drawing goes through Paint, on a canvas over the viewport's painter.
    QPainter painter(viewport());
    TCanvas canvas(&painter);
    // Without kerning the advance of a character does not depend on its neighbours.
    canvas.SetKerning(false);
    canvas.SetPalette(viewport()->palette());
    // The painter and the canvas live outside the guarded step, so a failed paint still ends in
    // order: the canvas goes first, then the painter it draws on.
    Guarded("paint", [&] { Paint(canvas, Event->rect()); });
}
