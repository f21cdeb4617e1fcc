// The PHP function data: the generator run by the real PHP gives the committed files byte for
// byte, refuses to run without its extensions, and the lookups of the loaded lists.

#include "RequirePackage.h"
#include "PhpCompletionList.h"
#include "PhpFunctionList.h"

#include "../../editor/tests/SyntMemoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The environment variable wins over the path compiled in, so a built test can be pointed at
// another checkout. The generator's working directory and the committed files both come from here
// and so belong to the same tree.
QString SourceTree()
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR", QStringLiteral(PENDREL_TEST_SOURCE_DIR));
}

// A file that can't be opened gives the same empty array as an empty file. Callers must check for
// content first, since two unreadable files would compare equal.
QByteArray FileBytes(const QString &FileName)
{
    QFile file(FileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The php command line program (php8.2-cli and the extension packages of scripts/deps/tests.txt).
#define REQUIRE_PHP(Php)                                                                            \
    const QString Php = QStandardPaths::findExecutable(QStringLiteral("php"));                     \
    REQUIRE_PACKAGE(!Php.isEmpty(), "php (php8.2-cli and the extension packages of scripts/deps/tests.txt)")

// ExitCode keeps -1 unless the process ended normally, so a failed start, a timeout and a crash
// all differ from success.
struct TRun {
    int ExitCode = -1;
    QString StdErr;
};

// The script path is relative, so it resolves only from the source tree. PhpOptions go before it
// because php hands whatever follows the script name to the script.
TRun RunGenerator(const QString &Php, const QStringList &PhpOptions, const QString &OutDir)
{
    memotest::App();
    QProcess process;
    process.setWorkingDirectory(SourceTree());
    process.start(Php, PhpOptions + QStringList{QStringLiteral("scripts/gen-php-functions.php"), OutDir});
    TRun run;
    // False means that php did not start or was still running after two minutes. The result then
    // has ExitCode -1 and an empty StdErr.
    if (!process.waitForFinished(120000))
        return run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.StdErr = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The first line where two texts differ, for a readable failure.
std::string FirstDifference(const QByteArray &Expected, const QByteArray &Actual)
{
    const QList<QByteArray> a = Expected.split('\n');
    const QList<QByteArray> b = Actual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray x = i < a.size() ? a[i] : QByteArray("<end>");
        const QByteArray y = i < b.size() ? b[i] : QByteArray("<end>");
        if (x != y)
            return "line " + std::to_string(i + 1) + "\n- committed: " + x.toStdString() + "\n+ generated: " + y.toStdString();
    }
    return "same lines";
}

} // namespace

TEST(PhpFunctionData, TheGeneratorGivesTheCommittedFilesByteForByte)
{
    // The macro also declares the variable php, so it must come before the first use.
    REQUIRE_PHP(php);
    QTemporaryDir out;
    const TRun run = RunGenerator(php, {}, out.path());
    ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    const struct {
        const char *Generated;
        const char *Committed;
    } files[] = {
        {"phphints.dat", "data/phphints.dat"},
        {"phpdescr.dat", "data/phpdescr.dat"},
        {"phpcompletion.lst", "app/resources/phpcompletion.lst"},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.Committed);
        const QByteArray generated = FileBytes(out.filePath(QLatin1String(file.Generated)));
        const QByteArray committed = FileBytes(SourceTree() + u'/' + QLatin1String(file.Committed));
        // Without this, a missing generated file and an unreadable committed one would pass as
        // equal.
        ASSERT_FALSE(generated.isEmpty());
        // Comparing inside EXPECT_TRUE keeps a failure from printing both files whole.
        // FirstDifference runs only when the check fails.
        EXPECT_TRUE(generated == committed) << "regenerate with the build target php-function-data\n"
                                            << FirstDifference(committed, generated);
    }
}

TEST(PhpFunctionData, WithoutItsExtensionsTheGeneratorFailsAndNamesThem)
{
    REQUIRE_PHP(php);
    QTemporaryDir out;
    // No configuration: the extensions PHP loads as shared modules are missing.
    const TRun run = RunGenerator(php, {QStringLiteral("-n")}, out.path() + QStringLiteral("/data"));
    // A run that never finished passes here too with -1, but its empty StdErr then fails the loop
    // below.
    EXPECT_NE(run.ExitCode, 0);
    // Each name is required, so a generator that stopped at the first missing extension would
    // fail.
    for (const char *extension : {"mbstring", "intl", "gd", "curl", "mysqli", "zip", "dom"})
        EXPECT_TRUE(run.StdErr.contains(QLatin1String(extension))) << extension << ": " << run.StdErr.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out.path() + QStringLiteral("/data/phphints.dat")));
}

TEST(PhpFunctionData, EveryLineOfTheShippedFilesIsOneFunction)
{
    // A line break inside a hint or a description would start a line that names no function.
    const QRegularExpression entry(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*=[^\\r]*$"));
    for (const char *name : {"data/phphints.dat", "data/phpdescr.dat"}) {
        SCOPED_TRACE(name);
        const QString text = QString::fromUtf8(FileBytes(SourceTree() + u'/' + QLatin1String(name)));
        // chopped(1) below removes exactly this line break. Otherwise split would add an empty
        // last line, which the pattern refuses.
        ASSERT_TRUE(text.endsWith(u'\n'));
        const QStringList lines = text.chopped(1).split(u'\n');
        EXPECT_GT(lines.size(), 1000);
        for (const QString &line : lines)
            ASSERT_TRUE(entry.match(line).hasMatch()) << line.toStdString();
    }
    // The completion list: the same functions in the same order, then one empty item.
    const TPhpCompletionList &list = PhpCompletionList();
    // SkipEmptyParts drops the piece after the final line break, so Count() is the number of
    // functions.
    const TPhpFunctionList hints(
        QString::fromUtf8(FileBytes(SourceTree() + QStringLiteral("/data/phphints.dat"))).split(u'\n', Qt::SkipEmptyParts));
    ASSERT_EQ(list.Items.size(), hints.Count() + 1);
    ASSERT_EQ(list.DisplayItems.size(), list.Items.size());
    EXPECT_EQ(list.Items.last(), QString());
    EXPECT_EQ(list.Items.first(), QStringLiteral("abs"));
    // The "=" matters: without it an item "str" would match the line "strlen=...".
    for (int i = 0; i < hints.Count(); ++i)
        ASSERT_TRUE(hints.Lines()[i].startsWith(list.Items[i] + u'=')) << i;
    // The last item is left out because an empty string sorts before every name.
    EXPECT_TRUE(std::is_sorted(list.Items.begin(), list.Items.end() - 1));
    const int strlen = int(list.Items.indexOf(QStringLiteral("strlen")));
    ASSERT_GE(strlen, 0);
    EXPECT_EQ(list.DisplayItems[strlen], QStringLiteral("\\i0\\\\s1\\strlen \\s0\\int strlen(string $string)"));
}

TEST(PhpFunctionData, LookupsIgnoreCaseAndTheFirstLineOfANameWins)
{
    const TPhpFunctionList list(QStringList{
        QStringLiteral("strlen=string $string"),
        QStringLiteral("StrLen=second"),
        QStringLiteral("eq=a = b, c=d"),
        QStringLiteral("bare"),
        QStringLiteral("=nameless"),
    });
    // A missing name and a line without a value both give an empty Value, so Contains is checked
    // beside it to tell them apart.
    const struct {
        const char *Name;
        bool Found;
        const char *Value;
    } cases[] = {
        {"strlen", true, "string $string"},
        {"STRLEN", true, "string $string"},
        {"eq", true, "a = b, c=d"},   // the name ends at the first "="
        {"bare", true, ""},           // a line without "=" is all name
        {"", true, "nameless"},
        {"strle", false, ""},
        {"strlen=string", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(list.Contains(QLatin1String(c.Name)), c.Found);
        EXPECT_EQ(list.Value(QLatin1String(c.Name)), QLatin1String(c.Value));
    }

    // The list starts with an entry to show that a failed load empties it instead of keeping the
    // old content.
    TPhpFunctionList loaded(QStringList{QStringLiteral("old=1")});
    EXPECT_FALSE(loaded.LoadFromFile(QStringLiteral("/nonexistent/phphints.dat")));
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_FALSE(loaded.Contains(QStringLiteral("old")));
}
