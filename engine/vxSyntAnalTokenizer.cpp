// The tokenizer step: from one position, the sub-lexer ranges that end or begin there decide the
// active lexer, blanks are skipped, the lexers' token rules are matched and the new token goes
// through the block pass (or, for a deferred lexer, the quick tag pass). The rule units only hold
// rules and match them; this unit drives them.

#include "vxSyntAnalResults.h"

#include "vxSyntAnalBlockPass.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexerSteps.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalTokenRules.h"
#include "vxStrUtils.h"

#include <algorithm>

bool TParserResults::IsEnabled(TRuleCollectionItem *Rule, bool OnlyAlways)
{
    if (!Rule->Enabled() || (OnlyAlways && !Rule->AlwaysEnabled()))
        return false;
    return Rule->StatesFit(std::uint32_t(FRuleState));
}

void TParserResults::ApplyRuleStates(const TRuleCollectionItem *Rule)
{
    FRuleState = int(Rule->StatesApplied(std::uint32_t(FRuleState)));
}

int TParserResults::NextPos() const
{
    const int count = GetTokenCount();
    const int afterLast = count > 0 ? GetTokens(count - 1)->EndPos + 1 : 1;
    return std::max(afterLast, FLastPos);
}

namespace {

// Steps over blanks as the lexer asks; line breaks stay when it turns them into tokens.
void SkipBlanks(const TSyntAnalyzer &Lexer, const QString &Text, int &Pos)
{
    if (!Lexer.SkipSpaces())
        return;
    if (Lexer.ParseEndOfLine())
        SkipSpacesInLine(Text, Pos);
    else
        SkipSpaces(Text, Pos);
}

// One character on: a surrogate pair is never split.
int NextCharPos(const QString &Text, int Pos)
{
    if (Pos < Text.size() && Text[Pos - 1].isHighSurrogate() && Text[Pos].isLowSurrogate())
        return Pos + 2;
    return Pos + 1;
}

} // namespace

bool TParserResults::NextToken(const QString &Text, int &Pos)
{
    TSyntAnalyzer *main = FOwner;
    if (!main)
        return true; // the lexer is gone: nothing more to find
    if (Text.constData() != FScanText || Text.size() != FScanLength || Pos < FScanPos) {
        NewScan();
        FScanText = Text.constData();
        FScanLength = Text.size();
    }
    FScanPos = Pos;
    UpdateLiveSubLexerRanges(*this, FLiveRanges, FLiveRangesPos, FLiveRangesCount, Pos);
    TSyntAnalyzer *active = CheckSubLexerEnds(*this, FLiveRanges, Text, Pos);
    // The ranges opened from here on are not yet reflected in active.
    const int firstNew = GetSubLexerRangeCount();
    CheckSubLexerStarts(*this, FLiveRanges, active, Text, Pos, firstNew);

    SkipBlanks(*active, Text, Pos);

    CheckSubLexerStarts(*this, FLiveRanges, active, Text, Pos, firstNew);
    active = CheckSubLexerEnds(*this, FLiveRanges, Text, Pos);

    if (Pos > Text.size())
        return true;

    const bool inSubLexer = active != main;
    std::optional<TSyntToken> token = main->MatchToken(this, Text, Pos, inSubLexer);
    if (!token && inSubLexer)
        token = active->MatchToken(this, Text, Pos, false);

    if (!token) {
        Pos = NextCharPos(Text, Pos);
    } else {
        CutTokenAtSubLexerStart(*this, FLiveRanges, *token);
        const int endPos = token->EndPos;
        AddToken(*token);
        const int count = GetTokenCount();
        if (!main->Deferred()) {
            SelectBlockRulesFor(main->BlockPassLexer(), this, Text, count, inSubLexer);
            if (inSubLexer)
                SelectBlockRulesFor(active->BlockPassLexer(), this, Text, count, false);
        } else {
            DetectTagsFor(main->BlockPassLexer(), this, Text, inSubLexer);
            if (inSubLexer)
                DetectTagsFor(active->BlockPassLexer(), this, Text, false);
        }
        RecordState();
        Pos = endPos + 1;
    }
    FLastPos = Pos;
    return false;
}
