#pragma once
// The passes of a lexer's block rules over the tokens of an analysis:
//
// SelectBlockRulesFor   - the block pass for one token count (the lexer's SelectBlockRules).
// DetectTagsFor         - the quick pass of tag-detect rules while block analysis is deferred.
//
// What they find goes to the results through the hooks of TParserResults (AddRange, CloseRange,
// AddLineBreak, AddRetag, ReportBlockError).

#include <QString>

class TBlockRuleCollection;
class TParserResults;
class TSyntAnalyzer;

// What the passes read of the lexer whose block rules they run.
struct TBlockPassLexer {
    TSyntAnalyzer *Lexer;        // named in error reports, never followed
    TBlockRuleCollection *Rules; // may be null
    bool Deferred;               // the lexer defers block analysis (TSyntAnalyzer::Deferred)
};

// The block pass of the lexer's block rules for the token count TokenCount (-1: the client's
// count). Does nothing for results that keep no block ranges (TParserResults::KeepsBlocks). An
// exception stops the rest of this call and is reported to the results' error sink.
void SelectBlockRulesFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, int TokenCount, bool OnlyAlways);
// The quick pass while block analysis is deferred: tag-detect rules without parent block and
// grammar rule retag the token they identify. States and parents are not consulted.
void DetectTagsFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, bool OnlyAlways);
