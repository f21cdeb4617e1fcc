/*
 * Finds links in an editor's text in the background and makes them styled and clickable. Edits and
 * setting changes restart a timer; its tick starts a job that repeats ScanStep, which first
 * rescans the edited spans in FPending and then advances FScanPos to the text end. ScanSpan is the
 * step a derived class supplies: the hyperlink highlighter tries its rules there and stores each
 * hit in the found ranges. Painting, the mouse cursor and clicks only read those ranges. FScanning
 * marks a scan under way, and EndScan must clear it before another sliced scan can start.
 */
#include "vxExtHighlight.h"

#include "vxSyntMemoControl.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"

#include "Opener.h"
#include "TimeSlicedJob.h"

#include <QUrl>

#include <algorithm>

namespace {

// One match attempt sees at most this much text, so that a rule that backtracks over a long run
// of word characters (a minified script on one line) stays linear in the text.
constexpr int MaxLinkLength = 4096;

} // namespace

// ---- TCustomHighlighter -------------------------------------------------------------------------

TCustomHighlighter::TCustomHighlighter(QObject *AOwner) : TComponent(AOwner), FStyle(new TSyntaxFormat())
{
    FTimer.setInterval(RescanDelay);
    connect(&FTimer, &QTimer::timeout, this, [this] { TCustomSyntaxMemo::Guarded("highlighter", [this] { TimerTick(); }); });
    FJob = new TTimeSlicedJob(this, [this] {
        // The editor can go away or the highlighter be switched off between two slices, so both
        // are tested before every step.
        if (!FEditor || !FActive) {
            EndScan();
            return false;
        }
        if (ScanStep(true))
            return true;
        EndScan();
        return false;
    });
    // A failed step must end the scan as well; with FScanning left set, Rescan would turn away
    // every later sliced scan.
    connect(FJob, &TTimeSlicedJob::Failed, this, [this] { EndScan(); });
    FTimer.start();
}

TCustomHighlighter::~TCustomHighlighter()
{
    // The job and the timer call back into this object, so both are stopped before it is taken
    // apart.
    FJob->Stop();
    FTimer.stop();
    if (FEditor)
        FEditor->RemovePlugin(this);
    delete FStyle;
}

void TCustomHighlighter::SetEditor(TCustomSyntaxMemo *Value)
{
    if (Value == FEditor)
        return;
    // The job's steps read FEditor, so it is halted before the editor changes. Clear runs while
    // FEditor is still the old one, which therefore repaints without its links.
    FJob->Stop();
    FScanning = false;
    Clear();
    if (FEditor) {
        FEditor->RemovePlugin(this);
        RemoveFreeNotification(FEditor);
    }
    FEditor = Value;
    if (FEditor) {
        // Lets Notification set FEditor to null when the editor is freed first.
        FreeNotification(FEditor);
        FEditor->AddPlugin(this);
        if (FAutoRun)
            RestartTimer();
    }
}

void TCustomHighlighter::SetActive(bool Value)
{
    if (Value == FActive)
        return;
    FActive = Value;
    // Switching off drops the ranges at once; a job still running notices FActive at its next step
    // and ends itself.
    if (!FActive)
        Clear();
    else if (FAutoRun)
        RestartTimer();
}

void TCustomHighlighter::SetHighlighting(bool Value)
{
    if (Value == FHighlighting)
        return;
    FHighlighting = Value;
    Repaint();
}

void TCustomHighlighter::SetStyle(TSyntaxFormat *Value)
{
    // Only the settings are copied: the caller keeps its object, and FStyle stays the one freed by
    // the destructor.
    if (Value && Value != FStyle)
        FStyle->Assign(Value);
}

void TCustomHighlighter::SetStyles(TSyntStyles *Value)
{
    if (Value == FStyles)
        return;
    if (FStyles)
        RemoveFreeNotification(FStyles);
    FStyles = Value;
    if (FStyles)
        FreeNotification(FStyles);
}

void TCustomHighlighter::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FEditor)
        FEditor = nullptr;
    if (AComponent == FStyles)
        FStyles = nullptr;
}

void TCustomHighlighter::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(Sender);
    Q_UNUSED(LineChange);
    // Nothing can be kept up to date in these cases, so the results are dropped and the next scan
    // begins at offset 0.
    if (!FActive || Pos < 0) {
        Clear();
        if (FAutoRun)
            RestartTimer();
        return;
    }
    FFound.ShiftAfterEdit(Pos, Count);
    if (FEditor) {
        // The changed text widened to whole blank-delimited words, read a character at a time:
        // reading the whole text would close the storage's gap, and the next key would move
        // everything behind the caret.
        const TSyntMemoStrings *lines = FEditor->GetLines();
        const int length = lines->GetTextLength();
        int start = std::min(Pos, length);
        // After a deletion no new text exists, so the span starts empty at Pos and grows over the
        // word parts that now meet there.
        int end = std::min(Count > 0 ? Pos + Count : Pos, length);
        // GetChar counts from 1, so GetChar(start) is the character before offset start and
        // GetChar(end + 1) the one at offset end. Typing the b of "see abc now" gives 5 to 6,
        // widened to 4 to 7.
        while (start > 0 && !IsSpaceChar(lines->GetChar(start)))
            --start;
        while (end < length && !IsSpaceChar(lines->GetChar(end + 1)))
            ++end;
        if (start < FScanPos) {
            // Changes in the part not yet scanned are reached by the running scan anyway.
            if (end < FScanPos)
                FPending.Add(std::make_unique<TRange>(start, end));
            else
                FScanPos = start;
        }
    }
    if (FAutoRun)
        RestartTimer();
}

void TCustomHighlighter::PrepareTo(int Pos) { Q_UNUSED(Pos); }

TSyntaxFormat *TCustomHighlighter::StyleOf(const THltRange &Range) const
{
    // An index outside the style list, or no list at all, falls back to the highlighter's own
    // style.
    if (Range.StyleIndex >= 0 && FStyles && Range.StyleIndex < FStyles->Styles()->Count())
        return ItemOf<TSyntaxFormat>(FStyles->Styles(), Range.StyleIndex);
    return FStyle;
}

int TCustomHighlighter::GetStyleEntries(int CurPos, TStyleEntries &StyleList)
{
    if (!FHighlighting)
        return -1;
    // The result is the next offset where the styling can change, or -1 when no range follows. For
    // a range [10, 20), CurPos 4 answers 10 and adds nothing, while CurPos 12 adds the style and
    // answers 20.
    const int index = FFound.IndexAtOrAfter(CurPos);
    if (index < 0)
        return -1;
    const auto *range = static_cast<const THltRange *>(FFound.GetItems(index));
    if (CurPos < range->StartPos)
        return range->StartPos;
    AddStyleEntry(StyleList, StyleOf(*range), range->StartPos, range->EndPos, 0);
    return range->EndPos;
}

bool TCustomHighlighter::KeyDown(int ShortCut)
{
    Q_UNUSED(ShortCut);
    return false;
}

bool TCustomHighlighter::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    return false;
}

// Needs an editor; GetCursor tests for one first. A point beside the end of a line or below the
// last line gives null, so the blank area next to a link does not count as part of it.
THltRange *TCustomHighlighter::RangeAtPoint(int X, int Y) const
{
    const QPoint caret = FEditor->PixelToCaretPos(X, Y);
    if (caret.y() < 0 || caret.y() >= FEditor->LineCount() || caret.x() < 0 || caret.x() >= FEditor->LineLength(caret.y()))
        return nullptr;
    const int index = FFound.IndexAt(FEditor->CaretToPos(caret));
    return index < 0 ? nullptr : static_cast<THltRange *>(FFound.GetItems(index));
}

void TCustomHighlighter::GetCursor(int X, int Y, Qt::KeyboardModifiers Shift, Qt::CursorShape &Cursor)
{
    if (!Shift.testFlag(Qt::ControlModifier) || !FActive || !FEditor)
        return;
    if (RangeAtPoint(X, Y))
        Cursor = Qt::PointingHandCursor;
}

void TCustomHighlighter::Clear()
{
    // With the front back at 0 the next scan covers the whole text, which makes the pending spans
    // needless.
    FScanPos = 0;
    FPending.Clear();
    FFound.Clear();
    Repaint();
}

void TCustomHighlighter::RestartTimer()
{
    // The delay begins anew with each call, so a burst of edits leads to one scan after the last
    // of them.
    FTimer.stop();
    FTimer.start();
}

void TCustomHighlighter::TimerTick()
{
    // A QTimer repeats by default; stopping it here makes each start good for one scan.
    FTimer.stop();
    Rescan(true);
}

void TCustomHighlighter::Rescan(bool AllowPump)
{
    if (!FActive || !FEditor)
        return;
    if (!AllowPump) {
        // Also finishes a sliced scan that is under way.
        FJob->Stop();
        FScanning = true;
        // Runs in the caller until no work is left, so the found ranges are complete when Rescan
        // returns.
        while (ScanStep(false)) {
        }
        EndScan();
        return;
    }
    // The running scan reads FPending and FScanPos afresh at every step, so it picks up new work
    // without a restart.
    if (FScanning)
        return;
    FScanning = true;
    FJob->Start();
}

bool TCustomHighlighter::ScanStep(bool Sliced)
{
    const int length = FEditor->GetTextLength();
    // Edited spans go first, so links near recent changes are corrected before the scan moves on
    // through the rest of the text.
    if (FPending.GetCount() > 0) {
        TRange *span = FPending.GetItems(0);
        const int from = span->StartPos;
        const int to = span->EndPos;
        if (to - from > ChunkSize && Sliced) {
            const int stop = ScanSpan(from, from + ChunkSize);
            // The list may have changed under a scan that called out; look the span up again.
            if (FPending.GetCount() > 0 && FPending.GetItems(0) == span) {
                // A match may run past the chunk end, so stop can lie beyond it. Short of the
                // span's end, the rest stays queued from stop onward.
                if (stop >= to)
                    FPending.Delete(0);
                else
                    span->StartPos = stop;
            }
        } else {
            ScanSpan(from, to);
            if (FPending.GetCount() > 0 && FPending.GetItems(0) == span)
                FPending.Delete(0);
        }
    } else if (FScanPos < length) {
        // The front moves to where ScanSpan really stopped. If a chunk ends at 1000 and a link
        // covers 990 to 1010, the next chunk starts at 1010 and does not cut the link.
        FScanPos = ScanSpan(FScanPos, std::min(FScanPos + ChunkSize, length));
    }
    return FScanPos < FEditor->GetTextLength() || FPending.GetCount() > 0;
}

void TCustomHighlighter::EndScan()
{
    FScanning = false;
    Repaint();
}

// An override returns the offset it reached. It must get past From while there is text to scan,
// because ScanStep asks for more until FScanPos reaches the text end.
int TCustomHighlighter::ScanSpan(int From, int To)
{
    Q_UNUSED(To);
    return From;
}

void TCustomHighlighter::Repaint()
{
    if (!FEditor)
        return;
    // Link styles may change widths (a font of their own), so lines are laid out again.
    FEditor->MarkLinesDirty(false);
    FEditor->viewport()->update();
}

// ---- THyperlinkRule -----------------------------------------------------------------------------

THyperlinkRule::THyperlinkRule(TCollection *Collection) : TSyntCollectionItem(Collection)
{
    // Ignoring case lets classes such as [_a-z] in the default rules match capitals too.
    FRegExpr.SetModifierBit(rmIgnoreCase | rmGreedy | rmMultiLine | rmExtended, true);
    FRegExpr.SetModifierBit(rmDotAll | rmLocaleClasses, false);
}

void THyperlinkRule::SetExpression(const QString &Value)
{
    FRegExpr.SetExpression(Value);
    ItemChanged();
}

void THyperlinkRule::SetShellCommand(const QString &Value)
{
    FShellCommand = Value;
    ItemChanged();
}

void THyperlinkRule::SetStyleIndex(int Value)
{
    if (Value == FStyleIndex)
        return;
    FStyleIndex = Value;
    ItemChanged();
}

void THyperlinkRule::Assign(const TPersistent *Source)
{
    if (const auto *rule = qobject_cast<const THyperlinkRule *>(Source)) {
        // The fields are set directly so that one ItemChanged covers them together.
        FRegExpr.SetExpression(rule->Expression());
        FShellCommand = rule->FShellCommand;
        ItemChanged();
        return;
    }
    TSyntCollectionItem::Assign(Source);
}

int THyperlinkRule::MatchAt(QStringView Text, int Pos)
{
    // Compiles once; a broken pattern answers "empty" and matches nothing.
    if (FRegExpr.IsEmpty())
        return 0;
    // Pos counts from 0 and the expression object from 1, hence the added 1 here and below.
    if (!FRegExpr.CanMatchAt(Text, Pos + 1))
        return 0;
    try {
        return FRegExpr.MatchLength(Text, Pos + 1);
    } catch (const Exception &) {
        // An expression that fails while matching counts as no match, so the other rules and the
        // rest of the scan go on.
        return 0;
    }
}

THyperlinkRuleCollection::THyperlinkRuleCollection(QObject *Owner)
    : TSyntCollection(ItemClassOf<THyperlinkRule>(), Owner)
{
}

THyperlinkRule *THyperlinkRuleCollection::AddRule(const QString &Name, const QString &Expression,
                                                  const QString &ShellCommand)
{
    // Each setter reports a change of its own; the bracket groups them into one update of the
    // collection.
    BeginUpdate();
    auto *rule = static_cast<THyperlinkRule *>(Add());
    rule->SetDisplayName(Name);
    rule->SetExpression(Expression);
    rule->SetShellCommand(ShellCommand);
    EndUpdate();
    return rule;
}

// ---- THyperlinkHighlighter ----------------------------------------------------------------------

THyperlinkHighlighter::THyperlinkHighlighter(QObject *AOwner)
    : TCustomHighlighter(AOwner), FRules(new THyperlinkRuleCollection(this))
{
    Style()->SetFormatType(TSyntaxFormat::ftFontAttr);
    Style()->SetBgColor(clNone);
    Style()->Font()->SetColor(clBlue);
    Style()->Font()->SetStyle(TFont::TFontStyles(TFont::fsUnderline));
    // Found ranges hold a pointer to their rule and a command built from it, so they are dropped
    // as soon as the rules change.
    FRules->OnChange = [this](TSyntCollection *, TSyntCollectionItem *) { Clear(); };
}

THyperlinkHighlighter::~THyperlinkHighlighter()
{
    // The handler captures this object, so it is detached before the members that Clear works on
    // are destroyed.
    FRules->OnChange = nullptr;
}

void THyperlinkHighlighter::SetRules(THyperlinkRuleCollection *Value)
{
    if (Value && Value != FRules)
        FRules->Assign(Value);
}

bool THyperlinkHighlighter::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    Q_UNUSED(Button);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (!Active() || !Shift.testFlag(Qt::ControlModifier) || !Editor())
        return false;
    // The control has put the caret on the pressed point before it asks the plug-ins.
    const int index = Found().IndexAt(Editor()->GetCaretOffset());
    if (index < 0)
        return false;
    // The result tells the control whether the click was used up; a link that is neither handled
    // nor opened leaves the click to it.
    return Execute(static_cast<THyperlinkRange *>(Found().GetItems(index)));
}

int THyperlinkHighlighter::ScanSpan(int From, int To)
{
    if (!Editor())
        return From;
    const QString &text = Editor()->GetLines()->GetTextStr();
    const int length = int(text.size());
    To = std::min(To, length);
    int pos = From;
    while (pos < To) {
        // The view is cut at its end only, so offsets stay those of the full text and a \b can
        // still see the character before pos. At pos 10000 it ends at 14096 or at the text end.
        const QStringView view = QStringView(text).left(std::min(length, pos + MaxLinkLength));
        THyperlinkRule *hit = nullptr;
        int matched = 0;
        for (int i = 0; i < FRules->Count(); ++i) {
            THyperlinkRule *rule = FRules->Rule(i);
            if (!rule->Enabled())
                continue;
            // Rules are tried in collection order and the first match wins, even if a later rule
            // would match more text.
            matched = rule->MatchAt(view, pos);
            if (matched > 0) {
                hit = rule;
                break;
            }
        }
        if (!hit) {
            ++pos;
            continue;
        }
        // Stored with the range, so a click needs no second match. A rule without a shell command
        // still marks its text but opens nothing by itself.
        const QString command = hit->ShellCommand().isEmpty() ? QString() : hit->CommandFor(view);
        Found().Add(std::make_unique<THyperlinkRange>(pos, pos + matched, hit->StyleIndex(), hit, command));
        // Continuing behind the match keeps the hits of one pass from overlapping.
        pos += matched;
    }
    return pos;
}

bool THyperlinkHighlighter::Execute(THyperlinkRange *Range)
{
    // Taken before the handler runs: it may edit the text and so free the range.
    const bool hasCommand = Range->Rule && !Range->Rule->ShellCommand().isEmpty();
    const QString command = Range->Command;
    bool handled = false;
    // The handler comes first and can replace the built-in opening by setting handled.
    FOnExecute.Invoke<TExecuteHltRule>(this, Range, handled);
    if (handled)
        return true;
    if (!hasCommand || !IsOpenableLink(command))
        return false;
    // The desktop's answer is not examined: a link that fails to open is not reported.
    platform::Opener().OpenUrl(QUrl(command.trimmed(), QUrl::TolerantMode));
    return true;
}

bool IsOpenableLink(const QString &Command)
{
    const QUrl url(Command.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    // Only the schemes below may be opened, each with its essential part present: an address after
    // mailto, a host for the others. Text without a scheme is refused, which is why the rules for
    // bare addresses add one in their command.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().trimmed().isEmpty();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return !url.host().isEmpty();
    return false;
}

void AddDefaultHyperlinkRules(THyperlinkRuleCollection &Rules)
{
    // The query part and the fragment are written out twice, for addresses with and without a
    // scheme; a literal "#" needs its backslash because blanks and "#" comments are ignored.
    const QString tail = QStringLiteral(R"((:\d\d?\d?\d?\d?)?(((/[%+\w\d\-\\\.]*)+)*))"
                                        R"((\?[^\s=&"]+=[^\s=&"]+(&[^\s=&"]+=[^\s=&"]+)*)?(\#[\w\d\-%+]+)?)");
    // In the commands \0 stands for the matched text. A hit is skipped as a whole, so the www part
    // inside a full http address, or the address after mailto:, is not linked a second time by the
    // rules that follow.
    Rules.BeginUpdate();
    Rules.AddRule(QStringLiteral("http & ftp"), QStringLiteral(R"((http|ftp)://[\w\d\-]+(\.[\w\d\-]+)+)") + tail,
                  QStringLiteral(R"(\0)"));
    Rules.AddRule(QStringLiteral("http (www)"), QStringLiteral(R"(www(\.[\w\d\-]+)+)") + tail,
                  QStringLiteral(R"(http://\0)"));
    Rules.AddRule(QStringLiteral("e-mail (mailto)"),
                  QStringLiteral(R"(mailto:\s*[_a-z\d\-\.]+@[_a-z\d\-]+(\.[_a-z\d\-]+)+)"), QStringLiteral(R"(\0)"));
    // The leading \b makes the match start at a word edge: for "-ann@" after a blank it begins at
    // the a, although the class itself would accept the hyphen.
    Rules.AddRule(QStringLiteral("e-mail"), QStringLiteral(R"(\b[_a-z\d\-\.]+@[_a-z\d\-]+(\.[_a-z\d\-]+)+)"),
                  QStringLiteral(R"(mailto:\0)"));
    Rules.EndUpdate();
}
