// Reading PHP's error messages from its output: kinds, locations read from the end of the line,
// uncaught exceptions over several lines, and lines split across pieces.
#include "PhpMessages.h"

#include <gtest/gtest.h>

#include <set>

using run::ParsePhpMessageLine;
using run::TPhpMessage;
using run::TPhpMessageKind;
using run::TPhpMessageReader;

namespace {

// A file system that holds exactly these files.
run::TFileExists Files(std::set<QString> names)
{
    // The set is moved into the closure, so the returned check owns its names and stays usable
    // after this call ends.
    return [names = std::move(names)](const QString &name) { return names.count(name) > 0; };
}

// One row of the table below. Line is the raw input and Line_ the number expected from it; the
// other fields are what the parser must cut out of that input.
struct LineCase {
    const char *Line;
    TPhpMessageKind Kind;
    const char *Label;
    const char *Text;
    const char *File;
    int Line_;
};

} // namespace

TEST(PhpMessages, LinesOfTheFourKinds)
{
    const LineCase cases[] = {
        {"PHP Parse error:  Unclosed '{' on line 3 in /w/a.php on line 12", TPhpMessageKind::ParseError,
         "PHP Parse error: ", " Unclosed '{' on line 3", "/w/a.php", 12},
        {"PHP Fatal error:  Cannot redeclare f() (previously declared in /w/a.php:2) in /w/a.php on line 2",
         TPhpMessageKind::FatalError, "PHP Fatal error: ", " Cannot redeclare f() (previously declared in /w/a.php:2)",
         "/w/a.php", 2},
        // "in" inside a word is no location.
        {"PHP Warning:  Undefined variable $main in /w/a.php on line 2", TPhpMessageKind::Warning, "PHP Warning: ",
         " Undefined variable $main", "/w/a.php", 2},
        {"[17-Dec-2026 10:00:00 UTC] PHP Notice:  hello in /w/a.php on line 5", TPhpMessageKind::Notice,
         "[17-Dec-2026 10:00:00 UTC] PHP Notice: ", " hello", "/w/a.php", 5},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.Line);
        const auto message = ParsePhpMessageLine(QString::fromUtf8(c.Line), Files({"/w/a.php"}));
        // ASSERT ends the test here on an empty result, since the lines below dereference it.
        ASSERT_TRUE(message);
        EXPECT_EQ(message->Kind, c.Kind);
        EXPECT_EQ(message->Label, QString::fromUtf8(c.Label));
        EXPECT_EQ(message->Text, QString::fromUtf8(c.Text));
        EXPECT_EQ(message->File, QString::fromUtf8(c.File));
        EXPECT_EQ(message->Line, c.Line_);
    }
}

TEST(PhpMessages, LinesThatAreNoListedMessage)
{
    // In turn: a kind that is not reported, no kind at all, no location, a line number larger than
    // a 32-bit int holds, text after the number, and an empty line.
    for (const char *line : {"PHP Deprecated:  old in /w/a.php on line 3", "Errors parsing /w/a.php",
                             "PHP Warning:  no location at all", "PHP Notice:  x in /w/a.php on line 99999999999",
                             "PHP Warning:  x in /w/a.php on line 3 and more", ""}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParsePhpMessageLine(QString::fromUtf8(line), Files({"/w/a.php"})));
    }
}

TEST(PhpMessages, APathHoldingInIsFoundByTheFileThatExists)
{
    // Two places could start the path, giving "/w/x in stock/a.php" or "stock/a.php". Only the
    // file check can tell them apart.
    const QString line = QStringLiteral("PHP Warning:  bad in /w/x in stock/a.php on line 4");
    auto message = ParsePhpMessageLine(line, Files({"/w/x in stock/a.php"}));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->File, QStringLiteral("/w/x in stock/a.php"));
    EXPECT_EQ(message->Text, QStringLiteral(" bad"));
    // When no candidate exists, the last " in " holds.
    message = ParsePhpMessageLine(line, Files({}));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->File, QStringLiteral("stock/a.php"));
}

TEST(PhpMessages, AnUncaughtExceptionIsOneFatalMessageAtItsThrownLine)
{
    TPhpMessageReader reader(Files({"/w/a.php"}));
    const auto messages = reader.Feed(QStringLiteral(
        "PHP Fatal error:  Uncaught Error: Call to undefined function foo() in /w/a.php:4\n"
        "Stack trace:\n#0 {main}\n  thrown in /w/a.php on line 4\n"
        "PHP Warning:  after in /w/a.php on line 9\n"));
    ASSERT_EQ(messages.size(), 2u);
    // The location ":4" of the first line and the stack trace are left out of Text. File and line
    // are given once, in their own fields.
    EXPECT_EQ(messages[0], (TPhpMessage{TPhpMessageKind::FatalError, QStringLiteral("PHP Fatal error: "),
                                        QStringLiteral(" Uncaught Error: Call to undefined function foo()"),
                                        QStringLiteral("/w/a.php"), 4}));
    EXPECT_EQ(messages[1].Kind, TPhpMessageKind::Warning);
    // The warning ended with a line break and was already returned by Feed, so nothing is held
    // back.
    EXPECT_TRUE(reader.Finish().empty());

    // Without its "thrown" line it is located by its first line at the end of the output.
    TPhpMessageReader cut(Files({}));
    // Feed returns nothing yet, because a "thrown" line could still follow in a later piece.
    // Finish settles it.
    EXPECT_TRUE(cut.Feed(QStringLiteral("PHP Fatal error:  Uncaught Exception: x in /w/b.php:7\nStack trace:\n")).empty());
    const auto rest = cut.Finish();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].File, QStringLiteral("/w/b.php"));
    EXPECT_EQ(rest[0].Line, 7);
}

TEST(PhpMessages, PiecesOfAnySizeGiveEachMessageOnce)
{
    // The endings differ on purpose: CRLF, LF and none. The last message has no line break to
    // complete it, so what Finish returns must be collected too.
    const QString output = QStringLiteral("PHP Warning:  one in /w/a.php on line 2\r\n"
                                          "PHP Notice:  two in /w/a.php on line 3\n"
                                          "PHP Parse error:  three in /w/a.php on line 4");
    // The first line is 39 characters plus CRLF, so size 40 cuts between the two characters of the
    // line end, as size 1 does. Size 1000 passes the whole output at once.
    for (int size : {1, 2, 7, 40, 1000}) {
        SCOPED_TRACE(size);
        TPhpMessageReader reader(Files({"/w/a.php"}));
        std::vector<TPhpMessage> all;
        for (qsizetype at = 0; at < output.size(); at += size)
            for (TPhpMessage &m : reader.Feed(output.mid(at, size)))
                all.push_back(m);
        for (TPhpMessage &m : reader.Finish())
            all.push_back(m);
        // An exact count catches a message lost at a cut as well as one reported twice.
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(all[0].Kind, TPhpMessageKind::Warning);
        EXPECT_EQ(all[0].Text, QStringLiteral(" one"));
        EXPECT_EQ(all[1].Kind, TPhpMessageKind::Notice);
        EXPECT_EQ(all[2].Kind, TPhpMessageKind::ParseError);
        EXPECT_EQ(all[2].Line, 4);
    }
}
