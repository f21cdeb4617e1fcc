// The grid's compact row store: values come back as they went in (NULL apart from an empty text,
// non-ASCII letters, bytes of every kind), and rows replaced, inserted and removed many times over
// keep every other row intact while the store gives back the space of old copies.
#include "RowStore.h"

#include <gtest/gtest.h>

using platform::MySqlRow;

namespace {

MySqlRow RowOf(int N)
{
    return {QString::number(N), N % 3 == 0 ? std::optional<QString>() : QStringLiteral("w%1").arg(N),
            N % 5 == 0 ? QString() : QStringLiteral("Zoë \"q\" \\ 'é' %1").arg(N)};
}

} // namespace

TEST(RowStore, ValuesComeBackAsTheyWentIn)
{
    const QVector<MySqlRow> rows = {
        {QStringLiteral("1"), std::nullopt, QString()},
        {QString(), QStringLiteral("O'Brien \"x\" \\ 日本語"), QString(QChar(0)) + QStringLiteral("a")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    TRowStore store;
    store.Assign(3, QVector<MySqlRow>(rows));
    ASSERT_EQ(store.Count(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(store.Row(row), rows[row]);
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(store.Value(row, column), rows[row][column]);
    }
    store.Clear();
    EXPECT_TRUE(store.IsEmpty());
}

TEST(RowStore, ManyChangesKeepEveryOtherRow)
{
    constexpr int Count = 200;
    QVector<MySqlRow> expected;
    for (int n = 0; n < Count; ++n)
        expected << RowOf(n);
    TRowStore store;
    store.Assign(3, QVector<MySqlRow>(expected));
    // Replacing rows over and over makes old copies pile up until the store compacts them.
    for (int round = 0; round < 20; ++round) {
        for (int row = round % 7; row < expected.size(); row += 7) {
            expected[row] = RowOf(1000 * (round + 1) + row);
            store.Replace(row, expected[row]);
        }
        const int at = (round * 37) % static_cast<int>(expected.size());
        store.Remove(at);
        expected.remove(at);
        store.Insert(at / 2, RowOf(-round));
        expected.insert(at / 2, RowOf(-round));
    }
    ASSERT_EQ(store.Count(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        ASSERT_EQ(store.Row(row), expected[row]) << row;
}
