// The diagram of tables and joins as a user meets it: table windows on tables read from the
// MariaDB test server, shown offscreen in a real window and driven through the window with mouse
// presses, moves, drags and keys. A small owner plays the builder window: it records what the
// windows report and frees lines and windows the way the builder does.

#include "DataDiagram.h"
#include "MyMetaData.h"
#include "RecordingCanvas.h"
#include "SQLParser.h"
#include "WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

inline void PrintTo(const TDiagramRect &r, std::ostream *os)
{
    *os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

struct LinkCall {
    TConnector *Line;
    TColumn *LeftColumn;
    TFromListItem *LeftFrom;
    TFromListItem *RightFrom;
    TColumn *RightColumn;
};

QVector<Qt::CheckState> States(const TTableForm *form)
{
    QVector<Qt::CheckState> states;
    for (int i = 0; i < form->FieldsList->count(); ++i)
        states << form->FieldsList->item(i)->checkState();
    return states;
}

struct DiagramFixture : ServerWidgetFixture {
    TSelect Select{&MetaData};
    QWidget window;
    TDiagramArea *area = new TDiagramArea;
    QLineEdit *elsewhere = new QLineEdit;
    QMenu *tablePopup = new QMenu(&window);
    QMenu *linkPopup = new QMenu(&window);
    TConnectorManager *manager = area->Manager();

    QVector<LinkCall> Links;
    QVector<TConnector *> Unlinks;
    QVector<TTableForm *> Removed;
    QVector<TTableForm *> Changes;

    DiagramFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(area, 1);
        layout->addWidget(elsewhere);
        // The popup items run the manager's operations, as the builder window's items do.
        QObject::connect(tablePopup->addAction(QStringLiteral("Remove")), &QAction::triggered, manager,
                         [this] { manager->RemovePopupTable(); });
        QObject::connect(tablePopup->addAction(QStringLiteral("Select All")), &QAction::triggered, manager,
                         [this] { manager->CheckAll(); });
        QObject::connect(tablePopup->addAction(QStringLiteral("Unselect All")), &QAction::triggered, manager,
                         [this] { manager->UncheckAll(); });
        QObject::connect(linkPopup->addAction(QStringLiteral("Remove")), &QAction::triggered, manager,
                         [this] { manager->DeletePopupLine(); });
        window.resize(1000, 760);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ~DiagramFixture() override
    {
        tablePopup->hide();
        linkPopup->hide();
    }

    TDataTable *Table(const QString &owner, const QString &tableName)
    {
        TDataTable *table = MetaData.GetTable(owner, tableName);
        if (!table)
            throw std::runtime_error("table not loaded: " + tableName.toStdString());
        return table;
    }

    // A window for a new FROM entry, made and wired as the builder window makes its windows.
    TTableForm *AddTable(TDataTable *table, int x, int y, const QString &alias = {})
    {
        TFromListItem *entry = Select.FromList.Add(std::make_unique<TFromListItem>(alias, table));
        auto *form = new TTableForm(area);
        form->move(x, y);
        form->SetSelect(&Select);
        form->SetFromItem(entry);
        form->SetOnChange([this](TTableForm *changed) { Changes << changed; });
        form->OnLink = [this](TConnector *line, TColumn *leftColumn, TFromListItem *leftFrom, TFromListItem *rightFrom,
                              TColumn *rightColumn) {
            Links << LinkCall{line, leftColumn, leftFrom, rightFrom, rightColumn};
        };
        form->OnUnlink = [this](TConnector *line) {
            Unlinks << line;
            delete line;
        };
        form->OnRemove = [this](TTableForm *removed) {
            Removed << removed;
            removed->Free();
        };
        form->TablePopup = tablePopup;
        form->LinkPopup = linkPopup;
        form->show();
        form->UpdateChecks();
        QApplication::processEvents();
        return form;
    }
    TTableForm *AddTable(const QString &tableName, int x, int y, const QString &alias = {})
    {
        return AddTable(Table(QString(), tableName), x, y, alias);
    }

    // A table of 12 columns in the scratch database.
    TDataTable *WideTable()
    {
        auto scratch = ConnectTestServer(QStringLiteral("qbscratch"));
        QStringList columns;
        for (int i = 1; i <= 12; ++i)
            columns << QStringLiteral("c%1 INT").arg(i);
        scratch->Query(QStringLiteral("CREATE TABLE IF NOT EXISTS diagram_wide (%1)").arg(columns.join(", ")));
        return Table(QStringLiteral("qbscratch"), QStringLiteral("diagram_wide"));
    }

    QWindow *Win() { return window.windowHandle(); }
    QPoint At(const QWidget *widget, const QPoint &pos) { return widget->mapTo(&window, pos); }

    // Where a user presses on an item's name, and on its check box (list client coordinates).
    static QPoint NamePoint(const TTableForm *form, int index)
    {
        const TFieldsListBox *list = form->FieldsList;
        return {list->CheckBoxRect(index).right() + 12, list->ItemRect(index).Top + list->ItemHeight() / 2};
    }
    static QPoint CheckPoint(const TTableForm *form, int index)
    {
        return form->FieldsList->CheckBoxRect(index).center();
    }
    QPoint CaptionPoint(const TTableForm *form) { return form->CaptionRect().center(); }

    void ClickCheck(TTableForm *form, int index)
    {
        QTest::mouseClick(Win(), Qt::LeftButton, {}, At(form->FieldsList->viewport(), CheckPoint(form, index)));
        QApplication::processEvents();
    }

    // Press on a column of one window, move past the drag distance, then onto a point of another
    // widget and release there.
    void Drag(TTableForm *from, const QPoint &pressAt, QWidget *target, const QPoint &releaseAt)
    {
        QWidget *source = from->FieldsList->viewport();
        QTest::mousePress(Win(), Qt::LeftButton, {}, At(source, pressAt));
        QTest::mouseMove(Win(), At(source, pressAt + QPoint(QApplication::startDragDistance() + 2, 1)));
        QTest::mouseMove(Win(), At(target, releaseAt));
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, At(target, releaseAt));
        QApplication::processEvents();
    }
    void DragColumn(TTableForm *from, int fromIndex, TTableForm *to, int toIndex)
    {
        Drag(from, NamePoint(from, fromIndex), to->FieldsList->viewport(), NamePoint(to, toIndex));
    }

    // A line's bounds as a fresh placement between its two items gives them.
    TDiagramRect FreshBounds(const TConnector *line)
    {
        auto item = [this](const TFieldsListBox *list, int index) {
            return ItemRectInDiagram(list->ItemRect(index), list->size(),
                                     list->viewport()->mapTo(area->Canvas(), QPoint(0, 0)));
        };
        return PlaceConnector(item(line->List1, line->Index1), item(line->List2, line->Index2)).Bounds;
    }

    // A point of the canvas on a line's edge (hit) whose left neighbour is off the line, both in
    // the open (no window over them).
    std::pair<QPoint, QPoint> EdgeOfLine(const TConnector *line)
    {
        const QRect bounds = line->BoundsRect();
        for (int y = bounds.top() + bounds.height() / 3; y < bounds.bottom(); ++y)
            for (int x = bounds.left() + 1; x < bounds.right(); ++x) {
                const QPoint hit(x, y);
                const QPoint miss(x - 1, y);
                if (line->HitTest(hit - bounds.topLeft()) && !line->HitTest(miss - bounds.topLeft())
                    && !area->Canvas()->childAt(hit) && !area->Canvas()->childAt(miss))
                    return {hit, miss};
            }
        throw std::runtime_error("no free edge on the line");
    }

    void ClickCanvas(const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(Win(), button, {}, At(area->Canvas(), pos));
        QApplication::processEvents();
    }
};

TEST_F(DiagramFixture, CaptionsAndColumns)
{
    TTableForm *customers = AddTable(QStringLiteral("customers"), 10, 10);
    TTableForm *orders = AddTable(QStringLiteral("orders"), 200, 10, QStringLiteral("o"));
    TTableForm *details = AddTable(QStringLiteral("order details"), 390, 10);
    TTableForm *derived = AddTable(MetaData.GetSubqueryTable(QStringLiteral("SELECT id,\n\t  name  FROM customers")),
                                   580, 10, QStringLiteral("q"));

    EXPECT_EQ(customers->Caption(), "QBTEST.customers");
    EXPECT_EQ(orders->Caption(), "QBTEST.orders o"); // the table's name stays beside its alias
    EXPECT_EQ(details->Caption(), "QBTEST.order details");
    EXPECT_EQ(derived->Caption(), "q (SELECT id, name FROM customers)");
    EXPECT_EQ(Texts(customers->FieldsList), (QStringList{"*", "id", "name", "city"}));
    EXPECT_EQ(Texts(derived->FieldsList), (QStringList{"*", "id", "name"}));
    EXPECT_EQ(customers->FieldsList->item(2)->data(Qt::UserRole).value<void *>(), customers->Table->GetColumn(2));

    // The caption strip: the inactive caption colours, then the active ones while its list has the focus.
    auto captionPaint = [&](TTableForm *form) {
        TRecordingCanvas canvas;
        form->PaintNonClient(canvas);
        return canvas.Log();
    };
    const QRect caption = customers->CaptionRect();
    EXPECT_EQ(caption, QRect(QPoint(4, 4), QPoint(customers->width() - 5, customers->height() - customers->ClientHeight() - 5)));
    const QString fill = QStringLiteral("FillRect(4,4,%1,%2)").arg(caption.right() + 1).arg(caption.bottom() + 1);
    const QString text = QStringLiteral("TextRect(4,4,%1,%2;7,7,'QBTEST.customers')").arg(caption.right() + 1).arg(caption.bottom() + 1);
    QStringList log = captionPaint(customers);
    EXPECT_EQ(log.indexOf(fill) - 1, log.indexOf("Brush.Color=clInactiveCaption"));
    EXPECT_TRUE(log.contains("Font.Color=clInactiveCaptionText"));
    EXPECT_TRUE(log.contains(text));
    EXPECT_FALSE(customers->Active);

    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(customers->FieldsList->viewport(), NamePoint(customers, 1)));
    EXPECT_TRUE(customers->Active);
    log = captionPaint(customers);
    EXPECT_EQ(log.indexOf(fill) - 1, log.indexOf("Brush.Color=clActiveCaption"));
    EXPECT_TRUE(log.contains("Font.Color=clCaptionText"));

    elsewhere->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(customers->Active);
}

TEST_F(DiagramFixture, WindowHeightFollowsTheColumnCount)
{
    TTableForm *pairs = AddTable(QStringLiteral("pairs"), 10, 10);
    const int itemHeight = pairs->FieldsList->ItemHeight();
    ASSERT_EQ(pairs->FieldsList->count(), 3); // "*", a, b
    EXPECT_EQ(pairs->ClientHeight(), 3 * itemHeight + 5);
    EXPECT_EQ(pairs->height(), pairs->ClientHeight() + pairs->CaptionHeight() + 2 * TTableForm::FrameWidth);
    EXPECT_EQ(pairs->FieldsList->verticalScrollBar()->maximum(), 0);

    TTableForm *wide = AddTable(WideTable(), 200, 10);
    ASSERT_EQ(wide->FieldsList->count(), 13);
    EXPECT_EQ(wide->ClientHeight(), 10 * itemHeight + 5);
    EXPECT_EQ(wide->FieldsList->viewport()->height() / itemHeight, 10);
    EXPECT_EQ(wide->FieldsList->verticalScrollBar()->maximum(), 3);

    // The rectangles the lines use are where the list draws its items, also after scrolling.
    for (int top : {0, 3}) {
        wide->FieldsList->SetTopIndex(top);
        QApplication::processEvents();
        for (int i : {top, top + 4, top + 9})
            EXPECT_EQ(wide->FieldsList->ItemRect(i).ToQRect(), wide->FieldsList->visualItemRect(wide->FieldsList->item(i)))
                << "top " << top << " item " << i;
    }
}

TEST_F(DiagramFixture, TickingColumnsEditsTheSelectList)
{
    TTableForm *customers = AddTable(QStringLiteral("customers"), 10, 10, QStringLiteral("c"));
    TColumn *name = customers->Table->GetColumn(2);

    ClickCheck(customers, 2);
    ASSERT_EQ(Select.SelectList.Count(), 1);
    TSelectListItem *entry = Select.SelectList[0];
    EXPECT_EQ(entry->Expression.Column, name);
    EXPECT_EQ(entry->Expression.FromItem, customers->FromItem);
    EXPECT_EQ(Changes, (QVector<TTableForm *>{customers}));
    EXPECT_EQ(customers->FieldsList->item(2)->checkState(), Qt::Checked);

    // Sorted by the column: clearing the box takes the ORDER BY entry with it.
    auto *order = Select.OrderBy.Add(std::make_unique<TOrderByItem>());
    order->Expression.Column = name;
    Select.LinkOrderByItem(entry);
    ASSERT_EQ(entry->OrderByItem, order);

    ClickCheck(customers, 2);
    EXPECT_EQ(Select.SelectList.Count(), 0);
    EXPECT_EQ(Select.OrderBy.Count(), 0);
    EXPECT_EQ(Changes.size(), 2);

    // "*" is a column like the others.
    ClickCheck(customers, 0);
    ASSERT_EQ(Select.SelectList.Count(), 1);
    EXPECT_EQ(Select.SelectList[0]->Expression.Text, "*");
    EXPECT_EQ(Select.SelectList[0]->Expression.Column, customers->Table->GetColumn(0));
}

TEST_F(DiagramFixture, BoxesFollowTheSelectList)
{
    TTableForm *first = AddTable(QStringLiteral("customers"), 10, 10);
    TTableForm *second = AddTable(QStringLiteral("customers"), 250, 10, QStringLiteral("customers_1"));
    TTableForm *orders = AddTable(QStringLiteral("orders"), 500, 10);
    TDataTable *customers = first->Table;

    // Changes made from outside: two entries on name, one on city, one through the second FROM entry.
    Select.AddColumn(customers->GetColumn(2), first->FromItem, -1);
    TSelectListItem *secondName = Select.AddColumn(customers->GetColumn(2), first->FromItem, -1);
    TSelectListItem *city = Select.AddColumn(customers->GetColumn(3), first->FromItem, -1);
    Select.AddColumn(customers->GetColumn(1), second->FromItem, -1);
    Select.AddColumn(orders->Table->GetColumn(1), orders->FromItem, -1);
    for (TTableForm *form : {first, second, orders})
        form->UpdateChecks();
    EXPECT_EQ(States(first), (QVector<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked}));
    EXPECT_EQ(States(second), (QVector<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Unchecked}));
    EXPECT_EQ(States(orders)[1], Qt::Checked);
    EXPECT_TRUE(Changes.isEmpty()) << "setting boxes from the model is no click";

    Select.DeleteSelectItem(secondName);
    Select.DeleteSelectItem(city);
    first->UpdateChecks();
    EXPECT_EQ(States(first), (QVector<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));

    // Ticking another column keeps a grayed column's two entries.
    Select.AddColumn(customers->GetColumn(2), first->FromItem, -1);
    first->UpdateChecks();
    ClickCheck(first, 1);
    int onName = 0;
    for (const auto &entry : Select.SelectList)
        onName += entry->Expression.Column == customers->GetColumn(2) && entry->Expression.FromItem == first->FromItem;
    EXPECT_EQ(onName, 2);
}

TEST_F(DiagramFixture, SelectAllAndUnselectAll)
{
    TTableForm *customers = AddTable(QStringLiteral("customers"), 10, 10);
    TTableForm *orders = AddTable(QStringLiteral("orders"), 300, 10);

    // The table popup opens on the caption and on the column list, for that window.
    QTest::mouseClick(Win(), Qt::RightButton, {}, At(orders->FieldsList->viewport(), NamePoint(orders, 2)));
    EXPECT_TRUE(tablePopup->isVisible());
    EXPECT_EQ(manager->PopupTable.data(), orders);
    tablePopup->hide();
    QTest::mouseClick(Win(), Qt::RightButton, {}, At(customers, CaptionPoint(customers)));
    EXPECT_TRUE(tablePopup->isVisible());
    EXPECT_EQ(manager->PopupTable.data(), customers);
    tablePopup->hide();

    tablePopup->actions()[1]->trigger(); // Select All
    EXPECT_EQ(States(customers), (QVector<Qt::CheckState>{Qt::Unchecked, Qt::Checked, Qt::Checked, Qt::Checked}));
    ASSERT_EQ(Select.SelectList.Count(), 3);
    EXPECT_EQ(Select.SelectList[0]->Expression.Text, "id");
    EXPECT_EQ(Select.SelectList[2]->Expression.Text, "city");
    EXPECT_EQ(Changes, (QVector<TTableForm *>{customers}));

    // With "*" ticked, Select All leaves it ticked and adds nothing twice.
    ClickCheck(customers, 0);
    tablePopup->actions()[1]->trigger();
    EXPECT_EQ(States(customers)[0], Qt::Checked);
    EXPECT_EQ(Select.SelectList.Count(), 4);

    Select.AddColumn(orders->Table->GetColumn(1), orders->FromItem, -1);
    tablePopup->actions()[2]->trigger(); // Unselect All
    EXPECT_EQ(States(customers), QVector<Qt::CheckState>(4, Qt::Unchecked));
    ASSERT_EQ(Select.SelectList.Count(), 1) << "the other window's column stays";
    EXPECT_EQ(Select.SelectList[0]->Expression.FromItem, orders->FromItem);
}

TEST_F(DiagramFixture, DraggingAColumnOntoAnotherDrawsAJoin)
{
    TTableForm *a = AddTable(QStringLiteral("customers"), 20, 20, QStringLiteral("c"));
    TTableForm *b = AddTable(QStringLiteral("orders"), 400, 80, QStringLiteral("o"));

    // Step by step: the hovered target is marked until the drop.
    QWidget *source = a->FieldsList->viewport();
    QWidget *target = b->FieldsList->viewport();
    QTest::mousePress(Win(), Qt::LeftButton, {}, At(source, NamePoint(a, 1)));
    EXPECT_EQ(a->FieldsList->SelectedIndex(), 1);
    QTest::mouseMove(Win(), At(source, NamePoint(a, 1) + QPoint(QApplication::startDragDistance() - 2, 0)));
    EXPECT_FALSE(a->FieldsList->Dragging()) << "not yet past the drag distance";
    QTest::mouseMove(Win(), At(source, NamePoint(a, 1) + QPoint(QApplication::startDragDistance() + 2, 0)));
    EXPECT_TRUE(a->FieldsList->Dragging());
    QTest::mouseMove(Win(), At(target, NamePoint(b, 2)));
    EXPECT_TRUE(b->FieldsList->DropTarget);
    EXPECT_EQ(b->FieldsList->SelectedIndex(), 2);
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, At(target, NamePoint(b, 2)));
    QApplication::processEvents();

    ASSERT_EQ(Links.size(), 1);
    const LinkCall &link = Links[0];
    // The window the drag ended on is the left side.
    EXPECT_EQ(link.LeftColumn, b->Table->GetColumn(2)); // customer_id
    EXPECT_EQ(link.LeftFrom, b->FromItem);
    EXPECT_EQ(link.RightFrom, a->FromItem);
    EXPECT_EQ(link.RightColumn, a->Table->GetColumn(1)); // id

    TConnector *line = link.Line;
    EXPECT_EQ(a->Connectors, (QList<TConnector *>{line}));
    EXPECT_EQ(b->Connectors, (QList<TConnector *>{line}));
    EXPECT_EQ(area->Connectors(), (QList<TConnector *>{line}));
    EXPECT_EQ(line->List1, b->FieldsList);
    EXPECT_EQ(line->Index1, 2);
    EXPECT_EQ(line->List2, a->FieldsList);
    EXPECT_EQ(line->Index2, 1);
    EXPECT_EQ(line->LinkPopup, linkPopup);
    EXPECT_EQ(line->Bounds(), FreshBounds(line));
    EXPECT_FALSE(line->SameSide);
    EXPECT_TRUE(line->RunsDown) << "from the upper left window down to the lower right one";

    // Nothing stays marked after the drop.
    for (TTableForm *form : {a, b}) {
        EXPECT_FALSE(form->FieldsList->DropTarget);
        EXPECT_FALSE(form->FieldsList->Dragging());
        EXPECT_EQ(form->FieldsList->SelectedIndex(), -1);
    }
}

TEST_F(DiagramFixture, RefusedDragsDrawNothing)
{
    TTableForm *a = AddTable(QStringLiteral("customers"), 20, 20);
    TTableForm *b = AddTable(QStringLiteral("orders"), 400, 80);
    DragColumn(a, 1, b, 2);
    ASSERT_EQ(Links.size(), 1);
    const int changes = int(Changes.size());

    struct Case {
        const char *Name;
        std::function<void()> Drag;
    } cases[] = {
        {"onto the star", [&] { DragColumn(a, 2, b, 0); }},
        {"onto the same window", [&] { DragColumn(a, 1, a, 3); }},
        {"the joined pair again", [&] { DragColumn(a, 1, b, 2); }},
        {"the joined pair the other way", [&] { DragColumn(b, 2, a, 1); }},
        {"from the star", [&] { DragColumn(a, 0, b, 1); }},
        {"from a check box", [&] { Drag(a, CheckPoint(a, 2), b->FieldsList->viewport(), NamePoint(b, 1)); }},
        {"onto the caption", [&] { Drag(a, NamePoint(a, 2), b, CaptionPoint(b)); }},
        {"onto the empty diagram", [&] { Drag(a, NamePoint(a, 2), area->Canvas(), QPoint(300, 400)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Drag();
        EXPECT_EQ(Links.size(), 1);
        EXPECT_EQ(area->Connectors().size(), 1);
        EXPECT_EQ(a->Connectors.size(), 1);
        EXPECT_EQ(Changes.size(), changes) << "no box changed";
        for (TTableForm *form : {a, b}) {
            EXPECT_FALSE(form->FieldsList->DropTarget);
            EXPECT_EQ(form->FieldsList->SelectedIndex(), -1);
        }
    }

    // The same columns of other windows still join.
    DragColumn(b, 2, a, 2);
    EXPECT_EQ(Links.size(), 2);
    EXPECT_EQ(area->Connectors().size(), 2);
}

TEST_F(DiagramFixture, LinesFollowMovesResizesAndScrolling)
{
    TTableForm *a = AddTable(WideTable(), 20, 20);
    TTableForm *b = AddTable(QStringLiteral("orders"), 420, 60);
    DragColumn(a, 1, b, 1);
    // A line to a column scrolled out below, as the builder window makes lines for joins it reads.
    TConnector *hidden = a->AddConnector(b, 12, 4);
    ASSERT_EQ(area->Connectors().size(), 2);
    auto expectFollowing = [&](const char *after) {
        for (TConnector *line : area->Connectors())
            EXPECT_EQ(line->Bounds(), FreshBounds(line)) << after << ", line to item " << line->Index1;
    };
    expectFollowing("made");
    // Scrolled out below: attached to the last 10 pixels of the list.
    EXPECT_EQ(ItemRectInDiagram(a->FieldsList->ItemRect(12), a->FieldsList->size(), a->FieldsList->viewport()->mapTo(area->Canvas(), QPoint())).Top,
              a->y() + a->FieldsList->y() + a->FieldsList->height() - 10);

    // Moved by its caption.
    const QPoint grip = At(b, CaptionPoint(b));
    const QPoint before = b->pos();
    QTest::mousePress(Win(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(Win(), grip + QPoint(60, 150));
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, grip + QPoint(60, 150));
    QApplication::processEvents();
    EXPECT_EQ(b->pos(), before + QPoint(60, 150));
    expectFollowing("moved");

    // Resized by its lower right corner.
    const QSize size = b->size();
    const QPoint corner = At(b, QPoint(b->width() - 2, b->height() - 2));
    QTest::mousePress(Win(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(Win(), corner + QPoint(50, -40));
    QTest::mouseRelease(Win(), Qt::LeftButton, {}, corner + QPoint(50, -40));
    QApplication::processEvents();
    EXPECT_EQ(b->size(), size + QSize(50, -40));
    expectFollowing("resized");

    // A's list scrolled to its end with the keyboard: item 1 is now out above, over the caption.
    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(a->FieldsList->viewport(), NamePoint(a, 5)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QApplication::processEvents();
    ASSERT_EQ(a->FieldsList->TopIndex(), 3);
    expectFollowing("scrolled");
    const TConnector *visible = hidden == area->Connectors()[0] ? area->Connectors()[1] : area->Connectors()[0];
    EXPECT_EQ(ItemRectInDiagram(a->FieldsList->ItemRect(1), a->FieldsList->size(), a->FieldsList->viewport()->mapTo(area->Canvas(), QPoint())).Top,
              a->y() + a->FieldsList->y() - 20);
    EXPECT_EQ(visible->Index2, 1);

    // Scrolling the diagram moves the lines with the windows: nothing to place.
    area->Canvas()->resize(2000, 2000);
    area->verticalScrollBar()->setValue(50);
    QApplication::processEvents();
    expectFollowing("diagram scrolled");
}

TEST_F(DiagramFixture, SelectingAndDeletingALine)
{
    TTableForm *a = AddTable(QStringLiteral("customers"), 20, 20);
    TTableForm *b = AddTable(QStringLiteral("orders"), 440, 200);
    DragColumn(a, 1, b, 2);
    ASSERT_EQ(Links.size(), 1);
    TConnector *line = Links[0].Line;
    const auto [hit, miss] = EdgeOfLine(line);

    ClickCanvas(miss);
    EXPECT_FALSE(line->IsSelected()) << "one pixel outside the hit area";
    EXPECT_EQ(area->Canvas()->ConnectorAt(miss), nullptr);

    ClickCanvas(hit);
    EXPECT_TRUE(line->IsSelected());
    EXPECT_EQ(manager->Selected, line);
    EXPECT_TRUE(manager->hasFocus());

    // A right click on it keeps it selected; a click elsewhere takes the focus from the manager
    // and deselects, on another control or on the empty diagram.
    ClickCanvas(hit, Qt::RightButton);
    linkPopup->hide();
    EXPECT_TRUE(line->IsSelected());
    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(elsewhere, QPoint(5, 5)));
    EXPECT_FALSE(line->IsSelected());
    EXPECT_EQ(manager->Selected, nullptr);
    ClickCanvas(hit);
    ASSERT_TRUE(line->IsSelected());
    ClickCanvas(miss);
    EXPECT_FALSE(line->IsSelected());
    EXPECT_FALSE(manager->hasFocus());

    // Delete with a selected line removes that join only.
    ClickCanvas(hit);
    ASSERT_TRUE(line->IsSelected());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(Unlinks, (QVector<TConnector *>{line}));
    EXPECT_TRUE(area->Connectors().isEmpty());
    EXPECT_TRUE(a->Connectors.isEmpty());
    EXPECT_TRUE(b->Connectors.isEmpty());
    EXPECT_EQ(manager->Selected, nullptr);
    EXPECT_TRUE(Removed.isEmpty());
    EXPECT_EQ(Select.FromList.Count(), 2);

    // Delete in a column list removes the whole table.
    DragColumn(a, 1, b, 2);
    ASSERT_EQ(area->Connectors().size(), 1);
    QTest::mouseClick(Win(), Qt::LeftButton, {}, At(a->FieldsList->viewport(), NamePoint(a, 3)));
    ASSERT_EQ(QApplication::focusWidget(), a->FieldsList);
    const QPointer<TTableForm> removed(a);
    TFromListItem *entry = a->FromItem;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(Removed, (QVector<TTableForm *>{a}));
    EXPECT_EQ(Select.FromList.IndexOf(entry), -1);
    EXPECT_EQ(Select.FromList.Count(), 1);
    EXPECT_TRUE(b->Connectors.isEmpty());
    EXPECT_TRUE(area->Connectors().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), b->FieldsList) << "the focus goes on to the next window";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removed.isNull());
}

TEST_F(DiagramFixture, PopupsAndRemovingATable)
{
    TTableForm *a = AddTable(QStringLiteral("customers"), 20, 20);
    TTableForm *b = AddTable(QStringLiteral("orders"), 440, 200);
    TTableForm *c = AddTable(QStringLiteral("pairs"), 20, 420);
    DragColumn(a, 1, b, 2);
    DragColumn(c, 1, b, 1);
    ASSERT_EQ(Links.size(), 2);
    TConnector *ab = Links[0].Line;

    // A right click on a line opens the link popup for it, and does not select it.
    const QPoint hit = EdgeOfLine(ab).first;
    ClickCanvas(hit, Qt::RightButton);
    EXPECT_TRUE(linkPopup->isVisible());
    EXPECT_EQ(manager->PopupLine, ab);
    EXPECT_FALSE(ab->IsSelected());
    linkPopup->hide();

    // "Remove" on the link popup removes that line.
    linkPopup->actions()[0]->trigger();
    EXPECT_EQ(Unlinks, (QVector<TConnector *>{ab}));
    EXPECT_EQ(manager->PopupLine, nullptr);
    ASSERT_EQ(area->Connectors().size(), 1);

    // "Remove" on the table popup deletes the FROM entry, tells the owner, and the window goes
    // once its handling is over; its lines leave the other windows at once.
    QTest::mouseClick(Win(), Qt::RightButton, {}, At(b, CaptionPoint(b)));
    ASSERT_EQ(manager->PopupTable.data(), b);
    tablePopup->hide();
    TFromListItem *entry = b->FromItem;
    const QPointer<TTableForm> window(b);
    tablePopup->actions()[0]->trigger();
    EXPECT_EQ(Removed, (QVector<TTableForm *>{b}));
    EXPECT_EQ(Select.FromList.IndexOf(entry), -1);
    EXPECT_TRUE(manager->PopupTable.isNull());
    EXPECT_TRUE(c->Connectors.isEmpty());
    EXPECT_TRUE(a->Connectors.isEmpty());
    EXPECT_TRUE(area->Connectors().isEmpty());
    ASSERT_FALSE(window.isNull()) << "not freed inside its own handling";
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(area->TableForms().size(), 2);

    // Freeing a window directly frees its lines too.
    DragColumn(a, 2, c, 2);
    ASSERT_EQ(c->Connectors.size(), 1);
    delete a;
    EXPECT_TRUE(c->Connectors.isEmpty());
    EXPECT_TRUE(area->Connectors().isEmpty());
}

TEST_F(DiagramFixture, Screenshot)
{
    TTableForm *a = AddTable(QStringLiteral("customers"), 120, 20, QStringLiteral("c"));
    TTableForm *b = AddTable(QStringLiteral("orders"), 420, 70, QStringLiteral("o"));
    TTableForm *c = AddTable(WideTable(), 200, 200);
    c->resize(480, c->height()); // reaches under b: the two overlap
    b->raise();
    DragColumn(a, 1, b, 2); // c.id = o.customer_id
    DragColumn(c, 4, a, 2); // across overlapping windows: a line that leaves both on the left
    ASSERT_EQ(Links.size(), 2);
    TConnector *selected = Links[0].Line;
    TConnector *plain = Links[1].Line;
    EXPECT_TRUE(plain->SameSide);
    // A ticked column and a grayed one (named twice).
    ClickCheck(a, 2);
    Select.AddColumn(b->Table->GetColumn(4), b->FromItem, -1);
    Select.AddColumn(b->Table->GetColumn(4), b->FromItem, -1);
    b->UpdateChecks();
    ClickCanvas(EdgeOfLine(selected).first);
    ASSERT_TRUE(selected->IsSelected());
    c->FieldsList->SetTopIndex(2);
    QApplication::processEvents();

    // Where the diamond is drawn: the middle of the line after the strokes' two shifts.
    auto diamond = [](const TConnector *line) {
        const QRect bounds = line->BoundsRect();
        const TConnectorPoints points = ConnectorPoints(bounds.width(), bounds.height(), line->RunsDown, line->SameSide);
        const QPoint shift = points.Steep ? QPoint(line->RunsDown ? -2 : 2, 0) : QPoint(0, 2);
        return bounds.topLeft() + ConnectorMiddle(points) + shift;
    };
    const QPalette palette = area->Canvas()->palette();
    QImage picture = area->Canvas()->grab().toImage();
    EXPECT_EQ(picture.pixel(diamond(selected)), palette.color(QPalette::Active, QPalette::Dark).rgb())
        << "a selected line's diamond is filled in the shadow colour";
    EXPECT_EQ(picture.pixel(diamond(plain)), palette.color(QPalette::Active, QPalette::Button).rgb())
        << "an unselected one in the face colour";

    // A window over a line hides it: the lines are painted beneath the windows.
    const QPoint under = diamond(selected);
    const QPoint away = c->pos();
    c->move(under - QPoint(100, 60));
    c->raise();
    QApplication::processEvents();
    picture = area->Canvas()->grab().toImage();
    const QImage cover = c->grab().toImage();
    EXPECT_EQ(picture.pixel(under), cover.pixel(under - c->pos()));
    EXPECT_NE(picture.pixel(under), palette.color(QPalette::Active, QPalette::Dark).rgb());
    c->move(away);
    b->raise();
    QApplication::processEvents();

    const QString file = QStringLiteral(DIAGRAM_SCREENSHOT_DIR "/DataDiagram-%1.png").arg(QGuiApplication::platformName());
    EXPECT_TRUE(area->grab().save(file)) << file.toStdString();
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
