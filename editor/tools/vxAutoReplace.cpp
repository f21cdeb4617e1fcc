/*
 * Corrects words in an editor from a list of lines that hold a word, a separator and its
 * replacement, either on command or while the user types. The lines stay in FItems; FKeys is a
 * sorted index of their words, rebuilt when the list changes, and FindReplacement() reads both.
 * Typing takes two steps: TextChanged() only notes a finished word, and CaretPosChanged() or
 * AfterCommand() starts the correction once the edit is complete. Event handlers may destroy the
 * plugin or detach the editor, so code after them checks both again.
 */
#include "vxAutoReplace.h"

#include "vxToolDialogHooks.h"
#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntMemoUpdateBracket.h"

#include <QPointer>

namespace {

// Blanks and control characters at both ends go.
QString TrimItemPart(const QString &S)
{
    qsizetype from = 0;
    qsizetype to = S.size();
    while (from < to && S.at(from).unicode() <= 32)
        ++from;
    while (to > from && S.at(to - 1).unicode() <= 32)
        --to;
    return S.mid(from, to - from);
}

// Only A to Z: the replacement keeps every other character as written.
QString LowerAsciiLetters(QString S)
{
    for (QChar &c : S)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return S;
}

} // namespace

TSyntAutoReplace::TSyntAutoReplace(QObject *AOwner)
    : TSyntMemoPlugin(AOwner), FItems(new TStringList(this)), FKeys(new TStringList(this))
{
    FKeys->SetCaseSensitive(false);
    FKeys->SetLocaleCompare(true);
    // Find() depends on the sorting, and a word listed twice has one entry in the index.
    FKeys->SetDuplicates(dupIgnore);
    FKeys->SetSorted(true);
    FItems->OnChange = [this](QObject *) { RebuildKeys(); };
}

// FItems is a child and is destroyed by the QObject base after this body has run. A change
// reported at that point would call RebuildKeys() on a half-destroyed object.
TSyntAutoReplace::~TSyntAutoReplace() { FItems->OnChange = nullptr; }

void TSyntAutoReplace::SetSeparator(QChar Value)
{
    if (Value == FSeparator)
        return;
    const QChar old = FSeparator;
    // While loading, the lines are left as they are, and Loaded() builds the index with the final
    // separator.
    if (IsLoading()) {
        FSeparator = Value;
        return;
    }
    // The update bracket holds the index back while some lines have the old separator and others
    // the new one.
    FItems->BeginUpdate();
    for (int i = 0; i < FItems->Count(); ++i) {
        QString line = FItems->Get(i);
        // Only the first separator divides a line, so only that one is changed: going from '=' to
        // '|', "a=b=c" becomes "a|b=c".
        const qsizetype at = line.indexOf(old);
        if (at >= 0) {
            line[at] = Value;
            FItems->Put(i, line);
        }
    }
    // Stored before the update ends: the index rebuilt then splits at the new separator.
    FSeparator = Value;
    FItems->EndUpdate();
}

void TSyntAutoReplace::Loaded()
{
    TSyntMemoPlugin::Loaded();
    RebuildKeys();
}

void TSyntAutoReplace::SetIgnoreCase(bool Value)
{
    // Case decides both the order of the keys and which of them are duplicates, so "Teh" and "teh"
    // may be one entry or two. The index has to be built anew.
    FKeys->SetCaseSensitive(!Value);
    RebuildKeys();
}

void TSyntAutoReplace::SetActivateExpression(const QString &Value)
{
    if (Value.isEmpty()) {
        FActivate.reset();
        return;
    }
    auto expression = std::make_unique<TvxRegExpr>();
    expression->SetExpression(Value);
    // The old expression goes before Compile(), so if that throws, none is left and TextChanged()
    // uses its rule for blanks.
    FActivate.reset();
    expression->Compile();
    FActivate = std::move(expression);
}

void TSyntAutoReplace::RebuildKeys()
{
    FKeys->BeginUpdate();
    FKeys->Clear();
    for (int i = 0; i < FItems->Count(); ++i) {
        const QString line = FItems->Get(i);
        const qsizetype at = line.indexOf(FSeparator);
        // Sorting separates a key from its line, so the line's number travels along in the object
        // pointer. "teh=the" as item 3 gives the key "teh" with the value 3. A line without
        // separator is a key as a whole.
        FKeys->AddObject(TrimItemPart(at < 0 ? line : line.left(at)), reinterpret_cast<void *>(qintptr(i)));
    }
    FKeys->EndUpdate();
}

bool TSyntAutoReplace::CheckChar(QChar C)
{
    bool isWord = IsWordChar(C);
    // The handler gets the default answer and can overrule it either way, which changes what
    // counts as a word everywhere in this class.
    FOnCheckChar.Invoke<TAutoReplaceCheckCharEvent>(this, C.unicode(), isWord);
    return isWord;
}

bool TSyntAutoReplace::GetWordBounds(int Pos, int &Start, int &End)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return false;
    const QString &text = memo->GetLines()->GetTextStr();
    const int length = int(text.size());
    // A position just behind a word still finds it: in "say teh now", position 7 gives the bounds
    // 4 and 7. The as-you-type correction relies on this, as it passes the place of the inserted
    // text.
    Pos = std::clamp(Pos, 0, length);
    Start = Pos;
    while (Start > 0 && CheckChar(text.at(Start - 1)))
        --Start;
    End = Pos;
    while (End < length && CheckChar(text.at(End)))
        ++End;
    return Start < End;
}

bool TSyntAutoReplace::FindReplacement(const QString &Word, QString &Replacement) const
{
    Replacement.clear();
    int index = 0;
    if (!FKeys->Find(Word, index))
        return false;
    // The position found is one in the sorted index; the object leads back to the line in FItems.
    const int item = int(reinterpret_cast<qintptr>(FKeys->GetObject(index)));
    if (item < 0 || item >= FItems->Count())
        return false;
    const QString line = FItems->Get(item);
    const qsizetype at = line.indexOf(FSeparator);
    // A line without separator corrects only the case: with case ignored, the item "ReadOnly"
    // turns "readonly" into "ReadOnly".
    if (at < 0) {
        if (!FCaseConsistancy)
            return false;
        Replacement = line;
        return true;
    }
    Replacement = TrimItemPart(line.mid(at + 1));
    if (FMaintainCase && !Replacement.isEmpty()) {
        Replacement = LowerAsciiLetters(Replacement);
        // Only the first letter of the typed word counts: with "the" as replacement, "Teh" and
        // "TEH" both give "The". A first character without case, such as a digit, passes as upper
        // case.
        if (!Word.isEmpty() && UpCaseChar(Word.at(0)) == Word.at(0))
            Replacement[0] = UpCaseChar(Replacement.at(0));
    }
    return true;
}

bool TSyntAutoReplace::DoReplace(QString &Replacement, int Start, int Length)
{
    TCustomSyntaxMemo *memo = SyntMemo();
    bool accept = true;
    if (FOnAutoReplace.Assigned()) {
        const QString word = memo->GetLines()->GetTextStr().mid(Start, Length);
        // The handler may delete this plugin or move it to another editor. Members are touched
        // only after the check, and the editor is fetched again.
        const QPointer<TSyntAutoReplace> self(this);
        FOnAutoReplace.Invoke<TOnAutoReplaceEvent>(Start, word, Replacement, accept);
        if (!self || !SyntMemo())
            return false;
        memo = SyntMemo();
    }
    if (accept)
        memo->ReplaceText(Start, Length, Replacement);
    return accept;
}

bool TSyntAutoReplace::CorrectWordAt(int Pos, int &LengthChange)
{
    int start = 0;
    int end = 0;
    if (!GetWordBounds(Pos, start, end))
        return false;
    const QString &text = SyntMemo()->GetLines()->GetTextStr();
    QString replacement;
    bool found = false;
    if (!FSmartReplace) {
        found = FindReplacement(text.mid(start, end - start), replacement);
    } else {
        // Tries ever shorter endings of the word, the longest first. For "xxteh" it looks up
        // "xxteh", "xteh" and "teh"; the match moves start by 2, so "xx" stays in the text.
        for (int from = start; from < end && !found; ++from)
            if (FindReplacement(text.mid(from, end - from), replacement)) {
                found = true;
                start = from;
            }
    }
    if (!found || !DoReplace(replacement, start, end - start))
        return false;
    // Measured after DoReplace(), so it counts the text really inserted: "dont" to "do not" gives
    // 2.
    LengthChange = int(replacement.size()) - (end - start);
    return true;
}

bool TSyntAutoReplace::CorrectWordAt(int Pos)
{
    int change = 0;
    return CorrectWordAt(Pos, change);
}

bool TSyntAutoReplace::CorrectCurrentWord()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    return memo && CorrectWordAt(memo->GetCaretOffset());
}

int TSyntAutoReplace::CorrectAll()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo)
        return 0;
    // A copy, because the loop edits the editor's text while it reads on. The offsets stay valid
    // as the work goes from back to front.
    const QString text = memo->GetLines()->GetTextStr();
    const QPointer<TSyntAutoReplace> self(this);
    TMemoUpdateBracket bracket(memo);
    int count = 0;
    int end = int(text.size());
    // Backwards: each replacement moves only text behind the words still to be visited.
    for (int i = int(text.size()) - 1; i >= -1; --i) {
        // At i = -1 the loop treats the start of the text as a word end. In "ab cd", i = 2 closes
        // the word from 3 to 5, and i = -1 the one from 0 to 2.
        if (i >= 0 && CheckChar(text.at(i)))
            continue;
        const int start = i + 1;
        if (start < end) {
            QString replacement;
            if (FindReplacement(text.mid(start, end - start), replacement) && DoReplace(replacement, start, end - start))
                ++count;
            // A handler called on the way may have ended the link to this editor; the count so far
            // is returned.
            if (!self || SyntMemo() != memo)
                return count;
        }
        end = i;
    }
    return count;
}

bool TSyntAutoReplace::Customize()
{
    const auto &dialog = ToolDialogHooks().CustomizeAutoReplace;
    return dialog && dialog(this);
}

// ---- Command hook ------------------------------------------------------------------------------------

void TSyntAutoReplace::BeforeCommand(int Command, const QVariant &Data, bool &Handled)
{
    Q_UNUSED(Data);
    // A command that corrected nothing is reported as not handled.
    if (Command == FCorrCurCmd)
        Handled = CorrectCurrentWord();
    else if (Command == FCorrAllCmd)
        Handled = CorrectAll() > 0;
}

void TSyntAutoReplace::AfterCommand(int Command, const QVariant &Data, bool &Handled)
{
    Q_UNUSED(Command);
    Q_UNUSED(Data);
    Q_UNUSED(Handled);
    // An edit that did not move the caret is corrected once its command is over.
    RunPending();
}

void TSyntAutoReplace::CommandEnabled(int Command, const QVariant &Data, bool &Enabled)
{
    Q_UNUSED(Data);
    if (Command == FCorrCurCmd || Command == FCorrAllCmd)
        Enabled = true;
}

// ---- As-you-type --------------------------------------------------------------------------------------

void TSyntAutoReplace::TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange)
{
    Q_UNUSED(Sender);
    Q_UNUSED(LineChange);
    TCustomSyntaxMemo *memo = SyntMemo();
    // A later change (the correction's own, or any other) makes a waiting correction stale.
    if (FPending.Waiting && !(Pos >= FPending.Pos + FPending.Count))
        FPending.Waiting = false;
    // Deletions finish no word, and an insertion at the very start has none before it.
    if (!memo || !FEnabled || Pos <= 0 || Count <= 0)
        return;
    const QString &text = memo->GetLines()->GetTextStr();
    if (Pos > text.size() || !CheckChar(text.at(Pos - 1)))
        return;
    if (FActivate) {
        int at = Pos + 1;
        if (!FActivate->Match(text, at))
            return;
    } else {
        const QStringView inserted = QStringView(text).mid(Pos, Count);
        for (QChar c : inserted)
            if (!c.isSpace())
                return;
        // A single blank finishes a word, and so does a line break with its indentation: a newline
        // plus four spaces counts, two spaces at once do not.
        if (Count != 1 && inserted.at(0) != QLatin1Char('\r') && inserted.at(0) != QLatin1Char('\n'))
            return;
    }
    // The edit is still under way here, so the word is only noted. Pos lies directly behind it.
    FPending = {true, Pos, Count};
}

bool TSyntAutoReplace::CaretPosChanged()
{
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!FPending.Waiting || !memo)
        return false;
    // Outside the bracket of the edit that inserted the text, a caret move is the user's own:
    // a correction still waiting then is stale.
    if (memo->UpdateCount() == 0)
        FPending.Waiting = false;
    // The operation that inserted the text has put the caret behind it: the edit is complete.
    else if (memo->GetCaretOffset() == FPending.Pos + FPending.Count)
        RunPending();
    return false;
}

void TSyntAutoReplace::RunPending()
{
    if (!FPending.Waiting)
        return;
    // Cleared before the correction, whose own text and caret changes come back through
    // TextChanged() and CaretPosChanged() and would otherwise start it again.
    const TPending pending = FPending;
    FPending.Waiting = false;
    TCustomSyntaxMemo *memo = SyntMemo();
    if (!memo || !FEnabled)
        return;
    const QPointer<TSyntAutoReplace> self(this);
    const QPointer<TCustomSyntaxMemo> guard(memo);
    TCustomSyntaxMemo::Guarded("correcting a typed word", [&] {
        // The caret follows only if it stood right behind the inserted text. With Pos 4, one blank
        // and a change of 2, it goes from 5 to 7; anywhere else it is not set here.
        const int caret = memo->GetCaretOffset();
        int change = 0;
        if (CorrectWordAt(pending.Pos, change) && self && guard && caret == pending.Pos + pending.Count)
            memo->SetCaretOffset(pending.Pos + pending.Count + change);
    });
}
