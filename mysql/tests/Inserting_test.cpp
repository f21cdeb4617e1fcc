// Names from the schema tree into the active document: a column by double click, any node by
// the insert action, a column by dragging it onto the editor.
#include "MysqlTestSupport.h"

#include "FrameDrops.h"

#include <QMimeData>

using namespace mysqltest;

namespace {

// The document holds "SELECT x FROM t" with the x selected.
TCustomSyntaxMemo *DocumentWithSelection(MysqlShell &Shell)
{
    TCustomSyntaxMemo *memo = Shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("SELECT x FROM t"));
    memo->SetSelection(7, 1);
    return memo;
}

// Double-clicks a node where the user sees it.
void DoubleClick(MysqlShell &Shell, QTreeWidgetItem *Node)
{
    Shell.Tree()->scrollToItem(Node);
    const QRect rect = Shell.Tree()->visualItemRect(Node);
    ASSERT_TRUE(rect.isValid());
    // The press and release of the first click come before the double click, as the window system sends them.
    QTest::mouseClick(Shell.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(Shell.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
}

} // namespace

TEST(MysqlInsert, DoubleClickInsertsAColumnNameInPlaceOfTheSelectionAndATableNothing)
{
    MysqlShell shell;
    shell.NewConnection();
    TCustomSyntaxMemo *memo = DocumentWithSelection(shell);
    QTreeWidgetItem *table = shell.Node(QStringLiteral("order lines"));
    ASSERT_NE(table, nullptr);
    DoubleClick(shell, table);
    EXPECT_EQ(memo->GetText(), QStringLiteral("SELECT x FROM t"));
    EXPECT_EQ(memo->GetSelText(), QStringLiteral("x"));

    table->setExpanded(true);
    QTreeWidgetItem *column = shell.Node(QStringLiteral("order lines"), QStringLiteral("line no"));
    ASSERT_NE(column, nullptr);
    DoubleClick(shell, column);
    EXPECT_EQ(memo->GetText(), QStringLiteral("SELECT line no FROM t"));
    EXPECT_EQ(memo->GetCaretOffset(), 14);
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}

TEST(MysqlInsert, TheInsertActionInsertsTheSelectedNodeTableOrColumn)
{
    MysqlShell shell;
    shell.NewConnection();
    const struct {
        const char *Table;
        const char *Column;
        const char *Expected;
    } cases[] = {
        {"group", "", "SELECT group FROM t"},
        {"group", "order", "SELECT order FROM t"},
        {"customer_cities", "", "SELECT customer_cities FROM t"},
    };
    for (const auto &c : cases) {
        TCustomSyntaxMemo *memo = DocumentWithSelection(shell);
        shell.Tree()->setCurrentItem(shell.Node(QString::fromUtf8(c.Table), QString::fromUtf8(c.Column)));
        ASSERT_TRUE(shell.ActionEnabled("sqlinsert"));
        shell.Trigger("sqlinsert");
        EXPECT_EQ(memo->GetText(), QString::fromUtf8(c.Expected)) << c.Table << "." << c.Column;
    }
}

TEST(MysqlInsert, ADraggedColumnCarriesItsNameAndTheEditorInsertsIt)
{
    MysqlShell shell;
    shell.NewConnection();
    QTreeWidgetItem *column = shell.Node(QStringLiteral("order lines"), QStringLiteral("line no"));
    ASSERT_NE(column, nullptr);
    const QModelIndex index = shell.Tree()->model()->index(column->parent()->indexOfChild(column), 0,
                                                            shell.Tree()->model()->index(5, 0));
    ASSERT_EQ(index.data().toString(), QStringLiteral("line no"));
    EXPECT_TRUE(shell.Tree()->model()->flags(index) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(shell.Tree()->dragDropMode(), QAbstractItemView::DragOnly);
    std::unique_ptr<QMimeData> data(shell.Tree()->model()->mimeData({index}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("line no"));

    // The press that starts the drag makes the node current; the editor inserts it at the caret.
    shell.Tree()->setCurrentItem(column);
    TCustomSyntaxMemo *memo = shell.Active()->EditorMaster;
    memo->SetText(QStringLiteral("ab"));
    memo->SetCaretOffset(1);
    EXPECT_TRUE(AcceptsPanelDrag(shell.Tree()));
    EXPECT_TRUE(DropFromPanel(*memo, shell.Tree()));
    EXPECT_EQ(memo->GetText(), QStringLiteral("aline nob"));
}
