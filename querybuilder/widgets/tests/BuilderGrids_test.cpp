// The Selection and Joins grids inside the builder window: edits reach the window's model and
// SQL, and a join deleted on the Joins page goes through the window (its ON condition too).

#include "DataDiagram.h"
#include "DrawGridEx.h"
#include "ProgramFolders.h"
#include "QuorvaneForm.h"
#include "ScriptedPrompts.h"
#include "TCanvas.h"
#include "WidgetTestSupport.h"

#include <QTemporaryDir>
#include <QLineEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

namespace {

struct WindowGridsFixture : ::testing::Test, TestApplication {
    QTemporaryDir Profile;
    TScriptedPrompts Prompts;
    platform::TPromptsGuard PromptsGuard{Prompts};
    std::unique_ptr<TQuorvaneForm> Form;

    WindowGridsFixture()
    {
        platform::SetProgramFolders({Profile.path(), Profile.path()});
        Form.reset(TQuorvaneForm::CreateEmbedded());
        Form->show();
        Form->MyConnection.LoginPrompt = false;
        Form->MyConnection.Params() = TestServerParams();
        Form->MyConnection.SetConnected(true);
    }
    ~WindowGridsFixture() override
    {
        Form.reset();
        EXPECT_TRUE(Prompts.Problems().isEmpty());
    }

    // Clicks a cell until its editor opens, types a value and commits it with Enter.
    static void Type(TDrawGridEx *grid, int col, int row, const QString &text)
    {
        const QPoint at = grid->CellRect(col, row).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (!grid->EditorMode())
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(grid->EditorMode());
        grid->Editor()->selectAll();
        QTest::keyClicks(grid->Editor(), text);
        QTest::keyClick(grid->Editor(), Qt::Key_Return);
    }
};

TEST_F(WindowGridsFixture, GridsEditTheWindowsStatement)
{
    Form->SetSQL(QStringLiteral("SELECT c.name, o.id FROM customers c LEFT OUTER JOIN orders o ON o.customer_id = c.id"));
    ASSERT_EQ(Form->dgSelection->RowCount(), 4);
    ASSERT_EQ(Form->dgJoins->RowCount(), 3);

    Type(Form->dgSelection, 1, 1, QStringLiteral("who"));
    EXPECT_TRUE(Form->GetSQL().contains(QStringLiteral("c.name AS who"))) << Form->GetSQL().toStdString();
    EXPECT_TRUE(Form->Modified());

    // Ctrl+Delete on the Joins page: the join was the ON condition of orders, which loses its
    // keywords and its ON; the window has no join line left.
    ASSERT_TRUE(Form->dgJoins->FocusCell(2, 1));
    QTest::keyClick(Form->dgJoins, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Form->dgJoins->RowCount(), 2);
    TSelect *select = Form->GetSelect();
    EXPECT_TRUE(select->JoinCriteria.isEmpty());
    EXPECT_TRUE(select->FromList[1]->JoinKeywords.isEmpty());
    EXPECT_EQ(select->FromList[1]->OnCriterion, nullptr);
    EXPECT_TRUE(Form->GetSQL().contains(QStringLiteral("customers c,\r\n  orders o"))) << Form->GetSQL().toStdString();
}

// A new table window is wide enough for its caption, the table's name with its alias after it.
TEST_F(WindowGridsFixture, NewTableWindowsShowTheirCaptionsWhole)
{
    Form->SetSQL(QStringLiteral("SELECT c.name FROM customers c JOIN orders orders_of_the_year "
                                "ON orders_of_the_year.customer_id = c.id"));
    const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    ASSERT_EQ(Form->TableWindows().size(), 2);
    for (TTableForm *window : Form->TableWindows()) {
        SCOPED_TRACE(window->Caption().toStdString());
        EXPECT_TRUE(window->Caption().endsWith(window->FromItem->Alias));
        EXPECT_LE(7 + metrics.horizontalAdvance(window->Caption()), window->CaptionRect().width());
    }
}

// What the grids show is not cut off at the first layout: every header, and the joined field names
// (however long their aliases), end inside their cells in the font they are drawn with.
TEST_F(WindowGridsFixture, HeadersAndJoinedFieldsShowWhole)
{
    Form->SetSQL(QStringLiteral("SELECT o.amount FROM orders o JOIN customers customer_of_the_order "
                                "ON o.customer_id = customer_of_the_order.id"));
    const TCanvas measure;
    struct Shown {
        TDrawGridEx *Grid;
        int Col, Row, Indent;
    };
    // Headers are drawn 5 pixels into their cells, other texts 1 pixel.
    QVector<Shown> shown;
    for (int col = 0; col < 6; ++col)
        shown.append({Form->dgSelection, col, 0, 5});
    for (int col : {0, 2, 3})
        shown.append({Form->dgJoins, col, 0, 5});
    shown.append({Form->dgJoins, 0, 1, 1});
    shown.append({Form->dgJoins, 3, 1, 1});
    for (const Shown &s : shown) {
        QString text;
        s.Grid->OnGetEditText(s.Col, s.Row, text);
        if (s.Row == 0)
            text = (s.Grid == Form->dgSelection
                        ? QStringList{"Column", "Alias", "Table", "Summary", "Sort Type", "Sort Order"}
                        : QStringList{"Field", "Unmatched", "Operator", "Field", "Unmatched"})[s.Col];
        SCOPED_TRACE(text.toStdString());
        ASSERT_FALSE(text.isEmpty());
        EXPECT_LT(s.Indent + measure.TextWidth(text), s.Grid->ColWidth(s.Col));
    }
    QString left;
    Form->dgJoins->OnGetEditText(0, 1, left);
    EXPECT_EQ(left, "o.customer_id");
    QString right;
    Form->dgJoins->OnGetEditText(3, 1, right);
    EXPECT_EQ(right, "customer_of_the_order.id");
}

} // namespace
