#pragma once
// One of the PHP function data files ("phphints.dat", "phpdescr.dat"): lines of a function name,
// "=" and a value. A line's name is the text before its first "="; lookups compare names without
// regard to case and the first line of a name wins. The lines are indexed once when they are set,
// so a lookup costs one hash probe however long the file is.

#include <QHash>
#include <QString>
#include <QStringList>

class TPhpFunctionList {
public:
    TPhpFunctionList() = default;
    explicit TPhpFunctionList(QStringList Lines) { SetLines(std::move(Lines)); }

    // Reads the whole file (UTF-8, any line ends); false, and no lines, when it does not exist or
    // cannot be read.
    bool LoadFromFile(const QString &FileName);
    void SetLines(QStringList Lines);
    const QStringList &Lines() const { return FLines; }
    int Count() const { return int(FLines.size()); }
    bool IsEmpty() const { return FLines.isEmpty(); }

    // Whether a line has that name, and its value (the text after the first "="; empty when
    // there is no such line).
    bool Contains(const QString &Name) const { return FIndex.contains(Key(Name)); }
    QString Value(const QString &Name) const;

private:
    static QString Key(const QString &Name) { return Name.toCaseFolded(); }

    QStringList FLines;
    QHash<QString, int> FIndex; // case-folded name -> first line of that name
};
