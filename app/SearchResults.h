#pragma once
// The main window's list of found files, "fl" on the bottom page "Search results.": filled by a
// finished file search, it keeps its rows until the next search that finds something. A
// double-click on a row opens its file and selects the next occurrence of the row's text after
// the current selection, with the row's own Match Case setting; after the last one the selection
// stays.

#include <QList>
#include <QStringList>
#include <qnamespace.h>

class QTreeWidget;
class QTreeWidgetItem;
class TOrvishMain;

// What a row keeps besides its columns (data of column 0): the full file name and the search's
// Match Case setting.
enum TSearchResultRole : int { srFileName = Qt::UserRole, srMatchCase = Qt::UserRole + 1 };

// The seven column captions of a result list.
QStringList SearchResultColumns();
// Gives List its columns.
void SetupSearchResultList(QTreeWidget *List);

// Brings the bottom pane back, shows "Search results." and replaces the main list's rows by
// copies of Rows.
void ShowSearchResults(TOrvishMain &Main, const QList<QTreeWidgetItem *> &Rows);
// The main list (null before the window has one).
QTreeWidget *SearchResultList(const TOrvishMain &Main);
// The double-click on Row of the main list.
void SearchResultDblClick(TOrvishMain &Main, QTreeWidgetItem *Row);
// Connects the main list's double-click.
void InstallSearchResults(TOrvishMain &Main);
