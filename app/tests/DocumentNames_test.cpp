// The only-growing name lists of the completion popups: each name once, through the table's
// growth, with and without regard to case.

#include "DocumentNames.h"

#include "StringList.h"

#include <gtest/gtest.h>

namespace {

// Visits Names one by one, as a walk over a document does.
auto Visiting(const QStringList &Names)
{
    return [Names](const documentnames::TNameVisitor &Visit) {
        for (const QString &name : Names)
            Visit(name);
    };
}

TEST(DocumentNames, ANameIsAppendedOnceThroughGrowthAndRepeats)
{
    const struct {
        const char *Case;
        bool CaseSensitive;
        int ExpectedNew;
    } cases[] = {{"variables", true, 6000}, {"functions", false, 3000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TGrowingNameList list(c.CaseSensitive);
        list.Know({QStringLiteral("known"), QStringLiteral("")});
        TStringList items, display;
        // 3,000 names twice in a row (repeats inside one batch), then in upper case: the table grows
        // several times on the way.
        QStringList names;
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("name_%1").arg(i) << QStringLiteral("name_%1").arg(i);
        for (int i = 0; i < 3000; ++i)
            names << QStringLiteral("NAME_%1").arg(i);
        names << QStringLiteral("known") << QString();
        EXPECT_EQ(list.Append(Visiting(names), QStringLiteral("> "), &items, &display), c.ExpectedNew);
        ASSERT_EQ(items.Count(), c.ExpectedNew);
        ASSERT_EQ(display.Count(), c.ExpectedNew);
        EXPECT_EQ(items.Get(0), QStringLiteral("name_0"));
        EXPECT_EQ(display.Get(1), QStringLiteral("> name_1"));
        EXPECT_EQ(items.IndexOf(QStringLiteral("known")), -1);
        for (int i = 0; i < 3000; i += 97) {
            EXPECT_TRUE(list.Contains(QStringLiteral("name_%1").arg(i)));
            EXPECT_TRUE(list.Contains(QStringLiteral("NAME_%1").arg(i)));
            EXPECT_EQ(list.Contains(QStringLiteral("Name_%1").arg(i)), !c.CaseSensitive);
        }
        EXPECT_FALSE(list.Contains(QStringLiteral("name_3000")));
        // Showing again adds nothing.
        EXPECT_EQ(list.Append(Visiting(names), QStringLiteral("> "), &items, &display), 0);
        EXPECT_EQ(items.Count(), c.ExpectedNew);
    }
}

} // namespace
