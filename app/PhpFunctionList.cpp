/*
 * Turns name=value lines into a case-insensitive index over the kept lines; SetLines builds it and
 * Value reads through it.
 */
#include "PhpFunctionList.h"

#include <QFile>
#include <QRegularExpression>

bool TPhpFunctionList::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Drops the lines of an earlier file, so a failed reload leaves no stale values.
        SetLines({});
        return false;
    }
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    SetLines(QString::fromUtf8(file.readAll()).split(lineEnd, Qt::SkipEmptyParts));
    return true;
}

void TPhpFunctionList::SetLines(QStringList Lines)
{
    FLines = std::move(Lines);
    // The index holds positions in FLines, so both are replaced together.
    FIndex.clear();
    FIndex.reserve(FLines.size());
    for (int i = 0; i < FLines.size(); ++i) {
        const QString &line = FLines.at(i);
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" is all name.
        const QString key = Key(eq < 0 ? line : line.left(eq));
        if (!FIndex.contains(key))
            FIndex.insert(key, i);
    }
}

QString TPhpFunctionList::Value(const QString &Name) const
{
    const auto found = FIndex.constFind(Key(Name));
    if (found == FIndex.constEnd())
        return {};
    const QString &line = FLines.at(*found);
    const qsizetype eq = line.indexOf(u'=');
    // "strlen=a=b" gives "a=b": only the first "=" splits.
    return eq < 0 ? QString() : line.mid(eq + 1);
}
