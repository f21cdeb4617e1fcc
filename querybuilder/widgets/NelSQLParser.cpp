/*
 * Builds in code the lexer that colours the SQL page. The constructor first adds the named styles,
 * then the token rules that cut up the text, then the word classes that recolour some of the word
 * tokens. Rules find their style by its name, so a style must be renamed in both places, and the
 * order of the rules is part of how the text is read.
 */
#include "NelSQLParser.h"

#include "NelSQLWords.h"

#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"

#include "TColor.h"
#include "TFont.h"

#include <QStringList>

namespace {

void AddStyle(TSyntAnalyzer &Lexer, const QString &Name, TColor Color, TColor Background = clNone)
{
    TSyntaxFormat *style = Lexer.Formats()->Add();
    style->SetDisplayName(Name);
    style->Font()->SetColor(Color);
    style->Font()->SetStyle({});
    style->SetBgColor(Background);
}

void AddToken(TSyntAnalyzer &Lexer, const QString &Name, const QString &Style, int TokenType, const QString &Expression)
{
    TTokenRule *rule = Lexer.TokenRules()->Add();
    rule->SetDisplayName(Name);
    rule->SetStyleName(Style);
    rule->SetTokenType(TokenType);
    rule->SetExpression(Expression);
}

// Restyles a word token found in Words; later word classes are not tried for it.
void AddWordClass(TSyntAnalyzer &Lexer, const QString &Name, std::span<const char *const> Words)
{
    TTagBlockCondition *rule = Lexer.BlockRules()->Add();
    rule->SetDisplayName(Name);
    // The class name doubles as the style name, so a style of exactly this name must be added too.
    rule->SetStyleName(Name);
    rule->SetBlockType(TTagBlockCondition::btTagDetect);
    rule->SetCancelNextRules(true);
    TSingleTagCondition *condition = rule->ConditionList()->Add();
    // The token types are a bit mask: 1 << 2 = 4 lets ttIdentifier alone through. A back-quoted
    // name is type 7, so it keeps the identifier colour even when it spells a listed word.
    condition->SetTokenTypes(1u << TNelSQLParser::ttIdentifier);
    condition->SetIgnoreCase(true);
    QStringList words;
    words.reserve(qsizetype(Words.size()));
    for (const char *word : Words)
        words << QLatin1String(word);
    condition->SetTagText(words.join(u' '));
}

} // namespace

TNelSQLParser::TNelSQLParser(QObject *Owner)
    : TSyntAnalyzer(Owner)
{
    setObjectName(QStringLiteral("NelSQLParser"));
    SetLexerName(QStringLiteral("SQL"));

    AddStyle(*this, QStringLiteral("String"), clTeal);
    AddStyle(*this, QStringLiteral("Comment"), clGray);
    AddStyle(*this, QStringLiteral("Identifier"), clBlack);
    AddStyle(*this, QStringLiteral("Integer"), clGreen);
    AddStyle(*this, QStringLiteral("Float"), clGreen);
    AddStyle(*this, QStringLiteral("Reserved words"), clBlue);
    AddStyle(*this, QStringLiteral("Delimiters"), clRed);
    AddStyle(*this, QStringLiteral("Defines"), clGreen);
    AddStyle(*this, QStringLiteral("PLSQL"), clNavy, clWindow);
    AddStyle(*this, QStringLiteral("SQLFunc"), clMaroon, clWindow);

    // The expressions run with the x modifier: blanks and "#" are written escaped.
    AddToken(*this, QStringLiteral("Block comment"), QStringLiteral("Comment"), ttComment,
             QStringLiteral(R"(/\*[\s\S]*?(\*/|\Z))"));
    AddToken(*this, QStringLiteral("Line comment"), QStringLiteral("Comment"), ttComment, QStringLiteral(R"((--|\#).*)"));
    // The closing quote is optional, so an unfinished string runs on to the end of the text. A
    // doubled quote stays inside: 'it''s' is one token.
    AddToken(*this, QStringLiteral("String"), QStringLiteral("String"), ttString,
             QStringLiteral(R"('([^'\\]|\\[\s\S]|'')*'?|"([^"\\]|\\[\s\S]|"")*"?)"));
    AddToken(*this, QStringLiteral("Quoted name"), QStringLiteral("Identifier"), ttQuotedName,
             QStringLiteral(R"(`([^`]|``)*`?)"));
    // Must stand before Integer, or 12.5 would be read as 12, a symbol and 5. The fraction may be
    // empty, so "1." is a Float too.
    AddToken(*this, QStringLiteral("Float"), QStringLiteral("Float"), ttFloat,
             QStringLiteral(R"(\d+\.\d*(e[+-]?\d+)?|\d+e[+-]?\d+)"));
    AddToken(*this, QStringLiteral("Integer"), QStringLiteral("Integer"), ttInteger, QStringLiteral(R"(\d+)"));
    AddToken(*this, QStringLiteral("Identifier"), QStringLiteral("Identifier"), ttIdentifier,
             QStringLiteral(R"(([^\W\d]|\$)[\w$]*)"));
    // Matches any single character but a blank, so it must stay the last rule.
    AddToken(*this, QStringLiteral("Symbol"), QStringLiteral("Delimiters"), ttSymbol, QStringLiteral(R"(\S)"));

    AddWordClass(*this, QStringLiteral("Reserved words"), nelsql::ReservedWords());
    AddWordClass(*this, QStringLiteral("PLSQL"), nelsql::ProceduralWords());
    AddWordClass(*this, QStringLiteral("SQLFunc"), nelsql::FunctionNames());

    // Names are looked up by token type, so their order must follow TNelTokenType: counted from 0,
    // name 2 is Identifier.
    TokenTypeNames()->SetText(QStringLiteral("Unknown\nComment\nIdentifier\nString\nInteger\nFloat\nSymbol\nQuoted name"));
}
