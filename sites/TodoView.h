#pragma once
// The to-do list's view with its styles: icons (0), small icons (1), list (2) and report (3).
// The report is the main form's tree of rows; the other styles show the same rows, through the
// same model and selection, in a list view stacked with it. ViewStyle is what the window's saved
// layout keeps.

#include <QStackedWidget>

class QListView;
class QTreeWidget;

class TTodoView : public QStackedWidget {
    Q_OBJECT
    Q_PROPERTY(int ViewStyle READ ViewStyle WRITE SetViewStyle)
public:
    enum { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

    // Takes Report (already filled by the main form) into the stack.
    explicit TTodoView(QTreeWidget *Report, QWidget *Parent = nullptr);

    QTreeWidget *Report() const { return FReport; }
    QListView *Items() const { return FItems; }

    int ViewStyle() const { return FViewStyle; }
    // An unknown style shows the report.
    void SetViewStyle(int Value);

signals:
    // A row was double-clicked, in whichever style.
    void ItemDoubleClicked();

private:
    QTreeWidget *FReport;
    QListView *FItems;
    int FViewStyle = vsReport;
};
