#pragma once
// What the lexer library benchmarks share: the real PHP text they analyse, the shipped PHP lexer
// and the peak resident set.
//
// The text is every PHP file under LEXLIB_PHP_CORPUS (default: the Debian php-symfony packages)
// in name order, joined into one document, each closing its PHP island as a page that includes
// it would see it, cut once it passes 12 MB. Joined raw (CloseIslands false), most files end
// inside their PHP island, so every "<?php" opens one more block range that never closes.

#include "vxSyntAnalLibrary.h"

#include "AtomicFile.h"

#include <QDir>
#include <QDirIterator>
#include <QStringList>

#include <sys/resource.h>

namespace lexlib {

inline long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline QByteArray Corpus(bool CloseIslands = true)
{
    const QString root = qEnvironmentVariable("LEXLIB_PHP_CORPUS", QStringLiteral("/usr/share/php/Symfony"));
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray text;
    for (const QString &file : files) {
        if (text.size() > 12 * 1024 * 1024)
            break;
        text += platform::ReadWholeFile(file);
        if (CloseIslands)
            text += "\n?>\n";
    }
    return text;
}

// The lexer named Name of the library loaded into Library; null when it has none.
inline TSyntAnalyzer *LoadLexer(TSyntaxManager &Library, const QString &Name)
{
    Library.LoadFromFile(QStringLiteral(LEXLIB_SOURCE_DIR "/data/123.lxl"));
    for (int i = 0; i < Library.AnalyzerCount(); ++i)
        if (Library.Analyzers(i)->objectName() == Name)
            return Library.Analyzers(i);
    return nullptr;
}

} // namespace lexlib
