#include "vxSyntAnalRangeNames.h"

#include "vxMemoStrings.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalResults.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace rangenames {
namespace {

// The E anchor of a range without an end: far beyond any real token.
constexpr qint64 kNoToken = 1000000000;
// Tokens in a run unless the macro gives a count.
constexpr qint64 kUnlimitedRun = 1000000000;

// The outcome of reading one part of a macro.
enum class TStep {
    Go,      // read (or absent where optional); go on
    NoMacro, // malformed: the percent sign stays literal
    Fail,    // the whole expansion fails
};

// Where a search from an anchor goes; None once a search or number has placed the index.
enum class TDirection { None, Forward, Backward };

enum class TMode {
    Token,    // the token's text
    LineUpTo, // L: from the start of its line to the token's end
    LineFrom, // Z: from the token's start to the end of its line
    Run,      // the tokens from the first index to the second
};

bool IsDecimalDigit(QChar C) { return C >= u'0' && C <= u'9'; }

const TTagBlockCondition *EndRule(const TTextRange *Q) { return Q->Rule ? Q->Rule->BlockEndCond() : nullptr; }

qint64 StartReference(const TTextRange *Q) { return qint64(Q->StartIdx) + (Q->Rule ? Q->Rule->BlockOffset() : 0); }

// Only for a range whose rule has an end rule; an open range gives -1 plus the offset.
qint64 EndReference(const TTextRange *Q) { return qint64(Q->EndIdx) + EndRule(Q)->BlockOffset(); }

qint64 EndAnchor(const TTextRange *Q) { return Q->IsClosed() && EndRule(Q) ? EndReference(Q) : kNoToken; }

// Reads the macro that starts at a percent sign of Text and works out what replaces it.
class TMacro {
public:
    TMacro(const TParserResults &Results, const TTextRange *Range, const QString &Text)
        : FResults(Results), FRange(Range), FText(Text)
    {
    }

    // On Go the macro covers Percent .. End()-1 and is replaced by Expansion().
    TStep Read(int Percent);
    int End() const { return FPos; }
    QString Expansion() const;

private:
    bool Has(int K) const { return K < FText.size(); }
    bool IsLast(int K) const { return K == FText.size() - 1; }
    // Upper case of the character at K; a null character past the end.
    QChar UpperAt(int K) const { return Has(K) ? FText[K].toUpper() : QChar(); }

    TStep SkipName();
    TStep ClimbParents(const TTextRange *&Q);
    TStep ReadAnchor(const TTextRange *Q, qint64 &Index, TDirection &Direction);
    TStep ReadSearch(const TTextRange *Q, qint64 &Index, TDirection &Direction);
    TStep ReadSearchText(QString &Text);
    TStep Search(const TTextRange *Q, qint64 &Index, TDirection Direction, const QString &Text) const;
    TStep ReadNumber(qint64 &Index, TDirection &Direction);
    TStep ReadDigits(qint64 Limit, qint64 &Value);
    TStep ReadSecondAnchor(const TTextRange *Q);
    TStep ReadCount();

    bool IsToken(qint64 Index) const { return Index >= 0 && Index < FResults.GetTokenCount(); }
    QString TokenText(qint64 Index) const { return FResults.GetTokenStr(int(Index)); }
    // Compares in place: searches visit many tokens and need no copies of them.
    bool TokenEquals(qint64 Index, const QString &Text) const
    {
        const TSyntToken *token = FResults.GetTokens(int(Index));
        return QStringView(FResults.Lines()->ReadWindow(token->EndPos)).mid(token->StartPos, token->GetSize()) == Text;
    }
    QString LineUpToToken(int Index) const;
    QString LineFromToken(int Index) const;
    QString RunText() const;

    const TParserResults &FResults;
    const TTextRange *FRange;
    const QString &FText;
    int FPos = 0;
    TMode FMode = TMode::Token;
    qint64 FFirst = 0;
    qint64 FSecond = 0;
    qint64 FCount = kUnlimitedRun;
};

TStep TMacro::Read(int Percent)
{
    FPos = Percent + 1;
    TStep step = SkipName();
    if (step != TStep::Go)
        return step;

    const TTextRange *q = FRange;
    if ((step = ClimbParents(q)) != TStep::Go)
        return step;
    TDirection direction = TDirection::None;
    if ((step = ReadAnchor(q, FFirst, direction)) != TStep::Go)
        return step;

    if (UpperAt(FPos) == u'L' || UpperAt(FPos) == u'Z') {
        FMode = UpperAt(FPos) == u'L' ? TMode::LineUpTo : TMode::LineFrom;
        ++FPos;
    } else if ((step = ReadSearch(q, FFirst, direction)) != TStep::Go) {
        return step;
    }
    if ((step = ReadNumber(FFirst, direction)) != TStep::Go)
        return step;
    if ((step = ReadSecondAnchor(q)) != TStep::Go)
        return step;
    return ReadCount();
}

TStep TMacro::SkipName()
{
    if (!Has(FPos) || FText[FPos] != u':')
        return TStep::Go;
    const int close = FText.indexOf(u':', FPos + 1);
    if (close < 0)
        return TStep::NoMacro;
    FPos = close + 1;
    return TStep::Go;
}

TStep TMacro::ClimbParents(const TTextRange *&Q)
{
    for (; UpperAt(FPos) == u'P'; ++FPos) {
        Q = Q->Parent;
        if (!Q)
            return TStep::Fail;
    }
    return TStep::Go;
}

TStep TMacro::ReadAnchor(const TTextRange *Q, qint64 &Index, TDirection &Direction)
{
    const QChar anchor = UpperAt(FPos);
    if (anchor == u'S') {
        Index = StartReference(Q);
        Direction = TDirection::Forward;
    } else if (anchor == u'E') {
        Index = EndAnchor(Q);
        Direction = TDirection::Backward;
    } else {
        return TStep::NoMacro;
    }
    ++FPos;
    return TStep::Go;
}

TStep TMacro::ReadSearch(const TTextRange *Q, qint64 &Index, TDirection &Direction)
{
    if (!Has(FPos) || FText[FPos] != u'[' || IsLast(FPos))
        return TStep::Go;
    QString text;
    const TStep step = ReadSearchText(text);
    if (step != TStep::Go)
        return step;
    const TStep found = Search(Q, Index, Direction, text);
    Direction = TDirection::None;
    return found;
}

TStep TMacro::ReadSearchText(QString &Text)
{
    int k = FPos + 1;
    for (; Has(k) && FText[k] != u']'; ++k) {
        if (FText[k] == u'\\') {
            if (!Has(k + 1))
                return TStep::NoMacro;
            ++k;
        }
        Text += FText[k];
    }
    if (!Has(k))
        return TStep::NoMacro;
    FPos = k + 1;

    int from = 0;
    int to = int(Text.size());
    while (from < to && Text[from].unicode() < 32)
        ++from;
    while (to > from && Text[to - 1].unicode() < 32)
        --to;
    Text = Text.mid(from, to - from);
    return Text.isEmpty() ? TStep::NoMacro : TStep::Go;
}

// Moves Index to the first token with exactly Text, staying between the reference tokens of Q;
// not found, Index ends just past the bound. Every index visited must be a token.
TStep TMacro::Search(const TTextRange *Q, qint64 &Index, TDirection Direction, const QString &Text) const
{
    if (Direction == TDirection::Forward) {
        if (!EndRule(Q))
            return TStep::Fail;
        for (const qint64 last = EndReference(Q); Index <= last; ++Index) {
            if (!IsToken(Index))
                return TStep::Fail;
            if (TokenEquals(Index, Text))
                break;
        }
    } else {
        for (const qint64 first = StartReference(Q); Index >= first; --Index) {
            if (!IsToken(Index))
                return TStep::Fail;
            if (TokenEquals(Index, Text))
                break;
        }
    }
    return TStep::Go;
}

// An optional signed number subtracted from Index; required while Direction is still set.
TStep TMacro::ReadNumber(qint64 &Index, TDirection &Direction)
{
    const bool negative = Has(FPos) && FText[FPos] == u'-';
    const bool sign = negative || (Has(FPos) && FText[FPos] == u'+');
    if (!sign && !(Has(FPos) && IsDecimalDigit(FText[FPos])))
        return Direction == TDirection::None ? TStep::Go : TStep::NoMacro;
    if (sign)
        ++FPos;
    if (!Has(FPos) || !IsDecimalDigit(FText[FPos]))
        return TStep::Fail;
    const qint64 limit = negative ? -qint64(std::numeric_limits<qint32>::min()) : std::numeric_limits<qint32>::max();
    qint64 value = 0;
    const TStep step = ReadDigits(limit, value);
    if (step != TStep::Go)
        return step;
    Index -= negative ? -value : value;
    Direction = TDirection::None;
    return TStep::Go;
}

TStep TMacro::ReadDigits(qint64 Limit, qint64 &Value)
{
    Value = 0;
    for (; Has(FPos) && IsDecimalDigit(FText[FPos]); ++FPos) {
        Value = Value * 10 + (FText[FPos].unicode() - u'0');
        if (Value > Limit)
            return TStep::Fail;
    }
    return TStep::Go;
}

TStep TMacro::ReadSecondAnchor(const TTextRange *Q)
{
    if (!Has(FPos) || FText[FPos] != u'~' || IsLast(FPos))
        return TStep::Go;
    if (IsDecimalDigit(FText[FPos + 1])) {
        // "~count" right away: the run ends at the range's own end; the tilde stays for the count.
        if (!EndRule(Q))
            return TStep::Fail;
        FSecond = EndReference(Q);
        FMode = TMode::Run;
        return TStep::Go;
    }
    if (FMode != TMode::Token)
        return TStep::NoMacro;
    ++FPos;

    TDirection direction = TDirection::Forward;
    TStep step = TStep::Go;
    if (Has(FPos) && FText[FPos] == u'[') {
        FSecond = FFirst;
    } else {
        const TTextRange *q2 = Q;
        if ((step = ClimbParents(q2)) != TStep::Go)
            return step;
        if ((step = ReadAnchor(q2, FSecond, direction)) != TStep::Go)
            return step;
    }
    if ((step = ReadSearch(Q, FSecond, direction)) != TStep::Go)
        return step;
    if ((step = ReadNumber(FSecond, direction)) != TStep::Go)
        return step;
    FMode = TMode::Run;
    return TStep::Go;
}

TStep TMacro::ReadCount()
{
    if (!Has(FPos) || FText[FPos] != u'~' || IsLast(FPos) || !IsDecimalDigit(FText[FPos + 1]))
        return TStep::Go;
    ++FPos;
    return ReadDigits(std::numeric_limits<qint32>::max(), FCount);
}

QString TMacro::Expansion() const
{
    if (!IsToken(FFirst))
        return {};
    switch (FMode) {
    case TMode::Token:
        return TokenText(FFirst);
    case TMode::LineUpTo:
        return LineUpToToken(int(FFirst));
    case TMode::LineFrom:
        return LineFromToken(int(FFirst));
    case TMode::Run:
        return IsToken(FSecond) ? RunText() : QString();
    }
    return {};
}

QString TMacro::LineUpToToken(int Index) const
{
    const TSyntMemoStrings *lines = FResults.Lines();
    const TSyntToken *token = FResults.GetTokens(Index);
    const int line = lines->PosToCaret(token->StartPos).y();
    const int lineStart = lines->GetLineStart(line) - 1;
    return lines->GetSubText(lineStart + 1, std::max(0, token->EndPos - lineStart));
}

// The line is the one of the token's last character, so a token that takes its own line break
// along still ends the text at that line.
QString TMacro::LineFromToken(int Index) const
{
    const TSyntMemoStrings *lines = FResults.Lines();
    const TSyntToken *token = FResults.GetTokens(Index);
    const int line = lines->PosToCaret(std::max(token->StartPos, token->EndPos - 1)).y();
    const int lineEnd = lines->GetLineStart(line) - 1 + lines->GetLineLength(line);
    return lines->GetSubText(token->StartPos + 1, std::max(0, lineEnd - token->StartPos));
}

QString TMacro::RunText() const
{
    const qint64 first = std::min(FFirst, FSecond);
    const qint64 last = std::max(FFirst, FSecond);
    const qint64 shown = std::min(last - first + 1, FCount);
    QStringList words;
    for (qint64 i = first; i < first + shown; ++i)
        words << TokenText(i);
    QString text = words.join(u' ');
    if (shown < last - first + 1)
        text += QStringLiteral(" ...");
    return text;
}

QString Expand(const TParserResults &Results, const QString &Format, const TTextRange *Range)
{
    return Format.isEmpty() ? QString() : FormatRangeName(Results, Format, Range);
}

} // namespace

QString FormatRangeName(const TParserResults &Results, const QString &Format, const TTextRange *Range)
{
    if (!Range)
        return {};
    QString result = Format;
    for (int i = int(result.size()) - 2; i >= 0; --i) {
        if (result[i] != u'%')
            continue;
        TMacro macro(Results, Range, result);
        switch (macro.Read(i)) {
        case TStep::NoMacro:
            break;
        case TStep::Fail:
            return {};
        case TStep::Go:
            result.replace(i, macro.End() - i, macro.Expansion());
            break;
        }
    }
    return result;
}

QString GetRangeName(const TParserResults &Results, const TTextRange *Range)
{
    if (!Range)
        return {};
    QString name = Range->Rule ? Expand(Results, Range->Rule->NameFmt(), Range) : QString();
    if (name.isEmpty() && Range->IdentIdx >= 0 && Range->IdentIdx < Results.GetTokenCount())
        name = Results.GetTokenStr(Range->IdentIdx);
    return name;
}

QString GetRangeGroup(const TParserResults &Results, const TTextRange *Range)
{
    return Range && Range->Rule ? Expand(Results, Range->Rule->GroupFmt(), Range) : QString();
}

QString GetCollapsedText(const TParserResults &Results, const TTextRange *Range)
{
    return Range && Range->Rule ? Expand(Results, Range->Rule->CollapseFmt(), Range) : QString();
}

QString GetAutoCloseText(const TParserResults &Results, const TTextRange *Range, const QString &Indent)
{
    if (!Range || !Range->Rule)
        return {};
    return IndentLines(Expand(Results, Range->Rule->AutoCloseText(), Range), Indent);
}

QString IndentLines(const QString &Text, const QString &Indent)
{
    static const QString kLineBreak = QStringLiteral("\r\n");
    QString result;
    int lineStart = 0;
    const int length = int(Text.size());
    while (lineStart < length) {
        int lineEnd = lineStart;
        while (lineEnd < length && Text[lineEnd] != u'\r' && Text[lineEnd] != u'\n')
            ++lineEnd;
        result += Indent + Text.mid(lineStart, lineEnd - lineStart) + kLineBreak;
        // Past the line break: CR LF, a lone CR or a lone LF.
        lineStart = lineEnd;
        if (lineStart < length && Text[lineStart++] == u'\r' && lineStart < length && Text[lineStart] == u'\n')
            ++lineStart;
    }
    if (result.size() > 2)
        result.chop(2);
    return result;
}

} // namespace rangenames
