/*
 * Searches and replaces text by ordered lists of rules, grouped into named sets that run on an
 * editor control by shortcut or from a dialog. A group takes the selection or the whole text, runs
 * its rules pass by pass over a private copy, and writes the result back in one step. A rule may
 * own a nested list that reworks its replacement before insertion. Edits to nested objects travel
 * upwards through change callbacks, which also keep the group's highest pass number current. Text
 * positions given to the matching code are 1-based, while the control's offsets are 0-based.
 */
#include "vxMultRepl.h"

#include "vxToolDialogHooks.h"
#include "vxReplaceBuffer.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntMemoUpdateBracket.h"

#include "AtomicFile.h"
#include "Clock.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "Prompts.h"

#include <QPointer>

#include <vector>

namespace {

// Time limit of one application of a rule collection.
constexpr std::uint32_t RunTimeLimitMs = 60000;
// Replacements in a row that neither advance the position nor shorten the text.
constexpr int MaxStalledReplacements = 1000;
// The clock is read once per this many rule trials.
constexpr int TrialsPerClockCheck = 64;

} // namespace

QString LongExecutionMessage() { return QStringLiteral("Transformation terminated due to long execution time."); }

QString MultiReplaceFileFilter() { return QStringLiteral("Multi-Replace Configuration (*.mrt)|*.mrt"); }

// ---- TvxReplaceItems ---------------------------------------------------------------------------------

TvxReplaceItems::TvxReplaceItems(QObject *Owner) : TCollection(ItemClassOf<TvxReplaceItem>(), Owner) {}

TvxReplaceItem *TvxReplaceItems::Items(int Index) const { return ItemOf<TvxReplaceItem>(this, Index); }

TvxReplaceItem *TvxReplaceItems::AddItem() { return static_cast<TvxReplaceItem *>(Add()); }

// Passes the change on to whoever owns the list: a rule for its nested list, a group for its main
// one. The group relies on this to recompute its highest pass number.
void TvxReplaceItems::Update(TCollectionItem *Item)
{
    TCollection::Update(Item);
    if (OnChange)
        OnChange();
}

// Scans Text once from start to end. At each position the rules are tried in list order and the
// first match wins, so order is priority. Pass -1 takes every rule whatever its pass number.
// Raises EvxMultiReplaceError when a limit on stalling, growth or time is exceeded.
void TvxReplaceItems::Apply(QString &Text, int Pass) const
{
    const platform::TTickCount start = platform::GetTickCount();
    std::vector<TvxReplaceItem *> rules;
    for (int i = 0; i < Count(); ++i)
        if (Pass == -1 || Items(i)->PassNumber() == Pass)
            rules.push_back(Items(i));
    if (rules.empty())
        return;

    // Stops rules that keep inserting text while still moving forward, which the stall counter
    // does not see because each such step resets it. For 10 code units the limit is 10 * 100 +
    // 1048576 = 1049576; the constant part leaves short texts room to grow.
    const qsizetype growthLimit = Text.size() * 100 + (qsizetype(1) << 20);
    TReplaceBuffer buffer(Text);
    int stalled = 0;
    qsizetype stalledLength = 0;
    int trials = 0;
    QString replacement;
    while (!buffer.AtEnd()) {
        bool replaced = false;
        for (TvxReplaceItem *rule : rules) {
            int length = 0;
            const QStringView view = buffer.View();
            if (rule->MatchAt(view, buffer.ViewPos(), length, replacement)) {
                buffer.Replace(length, replacement, rule->Flags().testFlag(TvxReplaceItem::rfKeepPosition));
                replaced = true;
                // A replacement that leaves the position where it was, without making the text
                // shorter than it was in the current streak, is no progress: a long run of them is
                // a loop. Deleting runs of text at one position always shortens it.
                const bool advanced = !rule->Flags().testFlag(TvxReplaceItem::rfKeepPosition) && !replacement.isEmpty();
                if (advanced) {
                    stalled = 0;
                } else if (stalled == 0 || buffer.Length() < stalledLength) {
                    stalled = 1;
                    stalledLength = buffer.Length();
                } else if (++stalled > MaxStalledReplacements) {
                    throw EvxMultiReplaceError(LongExecutionMessage());
                }
                if (buffer.Length() > growthLimit)
                    throw EvxMultiReplaceError(LongExecutionMessage());
            }
            // Trials are counted across positions and rules, so the clock is read on every 64th
            // trial even when nothing matches.
            if (++trials >= TrialsPerClockCheck) {
                trials = 0;
                if (platform::TicksBetween(start, platform::GetTickCount()) > RunTimeLimitMs)
                    throw EvxMultiReplaceError(LongExecutionMessage());
            }
            // After a replacement the scan starts over with the first rule at the current
            // position. With rfKeepPosition that position is the start of the inserted text, which
            // can therefore be matched again.
            if (replaced)
                break;
        }
        if (!replaced) {
            buffer.Advance();
            stalled = 0;
        }
    }
    // Text is assigned only once the scan has finished, after every limit check has passed.
    Text = buffer.Result();
}

// ---- TvxReplaceItem ------------------------------------------------------------------------------------

TvxReplaceItem::TvxReplaceItem(TCollection *Collection)
    : TCollectionItem(Collection), FSubItems(new TvxReplaceItems(this))
{
    // Gives the same state as SetFlags does for flags without rfCaseSensitive, so both agree
    // before any flags are set.
    FRegExpr.SetModifierBit(rmIgnoreCase, true);
    FSubItems->OnChange = [this] { Changed(false); };
}

// The callback captures this, so it is cleared before the members go; a late notification from the
// nested list would otherwise reach a half-destroyed rule.
TvxReplaceItem::~TvxReplaceItem() { FSubItems->OnChange = nullptr; }

void TvxReplaceItem::SetFindText(const QString &Value)
{
    if (Value == FRegExpr.Expression())
        return;
    FRegExpr.SetExpression(Value);
    Changed(false);
}

void TvxReplaceItem::SetReplaceText(const QString &Value)
{
    if (Value == FReplaceText)
        return;
    FReplaceText = Value;
    Changed(false);
}

// The case flag is held twice, in FFlags for plain matching and as a modifier of the expression
// for regular matching. Flags must be changed through here to keep the two in step.
void TvxReplaceItem::SetFlags(TvxReplaceFlags Value)
{
    FFlags = Value;
    FRegExpr.SetModifierBit(rmIgnoreCase, !Value.testFlag(rfCaseSensitive));
    Changed(false);
}

void TvxReplaceItem::SetPassNumber(int Value)
{
    if (Value == FPassNumber)
        return;
    FPassNumber = Value;
    Changed(false);
}

// Compares the search text, which is kept in FRegExpr even for plain rules, with the text at
// 1-based Pos. An empty search text never matches. Without rfCaseSensitive, folding works on
// single UTF-16 units, so a match always has the length of the search text.
bool TvxReplaceItem::PlainMatch(QStringView Text, int Pos) const
{
    const QString find = FRegExpr.Expression();
    if (find.isEmpty())
        return false;
    const qsizetype at = qsizetype(Pos) - 1;
    if (at < 0 || at + find.size() > Text.size())
        return false;
    const QStringView part = Text.mid(at, find.size());
    if (FFlags.testFlag(rfCaseSensitive))
        return part == QStringView(find);
    for (qsizetype i = 0; i < find.size(); ++i)
        if (part[i] != find[i] && part[i].toCaseFolded() != find[i].toCaseFolded())
            return false;
    return true;
}

// Tests the rule at 1-based Pos and builds the final replacement without changing Text. Length and
// Replacement are meaningful only when the answer is True, since a late rejection may already have
// set them.
bool TvxReplaceItem::MatchAt(QStringView Text, int Pos, int &Length, QString &Replacement)
{
    const bool regular = FFlags.testFlag(rfRegularExpr);
    if (regular) {
        int end = Pos;
        if (!FRegExpr.Match(Text, end))
            return false;
        // Match moves end past the matched text: a match of "bar" at 5 in "foo bar" leaves end at
        // 8, so Length is 3.
        Length = end - Pos;
    } else {
        if (!PlainMatch(Text, Pos))
            return false;
        Length = int(FRegExpr.Expression().size());
    }
    // Both edges must be word breaks; for a match at 5 with length 3 these are positions 5 and 8.
    if (FFlags.testFlag(rfWordBreakBound) && !(IsWordBreak(Pos, Text) && IsWordBreak(Pos + Length, Text)))
        return false;
    // Substitute receives no match positions, so it depends on the Match call just above and must
    // see the same Text.
    Replacement = regular && FFlags.testFlag(rfReplaceTemplate) ? FRegExpr.Substitute(Text, FReplaceText) : FReplaceText;
    if (FSubItems->Count() > 0)
        FSubItems->Apply(Replacement, -1);
    // Replacing nothing with nothing would be tried again at once, forever.
    return Length > 0 || !Replacement.isEmpty();
}

// Applies the rule once to a plain string. With "a-b", Pos 2 and "-" replaced by "++", the text
// becomes "a++b" and Pos 4, just after the insertion; rfKeepPosition leaves Pos at 2.
bool TvxReplaceItem::ReplaceAt(QString &Text, int &Pos)
{
    int length = 0;
    QString replacement;
    if (!MatchAt(Text, Pos, length, replacement))
        return false;
    Text.replace(Pos - 1, length, replacement);
    if (!FFlags.testFlag(rfKeepPosition))
        Pos += int(replacement.size());
    return true;
}

void TvxReplaceItem::Assign(const TPersistent *Source)
{
    if (const auto *item = qobject_cast<const TvxReplaceItem *>(Source)) {
        FRegExpr.SetExpression(item->FindText());
        FReplaceText = item->FReplaceText;
        FPassNumber = item->FPassNumber;
        FSubItems->Assign(item->FSubItems);
        // Goes through the setter so that the expression's ignore-case modifier follows the copied
        // flags and the change is announced.
        SetFlags(item->FFlags);
        return;
    }
    TCollectionItem::Assign(Source);
}

// ---- TvxReplaceGroup -----------------------------------------------------------------------------------

TvxReplaceGroup::TvxReplaceGroup(TCollection *Collection)
    : TCollectionItem(Collection), FItems(new TvxReplaceItems(this)), FNotes(new TStringList(this))
{
    FItems->OnChange = [this] { ItemsChanged(); };
    FNotes->OnChange = [this](QObject *) { Changed(false); };
}

TvxReplaceGroup::~TvxReplaceGroup()
{
    FItems->OnChange = nullptr;
    FNotes->OnChange = nullptr;
}

// Recomputes the upper bound of the pass loop in Execute. The maximum starts at 0, so an empty
// group still has pass 0, which does nothing.
void TvxReplaceGroup::ItemsChanged()
{
    int maxPass = 0;
    for (int i = 0; i < FItems->Count(); ++i)
        maxPass = std::max(maxPass, FItems->Items(i)->PassNumber());
    FMaxPass = maxPass;
    Changed(false);
}

void TvxReplaceGroup::SetCategory(const QString &Value)
{
    FCategory = Value;
    Changed(false);
}

void TvxReplaceGroup::SetOnlySelection(bool Value)
{
    FOnlySelection = Value;
    Changed(false);
}

void TvxReplaceGroup::SetShortCut(TShortCut Value)
{
    FShortCut = Value;
    Changed(false);
}

void TvxReplaceGroup::SetGroupIndex(int Value)
{
    FGroupIndex = Value;
    Changed(false);
}

// An empty value removes the start condition altogether; CanExecute takes a missing expression as
// "no condition".
void TvxReplaceGroup::SetCheckStart(const QString &Value)
{
    if (Value.isEmpty()) {
        FCheckStart.reset();
    } else {
        if (!FCheckStart)
            FCheckStart = std::make_unique<TvxRegExpr>();
        FCheckStart->SetExpression(Value);
    }
    Changed(false);
}

QString TvxReplaceGroup::DisplayName() const
{
    return FDisplayName.isEmpty() ? TCollectionItem::DisplayName() : FDisplayName;
}

void TvxReplaceGroup::SetDisplayName(const QString &Value)
{
    FDisplayName = Value;
    Changed(false);
}

namespace {

// A selection the group works on: a non-empty one that is not a column block.
bool HasStreamSelection(const TCustomSyntaxMemo *Memo)
{
    return Memo->SelectionMode() != msColumn && Memo->SelLength() > 0;
}

} // namespace

// Besides a writable control, requires a deletable stream selection if OnlySelection is set, and a
// match of the start expression, if there is one, at the selection start. SelStart is 0-based,
// hence the + 1.
bool TvxReplaceGroup::CanExecute(TCustomSyntaxMemo *Memo)
{
    if (!Memo || Memo->ReadOnly())
        return false;
    if (FOnlySelection && !(HasStreamSelection(Memo) && Memo->CanDeleteSelection()))
        return false;
    if (FCheckStart) {
        int pos = Memo->SelStart() + 1;
        if (!FCheckStart->Match(Memo->GetLines()->GetTextStr(), pos))
            return false;
    }
    return true;
}

// True means the group ran, not that anything was replaced. Without a stream selection, which
// includes a column selection, it works on the whole text.
bool TvxReplaceGroup::Execute(TCustomSyntaxMemo *Memo)
{
    if (!CanExecute(Memo))
        return false;
    const bool selection = HasStreamSelection(Memo);
    const int start = selection ? Memo->SelStart() : 0;
    const int length = selection ? Memo->SelLength() : Memo->GetTextLength();
    QString text = Memo->GetLines()->GetTextStr().mid(start, length);
    // Each pass works on the result of the one before. Pass numbers may have gaps, as a pass
    // without rules returns at once.
    for (int pass = 0; pass <= FMaxPass; ++pass)
        FItems->Apply(text, pass);
    TMemoUpdateBracket bracket(Memo);
    // The control is first changed here, so an error raised during the passes leaves its text as
    // it was.
    Memo->ReplaceText(start, length, text);
    // The new text may differ in length, so the selection is set again to cover exactly the
    // replaced part.
    if (selection)
        Memo->SetSelection(start, int(text.size()));
    return true;
}

void TvxReplaceGroup::Assign(const TPersistent *Source)
{
    if (const auto *group = qobject_cast<const TvxReplaceGroup *>(Source)) {
        FCategory = group->FCategory;
        FOnlySelection = group->FOnlySelection;
        FShortCut = group->FShortCut;
        FGroupIndex = group->FGroupIndex;
        FDisplayName = group->FDisplayName;
        FNotes->Assign(group->FNotes);
        FItems->Assign(group->FItems);
        // The expression is owned by its group, so its text is copied and a separate expression is
        // built from it.
        SetCheckStart(group->CheckStart());
        return;
    }
    TCollectionItem::Assign(Source);
}

// ---- TvxReplaceGroups ----------------------------------------------------------------------------------

TvxReplaceGroups::TvxReplaceGroups(QObject *Owner) : TCollection(ItemClassOf<TvxReplaceGroup>(), Owner) {}

TvxReplaceGroup *TvxReplaceGroups::Items(int Index) const { return ItemOf<TvxReplaceGroup>(this, Index); }

TvxReplaceGroup *TvxReplaceGroups::AddGroup() { return static_cast<TvxReplaceGroup *>(Add()); }

// ---- TvxMultiReplace -----------------------------------------------------------------------------------

TvxMultiReplace::TvxMultiReplace(QObject *AOwner) : TSyntMemoPlugin(AOwner), FItems(new TvxReplaceGroups(this)) {}

TvxMultiReplace::~TvxMultiReplace() = default;

// Turns an error such as an exceeded limit into a message box and False, so that it does not
// escape into key handling.
bool TvxMultiReplace::ExecuteShowingErrors(TvxReplaceGroup *Group, TCustomSyntaxMemo *Memo)
{
    try {
        return Group->Execute(Memo);
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
    }
    return false;
}

// Runs the first group that has this shortcut and can execute now; one that cannot is passed over,
// so groups may share a key and differ in their conditions. The key counts as handled even if the
// run ends in an error message. Shortcut 0 is rejected first, or it would match groups whose
// shortcut is 0.
bool TvxMultiReplace::KeyDown(int ShortCut)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || ShortCut == 0)
        return false;
    for (int i = 0; i < FItems->Count(); ++i) {
        TvxReplaceGroup *group = FItems->Items(i);
        if (group->ShortCut() == ShortCut && group->CanExecute(memo)) {
            ExecuteShowingErrors(group, memo);
            return true;
        }
    }
    return false;
}

bool TvxMultiReplace::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    Q_UNUSED(Button);
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    return false;
}

void TvxMultiReplace::GetCursor(int X, int Y, Qt::KeyboardModifiers Shift, Qt::CursorShape &Cursor)
{
    Q_UNUSED(X);
    Q_UNUSED(Y);
    Q_UNUSED(Shift);
    Q_UNUSED(Cursor);
}

// The dialog is reached through a hook; when none is installed the answer is False.
bool TvxMultiReplace::Customize()
{
    const auto &dialog = ToolDialogHooks().CustomizeMultiReplace;
    return dialog && dialog(this);
}

bool TvxMultiReplace::SelectAndExecute(TCustomSyntaxMemo *Memo)
{
    const auto &dialog = ToolDialogHooks().SelectMultiReplace;
    return dialog && dialog(this, Memo);
}

void TvxMultiReplace::LoadFromText(const QByteArray &Text)
{
    // Stays False if reading raises an error, which marks the groups as possibly only partly
    // loaded.
    FLastLoadComplete = false;
    platform::ReadComponentText(this, Text);
    FLastLoadComplete = true;
}

QByteArray TvxMultiReplace::SaveToText() const { return platform::WriteComponentText(this, this); }

void TvxMultiReplace::LoadFromFile(const QString &FileName)
{
    // Cleared here as well, so that a file that cannot be read also counts as an incomplete load.
    FLastLoadComplete = false;
    LoadFromText(platform::ReadWholeFile(FileName));
}

void TvxMultiReplace::SaveToFile(const QString &FileName) const
{
    // The text is built completely before the file is touched, so an error while writing the
    // components leaves the existing file alone.
    platform::WriteFileAtomically(FileName, SaveToText());
}

void TvxMultiReplace::Assign(const TPersistent *Source)
{
    if (const auto *tool = qobject_cast<const TvxMultiReplace *>(Source)) {
        FItems->Assign(tool->FItems);
        return;
    }
    TSyntMemoPlugin::Assign(Source);
}
