// Words, indents and line breaks: the bounds of the word at a position, selecting it, the lengths
// the word-deleting commands remove, indent strings and widths, the smart tab column, and
// breaking a line with automatic indent and automatic closing of open blocks.

#include "vxSyntMemoControl.h"

#include "vxTabList.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The classes the word-deleting commands step over.
enum TCharClass { ccLineBreak = 0, ccBlank = 1, ccOther = 2, ccWord = 3 };

} // namespace

// ---- Words -------------------------------------------------------------------------------------------

namespace {

// Whether the code unit at I of Text belongs to a word character; the halves of a surrogate pair
// answer for the whole code point.
bool WordUnit(TCustomSyntaxMemo &Memo, const QString &Text, int I)
{
    const QChar c = Text[I];
    if (c.isHighSurrogate())
        return IsWordCodePoint(CodePointAt(Text, I));
    if (c.isLowSurrogate())
        return I > 0 && Text[I - 1].isHighSurrogate() ? IsWordCodePoint(CodePointAt(Text, I - 1)) : false;
    return Memo.IsWordChar(c);
}

TCharClass ClassAt(TCustomSyntaxMemo &Memo, const QString &Text, int I)
{
    const QChar c = Text[I];
    if (IsLineBreakChar(c))
        return ccLineBreak;
    if (WordUnit(Memo, Text, I))
        return ccWord;
    if (IsSpaceChar(c))
        return ccBlank;
    return ccOther;
}

} // namespace

void TCustomSyntaxMemo::WordBounds(QPoint P, int &StartPos, int &EndPos)
{
    const TSyntMemoStrings *lines = GetLines();
    if (lines->GetCount() == 0)
        return;
    const int line = std::max(P.y(), 0);
    const QString text = line < lines->GetCount() ? lines->Get(line) : QString();
    const int lineStart = line < lines->GetCount() ? CaretToPos(QPoint(0, line)) : GetTextLength();
    const int length = int(text.size());
    // 1-based columns: the start walks left over word characters, the end right from the start.
    int start = std::max(std::min(std::max(P.x(), 0) + 1, length), 1);
    while (start > 1 && WordUnit(*this, text, start - 2))
        --start;
    int end = start;
    while (end <= length && WordUnit(*this, text, end - 1))
        ++end;
    StartPos = lineStart + start - 1;
    EndPos = lineStart + end - 1;
}

QString TCustomSyntaxMemo::GetWordAtPos(QPoint P)
{
    int start = 0;
    int end = 0;
    WordBounds(P, start, end);
    return GetLines()->GetTextStr().mid(start, end - start);
}

void TCustomSyntaxMemo::SelectWordAtCaret()
{
    int start = -1;
    int end = -1;
    WordBounds(FCaretPos, start, end);
    if (start < 0)
        return;
    if (start != end) {
        SetSelection(start, end - start, false);
        return;
    }
    // One character to the right; at a line end to the start of the next line, never between
    // the halves of a line break or of a surrogate pair.
    QPoint p = PosToCaret(end);
    const int length = LineLength(p.y());
    if (p.x() >= length) {
        if (p.y() + 1 < LineCount())
            p = QPoint(0, p.y() + 1);
    } else {
        const QString &text = GetLines()->GetTextStr();
        p.rx() += end + 1 < text.size() && text[end].isHighSurrogate() && text[end + 1].isLowSurrogate() ? 2 : 1;
    }
    SetCaretPos(p);
    ResetSelection();
}

int TCustomSyntaxMemo::ForwardWordLength()
{
    const QString &text = GetLines()->GetTextStr();
    const int length = int(text.size());
    const int from = std::min(GetCaretOffset(), length);
    int at = from;
    if (at >= length)
        return 0;
    const TCharClass first = ClassAt(*this, text, at);
    if (first == ccLineBreak || first == ccBlank) {
        while (at < length && ClassAt(*this, text, at) <= ccBlank)
            ++at;
    } else {
        while (at < length && ClassAt(*this, text, at) == first)
            ++at;
        while (at < length && ClassAt(*this, text, at) == ccBlank)
            ++at;
    }
    return at - from;
}

int TCustomSyntaxMemo::BackwardWordLength()
{
    const QString &text = GetLines()->GetTextStr();
    const int from = std::min(GetCaretOffset(), int(text.size()));
    int at = from;
    if (at <= 0)
        return 0;
    const TCharClass first = ClassAt(*this, text, at - 1);
    if (first == ccLineBreak || first == ccBlank) {
        while (at > 0 && ClassAt(*this, text, at - 1) <= ccBlank)
            --at;
    } else {
        while (at > 0 && ClassAt(*this, text, at - 1) == first)
            --at;
        while (at > 0 && ClassAt(*this, text, at - 1) == ccBlank)
            --at;
    }
    return from - at;
}

// ---- Indents -----------------------------------------------------------------------------------------

QString TCustomSyntaxMemo::IndentString(int Width, bool ForceSpaces) const
{
    if (Width <= 0)
        return QString();
    if (!FSettings.Options.testFlag(soOptimalFill) || ForceSpaces || FSettings.TabMode == tmSpaces)
        return QString(Width, QLatin1Char(' '));
    QString result;
    int column = 0;
    for (int next = FTabList->NextTabPos(column); next > column && next <= Width; next = FTabList->NextTabPos(column)) {
        result += QLatin1Char('\t');
        column = next;
    }
    return result + QString(Width - column, QLatin1Char(' '));
}

int TCustomSyntaxMemo::IndentWidth(const QString &Text) const
{
    for (int i = 0; i < Text.size(); ++i)
        if (Text[i] != QLatin1Char(' ') && Text[i] != QLatin1Char('\t'))
            return LinePosToColumn(Text, i);
    return -1;
}

int TCustomSyntaxMemo::SmartTabColumn()
{
    const TSyntMemoStrings *lines = GetLines();
    const int column = CaretToDisplay(FCaretPos).x();
    for (int line = std::min(FCaretPos.y(), lines->GetCount()) - 1; line >= 0; --line) {
        const QString text = lines->Get(line);
        const int from = ColumnToCaretPos(QPoint(column, line)).x();
        // The first word start right of the caret's column: a character above a blank that
        // follows a blank or a control character.
        for (int i = std::max(from + 1, 1); i < text.size(); ++i)
            if (text[i].unicode() > 32 && text[i - 1].unicode() <= 32)
                return LinePosToColumn(text, i);
    }
    return FTabList->NextTabPos(column);
}

// ---- Breaking a line ---------------------------------------------------------------------------------

void TCustomSyntaxMemo::NewLine(int Indent, bool LeaveCaret)
{
    if (!FSettings.MultiLine)
        return;
    const int pos = GetCaretOffset();
    QString closing;
    int largestIndent = -1;
    TClientSyntAnalyzer *client = GetClientAnalyzer();
    if (!HasSelection() && client && !FSettings.OptionsEx.testFlag(soDisableAutoClose)) {
        // The blocks opened before the caret, also where the block pass runs behind the tokens.
        client->AnalyzeToPos(pos);
        client->RunDeferredBlockPass();
        const auto counts = [&](const TTextRange *Range) {
            const TTagBlockCondition *rule = Range->Rule;
            if (!rule || rule->AutoCloseMode() == TTagBlockCondition::acmDisabled || rule->AutoCloseText().isEmpty())
                return false;
            const int start = client->GetRangeBound(Range).x();
            return start >= 0 && start < pos;
        };
        bool completed = client->IsFinished();
        for (int i = client->GetOpenedCount() - 1; i >= 0; --i) {
            const TTextRange *range = client->GetOpenedRanges(i);
            if (!counts(range))
                continue;
            if (!completed) {
                // Ranges the rest of the text closes must not be closed again.
                completed = true;
                client->CompleteAnalysis();
                closing.clear();
                largestIndent = -1;
                i = client->GetOpenedCount();
                continue;
            }
            if (range->Rule->AutoCloseMode() == TTagBlockCondition::acmCloseNearest) {
                // The latest range of the same kind that follows it closes instead.
                const TTagBlockCondition *end = range->Rule->BlockEndCond();
                for (int r = client->GetRangeCount() - 1; r >= 0; --r) {
                    const TTextRange *other = client->GetRanges(r);
                    if (other == range)
                        break;
                    const int start = client->GetRangeBound(other).x();
                    if (other->GetKey() <= range->GetKey() || start < 0 || start >= pos)
                        continue;
                    if (other->Rule == range->Rule || (end && other->Rule && other->Rule->BlockEndCond() == end)) {
                        range = other;
                        break;
                    }
                }
            }
            const QPoint start = PosToCaret(client->GetRangeBound(range).x());
            const int indent = std::max(IndentWidth(GetLines()->Get(start.y())), 0);
            largestIndent = std::max(largestIndent, indent);
            closing += CRLF + client->GetAutoCloseText(range, QString(indent, QLatin1Char(' ')));
        }
    }

    if (!closing.isEmpty()) {
        const QString head = GetVirtualFiller(FCaretPos) + CRLF + IndentString(largestIndent + FSettings.BlockIndent);
        if (ReplaceText(pos, 0, head + closing) && !LeaveCaret)
            SetCaretOffset(pos + int(head.size()));
        return;
    }
    const QPoint caret = FCaretPos;
    InsertText(Indent > 0 ? CRLF + IndentString(Indent) : CRLF);
    if (LeaveCaret)
        SetCaretPos(caret);
}
