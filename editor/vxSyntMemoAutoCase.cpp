// Automatic letter case: after an analysis, text whose style asks for a letter case is rewritten
// in it, one span per pass. Each change restarts the analysis, whose next pass goes on with the
// remaining spans, until a pass changes nothing.

#include "vxSyntMemoAutoCase.h"

#include "vxSyntMemoControl.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalSubLexers.h"

#include <algorithm>
#include <vector>

namespace {

// The case mode a rule's style asks for, 0 for none. Toggling is left out: it never reaches a
// text that stays as it is, so every pass would change the text again and restart the analysis.
int AutoCaseMode(const TRuleCollectionItem *Rule)
{
    const TSyntaxFormat *style = Rule ? Rule->Style() : nullptr;
    if (!style)
        return 0;
    switch (style->ChangeCase()) {
    case TSyntaxFormat::ccUpper:
        return 1;
    case TSyntaxFormat::ccLower:
        return 2;
    case TSyntaxFormat::ccTitle:
        return 4;
    default:
        return 0;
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
        int Mode;
    };
    std::vector<TSpan> spans;
    const int tokenCount = client->GetTokenCount();
    for (int i = 0; i < tokenCount; ++i) {
        const TSyntToken *token = client->GetTokens(i);
        if (const int mode = AutoCaseMode(token->Rule))
            spans.push_back({token->StartPos, token->EndPos, mode});
    }
    for (int i = 0; i < client->GetRangeCount(); ++i) {
        const TTextRange *range = client->GetRanges(i);
        if (!range->IsClosed() || range->StartIdx < 0 || range->EndIdx >= tokenCount || range->StartIdx > range->EndIdx)
            continue;
        if (const int mode = AutoCaseMode(range->Rule))
            spans.push_back({client->GetTokens(range->StartIdx)->StartPos, client->GetTokens(range->EndIdx)->EndPos, mode});
    }
    for (int i = 0; i < client->GetSubLexerRangeCount(); ++i) {
        const TSubLexerRange *range = client->GetSubLexerRanges(i);
        if (range->IsOpen())
            continue;
        if (const int mode = AutoCaseMode(range->Rule))
            spans.push_back({range->StartPos, range->EndPos, mode});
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
