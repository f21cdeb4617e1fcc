#pragma once
// The passes of a lexer's block rules over the tokens of an analysis:
//
// SelectBlockRulesFor   - the block pass for one token count, after each new token.
// DetectTagsFor         - the quick pass of tag-detect rules while block analysis is deferred.
//
// What they find goes to the results through the hooks of TParserResults (AddRange, CloseRange,
// AddLineBreak, AddRetag, ReportBlockError).

#include "vxSyntAnalBlockPassLexer.h"

#include <QString>

class TParserResults;

// The block pass of the lexer's block rules for the token count TokenCount (-1: the client's
// count). Does nothing for results that keep no block ranges (TParserResults::KeepsBlocks). An
// exception stops the rest of this call and is reported to the results' error sink.
void SelectBlockRulesFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, int TokenCount, bool OnlyAlways);
// The quick pass while block analysis is deferred: tag-detect rules without parent block and
// grammar rule retag the token they identify. States and parents are not consulted.
void DetectTagsFor(const TBlockPassLexer &Lexer, TParserResults *Client, const QString &Text, bool OnlyAlways);
