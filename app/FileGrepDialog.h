#pragma once
// The "File Search Utility": searches the files below a folder (or the active project's folder)
// for a text and lists them; its second page replaces the text in them. The walk and the
// rewriting run on the worker of FileGrep.h; this dialog sets it up, lists what it reports and,
// when a search ends with rows, copies them to the main window's "Search results." list.
// Rows keep the search's Match Case setting (SearchResults.h), so that a double-click on the
// main list finds the occurrences the search found.

#include "FileGrep.h"
#include "Prompts.h"

#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class THistoryCombo;
class TOrvishMain;

class TfrmTLMDFileGrep : public QDialog {
    Q_OBJECT
public:
    enum : int { FindPage = 0, ReplacePage = 1, DatePage = 2 };

    explicit TfrmTLMDFileGrep(TOrvishMain *Main, QWidget *Parent = nullptr);
    ~TfrmTLMDFileGrep() override;

    QTabWidget *PageControl1 = nullptr;
    QLabel *LMDSimpleLabel1 = nullptr;
    QLabel *dirlabel = nullptr;
    QTreeWidget *fl = nullptr;
    TFileGrep *lf = nullptr;

    // Find page.
    THistoryCombo *EditFileMasks = nullptr;
    THistoryCombo *EditContent = nullptr;
    QLineEdit *EditStartDir = nullptr;
    QRadioButton *rbproject = nullptr;
    QRadioButton *rbdirectory = nullptr;
    QCheckBox *RecurseSubDirs = nullptr;
    QCheckBox *ww = nullptr;
    QCheckBox *cs = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Replace page.
    THistoryCombo *EditContent2 = nullptr;
    THistoryCombo *replace2 = nullptr;
    QComboBox *EditFileMasks2 = nullptr;
    QLineEdit *EditStartDir2 = nullptr;
    QRadioButton *rbproject2 = nullptr;
    QRadioButton *rbdirectory2 = nullptr;
    QCheckBox *RecurseSubDirs2 = nullptr;
    QCheckBox *ww2 = nullptr;
    QCheckBox *cs2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;

    // Date page: Min is the window's start, Max its end.
    QCheckBox *cbCreated = nullptr;
    QCheckBox *cbAccessed = nullptr;
    QCheckBox *cbModified = nullptr;
    QGroupBox *gbCreated = nullptr;
    QGroupBox *gbAccessed = nullptr;
    QGroupBox *gbModified = nullptr;
    QDateEdit *MinC = nullptr, *MaxC = nullptr, *MinA = nullptr, *MaxA = nullptr, *MinM = nullptr, *MaxM = nullptr;
    QTimeEdit *MinCT = nullptr, *MaxCT = nullptr, *MinAT = nullptr, *MaxAT = nullptr, *MinMT = nullptr, *MaxMT = nullptr;
    QLineEdit *MinSize = nullptr;
    QLineEdit *MaxSize = nullptr;

    // Shows the dialog modally on Page (through the prompts service).
    TModalResult Execute(int Page);

    void Button1Click();
    void Button3Click();
    void Button2Click();
    void flDblClick();

    // Closing the dialog stops a running walk.
    void reject() override;

    // True while a walk runs.
    bool Searching() const { return FSearchPage >= 0; }

private:
    void FormCreate();
    QWidget *CreateSearchPage(int Page);
    QWidget *CreateDatePage();
    // Starts a walk from the controls of Page; the page's own checks come first.
    void StartSearch(int Page);
    TFileGrepSettings SettingsOf(int Page) const;
    // Asks before replacing under Folders while open documents there have unsaved changes.
    bool ConfirmUnsavedDocuments(const TFileGrepSettings &Settings);
    void ChooseFolder(QLineEdit *Edit);
    void SetButtons(int Page, bool Running);

    void lfFound(const TGrepFoundFile &File);
    // Lists the reported files a slice of time at a time, so that a burst of reports never holds
    // the window; the end of the walk is handled once every row is listed.
    void AddPendingRows();
    // The counter label for the rows listed so far.
    void UpdateCounter();
    void lfDirChange(const QString &Dir);
    void lfFinished(const TGrepSummary &Summary);
    void lfCancel();

    QPointer<TOrvishMain> FMain;
    int FSearchPage = -1;
    QString FSearchText;
    bool FSearchMatchCase = false;
    std::vector<TGrepFoundFile> FPending;
    std::size_t FPendingAt = 0;
    QString FPendingDir;
    QTimer *FRowTimer = nullptr;
    // The end of the walk, waiting for the last rows.
    std::optional<TGrepSummary> FFinished;
    bool FCancelled = false;
};

