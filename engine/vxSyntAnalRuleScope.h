#pragma once
// TRuleScope: what the rules of a lexer read of the lexer that owns their collection. The lexer
// sets it on each of its rule collections (TSyntCollection::SetRuleScope), so that the rule units
// never include the lexer: a rule resolves the names of its style and parent block in the
// lexer's collections, keeps the names as text while the lexer is read from a stream, and a
// sub-lexer rule makes the lexer it names know the rule's lexer as a parent.

#include "Components.h"

class TStylesCollection;
class TSyntAnalyzer;
class TSyntCollection;

struct TRuleScope {
    TSyntAnalyzer *Lexer = nullptr;        // the owner; null: no lexer owns the collection
    const TComponent *Component = nullptr; // the same lexer, for its loading state
    TStylesCollection *Formats = nullptr;  // where style names resolve
    TSyntCollection *BlockRules = nullptr; // where parent block names resolve
    // Makes Sub know Lexer as a parent (Link), or forget it.
    void (*LinkSubLexer)(TSyntAnalyzer *Lexer, TSyntAnalyzer *Sub, bool Link) = nullptr;

    bool Loading() const { return Component && Component->IsLoading(); }
};
