// Splitting a text into the pieces between separators, as the per-line conversions split the
// selected markup into lines.
#include "HtmlToPhp.h"

#include <gtest/gtest.h>

TEST(SplitToArray, PiecesBetweenTheSeparators)
{
    struct Case {
        const char *What;
        QString Separator;
        QString Text;
        QStringList Parts;
    };
    const QString crlf = QStringLiteral("\r\n");
    const Case cases[] = {
        {"plain", QStringLiteral(","), QStringLiteral("a,bc,d"), {"a", "bc", "d"}},
        {"separator at the end", QStringLiteral(","), QStringLiteral("a,b,"), {"a", "b", ""}},
        {"only separators", QStringLiteral(","), QStringLiteral(",,"), {"", "", ""}},
        {"empty text", QStringLiteral(","), QString(), {""}},
        {"no separator in the text", crlf, QStringLiteral("a\rb\nc"), {"a\rb\nc"}},
        {"two-character separator", crlf, QStringLiteral("a\r\n\r\nb\r\n"), {"a", "", "b", ""}},
        {"separator split by the text", crlf, QStringLiteral("a\r\r\nb\n"), {"a\r", "b\n"}},
        // Nothing can be cut at an empty separator; it must not loop forever either.
        {"empty separator", QString(), QStringLiteral("abc"), {"abc"}},
    };
    for (const Case &c : cases) {
        QStringList parts;
        EXPECT_EQ(SplitToArray(parts, c.Separator, c.Text), c.Parts.size()) << c.What;
        EXPECT_EQ(parts, c.Parts) << c.What;
    }
}

TEST(SplitToArray, ExtendsTheListItIsGiven)
{
    QStringList parts = {QStringLiteral("kept")};
    EXPECT_EQ(SplitToArray(parts, QStringLiteral(";"), QStringLiteral("x;y")), 2);
    EXPECT_EQ(parts, (QStringList{"kept", "x", "y"}));
}
