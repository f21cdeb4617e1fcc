// The find and replace components: the dialog cycle, the search of an editor and replacing.

#include "vxSyntDlg.h"

#include "vxFInTreeDlg.h"
#include "vxFReplDlg.h"
#include "vxFTextDlg.h"
#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalClient.h"
#include "vxZRegExpr.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

// ---- TBaseFindDialog ----------------------------------------------------------------------------------

TBaseFindDialog::TBaseFindDialog(QObject *AOwner)
    : TTextFinder(AOwner), FNoSearchMsg(QStringLiteral("Search string '%s' not found."))
{
}

// Puts Text first and drops older entries that differ at most in case: adding "FOO" to "foo",
// "Bar" gives "FOO", "Bar". The loop runs from the end, so a removal does not shift the entries
// still to be compared.
void TBaseFindDialog::AddToList(QStringList &List, const QString &Text)
{
    for (int i = int(List.size()) - 1; i >= 0; --i)
        if (List.at(i).compare(Text, Qt::CaseInsensitive) == 0)
            List.removeAt(i);
    List.insert(0, Text);
}

// Returns how the dialog ended. An assigned handler replaces the built-in form completely, so
// neither FillDialog nor ReadDialog runs then; a handler that leaves the result alone counts as
// Cancel.
TModalResult TBaseFindDialog::ShowDialog()
{
    TModalResult result = mrCancel;
    if (FOnShowDialog.Assigned()) {
        FOnShowDialog.Invoke<TOnShowFindDialog>(this, result);
        return result;
    }
    const std::unique_ptr<QDialog> form(CreateDialogForm());
    if (!form)
        return mrCancel;
    FillDialog(form.get());
    result = platform::Prompts().ShowModal(form.get());
    // Every result but Cancel takes the input over, mrAll included, which Execute later reads as a
    // search for all matches.
    if (result != mrCancel)
        ReadDialog(form.get());
    return result;
}

void TBaseFindDialog::FillDialog(QDialog *Form)
{
    auto *form = qobject_cast<TFindTextDlg *>(Form);
    if (!form)
        return;
    form->SetHistory(FHistory);
    form->SetText(FindText());
    for (TSearchOption option : FormOptions)
        form->SetOption(option, Flags().testFlag(option));
}

void TBaseFindDialog::ReadDialog(QDialog *Form)
{
    auto *form = qobject_cast<TFindTextDlg *>(Form);
    if (!form)
        return;
    SetFindText(form->Text());
    AddToHistory(FindText());
    // Options the form does not show keep their value.
    TSearchOptions flags = Flags();
    for (TSearchOption option : FormOptions)
        if (form->Shows(option))
            flags.setFlag(option, form->Option(option));
    SetFlags(flags);
}

bool TBaseFindDialog::DoFind(int StartPos, int EndPos)
{
    // Starts as true, so a handler that does not touch it accepts the match.
    bool accept = true;
    FOnFind.Invoke<TOnFindEvent>(this, StartPos, EndPos, accept);
    return accept;
}

// An assigned handler takes the place of the message, and an empty FNoSearchMsg silences it.
void TBaseFindDialog::DoNotFound()
{
    if (FOnNotFound.Assigned()) {
        FOnNotFound.Invoke<TOnNotFoundEvent>(this);
        return;
    }
    if (FNoSearchMsg.isEmpty())
        return;
    // The message box runs an event loop in which the widget may be destroyed, hence the guarded
    // pointer and the second test before the focus is set.
    QPointer<QWidget> target = TargetWidget();
    if (target)
        target->update();
    QString text = FNoSearchMsg;
    text.replace(QStringLiteral("%s"), FindText());
    platform::Prompts().MessageDlg(text, mtInformation, mbOK);
    if (target && !target->hasFocus())
        target->setFocus();
}

// ---- TSyntFindDialog ----------------------------------------------------------------------------------

TSyntFindDialog::TSyntFindDialog(QObject *AOwner) : TBaseFindDialog(AOwner) {}

TSyntFindDialog::~TSyntFindDialog()
{
    // The memo has this object registered as a plugin and must not keep a pointer to it after
    // destruction.
    if (FControl)
        FControl->RemovePlugin(this);
}

TCustomSyntaxMemo *TSyntFindDialog::Control() const
{
    return FControl;
}

void TSyntFindDialog::SetControl(TCustomSyntaxMemo *Value)
{
    // Setting the same memo again must not unregister and register the plugin. Otherwise the old
    // memo is left before the new one is joined, so the dialog is registered with one memo at a
    // time.
    if (Value == FControl)
        return;
    if (FControl)
        FControl->RemovePlugin(this);
    FControl = Value;
    if (Value)
        Value->AddPlugin(this);
}

QWidget *TSyntFindDialog::TargetWidget() const
{
    return FControl;
}

// Runs Step with soPersistentBlocks switched on if FKeepSelection asks for it and the memo does
// not have it already. An option the user has set is therefore never cleared here.
void TSyntFindDialog::WithKeptSelection(const std::function<void()> &Step)
{
    TCustomSyntaxMemo *memo = FControl;
    const bool switchOn = FKeepSelection && !memo->Options().testFlag(soPersistentBlocks);
    if (!switchOn) {
        Step();
        return;
    }
    const QPointer<TCustomSyntaxMemo> guard = memo;
    memo->SetOptions(memo->Options() | soPersistentBlocks);
    // The destructor takes the option back even if Step leaves by an exception, and does nothing
    // if the memo was destroyed during Step.
    struct TRestore {
        QPointer<TCustomSyntaxMemo> Memo;
        ~TRestore()
        {
            if (Memo)
                Memo->SetOptions(Memo->Options() & ~TSyntaxMemoOptions(soPersistentBlocks));
        }
    } restore{guard};
    Step();
}

// StartPos counts from 1, the memo's offsets from 0. A match at 5 of length 3 leaves the caret at
// 7 going forwards and at 4 going backwards, so the next search from the caret begins beyond this
// match: Find then starts at 8, or ends at 4.
void TSyntFindDialog::ShowResult(int StartPos, int Len, bool Backward)
{
    if (!FControl)
        return;
    TCustomSyntaxMemo *memo = FControl;
    const int start = StartPos - 1;
    WithKeptSelection([&] {
        if (Backward) {
            memo->SetCaretOffset(start + Len);
            memo->SetCaretOffset(start);
        } else {
            memo->SetCaretOffset(start);
            memo->SetCaretOffset(start + Len);
        }
    });
    if (FSelectResult)
        memo->SetSelection(start, Len, true);
    else
        memo->AddSearchMark(start, Len, false);
    if (!memo->hasFocus())
        memo->setFocus();
}

// Limits a 1-based range, both ends included, to the text. With 10 characters, 0 to 50 becomes 1
// to 10, while 12 to 50 gives false as nothing is left.
bool TSyntFindDialog::ClampRange(int TextLength, int &StartPos, int &EndPos) const
{
    if (StartPos < 1)
        StartPos = 1;
    if (EndPos > TextLength)
        EndPos = TextLength;
    // An empty text is still searched once: an expression may match the empty string there.
    if (TextLength == 0)
        StartPos = EndPos = 1;
    return StartPos <= EndPos;
}

bool TSyntFindDialog::Find(bool All, bool Backward, bool FromCaret)
{
    if (!FControl)
        return false;
    const int caret = FControl->GetCaretOffset();
    int startPos = 1;
    int endPos = FControl->GetTextLength();
    bool empty = false;
    if (FromCaret) {
        // Forward from the character after the caret; backward up to the character before it,
        // so that a match found backwards is not found again from its own start.
        if (Backward) {
            // The caret counts from 0 and the range from 1, so with the caret at 4 the fourth
            // character, the one before the caret, is the last one searched.
            endPos = caret;
            empty = caret <= 0;
        } else {
            startPos = caret + 1;
            // With the caret at the end of 10 characters the start is 11 and nothing is left. In
            // an empty text the start also lies past the end, but the second test lets the search
            // go ahead there.
            empty = startPos > endPos && endPos > 0;
        }
    }
    // A local copy, since SearchRange takes the prompt by reference and an override may clear it;
    // the stored flag stays as it was.
    bool prompt = Flags().testFlag(ftPromtOnReplace);
    const bool found = !empty && SearchRange(startPos, endPos, Backward, All, prompt);
    if (!found)
        DoNotFound();
    return found;
}

// Walks through the range match by match. The first accepted match is shown with ShowResult and
// later ones get marks; without All the first accepted match ends the walk. A match refused by the
// OnFind handler is passed over and does not count as found.
bool TSyntFindDialog::SearchRange(int StartPos, int EndPos, bool Backward, bool &All, bool &Prompt, bool EndInside)
{
    Q_UNUSED(Prompt);
    if (FindText().isEmpty() || !FControl)
        return false;
    const QPointer<TCustomSyntaxMemo> memo = FControl;
    // The text is taken once, so positions refer to the state at the start of the search.
    const QString text = memo->GetText();
    if (!ClampRange(int(text.size()), StartPos, EndPos))
        return false;
    int found = 0;
    int from = StartPos;
    int to = EndPos;
    while (from <= to) {
        // These go in as the first and last position to search and come back as the match, whose
        // end is exclusive: matchEnd minus matchStart is its length.
        int matchStart = from;
        int matchEnd = to;
        if (!FindInRange(text, matchStart, matchEnd, Backward, EndInside))
            break;
        if (DoFind(matchStart, matchEnd)) {
            // The OnFind handler is foreign code and may have destroyed the memo.
            if (!memo)
                return found > 0;
            // FAppendResults is set by Execute when an earlier range already had a result, so that
            // this range only adds marks.
            if (found == 0 && !FAppendResults)
                ShowResult(matchStart, matchEnd - matchStart, Backward);
            else
                memo->AddSearchMark(matchStart - 1, matchEnd - matchStart, true);
            ++found;
            if (!All)
                break;
        }
        if (!memo)
            return found > 0;
        if (Backward) {
            from = StartPos;
            to = matchStart - 1;
        } else {
            // After a match from 5 to 8 the search goes on at 8. An empty match at 5 must go on at
            // 6, or it would be found again without end.
            from = matchEnd + (matchEnd == matchStart ? 1 : 0);
            to = EndPos;
        }
    }
    if (found > 1 && memo)
        memo->viewport()->update();
    return found > 0;
}

// Turns the flags, selection and caret into 1-based ranges with both ends included, in text order.
// No range at all means there is nothing to search, which Execute reports as not found.
std::vector<TSearchRange> TSyntFindDialog::BuildSearchRanges() const
{
    std::vector<TSearchRange> ranges;
    TCustomSyntaxMemo *memo = FControl;
    if (!memo)
        return ranges;
    const bool backward = Flags().testFlag(ftBackward);
    // A column selection gives one range per line, since the text between the lines' parts is not
    // selected. The caret does not narrow these ranges.
    if (Flags().testFlag(ftSelectedText) && memo->SelectionMode() == msColumn) {
        const QRect block = memo->SelRect();
        for (int line = block.top(); line <= block.bottom() && line < memo->LineCount(); ++line) {
            const int length = memo->LineLength(line);
            // Both edges are cut to the line's length. For positions 2 to 5 on a line of 4
            // characters starting at offset 100, left is 2, right is 4, and the range is 103 to
            // 104. A line that ends before the block is skipped.
            const int left = qMin(memo->ColumnToCaretPos(QPoint(block.left(), line)).x(), length);
            const int right = qMin(memo->ColumnToCaretPos(QPoint(block.right(), line)).x(), length);
            if (right <= left)
                continue;
            const int lineStart = memo->LineIndex(line);
            ranges.push_back({lineStart + left + 1, lineStart + right});
        }
        return ranges;
    }
    TSearchRange range{1, memo->GetTextLength()};
    if (Flags().testFlag(ftSelectedText)) {
        if (memo->SelLength() <= 0)
            return ranges;
        // A selection at offset 10 of length 5 covers positions 11 to 15.
        range = {memo->SelStart() + 1, memo->SelStart() + memo->SelLength()};
    }
    if (!Flags().testFlag(ftEntireScope)) {
        // Without the entire scope the caret cuts the range: with the caret at 12 a forward search
        // starts at 13 and a backward one ends at 12.
        const int caret = memo->GetCaretOffset();
        if (!backward && range.StartPos < caret + 1)
            range.StartPos = caret + 1;
        if (backward && caret < range.EndPos)
            range.EndPos = caret;
    }
    if (range.StartPos <= range.EndPos)
        ranges.push_back(range);
    return ranges;
}

// Runs the whole cycle: dialog, ranges, search and the message when nothing is found. The replace
// dialog inherits it and differs through its SearchRange and form, so changes here affect both.
bool TSyntFindDialog::Execute()
{
    if (!FControl)
        return false;
    const TModalResult result = ShowDialog();
    // The control is tested again because it can go away while the dialog is open.
    if (result == mrCancel || !FControl)
        return false;
    const QPointer<TCustomSyntaxMemo> memo = FControl;
    // Both are passed by reference to each SearchRange call, so answering All in one range also
    // holds for the ranges after it.
    bool all = result == mrAll;
    bool prompt = Flags().testFlag(ftPromtOnReplace);
    const bool backward = Flags().testFlag(ftBackward);
    const bool inside = Flags().testFlag(ftSelectedText);
    const std::vector<TSearchRange> ranges = BuildSearchRanges();
    bool found = false;
    {
        TSyntMemoStrings *lines = memo->GetLines();
        // Replacements made in all ranges become one undo step. The struct below closes the group
        // however the block is left, unless the memo is gone.
        lines->BeginUndoGroup();
        struct TGroup {
            QPointer<TCustomSyntaxMemo> Memo;
            TSyntMemoStrings *Lines;
            ~TGroup()
            {
                if (Memo)
                    Lines->EndUndoGroup();
            }
        } group{memo, lines};
        // Resets the flag on every way out, so a later Find does not take its first match for an
        // additional one.
        struct TAppend {
            bool &Flag;
            ~TAppend() { Flag = false; }
        } append{FAppendResults};
        // Without All the first range with a match ends the search (one match is looked for).
        for (size_t i = 0; i < ranges.size() && memo && (all || !found); ++i) {
            // Backwards the ranges are taken from last to first, to match the direction inside
            // each range.
            const TSearchRange &range = ranges[backward ? ranges.size() - 1 - i : i];
            // Every range but the first with a result adds to the marks of the first.
            FAppendResults = found && all;
            if (SearchRange(range.StartPos, range.EndPos, backward, all, prompt, inside))
                found = true;
        }
    }
    if (!memo)
        return found;
    if (!found)
        DoNotFound();
    if (memo && memo->focusPolicy() != Qt::NoFocus && !memo->hasFocus())
        memo->setFocus();
    return found;
}

QDialog *TSyntFindDialog::CreateDialogForm()
{
    return new TFindTextDlg(FControl ? FControl->window() : nullptr);
}

void TSyntFindDialog::FillDialog(QDialog *Form)
{
    TBaseFindDialog::FillDialog(Form);
    auto *form = qobject_cast<TFindTextDlg *>(Form);
    // Without FAutoFill the form keeps the last search text and options filled in by the base
    // class.
    if (!form || !FAutoFill || !FControl)
        return;
    TCustomSyntaxMemo *memo = FControl;
    const bool selection = memo->HasSelection();
    if (selection) {
        form->SetText(memo->GetSelText());
    } else {
        // Without a word at the caret the last search text is the better proposal.
        const QString word = memo->GetWordAtPos(memo->CaretPos());
        if (!word.isEmpty())
            form->SetText(word);
    }
    // A selection switches on both the limit to it and the entire scope. Without the latter, a
    // caret at the end of the selection would leave nothing for a forward search.
    form->SetOption(ftSelectedText, selection);
    form->SetOption(ftEntireScope, selection);
}

// ---- TSyntReplaceDialog -------------------------------------------------------------------------------

TSyntReplaceDialog::TSyntReplaceDialog(QObject *AOwner)
    : TSyntFindDialog(AOwner), FReplacePrompt(QStringLiteral("Replace this occurence of '%s'?"))
{
}

// Places the box above the match, or below its line if there is no room, and keeps it on the
// screen. With the match at y 100, a box 120 high, a line of 16 and the screen's top at 0, top
// would be -20 and becomes 116. At x 1800 on a screen 1920 wide, a box 300 wide moves left to
// 1620.
QPoint TSyntReplaceDialog::PromptPosition(QPoint MatchPt, int LineHeight, QSize Box, const QRect &Screen)
{
    int top = MatchPt.y() - Box.height();
    if (top < Screen.top() + 1)
        top = MatchPt.y() + LineHeight;
    top = std::max(top, Screen.top());
    if (top + Box.height() > Screen.top() + Screen.height())
        top = Screen.top() + Screen.height() - Box.height();
    int left;
    if (MatchPt.x() + Box.width() < Screen.left() + Screen.width())
        left = std::max(MatchPt.x(), Screen.left());
    else
        left = Screen.left() + Screen.width() - Box.width();
    return QPoint(left, top);
}

TModalResult TSyntReplaceDialog::AskReplace(int MatchStart)
{
    QString text = FReplacePrompt;
    text.replace(QStringLiteral("%s"), FindText());
    TClientSyntAnalyzer *analyzer = Control() ? Control()->GetClientAnalyzer() : nullptr;
    // The earlier state is put back afterwards, so an analyzer that was already suspended stays
    // so.
    const bool wasSuspended = analyzer && analyzer->Suspended();
    // The text must not change under the question.
    if (analyzer)
        analyzer->SetSuspended(true);
    const QPointer<TCustomSyntaxMemo> memo = Control();
    const TMsgDlgButtons buttons = mbYes | mbNo | mbCancel | mbAll;
    TModalResult answer;
    if (FAutoPosPrompt && memo) {
        // MatchStart counts from 1, the memo's offsets from 0.
        const QPoint caret = memo->PosToCaret(MatchStart - 1);
        const QPoint matchPt = memo->viewport()->mapToGlobal(memo->CaretPosToPixel(caret));
        const int lineHeight = memo->GetSubLineHeightAt(caret);
        QScreen *screen = memo->screen() ? memo->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        answer = platform::Prompts().MessageDlgAt(text, mtConfirmation, buttons, [=](QSize Box) {
            return PromptPosition(matchPt, lineHeight, Box, area);
        });
    } else {
        answer = platform::Prompts().MessageDlg(text, mtConfirmation, buttons);
    }
    // The memo may have got another analyzer while the question was open. The old pointer is used
    // only if it is still the memo's own.
    if (memo && analyzer && memo->GetClientAnalyzer() == analyzer)
        analyzer->SetSuspended(wasSuspended);
    return answer;
}

// Replaces the accepted matches of the range, asking first while Prompt is set. Setting Prompt and
// All here carries the answer All back to Execute. The result tells whether a match was accepted,
// not whether text was changed, so answering No does not lead to the not-found message.
bool TSyntReplaceDialog::SearchRange(int StartPos, int EndPos, bool Backward, bool &All, bool &Prompt,
                                     bool EndInside)
{
    if (FindText().isEmpty() || !Control())
        return false;
    const QPointer<TCustomSyntaxMemo> memo = Control();
    std::unique_ptr<TMemoUpdateBracket> bracket;
    // Without questions the bracket spans the whole run; with them it is made only once the answer
    // is All.
    if (!Prompt)
        bracket = std::make_unique<TMemoUpdateBracket>(memo);
    if (!ClampRange(memo->GetTextLength(), StartPos, EndPos))
        return false;
    const bool useTemplate = Flags().testFlag(ftRegularExpr) && Flags().testFlag(ftReplaceTemplate);
    bool accepted = false;
    int lastStart = -1;
    int lastLength = 0;
    int from = StartPos;
    int to = EndPos;
    // The search reads only the part of the text a match can depend on, so that the storage keeps
    // its gap at the replacements and no step costs the length of the text. Forwards that is the
    // text from a few characters before the search start on (a line start, a word boundary and a
    // surrogate pair look at most two characters back; an expression never looks further).
    // Backwards a plain match ends inside the range, and so does an expression's when it must;
    // the whole-word test looks one character past it. Only an expression that may run past the
    // range reads the whole text. Positions in the view are 1-based from base + 1.
    constexpr int kLookBack = 4;
    constexpr int kLookAhead = 4;
    const bool runsPast = Flags().testFlag(ftRegularExpr) && !EndInside;
    while (from <= to && from >= 1) {
        int base = 0;
        QStringView view;
        if (Backward) {
            TSyntMemoStrings *lines = memo->GetLines();
            view = lines->TextTo(runsPast ? lines->GetTextLength() : to + kLookAhead);
        } else {
            base = std::max(from - 1 - kLookBack, 0);
            view = memo->GetLines()->TextFrom(base);
        }
        // With from at 100 the base is 95 and the view's position 5 is the same character, with
        // four characters before it to look back on. Near the start of the text the base is 0.
        int matchStart = from - base;
        int matchEnd = to - base;
        // The last found position is kept relative to the whole text, but the search runs in the
        // view, so it is shifted for the call and shifted back before anything else uses it.
        SetLastFound(LastFound() - base);
        const bool found = FindInRange(view, matchStart, matchEnd, Backward, EndInside);
        SetLastFound(LastFound() + base);
        if (!found)
            break;
        // The template's groups are read now, while the view is the text that matched.
        const QString replacement = useTemplate && RegExpr() ? RegExpr()->Substitute(view, FReplaceText) : FReplaceText;
        matchStart += base;
        matchEnd += base;
        const int length = matchEnd - matchStart;
        if (!DoFind(matchStart, matchEnd)) {
            if (!memo)
                return accepted;
            // A match refused by the handler is stepped over as a whole; an empty one by a single
            // character, so that the loop moves on.
            if (Backward)
                to = matchStart - 1;
            else
                from = matchStart + (length == 0 ? 1 : length);
            continue;
        }
        if (!memo)
            return accepted;
        accepted = true;
        if (Prompt) {
            ShowResult(matchStart, length, Backward);
            const TModalResult answer = AskReplace(matchStart);
            if (!memo)
                return accepted;
            if (answer == mrCancel)
                break;
            if (answer == mrNo) {
                // After No the search goes on just one character further, so overlapping matches
                // are offered too: for "aa" in "aaa", No at 1 leads to the question at 2.
                if (Backward)
                    to = matchStart - 1;
                else
                    from = matchStart + 1;
                continue;
            }
            if (answer == mrAll) {
                Prompt = false;
                All = true;
                bracket = std::make_unique<TMemoUpdateBracket>(memo);
            }
        }
        bool replaced = false;
        WithKeptSelection([&] { replaced = memo->ReplaceText(matchStart - 1, length, replacement); });
        if (!memo)
            return accepted;
        // If the memo did not take the replacement, the old length still stands and the positions
        // below do not shift.
        const int newLength = replaced ? int(replacement.size()) : length;
        if (replaced) {
            lastStart = matchStart;
            lastLength = newLength;
        }
        if (!All)
            break;
        if (Backward) {
            // Text before the match is not moved by the replacement, so only the end of the range
            // changes.
            to = matchStart - 1;
        } else {
            from = newLength == 0 ? matchStart + 1 : matchStart + newLength + (length == 0 ? 1 : 0);
            // The end of the range moves with the text. With a range up to 20, replacing 3
            // characters at 5 by 5 new ones continues at 10 and ends at 22, so inserted text is
            // not searched again.
            to += newLength - length;
        }
    }
    if (bracket) {
        // The bracket has to be closed before the analysis, which then runs once for all
        // replacements instead of after each one.
        bracket.reset();
        if (memo)
            if (TClientSyntAnalyzer *analyzer = memo->GetClientAnalyzer())
                analyzer->Analyze(false);
    }
    // Stays -1 when nothing was replaced, and the caret is then left alone. For a last replacement
    // at 5 with 5 characters the caret goes to offset 9 forwards and to 4 backwards.
    if (memo && lastStart > 0) {
        const int caret = Backward ? lastStart - 1 : lastStart - 1 + lastLength;
        WithKeptSelection([&] { memo->SetCaretOffset(caret); });
    }
    return accepted;
}

QDialog *TSyntReplaceDialog::CreateDialogForm()
{
    return new TReplaceTextDlg(Control() ? Control()->window() : nullptr);
}

void TSyntReplaceDialog::FillDialog(QDialog *Form)
{
    TSyntFindDialog::FillDialog(Form);
    // Runs after the search part is filled; the replacement is the last one used, whatever the
    // selection proposed as search text.
    if (auto *form = qobject_cast<TReplaceTextDlg *>(Form)) {
        form->SetReplaceHistory(FReplaceHistory);
        form->SetReplaceText(FReplaceText);
    }
}

void TSyntReplaceDialog::ReadDialog(QDialog *Form)
{
    TSyntFindDialog::ReadDialog(Form);
    if (auto *form = qobject_cast<TReplaceTextDlg *>(Form)) {
        FReplaceText = form->ReplaceText();
        AddToReplaceHistory(FReplaceText);
    }
}

// ---- TvxFindInTreeDialog ------------------------------------------------------------------------------

TvxFindInTreeDialog::TvxFindInTreeDialog(QObject *AOwner) : TBaseFindDialog(AOwner) {}

QTreeWidget *TvxFindInTreeDialog::Control() const
{
    return FControl;
}

void TvxFindInTreeDialog::SetControl(QTreeWidget *Value)
{
    FControl = Value;
    // The remembered node belongs to the former tree.
    FLastNode = nullptr;
}

QWidget *TvxFindInTreeDialog::TargetWidget() const
{
    return FControl;
}

QDialog *TvxFindInTreeDialog::CreateDialogForm()
{
    return new TFindTextInTreeDlg(FControl ? FControl->window() : nullptr);
}

// Steps through the tree in display order, with collapsed nodes included: the first child, else
// the next sibling, else the next sibling of the nearest ancestor that has one. Null after the
// last node.
QTreeWidgetItem *TvxFindInTreeDialog::NextNode(QTreeWidgetItem *Node)
{
    if (!Node)
        return nullptr;
    if (Node->childCount() > 0)
        return Node->child(0);
    for (QTreeWidgetItem *node = Node; node;) {
        QTreeWidgetItem *parent = node->parent();
        const int index = parent ? parent->indexOfChild(node) : node->treeWidget()->indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : node->treeWidget()->topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : node->treeWidget()->topLevelItem(index + 1);
        node = parent;
    }
    return nullptr;
}

// The reverse of NextNode: the parent for a first child, else the deepest last descendant of the
// previous sibling. Null before the first top-level node.
QTreeWidgetItem *TvxFindInTreeDialog::PreviousNode(QTreeWidgetItem *Node)
{
    if (!Node)
        return nullptr;
    QTreeWidgetItem *parent = Node->parent();
    const int index = parent ? parent->indexOfChild(Node) : Node->treeWidget()->indexOfTopLevelItem(Node);
    if (index == 0)
        return parent;
    QTreeWidgetItem *node = parent ? parent->child(index - 1) : Node->treeWidget()->topLevelItem(index - 1);
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

QTreeWidgetItem *TvxFindInTreeDialog::LastNode() const
{
    // The node may have gone with a rebuild of the tree: only a node still in it counts.
    if (!FControl || !FLastNode || FControl->topLevelItemCount() == 0)
        return nullptr;
    // The stored pointer is only compared, not followed, because it may point to a deleted item.
    for (QTreeWidgetItem *node = FControl->topLevelItem(0); node; node = NextNode(node))
        if (node == FLastNode)
            return node;
    return nullptr;
}

// Counts from 0 in NextNode's order and walks from the top on every call. FControl must be set.
int TvxFindInTreeDialog::AbsoluteIndex(QTreeWidgetItem *Node) const
{
    int index = 0;
    for (QTreeWidgetItem *node = FControl->topLevelItem(0); node && node != Node; node = NextNode(node))
        ++index;
    return index;
}

bool TvxFindInTreeDialog::MatchNode(QTreeWidgetItem *Node)
{
    const QString text = Node->text(0);
    int startPos = 1;
    int endPos = int(text.size());
    if (text.isEmpty() || !FindInRange(text, startPos, endPos, false))
        return false;
    // The handler gets the node's index and the 1-based start of the match in its text, in place
    // of a text range. Only the first column is searched.
    return DoFind(AbsoluteIndex(Node), startPos);
}

// Looks for one node from the start node on, without wrapping around at the end of the tree.
bool TvxFindInTreeDialog::Find(bool All, bool Backward, bool FromCaret)
{
    Q_UNUSED(All);
    if (!FControl)
        return false;
    const QPointer<QTreeWidget> tree = FControl;
    QTreeWidgetItem *first = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem *node = FromCaret && tree->currentItem() ? tree->currentItem() : first;
    // The node found last time is passed over, so repeating the search moves on; a current item
    // chosen by the user is itself tested.
    if (node && node == LastNode())
        node = Backward ? PreviousNode(node) : NextNode(node);
    for (; node && tree; node = Backward ? PreviousNode(node) : NextNode(node)) {
        if (MatchNode(node)) {
            // The OnFind handler called by MatchNode may have destroyed the tree, and node with
            // it.
            if (!tree)
                return false;
            FLastNode = node;
            tree->setCurrentItem(node);
            tree->scrollToItem(node);
            return true;
        }
    }
    DoNotFound();
    return false;
}

bool TvxFindInTreeDialog::Execute()
{
    if (!FControl)
        return false;
    if (ShowDialog() == mrCancel || !FControl)
        return false;
    // Without the entire scope the search starts from the current item.
    return Find(false, Flags().testFlag(ftBackward), !Flags().testFlag(ftEntireScope));
}
