/*
 * Cuts a grammar text into tokens. At each position the patterns are tried in table order, the
 * first non-empty match gives the kind, and WordText strips the delimiters where that kind has
 * them. Positions count from 1 while matching and from 0 in the tokens.
 */
#include "vxSyntGrammaText.h"

#include "vxStrUtils.h"
#include "vxZRegExpr.h"


const std::vector<TGrammaTokenPattern> &GrammaTokenPatterns()
{
    // Built once and kept for the whole run, so the returned reference stays valid. The lazy ".*?"
    // ends a term at the next quote, so "a" "b" is two terms and not one.
    static const std::vector<TGrammaTokenPattern> patterns = {
        {u"//.*", TGrammaTokenKind::Comment},
        {u"(?s)/\\*.*?(\\*/|\\Z)", TGrammaTokenKind::Comment},
        {u"\".*?\"", TGrammaTokenKind::Term},
        {u"'.*?'", TGrammaTokenKind::TermNoCase},
        {u"<.*?>", TGrammaTokenKind::TokenType},
        {u"\\w+", TGrammaTokenKind::Name},
        {u"=", TGrammaTokenKind::Equal},
        {u"\\|", TGrammaTokenKind::Or},
        {u";", TGrammaTokenKind::Stop},
        {u"[\\*\\+\\?]", TGrammaTokenKind::Repeater},
        {u"[\\(]", TGrammaTokenKind::Open},
        {u"[\\)]", TGrammaTokenKind::Close},
    };
    return patterns;
}

namespace {

// Terms and token types lose their one-character delimiters on both sides.
QString WordText(TGrammaTokenKind Kind, QStringView Match)
{
    switch (Kind) {
    case TGrammaTokenKind::Term:
    case TGrammaTokenKind::TermNoCase:
    case TGrammaTokenKind::TokenType:
        // The patterns guarantee both delimiters, so the length is never negative: "if" with its
        // quotes has 4 characters and keeps 2, an empty pair keeps 0.
        return Match.mid(1, Match.size() - 2).toString();
    default:
        return Match.toString();
    }
}

} // namespace

std::vector<TGrammaToken> SplitGrammaText(QStringView Text)
{
    const std::vector<TGrammaTokenPattern> &patterns = GrammaTokenPatterns();
    // Matching writes group spans into the compiled tree, so every call keeps its own set.
    std::vector<TvxRegExpr> expressions(patterns.size());
    // expressions[i] belongs to patterns[i]; the loop below uses one index for both.
    for (std::size_t i = 0; i < patterns.size(); ++i)
        expressions[i].SetExpression(QString::fromUtf16(patterns[i].Expression));

    std::vector<TGrammaToken> tokens;
    int pos = 1; // 1-based, as the expressions count
    while (true) {
        if (SkipSpaces(Text, pos) < 0)
            break;
        int length = 0;
        std::size_t rule = 0;
        for (; rule < expressions.size(); ++rule) {
            length = expressions[rule].MatchLength(Text, pos);
            // An empty match does not count, since it would leave pos where it is and the loop
            // would never end.
            if (length > 0)
                break;
        }
        if (length <= 0) {
            ++pos; // a character no pattern takes is dropped
            continue;
        }
        const TGrammaTokenKind kind = patterns[rule].Kind;
        // The offsets include the delimiters, the text does not: "if" in quotes at pos 5 gives
        // StartPos 4, EndPos 8 and the text if.
        if (kind != TGrammaTokenKind::Comment)
            tokens.push_back({kind, pos - 1, pos - 1 + length, WordText(kind, Text.mid(pos - 1, length))});
        pos += length;
    }
    return tokens;
}
