/*
 * Runs the find and replace in files dialog and feeds what the worker TFileGrep reports into its
 * list. StartSearch checks the input, copies the controls into a TFileGrepSettings and starts the
 * walk; the worker's signals just store what arrived and start FRowTimer. AddPendingRows then
 * moves the stored files into the list in short slices and, once the list has caught up, passes
 * the end of the walk to lfFinished or lfCancel. FSearchPage holds the page being searched and
 * goes back to -1 at either end.
 */
#include "FileGrepDialog.h"

#include "DialogParts.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "HistoryCombo.h"
#include "OrvishMain.h"
#include "Prompts.h"
#include "Registry.h"
#include "SearchResults.h"

#include "Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// The worker delivers UTC times. The conversion comes before date and time are split because it
// can change the day: 23:30 UTC on 1 May is 01:30 on 2 May at UTC+2.
QString DateTimeText(const QDateTime &Time)
{
    const QLocale locale;
    const QDateTime local = Time.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(local.time(), QLocale::LongFormat);
}

// The result is in local time, yet it compares correctly with the worker's UTC times, because
// QDateTime compares moments and not clock readings.
QDateTime Bound(const QDateEdit *Date, const QTimeEdit *Time)
{
    return QDateTime(Date->date(), Time->time());
}

// Enables or disables every control inside Parent, however deep.
void SetChildrenEnabled(QWidget *Parent, bool Enabled)
{
    // Parent itself keeps its state; findChildren searches recursively, so the inner editors of
    // the date fields are switched too.
    for (QWidget *child : Parent->findChildren<QWidget *>())
        child->setEnabled(Enabled);
}

// The folder a file name lies in (ends without "/"), its links resolved where it exists.
QString CanonicalFolder(const QString &Folder)
{
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then
    // still gives ConfirmUnsavedDocuments something to compare.
    const QString canonical = QFileInfo(Folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(Folder).absoluteFilePath()) : canonical;
}

} // namespace

// The tab order matters, because Execute uses its page number directly as the tab index.
// FormCreate comes last, since it uses the controls and the worker made here.
TfrmTLMDFileGrep::TfrmTLMDFileGrep(TOrvishMain *Main, QWidget *Parent) : QDialog(Parent), FMain(Main)
{
    setObjectName(QStringLiteral("frmTLMDFileGrep"));
    setWindowTitle(QStringLiteral("File Search Utility"));
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(CreateSearchPage(FindPage), QStringLiteral("Find in files"));
    PageControl1->addTab(CreateSearchPage(ReplacePage), QStringLiteral("Replace in Files"));
    PageControl1->addTab(CreateDatePage(), QStringLiteral("Date && Time"));
    layout->addWidget(PageControl1);

    auto *bar = new QHBoxLayout;
    LMDSimpleLabel1 = Named(new QLabel(QStringLiteral("Found: 0"), this), "LMDSimpleLabel1");
    dirlabel = Named(new QLabel(this), "dirlabel");
    dirlabel->setTextFormat(Qt::PlainText);
    bar->addWidget(LMDSimpleLabel1);
    bar->addWidget(dirlabel, 1);
    layout->addLayout(bar);

    fl = Named(new QTreeWidget(this), "fl");
    SetupSearchResultList(fl);
    layout->addWidget(fl, 1);
    connect(fl, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { app::Guarded("flDblClick", [this] { flDblClick(); }); });

    lf = new TFileGrep(this);
    lf->setObjectName(QStringLiteral("lf"));
    FormCreate();
}

// Cancel only sets a flag, so the wait has to follow; ULONG_MAX means no time limit. After it the
// worker thread no longer runs while the dialog's parts are destroyed.
TfrmTLMDFileGrep::~TfrmTLMDFileGrep()
{
    lf->Cancel();
    lf->Wait(ULONG_MAX);
}

// Builds the find or the replace page from the same parts. The shared controls are made as locals
// and then stored in the fields of that page, from which SettingsOf and StartSearch choose by page
// number.
QWidget *TfrmTLMDFileGrep::CreateSearchPage(int Page)
{
    const bool find = Page == FindPage;
    auto *page = new QWidget;
    page->setObjectName(find ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
    auto *form = new QFormLayout;
    auto *content = new THistoryCombo(find ? QStringLiteral("edit2") : QStringLiteral("edit3"), page);
    content->setObjectName(find ? QStringLiteral("EditContent") : QStringLiteral("EditContent2"));
    QComboBox *masks = nullptr;
    if (find) {
        EditContent = content;
        EditFileMasks = Named(new THistoryCombo(QStringLiteral("edit5"), page), "EditFileMasks");
        masks = EditFileMasks;
        form->addRow(QStringLiteral("FileMasks "), masks);
        form->addRow(QString(), new QLabel(QStringLiteral("(you can separate extensions by ; e.g. *.php; *.html )")));
        form->addRow(QStringLiteral("Text to find"), content);
    } else {
        EditContent2 = content;
        replace2 = Named(new THistoryCombo(QStringLiteral("edit4"), page), "replace2");
        // A plain combo box: unlike the THistoryCombo fields it takes no part in LoadHistory and
        // AddCurrentText.
        EditFileMasks2 = Named(new QComboBox(page), "EditFileMasks2");
        EditFileMasks2->setEditable(true);
        masks = EditFileMasks2;
        form->addRow(QStringLiteral("Text to find"), content);
        form->addRow(QStringLiteral("Replace with"), replace2);
        form->addRow(QStringLiteral("FileMasks "), masks);
        form->addRow(QString(), new QLabel(QStringLiteral("(separate extensions by ; e.g. *.php; *.html )")));
    }
    masks->setEditText(QStringLiteral("*.php"));

    auto *location = new QGroupBox(QStringLiteral("Files location"), page);
    auto *locationLayout = new QVBoxLayout(location);
    auto *folderRow = new QHBoxLayout;
    auto *folder = new QLineEdit(location);
    folder->setObjectName(find ? QStringLiteral("EditStartDir") : QStringLiteral("EditStartDir2"));
    auto *browse = new QToolButton(location);
    browse->setObjectName(find ? QStringLiteral("EditStartDirButton") : QStringLiteral("EditStartDir2Button"));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this, folder] { app::Guarded("ChooseFolder", [&] { ChooseFolder(folder); }); });
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(browse);
    auto *project = new QRadioButton(QStringLiteral("Active project"), location);
    auto *directory = new QRadioButton(QStringLiteral("Directory"), location);
    directory->setChecked(true);
    auto *recurse = new QCheckBox(QStringLiteral("Include Subfolders"), location);
    recurse->setChecked(true);
    locationLayout->addWidget(directory);
    locationLayout->addLayout(folderRow);
    locationLayout->addWidget(project);
    locationLayout->addWidget(recurse);

    auto *whole = new QCheckBox(QStringLiteral("Whole words only"), page);
    auto *matchCase = new QCheckBox(QStringLiteral("Match Case"), page);
    auto *start = new QPushButton(QStringLiteral("Start"), page);
    auto *stop = new QPushButton(QStringLiteral("Stop"), page);
    stop->setEnabled(false);
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one. With this
    // off, Enter does not start a search or a replacement.
    start->setAutoDefault(false);
    stop->setAutoDefault(false);
    connect(stop, &QPushButton::clicked, this, [this] { app::Guarded("Button2Click", [this] { Button2Click(); }); });

    if (find) {
        EditStartDir = folder;
        rbproject = Named(project, "rbproject");
        rbdirectory = Named(directory, "rbdirectory");
        RecurseSubDirs = Named(recurse, "RecurseSubDirs");
        ww = Named(whole, "ww");
        cs = Named(matchCase, "cs");
        Button1 = Named(start, "Button1");
        Button2 = Named(stop, "Button2");
        connect(start, &QPushButton::clicked, this, [this] { app::Guarded("Button1Click", [this] { Button1Click(); }); });
    } else {
        EditStartDir2 = folder;
        rbproject2 = Named(project, "rbproject2");
        rbdirectory2 = Named(directory, "rbdirectory2");
        RecurseSubDirs2 = Named(recurse, "RecurseSubDirs2");
        ww2 = Named(whole, "ww2");
        cs2 = Named(matchCase, "cs2");
        Button3 = Named(start, "Button3");
        Button4 = Named(stop, "Button4");
        connect(start, &QPushButton::clicked, this, [this] { app::Guarded("Button3Click", [this] { Button3Click(); }); });
    }

    auto *options = new QHBoxLayout;
    options->addWidget(whole);
    options->addWidget(matchCase);
    options->addStretch(1);
    options->addWidget(start);
    options->addWidget(stop);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(form);
    pageLayout->addWidget(location);
    pageLayout->addLayout(options);
    pageLayout->addStretch(1);
    return page;
}

QWidget *TfrmTLMDFileGrep::CreateDatePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto *layout = new QVBoxLayout(page);
    const QDate date(1998, 9, 11);
    // Builds one check box with its Min and Max rows. The pointers are taken by reference so that
    // one call fills the fields of one date, which SettingsOf reads.
    const auto group = [&](const char *Caption, const char *BoxName, const char *GroupName, QCheckBox *&Box,
                           QGroupBox *&Group, std::array<const char *, 4> Names, QDateEdit *&MinDate,
                           QTimeEdit *&MinTime, QDateEdit *&MaxDate, QTimeEdit *&MaxTime) {
        Box = Named(new QCheckBox(QLatin1String(Caption), page), BoxName);
        Group = Named(new QGroupBox(page), GroupName);
        auto *grid = new QFormLayout(Group);
        MinDate = Named(new QDateEdit(date, Group), Names[0]);
        MinTime = Named(new QTimeEdit(QTime(10, 21, 3), Group), Names[1]);
        MaxDate = Named(new QDateEdit(date, Group), Names[2]);
        MaxTime = Named(new QTimeEdit(QTime(10, 21, 3), Group), Names[3]);
        for (QDateEdit *edit : {MinDate, MaxDate}) {
            edit->setCalendarPopup(true);
            edit->setTime(QTime(10, 20, 43));
        }
        for (QTimeEdit *edit : {MinTime, MaxTime})
            edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        auto *minRow = new QHBoxLayout;
        minRow->addWidget(MinDate);
        minRow->addWidget(MinTime);
        auto *maxRow = new QHBoxLayout;
        maxRow->addWidget(MaxDate);
        maxRow->addWidget(MaxTime);
        grid->addRow(QStringLiteral("Min"), minRow);
        grid->addRow(QStringLiteral("Max"), maxRow);
        layout->addWidget(Box);
        layout->addWidget(Group);
        // The connection below outlives this call, so it captures a copy of the pointer, not the
        // reference parameter.
        QGroupBox *target = Group;
        connect(Box, &QCheckBox::toggled, this, [target](bool On) { app::Guarded("SetChildrenEnabled", [&] { SetChildrenEnabled(target, On); }); });
    };
    group("Created", "cbCreated", "gbCreated", cbCreated, gbCreated, {"MinC", "MinCT", "MaxC", "MaxCT"}, MinC, MinCT,
          MaxC, MaxCT);
    group("Accessed", "cbAccessed", "gbAccessed", cbAccessed, gbAccessed, {"MinA", "MinAT", "MaxA", "MaxAT"}, MinA,
          MinAT, MaxA, MaxAT);
    group("Modified", "cbModified", "gbModified", cbModified, gbModified, {"MinM", "MinMT", "MaxM", "MaxMT"}, MinM,
          MinMT, MaxM, MaxMT);
    // Without a birth time in the file system, the status-change time stands in for it.
    const QString createdTip = QStringLiteral(
        "The time the file was created where the file system records it; otherwise the time its status last changed");
    cbCreated->setToolTip(createdTip);
    gbCreated->setToolTip(createdTip);

    // The attribute and size limits apply with their fixed values and are not shown.
    auto *hidden = new QWidget(page);
    hidden->setObjectName(QStringLiteral("LimitsPanel"));
    auto *hiddenLayout = new QVBoxLayout(hidden);
    auto *attributes = Named(new QListWidget(hidden), "Attributes");
    attributes->addItems({QStringLiteral("ReadOnly"), QStringLiteral("Hidden"), QStringLiteral("System"),
                          QStringLiteral("Archive")});
    auto *anyAttributes = Named(new QCheckBox(QStringLiteral("Do not limit search by attributes"), hidden), "cbAnyAttributes");
    anyAttributes->setChecked(true);
    // SettingsOf reads these two texts although the panel is hidden; 0 means no limit for the
    // worker.
    MinSize = Named(new QLineEdit(QStringLiteral("0"), hidden), "MinSize");
    MaxSize = Named(new QLineEdit(QStringLiteral("0"), hidden), "MaxSize");
    auto *threaded = Named(new QCheckBox(QStringLiteral("Threaded"), hidden), "cbThreaded");
    threaded->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{attributes, anyAttributes, MinSize, MaxSize, threaded})
        hiddenLayout->addWidget(w);
    hidden->hide();
    layout->addWidget(hidden);
    layout->addStretch(1);
    return page;
}

void TfrmTLMDFileGrep::FormCreate()
{
    // A single-shot timer of interval 0 runs its slot from the event loop. Starting it once for
    // several signals gathers them into one update of the list.
    FRowTimer = new QTimer(this);
    FRowTimer->setSingleShot(true);
    FRowTimer->setInterval(0);
    connect(FRowTimer, &QTimer::timeout, this, [this] { app::Guarded("lfFound", [this] { AddPendingRows(); }); });
    // The worker emits from its own thread; with this dialog as context Qt queues the call into
    // the GUI thread, so the handlers can use its fields without a lock. Files that arrive after
    // the search has ended are dropped.
    connect(lf, &TFileGrep::Found, this, [this](const TGrepFoundFile &File) {
        if (!Searching())
            return;
        FPending.push_back(File);
        if (!FRowTimer->isActive())
            FRowTimer->start();
    });
    connect(lf, &TFileGrep::FolderChanged, this, [this](const QString &Dir) {
        FPendingDir = Dir;
        if (!FRowTimer->isActive())
            FRowTimer->start();
    });
    connect(lf, &TFileGrep::Finished, this, [this](const TGrepSummary &Summary) {
        // The end is stored, not handled here, because files found earlier may still wait in
        // FPending.
        FFinished = Summary;
        if (!FRowTimer->isActive())
            FRowTimer->start();
    });
    connect(lf, &TFileGrep::Cancelled, this, [this] {
        FCancelled = true;
        if (!FRowTimer->isActive())
            FRowTimer->start();
    });
    dirlabel->clear();
    // The date boxes start unchecked and have sent no toggled signal, so the groups are disabled
    // here to match.
    for (QGroupBox *group : {gbCreated, gbAccessed, gbModified})
        SetChildrenEnabled(group, false);
    for (THistoryCombo *combo : {EditContent, EditFileMasks, EditContent2, replace2}) {
        // The text is saved before the history is loaded and put back afterwards, so the loaded
        // list does not decide what the field shows.
        const QString text = combo->currentText();
        combo->LoadHistory();
        combo->setEditText(combo == EditFileMasks ? QStringLiteral("*.php") : text);
    }
    TRegistry registry;
    if (registry.OpenKeyReadOnly(ProgramRegistryKey())) {
        EditStartDir->setText(registry.ReadString(QStringLiteral("search")));
        EditStartDir2->setText(registry.ReadString(QStringLiteral("replace")));
    }
}

TModalResult TfrmTLMDFileGrep::Execute(int Page)
{
    PageControl1->setCurrentIndex(Page);
    return platform::Prompts().ShowModal(this);
}

void TfrmTLMDFileGrep::ChooseFolder(QLineEdit *Edit)
{
    QString folder = Edit->text();
    if (platform::Prompts().SelectFolder(QStringLiteral("Select folder"), folder))
        Edit->setText(QDir::toNativeSeparators(folder));
}

// A page other than ReplacePage counts as the find page, which covers the date tab's index that
// lfCancel may pass.
void TfrmTLMDFileGrep::SetButtons(int Page, bool Running)
{
    QPushButton *start = Page == ReplacePage ? Button3 : Button1;
    QPushButton *stop = Page == ReplacePage ? Button4 : Button2;
    start->setEnabled(!Running);
    stop->setEnabled(Running);
}

// Copies the controls into a plain value, so that the worker reads no widget and later edits do
// not reach a running walk. The size and date limits are common to both pages.
TFileGrepSettings TfrmTLMDFileGrep::SettingsOf(int Page) const
{
    const bool find = Page == FindPage;
    TFileGrepSettings settings;
    settings.FileMasks = find ? EditFileMasks->currentText() : EditFileMasks2->currentText();
    settings.Dirs = find ? EditStartDir->text() : EditStartDir2->text();
    settings.RecurseSubDirs = (find ? RecurseSubDirs : RecurseSubDirs2)->isChecked();
    settings.SearchString = find ? EditContent->currentText() : EditContent2->currentText();
    settings.MatchCase = (find ? cs : cs2)->isChecked();
    settings.WholeWordsOnly = (find ? ww : ww2)->isChecked();
    // toLongLong gives 0 for a text that is not a number, and 0 is no limit.
    settings.MinSize = MinSize->text().toLongLong();
    settings.MaxSize = MaxSize->text().toLongLong();
    // The bounds are filled in even when the box is off; the worker ignores them while On is
    // false.
    settings.Created = {cbCreated->isChecked(), Bound(MinC, MinCT), Bound(MaxC, MaxCT)};
    settings.Accessed = {cbAccessed->isChecked(), Bound(MinA, MinAT), Bound(MaxA, MaxAT)};
    settings.Modified = {cbModified->isChecked(), Bound(MinM, MinMT), Bound(MaxM, MaxMT)};
    settings.Replace = !find;
    settings.ReplaceWith = find ? QString() : replace2->currentText();
    return settings;
}

void TfrmTLMDFileGrep::Button1Click()
{
    StartSearch(FindPage);
}

void TfrmTLMDFileGrep::Button3Click()
{
    StartSearch(ReplacePage);
}

// The input is checked first, then the state of the last walk is cleared, the settings are
// completed and the worker is started. Once FSearchPage is set, an early exit has to go through
// lfCancel, which clears it and enables Start again.
void TfrmTLMDFileGrep::StartSearch(int Page)
{
    if (Searching())
        return;
    const bool find = Page == FindPage;
    THistoryCombo *content = find ? EditContent : EditContent2;
    if (content->currentText().isEmpty()) {
        if (find) {
            platform::Prompts().MessageDlg(QStringLiteral("Please enter text to find"), mtWarning, mbOK);
            content->setFocus();
        } else {
            platform::Prompts().MessageDlg(QStringLiteral("Please enter Text to find"), mtInformation, mbOK);
        }
        return;
    }
    if (!find
        && platform::Prompts().MessageDlg(QStringLiteral("This operation cannot be undone.Continue?"), mtConfirmation,
                                          mbOKCancel)
               != mrOk)
        return;

    FSearchPage = Page;
    // What an earlier walk left behind must not reach the new search: a leftover FCancelled, for
    // one, would make the next timer run call lfCancel.
    FPending.clear();
    FPendingAt = 0;
    FPendingDir.clear();
    FFinished.reset();
    FCancelled = false;
    // Taken once, because the fields can be edited during the walk while the rows and the counter
    // must name the text searched.
    FSearchText = content->currentText();
    FSearchMatchCase = (find ? cs : cs2)->isChecked();
    SetButtons(Page, true);
    fl->clear();
    LMDSimpleLabel1->setText(QStringLiteral("Found: 0"));
    TFileGrepSettings settings = SettingsOf(Page);

    QRadioButton *project = find ? rbproject : rbproject2;
    if (project->isChecked()) {
        if (!FMain || FMain->cbprojects->currentIndex() < 0) {
            platform::Prompts().MessageDlg(QStringLiteral("No active projects.Please select project or directory"),
                                           mtInformation, mbOK);
            lfCancel();
            return;
        }
        if (auto *path = FMain->findChild<QLineEdit *>(QStringLiteral("cbProjectpath")))
            settings.Dirs = path->text();
    }
    // Comes after the project's path is settled, since it compares the open documents with the
    // folders to be walked.
    if (!find && !ConfirmUnsavedDocuments(settings)) {
        lfCancel();
        return;
    }

    // What was searched is remembered; a failed write of the histories only loses them.
    try {
        content->AddCurrentText();
        if (find) {
            EditFileMasks->AddCurrentText();
        } else {
            replace2->AddCurrentText();
        }
        // A project search leaves the remembered folder as it was.
        if (!project->isChecked()) {
            TRegistry registry;
            if (registry.OpenKey(ProgramRegistryKey(), true))
                registry.WriteString(find ? QStringLiteral("search") : QStringLiteral("replace"),
                                     (find ? EditStartDir : EditStartDir2)->text());
        }
    } catch (const Exception &error) {
        app::Log(QStringLiteral("File search history not saved: %1").arg(error.Message()));
    }
    // Started last: from here on files may be rewritten, so the questions must have been answered.
    // The walk runs in its own thread and reports through the signals.
    lf->Start(settings);
}

// Lists the modified documents whose files the replacement could reach and asks whether to go on;
// with none, or without a main window, it returns true unasked. A document counts when its name
// passes the masks and its folder matches a searched one.
bool TfrmTLMDFileGrep::ConfirmUnsavedDocuments(const TFileGrepSettings &Settings)
{
    if (!FMain)
        return true;
    const TFileMasks masks(Settings.FileMasks);
    QStringList folders;
    for (const QString &dir : Settings.Dirs.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!dir.trimmed().isEmpty())
            folders << CanonicalFolder(dir.trimmed());
    QStringList names;
    for (int i = 0; i < FMain->GetFrameCount(); ++i) {
        TEditorFrame *frame = FMain->GetFrame(i);
        // An untitled document has no file to rewrite, and an unmodified one can simply be
        // reloaded by lfFinished.
        if (frame->IsUntitled() || !frame->GetModified())
            continue;
        const QFileInfo info(frame->FFileName);
        if (!masks.Matches(info.fileName()))
            continue;
        // Both sides are resolved through links, so a document opened by a linked path is still
        // matched with its real folder.
        const QString folder = CanonicalFolder(info.absolutePath());
        const bool under = std::any_of(folders.cbegin(), folders.cend(), [&](const QString &Root) {
            // The added slash keeps siblings out: with Root /srv/www and subfolders included,
            // /srv/www/inc matches and /srv/www2 does not.
            return folder == Root || (Settings.RecurseSubDirs && folder.startsWith(Root + QLatin1Char('/')));
        });
        if (under)
            names << QDir::toNativeSeparators(frame->FFileName);
    }
    if (names.isEmpty())
        return true;
    return platform::Prompts().MessageDlg(
               QStringLiteral("These open documents have unsaved changes:\n%1\n\nThe replacement changes their "
                              "files only; saving these documents afterwards would undo it.\nContinue?")
                   .arg(names.join(QLatin1Char('\n'))),
               mtWarning, mbOKCancel)
           == mrOk;
}

void TfrmTLMDFileGrep::reject()
{
    // Closing the dialog ends its walk.
    lf->Cancel();
    // Cancel does not wait: the dialog closes while the worker runs on to its next check of the
    // flag.
    QDialog::reject();
}

// Serves the Stop button of both pages. The buttons change back later, in lfCancel, after the
// files found before the stop have been listed.
void TfrmTLMDFileGrep::Button2Click()
{
    lf->Cancel();
}

// Adds waiting files for about 8 ms, then returns to the event loop so the window stays
// responsive. With 5000 files waiting and 1200 added in the first slice, FPendingAt is 1200, the
// timer is restarted and the next run goes on from that index. The end of the walk is handled only
// when nothing waits any more.
void TfrmTLMDFileGrep::AddPendingRows()
{
    QElapsedTimer slice;
    slice.start();
    if (!FPendingDir.isEmpty()) {
        lfDirChange(FPendingDir);
        FPendingDir.clear();
    }
    while (FPendingAt < FPending.size() && slice.elapsed() < 8)
        lfFound(FPending[FPendingAt++]);
    UpdateCounter();
    if (FPendingAt < FPending.size()) {
        FRowTimer->start();
        return;
    }
    FPending.clear();
    FPendingAt = 0;
    if (FFinished) {
        // Copied and reset before the call: lfFinished opens a message box, whose event loop can
        // run this timer again, and the same end must not be handled twice.
        const TGrepSummary summary = *FFinished;
        FFinished.reset();
        lfFinished(summary);
    } else if (FCancelled) {
        FCancelled = false;
        lfCancel();
    }
}

void TfrmTLMDFileGrep::lfFound(const TGrepFoundFile &File)
{
    if (!Searching())
        return;
    auto *row = new QTreeWidgetItem;
    row->setText(0, File.Name);
    row->setText(1, File.Dir);
    row->setText(2, FSearchText);
    row->setText(3, QString::number(File.Size));
    row->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    row->setText(4, DateTimeText(File.Created));
    row->setText(5, DateTimeText(File.Accessed));
    row->setText(6, DateTimeText(File.Modified));
    // Dir ends with a slash, so joining gives the full path, which flDblClick reads back.
    row->setData(0, srFileName, File.Dir + File.Name);
    row->setData(0, srMatchCase, FSearchMatchCase);
    fl->addTopLevelItem(row);
}

void TfrmTLMDFileGrep::UpdateCounter()
{
    if (!Searching())
        return;
    const int rows = fl->topLevelItemCount();
    if (FSearchPage == ReplacePage)
        LMDSimpleLabel1->setText(QStringLiteral("Search string '") + FSearchText + QStringLiteral("' ")
                                 + QStringLiteral("replaced in %1").arg(rows) + QStringLiteral(" files"));
    else
        LMDSimpleLabel1->setText(QStringLiteral("Found: %1").arg(rows));
}

void TfrmTLMDFileGrep::lfDirChange(const QString &Dir)
{
    if (Searching())
        dirlabel->setText(QDir::toNativeSeparators(Dir));
}

// Ends a complete walk: reloads the open documents whose files were rewritten, reports, hands the
// rows to ShowSearchResults and closes the dialog. FSearchPage is cleared before the message box
// opens; page keeps its value for the wording and the buttons.
void TfrmTLMDFileGrep::lfFinished(const TGrepSummary &Summary)
{
    const int page = FSearchPage;
    FSearchPage = -1;
    const int rows = fl->topLevelItemCount();
    QString message = QString::number(rows)
                      + (page == FindPage ? QStringLiteral(" item/s found.Finished!") : QStringLiteral(" item/s replaced.Finished!"));
    if (!Summary.Failures.isEmpty())
        message += QStringLiteral("\n\nThese files could not be replaced:\n") + Summary.Failures.join(QLatin1Char('\n'));
    // Open documents follow their rewritten files, unless they hold changes of their own.
    if (FMain && !Summary.Replaced.isEmpty()) {
        QStringList kept;
        for (int i = 0; i < FMain->GetFrameCount(); ++i) {
            TEditorFrame *frame = FMain->GetFrame(i);
            const bool changed = std::any_of(Summary.Replaced.cbegin(), Summary.Replaced.cend(),
                                             [frame](const QString &File) { return frame->IsSameFile(File); });
            if (!changed)
                continue;
            // Reloading would throw away the user's changes, so the document keeps its text and is
            // named in the message.
            if (frame->GetModified()) {
                kept << QDir::toNativeSeparators(frame->FFileName);
                continue;
            }
            // Caught for each document, so one failed reload does not keep the others from
            // following their files.
            try {
                frame->LoadFromFile(frame->FFileName);
            } catch (const EFileError &error) {
                kept << QDir::toNativeSeparators(frame->FFileName) + QStringLiteral(": ") + error.Message();
            }
        }
        if (!kept.isEmpty())
            message += QStringLiteral("\n\nThese open documents have unsaved changes and still show the old text:\n")
                       + kept.join(QLatin1Char('\n'));
    }
    platform::Prompts().MessageDlg(message, mtCustom, mbOK);
    if (rows > 0 && FMain) {
        QList<QTreeWidgetItem *> items;
        for (int i = 0; i < rows; ++i)
            items << fl->topLevelItem(i);
        ShowSearchResults(*FMain, items);
    }
    SetButtons(page, false);
    dirlabel->clear();
    accept();
}

// Ends a search without a result, either after Cancelled or when StartSearch gives up before the
// walk. It shows no message, does not close the dialog and leaves the rows found so far in the
// list.
void TfrmTLMDFileGrep::lfCancel()
{
    const int page = FSearchPage;
    FSearchPage = -1;
    // With no search recorded, the open tab decides which buttons are reset.
    SetButtons(page < 0 ? PageControl1->currentIndex() : page, false);
    if (page != ReplacePage)
        dirlabel->clear();
}

// Works during a walk too, which is cancelled because the dialog is about to close. accept comes
// after OpenFile, so an exception from it leaves the dialog open.
void TfrmTLMDFileGrep::flDblClick()
{
    QTreeWidgetItem *row = fl->currentItem();
    if (!row || !FMain)
        return;
    const QString fileName = row->data(0, srFileName).toString();
    lf->Cancel();
    FMain->OpenFile(fileName);
    accept();
}
