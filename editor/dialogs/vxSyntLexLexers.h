#pragma once
// The lexer dialog's own lexers, built from their component text and owned by Owner.

class QObject;
class TSyntAnalyzer;

// "Regular expressions": highlights the rule expression and the sub-lexer conditions; the
// replace tools' lexer of that name with "Default" as its default style and no "Default1".
TSyntAnalyzer *CreateRegExprEditLexer(QObject *Owner);

// "Highlighter for gramma editor": highlights grammar texts. Its token types are, in order,
// Comment, Term, TermNoCase, Rule, Equal, Or, Stop, "Token rule ref." and SubRule; its block rule
// "Rule def" marks the name of every rule a text defines. Its sample text is a grammar of
// grammars.
TSyntAnalyzer *CreateGrammaHighlighter(QObject *Owner);
