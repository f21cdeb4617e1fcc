#pragma once
// Selected markup turned into PHP output statements: `echo "<markup>\n";` (or print), for the
// whole selection at once or for each of its lines.
//
// Only the double quote is escaped. A `$` or a backslash in the markup is left for PHP to read,
// since markup that holds them is often meant as a template of PHP variables.

#include <QString>
#include <QStringList>

class TCustomSyntaxMemo;

// Appends to Parts the pieces of Text between the occurrences of Separator (Separator is added
// to the end of Text first, so a Text that ends with it gains an empty last piece, and an empty
// Text is one empty piece). Answers the number of pieces appended, at least one. An empty
// Separator cannot split anything: the whole Text is then the one piece.
int SplitToArray(QStringList &Parts, const QString &Separator, const QString &Text);

// Text with every double quote preceded by a backslash.
QString EscapeDoubleQuotes(const QString &Text);

// Keyword, a blank and the already escaped text as a PHP string that ends in a line feed escape:
// `echo "Text\n";`. No line break follows.
QString PhpOutputStatement(const QString &Keyword, const QString &EscapedText);

// Replaces the selection of Memo by one statement of Keyword; nothing without a selection. The
// caret ends after the statement.
void ConvertSelectionToStatement(TCustomSyntaxMemo &Memo, const QString &Keyword);

// Replaces the selection of Memo (also an empty one) by one statement of Keyword for each of its
// CR LF separated lines, each statement followed by CR LF. The statements go in one by one at the
// caret, and all of them are one undo step.
void ConvertSelectionToLineStatements(TCustomSyntaxMemo &Memo, const QString &Keyword);
