/*
 * Puts two views of the same rows in one stack: the report tree it is given and a list view that
 * borrows the tree's model and selection model. A row selected in one is therefore selected in the
 * other, and switching styles copies nothing. SetViewStyle picks the visible page, and a double
 * click on either page leaves through ItemDoubleClicked.
 */
#include "TodoView.h"

#include "Guard.h"

#include <QListView>
#include <QTreeWidget>

TTodoView::TTodoView(QTreeWidget *Report, QWidget *Parent) : QStackedWidget(Parent), FReport(Report)
{
    FReport->setSortingEnabled(false);
    FReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    FReport->setSelectionMode(QAbstractItemView::SingleSelection);
    FReport->setAllColumnsShowFocus(true);
    FItems = new QListView(this);
    FItems->setObjectName(QStringLiteral("lvtodoItems"));
    FItems->setModel(FReport->model());
    // Has to follow setModel, which gives the view a new selection model of its own and would undo
    // the sharing.
    FItems->setSelectionModel(FReport->selectionModel());
    FItems->setSelectionMode(QAbstractItemView::SingleSelection);
    FItems->setResizeMode(QListView::Adjust);
    FItems->setMovement(QListView::Static);
    addWidget(FReport);
    addWidget(FItems);
    connect(FReport, &QTreeWidget::itemDoubleClicked, this, [this] { app::Guarded("ItemDoubleClicked", [&] { emit ItemDoubleClicked(); }); });
    connect(FItems, &QListView::doubleClicked, this, [this](const QModelIndex &Index) {
        if (Index.isValid())
            emit ItemDoubleClicked();
    });
    SetViewStyle(vsReport);
}

void TTodoView::SetViewStyle(int Value)
{
    // A value outside 0 to 3, such as 7, becomes 3, so FViewStyle holds a known style.
    FViewStyle = Value >= vsIcon && Value <= vsReport ? Value : vsReport;
    switch (FViewStyle) {
    case vsIcon:
        FItems->setViewMode(QListView::IconMode);
        FItems->setIconSize(QSize(32, 32));
        break;
    case vsSmallIcon:
        FItems->setViewMode(QListView::ListMode);
        FItems->setFlow(QListView::LeftToRight);
        FItems->setWrapping(true);
        FItems->setIconSize(QSize(16, 16));
        break;
    case vsList:
        FItems->setViewMode(QListView::ListMode);
        FItems->setFlow(QListView::TopToBottom);
        FItems->setWrapping(true);
        FItems->setIconSize(QSize(16, 16));
        break;
    default:
        break;
    }
    setCurrentWidget(FViewStyle == vsReport ? static_cast<QWidget *>(FReport) : FItems);
}
