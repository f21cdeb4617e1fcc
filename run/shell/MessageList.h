#pragma once
// The lists under the documents that show PHP's messages: "Syntax Check" (lvsyntax) and
// "Messages" (lvDebug). A run can print thousands of warnings, so each list is a view over a
// model that takes rows in batches, not a widget holding an item per row.
//
// Columns: "Line" (the row's caption), "Error type", "Description" and, for lvDebug, "File".

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>
#include <QTreeView>

#include <vector>

class TImageList;
class QWidget;

struct TMessageRow {
    QString Caption;      // the line number as PHP gave it; empty for a failure of the run itself
    QString ErrorType;
    QString Description;
    QString File;
    int ImageIndex = -1;  // in the main image list
};

class TMessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Headers: the column captions; Images: the main image list (not owned, may be null).
    TMessageListModel(QStringList Headers, TImageList *Images, QObject *Parent = nullptr);

    void Clear();
    void Append(std::vector<TMessageRow> Rows);
    int Count() const { return int(FRows.size()); }
    const TMessageRow &Row(int Index) const { return FRows[size_t(Index)]; }

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    QIcon IconOf(int ImageIndex) const;

    QStringList FHeaders;
    TImageList *FImages;
    std::vector<TMessageRow> FRows;
    mutable std::vector<std::pair<int, QIcon>> FIcons;
};

// The view in place of the list named Name on its page of the main window: report style, grid
// lines, whole-row selection, the given column widths. Answers the view (object name Name).
QTreeView *PlaceMessageList(QWidget &Main, const char *Name, TMessageListModel *Model, std::initializer_list<int> Widths);
