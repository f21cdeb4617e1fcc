#pragma once
// Readable failure messages for Qt values in the platform tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

// Line breaks and other control bytes are shown escaped, so that texts differing in them differ.
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    static const char hex[] = "0123456789abcdef";
    *out << '"';
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            *out << "\\r";
        else if (c == '\n')
            *out << "\\n";
        else if (u < 0x20 || u == 0x7F)
            *out << "\\x" << hex[u >> 4] << hex[u & 15];
        else
            *out << c;
    }
    *out << '"';
}

inline void PrintTo(const QString &text, std::ostream *out)
{
    PrintTo(text.toUtf8(), out);
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}
