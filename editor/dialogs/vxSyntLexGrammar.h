#pragma once
// The grammar page's helpers: the tree of the compiled rules, the names of the rules a grammar
// text defines, and the completion of the grammar editor.

#include <QStringList>

#include <functional>

class QObject;
class QTreeWidget;
class TAutoCompletePopup;
class TCustomSyntaxMemo;
class TGrammaAnalyzer;

// One root node per compiled rule (its name); below it "Branch #" nodes numbered from 1; below a
// branch one node per item, "text (min; max)", with the branches of a nested rule below it.
// Nodes of rules, branches and items that are not valid are drawn in red.
void FillGrammaTree(QTreeWidget *Tree, const TGrammaAnalyzer &Gramma);

// The texts of the tokens that the editor's lexer's block rules mark: with the grammar
// highlighter, the names of the rules the text defines, each once, in text order. The analysis
// is completed first.
QStringList MarkedRuleNames(TCustomSyntaxMemo *Editor);

// A completion popup on Editor that opens after "<" (a word character here): at a "<" it offers
// TypeNames() as "<name>", elsewhere MarkedRuleNames.
TAutoCompletePopup *CreateGrammaCompletion(QObject *Owner, TCustomSyntaxMemo *Editor,
                                           std::function<QStringList()> TypeNames);
