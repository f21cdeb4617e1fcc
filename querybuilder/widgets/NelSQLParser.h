#pragma once
// TNelSQLParser: the lexer of the builder's SQL page. It belongs to the add-in and is made here in
// code; it never comes from the editor's lexer library, whose SQL lexer the user may change and
// whose word classes are not the builder's.
//
// Tokens, first rule that matches wins:
//   "/* ... */" (may span lines), "--" and "#" to the end of the line     Comment
//   '...' and "..." (doubled quote or backslash escapes, may span lines)   String
//   `...` (a doubled back quote stays inside)                              Identifier (quoted name)
//   digits with a fraction or an exponent / digits alone                    Float / Integer
//   a letter, "_" or "$", then letters, digits, "_" and "$"                 Identifier
//   any other non-blank character                                          Delimiters
// A word is then classed by the word lists (NelSQLWords.h), ignoring case, the first list that
// holds it winning: "Reserved words", "PLSQL", "SQLFunc".

#include "vxSyntAnalLexer.h"

class TNelSQLParser : public TSyntAnalyzer {
    Q_OBJECT
public:
    // Token types (names in TokenTypeNames, by index).
    enum TNelTokenType {
        ttUnknown = 0,
        ttComment = 1,
        ttIdentifier = 2,
        ttString = 3,
        ttInteger = 4,
        ttFloat = 5,
        ttSymbol = 6,
        ttQuotedName = 7
    };

    explicit TNelSQLParser(QObject *Owner = nullptr);
};
