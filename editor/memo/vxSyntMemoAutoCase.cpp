// Automatic letter case: after an analysis, text whose style asks for a letter case is rewritten
// in it, one span per pass. Each change restarts the analysis, whose next pass goes on with the
// remaining spans, until a pass changes nothing.

#include "vxSyntMemoAutoCase.h"

#include "vxSyntMemoControl.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalSubLexers.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The letter case a rule's style asks for, if any. Toggling is left out: it never reaches a
// text that stays as it is, so every pass would change the text again and restart the analysis.
std::optional<TCustomSyntaxMemo::TLetterCase> AutoCaseMode(const TRuleCollectionItem *Rule)
{
    const TSyntaxFormat *style = Rule ? Rule->Style() : nullptr;
    if (!style)
        return std::nullopt;
    switch (style->ChangeCase()) {
    case TSyntaxFormat::ccUpper:
        return TCustomSyntaxMemo::lcUpper;
    case TSyntaxFormat::ccLower:
        return TCustomSyntaxMemo::lcLower;
    case TSyntaxFormat::ccTitle:
        return TCustomSyntaxMemo::lcTitle;
    default:
        return std::nullopt;
    }
}

} // namespace

bool ApplyChangeCase(TCustomSyntaxMemo &Memo)
{
    if (!Memo.OptionsEx().testFlag(soAutoFormat))
        return false;
    TClientSyntAnalyzer *client = Memo.GetClientAnalyzer();
    if (!client)
        return false;

    struct TSpan {
        int Start;
        int End;
        TCustomSyntaxMemo::TLetterCase Mode;
    };
    std::vector<TSpan> spans;
    const int tokenCount = client->GetTokenCount();
    for (int i = 0; i < tokenCount; ++i) {
        const TSyntToken *token = client->GetTokens(i);
        if (const auto mode = AutoCaseMode(token->Rule))
            spans.push_back({token->StartPos, token->EndPos, *mode});
    }
    for (int i = 0; i < client->GetRangeCount(); ++i) {
        const TTextRange *range = client->GetRanges(i);
        if (!range->IsClosed() || range->StartIdx < 0 || range->EndIdx >= tokenCount || range->StartIdx > range->EndIdx)
            continue;
        if (const auto mode = AutoCaseMode(range->Rule))
            spans.push_back({client->GetTokens(range->StartIdx)->StartPos, client->GetTokens(range->EndIdx)->EndPos, *mode});
    }
    for (int i = 0; i < client->GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *range = client->GetSubLexerRanges(i);
        if (range->IsOpen())
            continue;
        if (const auto mode = AutoCaseMode(range->Rule))
            spans.push_back({range->StartPos, range->EndPos, *mode});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const TSpan &A, const TSpan &B) { return A.Start < B.Start; });

    // From the last span back, so that a change never moves a span still to be visited. A span
    // whose change is refused (read-only text, a before-edit handler) is passed over.
    const std::weak_ptr<bool> alive = Memo.AliveToken();
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span->End > span->Start && Memo.ChangeCaseRange(span->Start, span->End - span->Start, span->Mode))
            return true;
        if (alive.expired())
            return true;
    }
    return false;
}
