#pragma once
// The to-do entry dialog and the edit of one to-do record through it.
//
// OK answers mrOk, Delete mrNo (only for an existing entry), Cancel and the close box mrCancel.
// The project box lists the projects of projects.ini as the file is on disk when the dialog
// opens; the dialog reads them into a list of its own, so the main form's projects are never
// touched.

#include "SiteList.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *Parent = nullptr);
    ~TForm3() override;

    QLineEdit *edName = nullptr;
    QLineEdit *edfile = nullptr;
    QToolButton *edfileButton = nullptr; // browse for edfile
    QComboBox *edproject = nullptr;
    QComboBox *edPrority = nullptr;
    QComboBox *edStatus = nullptr;
    QSpinBox *edComplete = nullptr;
    QDateEdit *edStart = nullptr;
    QDateEdit *edEnd = nullptr;
    QLineEdit *edNotes = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnDelete = nullptr;

    // Opens the project store FileName and fills the project box with its names; a missing
    // file leaves the box empty.
    void OpenProjectStore(const QString &FileName);
    // Drops the list read by OpenProjectStore.
    void CloseProjectStore();

    void Fill(const TFTPSiteInfo5 &Record);
    void CopyTo(TFTPSiteInfo5 &Record) const;

private:
    void BrowseFile();

    TFTPSiteList<TFTPSiteInfo2> FProjects;
};

// Edits record Index of List in a new entry dialog; -1 adds a new record first (empty texts, 0 %,
// today's dates) and takes it away again when the dialog is cancelled. True when List changed.
// ProjectStore: the projects.ini the project box lists.
bool EditTodo(int Index, TFTPSiteList<TFTPSiteInfo5> &List, const QString &ProjectStore, QWidget *Parent = nullptr);
