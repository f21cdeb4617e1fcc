// The tokenizer step: from one position, the sub-lexer ranges that end or begin there decide the
// active lexer, blanks are skipped, the lexers' token rules are matched and the new token goes
// through the block pass (or, for a deferred lexer, the quick tag pass). The rule units only hold
// rules and match them; this unit drives them.

#include "vxSyntAnalResults.h"

#include "vxMemoStrings.h"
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

bool TParserResults::WidenPast(const QString &Text, int Index) const
{
    const TSyntMemoStrings *lines = Lines();
    return lines && lines->WidenWindow(Text, Index);
}

const QString &TParserResults::ReadText(int To) const
{
    return Lines()->ReadWindow(To);
}

int TParserResults::NextPos() const
{
    const int count = GetTokenCount();
    const int afterLast = count > 0 ? GetTokens(count - 1)->EndPos + 1 : 1;
    return std::max(afterLast, FLastPos);
}

namespace {

// Steps over blanks as the lexer asks; line breaks stay when it turns them into tokens.
void SkipBlanks(const TParserResults &Results, const TSyntAnalyzer &Lexer, const QString &Text, int &Pos)
{
    if (!Lexer.SkipSpaces())
        return;
    for (;;) {
        if (Lexer.ParseEndOfLine())
            SkipSpacesInLine(Text, Pos);
        else
            SkipSpaces(Text, Pos);
        // Stopped by the end of a read window: the blanks may go on behind it.
        if (Pos <= Text.size() || Results.PastTextEnd(Text, Pos - 1))
            return;
    }
}

// One character on: a surrogate pair is never split.
int NextCharPos(const TParserResults &Results, const QString &Text, int Pos)
{
    if (Text[Pos - 1].isHighSurrogate() && !Results.PastTextEnd(Text, Pos) && Text[Pos].isLowSurrogate())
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

    SkipBlanks(*this, *active, Text, Pos);

    CheckSubLexerStarts(*this, FLiveRanges, active, Text, Pos, firstNew);
    active = CheckSubLexerEnds(*this, FLiveRanges, Text, Pos);

    if (PastTextEnd(Text, Pos - 1))
        return true;

    const bool inSubLexer = active != main;
    std::optional<TSyntToken> token = main->MatchToken(this, Text, Pos, inSubLexer);
    if (!token && inSubLexer)
        token = active->MatchToken(this, Text, Pos, false);

    if (!token) {
        Pos = NextCharPos(*this, Text, Pos);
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
