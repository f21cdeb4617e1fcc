#include "vxSyntAnalFinish.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"

#include "Methods.h"

namespace {

using Rule = TTagBlockCondition;

TFinishSpan TokenSpan(const TClientSyntAnalyzer &Client, int Index)
{
    if (Index < 0 || Index >= Client.GetTokenCount())
        return {};
    const TSyntToken *token = Client.GetTokens(Index);
    return {token->StartPos, token->EndPos};
}

// From the start of token S to the end of token E, after Handler may have moved both.
TFinishSpan HandlerSpan(TClientSyntAnalyzer &Client, TTextRange *Range, const TMethod &Handler)
{
    int s = Range->StartIdx;
    int e = Range->EndIdx;
    if (Handler.Assigned())
        Handler.Invoke<TBoundDefEvent>(&Client, Range, s, e);
    if (e == -1)
        return {};
    const TFinishSpan first = TokenSpan(Client, s);
    const TFinishSpan last = TokenSpan(Client, e);
    if (!first.Valid() || !last.Valid())
        return {}; // a handler that points outside the tokens gets nothing drawn
    return {first.Start, last.End};
}

template <class T, class... Args>
void AddTo(TRangeCollection &Collection, Args &&...args)
{
    Collection.Add(std::make_unique<T>(std::forward<Args>(args)...));
}

} // namespace

TFinishSnapshot TFinishSnapshot::Take(TClientSyntAnalyzer &Client)
{
    TFinishSnapshot snapshot;
    snapshot.Blocks.reserve(std::size_t(Client.GetRangeCount()));
    snapshot.LineBreaks.reserve(std::size_t(Client.GetLineBreakCount()));
    for (int i = Client.GetSubLexerRangeCount() - 1; i >= 0; --i) {
        const TSubLexerRange *range = Client.GetSubLexerRanges(i);
        TSyntaxFormat *style = range->Rule ? range->Rule->Style() : nullptr;
        if (style && !range->IsOpen())
            snapshot.SubLexerRanges.push_back({{range->StartPos, range->EndPos}, style});
    }
    const TSyntAnalyzer *lexer = Client.Owner();
    const TMethod none;
    for (int i = 0; i < Client.GetRangeCount(); ++i) {
        TTextRange *range = Client.GetRanges(i);
        const Rule *rule = range->Rule;
        if (!rule)
            continue;
        TFinishBlock block;
        block.Range = range;
        block.Rule = range->Rule;
        block.Style = rule->Style();
        block.Index = i;
        block.StartToken = TokenSpan(Client, range->StartIdx);
        if (range->IsClosed())
            block.EndToken = TokenSpan(Client, range->EndIdx);
        if (rule->DrawStaple() && range->IsClosed())
            block.Staple = HandlerSpan(Client, range, lexer ? lexer->OnGetStapleRange() : none);
        if (range->IsClosed() && !rule->NotCollapsed())
            block.Fold = HandlerSpan(Client, range, lexer ? lexer->OnGetCollapseRange() : none);
        block.DynHighlight = rule->DynHighlight();
        block.HighlightPos = rule->HighlightPos();
        block.Highlight = rule->Highlight();
        block.InvertColors = rule->InvertColors();
        block.DynSelectMin = rule->DynSelectMin();
        snapshot.Blocks.push_back(block);
    }
    for (int i = 0; i < Client.GetLineBreakCount(); ++i) {
        const TLineBreak &lineBreak = Client.GetLineBreaks(i);
        const TFinishSpan token = TokenSpan(Client, lineBreak.TokenIndex);
        if (token.Valid())
            snapshot.LineBreaks.push_back({token, lineBreak.Rule});
    }
    return snapshot;
}

std::unique_ptr<TFinishCollections> BuildFinishCollections(const TFinishSnapshot &Snapshot, const std::atomic<bool> &Stop)
{
    auto result = std::make_unique<TFinishCollections>();
    for (const auto &sub : Snapshot.SubLexerRanges) {
        if (Stop)
            return nullptr;
        AddTo<TStyledRange>(result->Styled, sub.Span.Start, sub.Span.End, sub.Style, TStyledRange::sfSubLexer);
    }
    for (const TFinishBlock &b : Snapshot.Blocks) {
        if (Stop)
            return nullptr;
        if (b.Staple.Valid())
            AddTo<TBlockStaple>(result->Staples, b.Staple.Start, b.Staple.End, b.Rule);
        if (b.Fold.Valid())
            AddTo<TCollapsibleRange>(result->Collapsible, b.Fold.Start, b.Fold.End, b.Index);
        if (!b.Style || b.DynHighlight == Rule::dhNone || !b.StartToken.Valid())
            continue;
        const bool closed = b.EndToken.Valid();
        std::vector<TFinishSpan> styled;
        switch (b.DynHighlight) {
        case Rule::dhBound:
            styled.push_back(b.StartToken);
            if (closed)
                styled.push_back(b.EndToken);
            break;
        case Rule::dhRangeNoBound:
            if (closed)
                styled.push_back({b.StartToken.End, b.EndToken.Start});
            break;
        case Rule::dhRange:
            if (closed)
                styled.push_back({b.StartToken.Start, b.EndToken.End});
            break;
        default:
            break;
        }
        if (styled.empty())
            continue;
        TTextRange *dynRange = nullptr;
        if (b.HighlightPos != Rule::cpAny) {
            dynRange = b.Range;
            TTagBlockCondition *rule = b.DynSelectMin ? b.Rule : nullptr;
            std::vector<TFinishSpan> dyn;
            switch (b.HighlightPos) {
            case Rule::cpBound:
                dyn.push_back({b.StartToken.Start, b.StartToken.Start + 1});
                if (closed)
                    dyn.push_back({b.EndToken.End, b.EndToken.End + 1});
                break;
            case Rule::cpBoundTag:
                dyn.push_back(b.StartToken);
                if (closed)
                    dyn.push_back(b.EndToken);
                break;
            case Rule::cpRange:
            case Rule::cpOutOfRange:
                if (closed)
                    dyn.push_back({b.StartToken.Start, b.EndToken.End});
                break;
            case Rule::cpBoundTagBegin:
                dyn.push_back({b.StartToken.Start, b.StartToken.Start + 1});
                if (closed)
                    dyn.push_back({b.EndToken.Start, b.EndToken.Start + 1});
                break;
            default:
                break;
            }
            for (const TFinishSpan &span : dyn)
                AddTo<TDynoRange>(result->Dynamic, span.Start, span.End, b.Range, rule);
        }
        unsigned char flags = 0;
        if (b.Highlight)
            flags |= TStyledRange::sfHighlight;
        if (b.InvertColors)
            flags |= TStyledRange::sfInvertColors;
        if (b.HighlightPos == Rule::cpOutOfRange)
            flags |= TStyledRange::sfOutOfRange;
        for (const TFinishSpan &span : styled)
            AddTo<TStyledRange>(result->Styled, span.Start, span.End, b.Style, flags, dynRange);
    }
    for (const auto &lineBreak : Snapshot.LineBreaks) {
        if (Stop)
            return nullptr;
        AddTo<TLineBreakRange>(result->LineBreaks, lineBreak.Token.Start, lineBreak.Token.End, lineBreak.Rule);
    }
    return result;
}

TSyntFinishThread::TSyntFinishThread(TFinishSnapshot Snapshot, unsigned Generation)
    : FSnapshot(std::move(Snapshot)), FGeneration(Generation)
{
    FThread = std::thread([this] {
        FResult = BuildFinishCollections(FSnapshot, FStop);
        FDone.store(true, std::memory_order_release);
    });
}

std::unique_ptr<TFinishCollections> TSyntFinishThread::TakeResult()
{
    WaitFor();
    return FStop ? nullptr : std::move(FResult);
}

TSyntFinishThread::~TSyntFinishThread()
{
    Terminate();
    WaitFor();
}

void TSyntFinishThread::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}
