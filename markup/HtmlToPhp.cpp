/*
 * Turns the memo's selection into PHP output statements by escaping the quotes, wrapping the text
 * in keyword and quotes, and inserting the result. The line variant splits the escaped text
 * between those steps and inserts one statement per piece.
 */
#include "HtmlToPhp.h"

#include "vxSyntMemoControl.h"
#include "vxSyntMemoUpdateBracket.h"

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

int SplitToArray(QStringList &Parts, const QString &Separator, const QString &Text)
{
    if (Separator.isEmpty()) {
        Parts.append(Text);
        return 1;
    }
    // With CR LF as separator, the added one lets indexOf succeed on every pass: "a", CR LF, "b"
    // gives the pieces "a" and "b".
    const QString text = Text + Separator;
    int count = 0;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(Separator, from);
        Parts.append(text.mid(from, at - from));
        ++count;
        from = at + Separator.size();
    }
    return count;
}

QString EscapeDoubleQuotes(const QString &Text)
{
    QString escaped = Text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return escaped;
}

QString PhpOutputStatement(const QString &Keyword, const QString &EscapedText)
{
    return Keyword + QStringLiteral(" \"") + EscapedText + QStringLiteral("\\n\";");
}

void ConvertSelectionToStatement(TCustomSyntaxMemo &Memo, const QString &Keyword)
{
    const QString selection = Memo.GetSelText();
    if (selection.isEmpty())
        return;
    // Escaping comes before wrapping, or the statement's own quotes would get backslashes too.
    Memo.InsertText(PhpOutputStatement(Keyword, EscapeDoubleQuotes(selection)));
}

void ConvertSelectionToLineStatements(TCustomSyntaxMemo &Memo, const QString &Keyword)
{
    QStringList lines;
    SplitToArray(lines, kLineBreak, EscapeDoubleQuotes(Memo.GetSelText()));
    // One bracket around the inserts makes them one undo step.
    TMemoUpdateBracket bracket(&Memo);
    for (const QString &line : lines)
        Memo.InsertText(PhpOutputStatement(Keyword, line) + kLineBreak);
}
