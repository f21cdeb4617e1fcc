/*
 * Gives gtest PrintTo overloads, found by argument-dependent lookup, so a failed comparison shows
 * text in quotes and lists in braces.
 */
#pragma once
// Readable failure messages for Qt values in the platform tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    // Entries after the first bring their own comma: two entries print as {"a", "b"}, an empty
    // list as {}.
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}
