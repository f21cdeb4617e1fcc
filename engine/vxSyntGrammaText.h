#pragma once
// The words of a grammar text: rule names, quoted terms, token-type names in angle brackets and
// the punctuation "=", "|", ";", "(", ")", "*", "+", "?". Comments ("// ..." to the line end and
// "/* ... */", unterminated up to the text end) and blanks between words are dropped, and so is
// every character that no word pattern matches.
//
// The text is cut by a fixed list of regular expressions tried in order at each position, the
// first one that matches a non-empty run wins: exactly what a lexer made of these patterns as
// token rules gives, minus the comment tokens. The grammar keeps this loop of its own so that it
// does not depend on the analyzers that use the grammar.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

enum class TGrammaTokenKind : std::uint8_t {
    Comment,      // only inside the splitter; never in its result
    Term,         // "text": matched exactly
    TermNoCase,   // 'text': matched ignoring the case of ASCII letters
    TokenType,    // <TypeName>
    Name,         // a rule name
    Equal,        // =
    Or,           // |
    Stop,         // ;
    Repeater,     // * + ?
    Open,         // (
    Close,        // )
};

struct TGrammaToken {
    TGrammaTokenKind Kind;
    int StartPos; // 0-based offset of the first character
    int EndPos;   // end-exclusive
    // The word as written, without the quotes or angle brackets of terms and token types.
    QString Text;
};

// The words of Text in text order.
std::vector<TGrammaToken> SplitGrammaText(QStringView Text);

// The patterns in the order they are tried, with the kind each one gives; exposed so that the
// tests can build an equal lexer from them.
struct TGrammaTokenPattern {
    const char16_t *Expression;
    TGrammaTokenKind Kind;
};
const std::vector<TGrammaTokenPattern> &GrammaTokenPatterns();
