#pragma once
// TBlockPassLexer: what the block passes (vxSyntAnalBlockPass.h) read of the lexer whose block
// rules they run. The lexer hands it out (TSyntAnalyzer::BlockPassLexer), so the passes never
// include the lexer.

class TBlockRuleCollection;
class TSyntAnalyzer;

struct TBlockPassLexer {
    TSyntAnalyzer *Lexer;        // named in error reports, never followed
    TBlockRuleCollection *Rules; // may be null
    bool Deferred;               // the lexer defers block analysis (TSyntAnalyzer::Deferred)
};
