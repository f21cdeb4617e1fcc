#include "vxSyntAnalResults.h"

#include <atomic>

#include "vxMemoStrings.h"
#include "vxSyntAnalTokenRules.h"

#include "Collections.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseIndexError(int Index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

} // namespace

// ---- Result records ---------------------------------------------------------------------------

TSyntaxFormat *TSyntToken::GetStyle() const
{
    return Rule ? Rule->Style() : nullptr;
}

// ---- TParserResults ---------------------------------------------------------------------------

TParserResults::TParserResults(IParserResultsOwner *Lexer, IvxSyntClient *Client, TSrcProc SrcProc)
    : FOwner(Lexer ? Lexer->ResultsLexer() : nullptr), FOwnerLink(Lexer), FClient(Client), FSrcProc(std::move(SrcProc))
{
    if (!FSrcProc || !FSrcProc())
        throw Exception(QStringLiteral("Source procedure not passed from syntax server"));
    if (FOwnerLink)
        FOwnerLink->AddClient(this);
    NewScan();
}

void TParserResults::NewScan()
{
    // Unique over all analyses: two texts never share a number, even at one address.
    static std::atomic<std::uint64_t> scans{0};
    FScanId = ++scans;
}

TParserResults::~TParserResults()
{
    if (FOwnerLink)
        FOwnerLink->RemoveClient(this);
}

QString TParserResults::GetTokenStr(int Index) const
{
    const TSyntToken *token = GetTokens(Index);
    return Lines()->GetSubText(token->StartPos + 1, token->GetSize());
}

void TParserResults::AddToken(const TSyntToken &Token)
{
    // The list grows by chunks: no slice of idle work waits for millions of tokens to move.
    FTokens.Add(Token);
}

void TParserResults::TruncateTokens(int Count)
{
    Count = std::max(Count, 0);
    FTokens.Truncate(Count);
    RestoreState();
}

QPoint TParserResults::GetTokenLinePos(int Index) const
{
    const TSyntToken *token = GetTokens(Index);
    const TSyntMemoStrings *lines = Lines();
    const int line = lines->PosToCaret(token->StartPos).y();
    const int lineStart = lines->GetLineStart(line) - 1;
    // Tokens do not overlap, so their ends grow with their index: count back while they reach
    // into the line.
    int before = 0;
    for (int i = Index - 1; i >= 0 && GetTokens(i)->EndPos > lineStart; --i)
        ++before;
    return QPoint(before, line);
}

TSubLexerRange *TParserResults::GetSubLexerRanges(int Index) const
{
    if (Index < 0 || Index >= GetSubLexerRangeCount())
        RaiseIndexError(Index);
    return FSubLexerRanges[std::size_t(Index)].get();
}

TSubLexerRange *TParserResults::AddSubLexerRange(std::unique_ptr<TSubLexerRange> Range)
{
    FSubLexerRanges.push_back(std::move(Range));
    return FSubLexerRanges.back().get();
}

void TParserResults::TruncateSubLexerRanges(int Count)
{
    if (Count >= 0 && Count < GetSubLexerRangeCount()) {
        FSubLexerRanges.resize(std::size_t(Count));
        FLiveRangesCount = -1;
    }
}

void TParserResults::RecordState()
{
    if (const int count = GetTokenCount(); count > 0)
        GetTokens(count - 1)->State = FRuleState;
}

void TParserResults::RestoreState()
{
    const int count = GetTokenCount();
    FRuleState = count > 0 ? GetTokens(count - 1)->State : 0;
}

std::vector<TStateRecord> TParserResults::StateRecords() const
{
    std::vector<TStateRecord> records;
    int word = 0;
    for (int i = 0; i < GetTokenCount(); ++i)
        if (const int state = GetTokens(i)->State; state != word) {
            records.push_back({i + 1, state});
            word = state;
        }
    return records;
}

void TParserResults::ReportBlockError(TSyntAnalyzer *Lexer, const QString &Message)
{
    qWarning("Block rules of lexer %s: %s", qPrintable(LexerLogName(Lexer)), qPrintable(Message));
}

void TParserResults::ReportRuleError(const TRuleCollectionItem *Rule, const QString &Message)
{
    if (!FReportedRules.emplace(Rule, Message).second)
        return;
    TSyntAnalyzer *lexer = Rule ? Rule->GetSyntOwner() : nullptr;
    const QString name = Rule ? Rule->DisplayName() : QString();
    DeliverRuleError(lexer, QStringLiteral("Rule \"%1\": %2").arg(name, Message));
}

void TParserResults::DeliverRuleError(TSyntAnalyzer *Lexer, const QString &Message)
{
    qWarning("Lexer %s: %s", qPrintable(LexerLogName(Lexer)), qPrintable(Message));
}

QString TParserResults::LexerLogName(const TSyntAnalyzer *Lexer) const
{
    return Lexer && FOwnerLink ? FOwnerLink->LexerLogName(Lexer) : QStringLiteral("?");
}

void TParserResults::Finished()
{
    FFinished = true;
}

void TParserResults::Clear()
{
    FTokens.Clear();
    FSubLexerRanges.clear();
    FLiveRangesCount = -1;
    FRuleState = 0;
    FLastPos = 0;
    FFinished = false;
    FReportedRules.clear();
    NewScan();
}

// ---- TChangeFixer -----------------------------------------------------------------------------

const TTextChangeInfo &TChangeFixer::GetItems(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        RaiseIndexError(Index);
    return FChanges[std::size_t(Index)];
}

int TChangeFixer::CurToOld(int P) const
{
    for (auto it = FChanges.rbegin(); it != FChanges.rend(); ++it) {
        if (it->Pos >= P)
            continue;
        if (it->Count > 0 && P < it->Pos + it->Count)
            P = it->Pos;
        else
            P -= it->Count;
    }
    return P;
}

namespace {

// P moved through one edit, oldest to newest direction.
int MapThrough(const TTextChangeInfo &Change, int P)
{
    if (Change.Count < 0 && P < Change.Pos - Change.Count)
        return Change.Pos;
    return P + Change.Count;
}

} // namespace

int TChangeFixer::OldToCur(int P) const
{
    for (const TTextChangeInfo &change : FChanges)
        if (P >= change.Pos)
            P = MapThrough(change, P);
    return P;
}

int TChangeFixer::ChangedEnd() const
{
    int result = 0;
    for (const TTextChangeInfo &change : FChanges) {
        if (change.Pos < result)
            result = MapThrough(change, result);
        const int end = change.Count < 0 ? change.Pos : change.Pos + change.Count;
        result = std::max(result, end);
    }
    return result;
}
