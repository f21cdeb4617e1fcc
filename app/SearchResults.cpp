/*
 * Copies the rows of a search into the list "fl" in the lower panel and opens a row's file on a
 * double click. InstallSearchResults connects the list and should run once, since a second
 * connection would handle each double click twice. ShowSearchResults then replaces the contents
 * per search. The list is looked up afresh each time, so no pointer to it is kept.
 */
#include "SearchResults.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Counted from 0; both the lookup and the page switch depend on this position in pcTodo.
constexpr int kResultsPage = 3;

} // namespace

QStringList SearchResultColumns()
{
    return {QStringLiteral("Name"), QStringLiteral("Directory"), QStringLiteral("Text"), QStringLiteral("Size"),
            QStringLiteral("Created"), QStringLiteral("Last Accessed"), QStringLiteral("Last Modified")};
}

void SetupSearchResultList(QTreeWidget *List)
{
    List->setColumnCount(7);
    List->setHeaderLabels(SearchResultColumns());
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    List->setAllColumnsShowFocus(true);
}

QTreeWidget *SearchResultList(const TOrvishMain &Main)
{
    // Looked up on its own page: the search dialog, a child of the window, has a list "fl" too.
    QWidget *page = Main.pcTodo ? Main.pcTodo->widget(kResultsPage) : nullptr;
    return page ? page->findChild<QTreeWidget *>(QStringLiteral("fl")) : nullptr;
}

// The caller keeps its Rows; the list owns the clones, which carry the item data that a double
// click reads.
void ShowSearchResults(TOrvishMain &Main, const QList<QTreeWidgetItem *> &Rows)
{
    QWidget *panel = Main.syntpanel;
    panel->setVisible(true);
    // A pane dragged shut is opened again.
    if (auto *splitter = qobject_cast<QSplitter *>(panel->parentWidget())) {
        const int at = splitter->indexOf(panel);
        QList<int> sizes = splitter->sizes();
        // Space comes from the pane before this one, hence at > 0. A neighbour of 800 gives 200
        // and keeps 600; one of 300 gives the minimum of 120 and keeps 180.
        if (at > 0 && at < sizes.size() && sizes[at] == 0) {
            const int share = qMax(sizes[at - 1] / 4, 120);
            sizes[at - 1] = qMax(sizes[at - 1] - share, 0);
            sizes[at] = share;
            splitter->setSizes(sizes);
        }
    }
    Main.pcTodo->setCurrentIndex(kResultsPage);
    QTreeWidget *list = SearchResultList(Main);
    if (!list)
        return;
    SetupSearchResultList(list);
    list->clear();
    QList<QTreeWidgetItem *> copies;
    copies.reserve(Rows.size());
    for (const QTreeWidgetItem *row : Rows)
        copies << row->clone();
    list->addTopLevelItems(copies);
}

void SearchResultDblClick(TOrvishMain &Main, QTreeWidgetItem *Row)
{
    if (!Row)
        return;
    const QString fileName = Row->data(0, srFileName).toString();
    // Without a stored file name the path is column 1 joined directly to column 0, so the
    // directory must end in a separator.
    TEditorFrame *frame = Main.OpenFile(fileName.isEmpty() ? Row->text(1) + Row->text(0) : fileName);
    if (!frame)
        return;
    TSyntaxMemo *memo = frame->EditorMaster;
    memo->setFocus();
    const QString text = Row->text(2);
    if (text.isEmpty())
        return;
    const Qt::CaseSensitivity cs =
        Row->data(0, srMatchCase).toBool() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Starts after the current selection: with 4 characters selected at 10, it searches from 14.
    // There is no wrap, and without a match the selection stays.
    const qsizetype at = memo->GetText().indexOf(text, memo->SelStart() + memo->SelLength(), cs);
    if (at >= 0)
        memo->SetSelection(int(at), int(text.size()));
}

void InstallSearchResults(TOrvishMain &Main)
{
    QTreeWidget *list = SearchResultList(Main);
    if (!list)
        return;
    SetupSearchResultList(list);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &Main, [&Main](QTreeWidgetItem *Row, int) {
        app::Guarded("flDblClick", [&Main, Row] { SearchResultDblClick(Main, Row); });
    });
}
