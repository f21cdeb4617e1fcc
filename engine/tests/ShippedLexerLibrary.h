#pragma once
// Test support: the shipped lexer library "123.lxl" from the source tree, loaded as the main
// form holds it, with every message box answered by a script (a read error would show one).

#include "RequirePackage.h"
#include "vxSyntAnalLibrary.h"

#include "AtomicFile.h"
#include "ScriptedPrompts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace synttest {

// The source tree, as the test's main hands it over (a compiler cache may make __FILE__ relative
// to the build folder, which is not where the tests run).
inline QString SourceDir()
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR", QStringLiteral(PENDREL_TEST_SOURCE_DIR));
}

inline QString LibraryFile() { return SourceDir() + QStringLiteral("/data/123.lxl"); }
inline QString SampleFile(const QString &Name) { return SourceDir() + QStringLiteral("/engine/tests/data/lexlib/") + Name; }

// The sample text of each visible lexer of the library.
struct LibrarySample {
    const char *Lexer;
    const char *Sample;
};
inline constexpr LibrarySample kLibrarySamples[] = {
    {"SyntAnal16", "sample.php"},     {"SyntAnalyzer9", "sample.html"}, {"SyntAnalyzer10", "sample.css"},
    {"SyntAnalyzer11", "sample.js"},  {"SyntAnalyzer12", "sample.xml"}, {"SyntAnalyzer13", "sample.sql"},
    {"SyntAnalyzer14", "sample.pl"},  {"SyntAnalyzer15", "sample.py"},  {"SyntAnalyzer17", "sample.rb"},
    {"SyntAnalyzer18", "sample.tcl"}, {"SyntAnalyzer19", "sample.cfm"},
};

// Larger texts written the way real projects write them, a few KB each, for the languages most
// documents are in.
inline constexpr LibrarySample kLargerSamples[] = {
    {"SyntAnal16", "larger.php"},     {"SyntAnalyzer9", "larger.html"}, {"SyntAnalyzer10", "larger.css"},
    {"SyntAnalyzer11", "larger.js"},  {"SyntAnalyzer13", "larger.sql"}, {"SyntAnalyzer15", "larger.py"},
};

inline QString ReadSample(const char *Name)
{
    return QString::fromUtf8(platform::ReadWholeFile(SampleFile(QLatin1String(Name))));
}

// Real PHP code for the tests that read it: a large library from the system's packages, unless
// LEXLIB_PHP_CORPUS names another folder.
inline QString PhpCorpusRoot()
{
    return qEnvironmentVariable("LEXLIB_PHP_CORPUS", QStringLiteral("/usr/share/php/Symfony"));
}

// Every PHP file below PhpCorpusRoot, sorted so that samples of it are the same on every machine.
inline QStringList PhpCorpusFiles()
{
    QStringList files;
    QDirIterator it(PhpCorpusRoot(), {QStringLiteral("*.php")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// In a test body: fails under CI and skips elsewhere when Files (of PhpCorpusFiles) is empty.
#define REQUIRE_PHP_CORPUS(Files)                                                                   \
    REQUIRE_PACKAGE(!(Files).isEmpty(),                                                             \
                    "the PHP corpus under " << synttest::PhpCorpusRoot().toStdString()              \
                                            << " (Debian package php-symfony)")

struct ShippedLibrary {
    TComponent Form;
    TSyntaxManager *Library;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard Guard{Prompts};

    ShippedLibrary() : Library(new TSyntaxManager(&Form))
    {
        Form.SetName(QStringLiteral("OrvishMain"));
        Library->SetName(QStringLiteral("SyntaxManager1"));
        Library->LoadFromFile(LibraryFile());
    }

    TLibSyntAnalyzer *Lexer(const QString &Name) const
    {
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            if (Library->Analyzers(i)->objectName() == Name)
                return Library->Analyzers(i);
        return nullptr;
    }
    // The visible lexer with this menu caption.
    TLibSyntAnalyzer *LexerByCaption(const QString &Caption) const
    {
        for (int i = 0; i < Library->AnalyzerCount(); ++i)
            if (Library->Analyzers(i)->LexerName() == Caption)
                return Library->Analyzers(i);
        return nullptr;
    }
};

} // namespace synttest
