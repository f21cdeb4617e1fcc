// Cutting grammar texts into words, and agreement with a lexer made of the same patterns.

#include "vxMemoStrings.h"
#include "vxSyntAnal.h"
#include "vxSyntGrammaText.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

#include "QStringPrinter.h"

namespace {

// Gives the short word that the expected strings below use for a kind. A value with no case here
// comes out as "?", so it shows up as a mismatch in the compared text.
const char *KindName(TGrammaTokenKind Kind)
{
    switch (Kind) {
    case TGrammaTokenKind::Comment: return "comment";
    case TGrammaTokenKind::Term: return "term";
    case TGrammaTokenKind::TermNoCase: return "nocase";
    case TGrammaTokenKind::TokenType: return "type";
    case TGrammaTokenKind::Name: return "name";
    case TGrammaTokenKind::Equal: return "eq";
    case TGrammaTokenKind::Or: return "or";
    case TGrammaTokenKind::Stop: return "stop";
    case TGrammaTokenKind::Repeater: return "rep";
    case TGrammaTokenKind::Open: return "open";
    case TGrammaTokenKind::Close: return "close";
    }
    return "?";
}

// "kind:text@start-end" per word.
QString Describe(const std::vector<TGrammaToken> &Tokens, bool WithSpans)
{
    QStringList words;
    for (const TGrammaToken &t : Tokens) {
        // The text of a term or type stands here without its quotes or brackets, so an empty term
        // leaves nothing after the colon, as in "nocase:@7-9".
        QString word = QString::fromLatin1(KindName(t.Kind)) + u':' + t.Text;
        if (WithSpans)
            word += u'@' + QString::number(t.StartPos) + u'-' + QString::number(t.EndPos);
        words << word;
    }
    return words.join(u' ');
}

// Inputs for the agreement test only. They carry no expected words, because there the two ways of
// cutting are checked against each other; a new sample needs no further entry.
const char *const SampleTexts[] = {
    "",
    "Call = <Identifier> \"(\";",
    "A/*x*/=//y\n'b'|(c)*+?;",
    "A = \"x ;\n B = <T ; C = # \"c\";",
    "/* open comment\n A = \"x\";",
    "A = \"\" '' <> 'it''s' \"a\"\"b\";",
    "Skip = <Comment>*;\r\nroot = rule+;\r\nrule = <Rule> \"=\" branches \";\";\r\n"
    "branches = branch ( \"|\" branch )*;  // alternatives\r\nbranch = item*;\r\n"
    "item = ( <Term> | <TermNoCase> | <Rule> | \"(\" branches \")\" ) ( \"*\" | \"+\" | \"?\" )?;\r\n",
    "\t x_1 \"//\" '/*' <a b> = ; ) ( @ $ %",
    "A = / * / B ;",
};

} // namespace

TEST(GrammaTextSplit, Words)
{
    struct Case {
        const char *Text;
        const char *Expected;
    };
    // Positions count from 0 and the end is exclusive. A span covers the delimiters that the text
    // leaves out: in the second-last token of the Call case, the quoted bracket fills 20 to 22,
    // giving "term:(@20-23". A slash that opens no comment is dropped, while a lone star is still
    // a repeater.
    const Case cases[] = {
        {"", ""},
        {"  \r\n\t ", ""},
        {"Call = <Identifier> \"(\";", "name:Call@0-4 eq:=@5-6 type:Identifier@7-19 term:(@20-23 stop:;@23-24"},
        {"A/*x*/=//y\n'b'|(c)*+?;",
         "name:A@0-1 eq:=@6-7 nocase:b@11-14 or:|@14-15 open:(@15-16 name:c@16-17 close:)@17-18 rep:*@18-19 "
         "rep:+@19-20 rep:?@20-21 stop:;@21-22"},
        // quotes and brackets close on their own line, shortest run first
        {"\"a\"\"b\" '' <a<b> <x\ny>", "term:a@0-3 term:b@3-6 nocase:@7-9 type:a<b@10-15 name:x@17-18 name:y@19-20"},
        // a block comment without its end takes the rest of the text
        {"a /* b\n c", "name:a@0-1"},
        {"a / * / b", "name:a@0-1 rep:*@4-5 name:b@8-9"},
        // comment markers inside terms stay terms
        {"\"//\" '/*'", "term://@0-4 nocase:/*@5-9"},
        // characters no pattern takes are dropped
        {"@ $ % x", "name:x@6-7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Describe(SplitGrammaText(QString::fromUtf8(c.Text)), true), QString::fromUtf8(c.Expected)) << c.Text;
}

// A lexer with the same patterns as token rules, in the same order, gives the same words once
// its comment tokens are left out.
TEST(GrammaTextSplit, AgreesWithALexerOfTheSamePatterns)
{
    TSyntAnalyzer lexer;
    for (const TGrammaTokenPattern &pattern : GrammaTokenPatterns()) {
        TTokenRule *rule = lexer.TokenRules()->Add();
        rule->SetExpression(QString::fromUtf16(pattern.Expression));
        // The kind travels through the lexer as the token type and is cast back when the tokens
        // are read below.
        rule->SetTokenType(int(pattern.Kind));
    }
    for (const char *sample : SampleTexts) {
        const QString text = QString::fromUtf8(sample);
        TSyntMemoStrings lines;
        lines.SetTextStr(text);
        // The results fetch the text through this callback, so the lines are declared first and
        // outlive them.
        TParserResults results(&lexer, nullptr, [&lines] { return &lines; });
        int pos = results.NextPos();
        // The condition does all the work: each call moves on by a step, and true means the end of
        // the text.
        while (!results.NextToken(text, pos)) {
        }
        std::vector<TGrammaToken> fromLexer;
        for (int i = 0; i < results.GetTokenCount(); ++i) {
            const TSyntToken *token = results.GetTokens(i);
            const auto kind = TGrammaTokenKind(token->TokenType);
            // SplitGrammaText returns no comment words, so keeping them here would make every
            // sample with a comment differ.
            if (kind == TGrammaTokenKind::Comment)
                continue;
            const QString word = results.GetTokenStr(i);
            // Lexer tokens keep their delimiters, so one character is cut from each end: a quoted
            // bracket of 3 characters leaves 1, and '' leaves an empty text. The positions stay as
            // they are, since the spans include the delimiters.
            const bool delimited = kind == TGrammaTokenKind::Term || kind == TGrammaTokenKind::TermNoCase
                                   || kind == TGrammaTokenKind::TokenType;
            fromLexer.push_back({kind, token->StartPos, token->EndPos, delimited ? word.mid(1, word.size() - 2) : word});
        }
        // Comparing the described text checks kind, text and span together, and a failure prints
        // both lists in full.
        EXPECT_EQ(Describe(SplitGrammaText(text), true), Describe(fromLexer, true)) << sample;
    }
}
