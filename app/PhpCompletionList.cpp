/*
 * Parses the bundled completion resource into two parallel lists and hands the same parsed copy to
 * each caller; an unreadable resource gives empty lists.
 */
#include "PhpCompletionList.h"

#include <QFile>

namespace {

TPhpCompletionList ReadCompletionList()
{
    TPhpCompletionList list;
    QFile file(QStringLiteral(":/app/phpcompletion.lst"));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty())
            continue; // the end of the last line
        const qsizetype tab = line.indexOf(u'\t');
        // Both lists grow together, so one index serves both; "strlen" without a tab gives an item
        // and an empty row.
        list.Items << (tab < 0 ? line : line.left(tab)).toString();
        list.DisplayItems << (tab < 0 ? QString() : line.mid(tab + 1).toString());
    }
    return list;
}

} // namespace

const TPhpCompletionList &PhpCompletionList()
{
    static const TPhpCompletionList list = ReadCompletionList();
    return list;
}
