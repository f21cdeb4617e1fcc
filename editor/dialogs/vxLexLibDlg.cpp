/*
 * Presents the lexers of a library as rows and changes the library through toolbar actions, check
 * boxes and dragging. Each row holds a guarded pointer to its lexer; the handlers take the lexer
 * of the selected row, work on it or the library, and bring the rows up to date with Refill or,
 * for one lexer, ShowRow. Toolbar handlers other than Close run through Guarded, which reports an
 * Exception and refreshes the buttons. InstallLexerLibraryDialog has to be called once before the
 * CustomizeLibrary hook opens this window.
 */
#include "vxLexLibDlg.h"

#include "vxEventGuard.h"
#include "vxItemDragMover.h"
#include "vxSyntAnalDialogHooks.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalSubLexers.h"

#include "Exception.h"
#include "Methods.h"
#include "Prompts.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The library filter matches the extension in any case: file choosers compare masks by case.
const QString LibraryFilter = QStringLiteral("Lexer Library (*.LXL)|*.[Ll][Xx][Ll]|All files (*.*)|*.*");
const QString LexerFilter = QStringLiteral("Lexer config (*.lcf)|*.lcf|All files (*.*)|*.*");

// The order must match CellsOf and the header labels, because ShowRow uses these values as indexes
// into the cells. ColumnCount stays last, so that it equals the number of columns, 6 here.
enum TColumn { colName, colExtentions, colNs, colNt, colNb, colSL, ColumnCount };

// A list row that knows its lexer. The guarded pointer turns null when the lexer is deleted before
// its row.
class TLexerRow : public QTreeWidgetItem {
public:
    explicit TLexerRow(TLibSyntAnalyzer *Lexer) : Lexer(Lexer) {}
    QPointer<TLibSyntAnalyzer> Lexer;
};

// The cast relies on the list holding nothing but TLexerRow items, which Refill creates. The
// answer is null both for no row and for a row whose lexer is gone.
TLibSyntAnalyzer *LexerOf(QTreeWidgetItem *Row)
{
    return Row ? static_cast<TLexerRow *>(Row)->Lexer.data() : nullptr;
}

QAction *Action(const QString &Caption, const char *Name, QStyle::StandardPixmap Icon, QWidget *Parent)
{
    auto *action = new QAction(Parent->style()->standardIcon(Icon), Caption, Parent);
    action->setObjectName(QLatin1String(Name));
    return action;
}

// Asks for a library file with the chooser of the given title, starting at the library's file when
// it has one; an empty name when the user cancels.
QString AskLibraryFile(const QString &Title, bool Open, const QString &Current)
{
    TFileDialogRequest request;
    request.Title = Title;
    request.Filter = LibraryFilter;
    request.DefaultExt = QStringLiteral("lxl");
    if (!Current.isEmpty()) {
        const QFileInfo file(Current);
        request.InitialDir = file.absolutePath();
        request.FileName = file.fileName();
    }
    const bool chosen = Open ? platform::Prompts().OpenFileDialog(request) : platform::Prompts().SaveFileDialog(request);
    return chosen ? request.FileName : QString();
}

// Cells hold user text.
QString EscapeCell(QString Text)
{
    // The ampersand has to be replaced first. Done last, it would hit the entities just written,
    // and "<" would end as "&amp;lt;" instead of "&lt;".
    Text.replace(u'&', QStringLiteral("&amp;"));
    Text.replace(u'<', QStringLiteral("&lt;"));
    Text.replace(u'>', QStringLiteral("&gt;"));
    return Text;
}

// Gives the texts of one lexer in TColumn order, shared by the list rows and the overview so that
// both show the same values.
QStringList CellsOf(const TSyntAnalyzer *Lexer)
{
    return {Lexer->LexerName(),
            Lexer->Extentions(),
            QString::number(Lexer->Formats()->Count()),
            QString::number(Lexer->TokenRules()->Count()),
            QString::number(Lexer->BlockRules()->Count()),
            QString::number(Lexer->SubAnalyzers()->Count())};
}

// The owner of a scratch library: it offers the methods of the real library's owner, so that
// event bindings in the file read as they would there.
class TScratchOwner : public TComponent, public IMethodProvider {
public:
    explicit TScratchOwner(const QObject *Model)
    {
        // The cast goes from the QObject side to the interface. A null owner, or one that offers
        // no methods, leaves FMethods null.
        if (const auto *provider = dynamic_cast<const IMethodProvider *>(Model))
            FMethods = provider->MethodTable();
    }
    const TMethodTable *MethodTable() const override { return FMethods; }

private:
    const TMethodTable *FMethods = nullptr;
};

// Opens the lexer dialog on Lexer; true when the lexer came out changed: closed with OK, or
// applied before the dialog was cancelled.
bool CustomizeKeepsChanges(TSyntAnalyzer &Lexer)
{
    // The lexer is watched because it may be deleted while its dialog is open; the answer is false
    // then. The text saved beforehand reveals changes that were applied before a cancel, and after
    // OK no comparison is made.
    const QPointer<TSyntAnalyzer> lexer(&Lexer);
    const QByteArray before = Lexer.SaveToText();
    const bool ok = Lexer.CustomizeLexer();
    return lexer && (ok || lexer->SaveToText() != before);
}

} // namespace

// ---- Free functions ------------------------------------------------------------------------------

QString LexerLibraryOverview(const TSyntaxManager &Library, const QString &Date)
{
    QString text;
    for (int i = 0; i < Library.AnalyzerCount(); ++i) {
        // Each lexer becomes one table row of seven cells, the six list columns and the date. The
        // enclosing table tags are left to the caller, and an empty library gives an empty string.
        QStringList cells = CellsOf(Library.Analyzers(i));
        cells << Date;
        text += QStringLiteral("<tr>");
        for (const QString &cell : cells)
            text += QStringLiteral("<td>%1</td>").arg(EscapeCell(cell));
        text += QStringLiteral("</tr>\r\n");
    }
    return text;
}

void LoadLexerLibraryWhole(TSyntaxManager &Library, const QString &FileName)
{
    // The file is first read into a scratch library that belongs to this local owner. Library is
    // only read from until LoadFromStream at the end, so a file that fails to load in LoadFromFile
    // leaves it unchanged.
    TScratchOwner owner(Library.Owner());
    auto *scratch = new TSyntaxManager(&owner);
    scratch->setObjectName(Library.objectName());
    scratch->LoadFromFile(FileName);
    // The scratch library writes what it read without the faults the user skipped, so the
    // library reads it without a question.
    QByteArray text = scratch->SaveToText();
    QBuffer stream(&text);
    stream.open(QIODevice::ReadOnly);
    Library.LoadFromStream(stream);
}

void ShowLexerLibraryDlg(TSyntaxManager &Library)
{
    // The dialog's parent is the active window; if that is destroyed during the modal run, the
    // dialog goes with it. The pointer is null then, and the delete below does nothing.
    QPointer<TLexerLibraryDlg> dialog = new TLexerLibraryDlg(Library, QApplication::activeWindow());
    platform::Prompts().ShowModal(dialog);
    delete dialog.data();
}

void InstallLexerLibraryDialog()
{
    LexerDialogHooks().CustomizeLibrary = [](TSyntaxManager &Library) { ShowLexerLibraryDlg(Library); };
}

// ---- TLexerLibraryDlg ----------------------------------------------------------------------------

TLexerLibraryDlg::TLexerLibraryDlg(TSyntaxManager &Library, QWidget *Parent) : QDialog(Parent), FLibrary(&Library)
{
    setObjectName(QStringLiteral("LexerLibraryDlg"));
    setWindowTitle(QStringLiteral("Syntax Lexer Library"));

    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FOpen = Action(QStringLiteral("Open lexer library"), "actOpen", QStyle::SP_DialogOpenButton, this);
    FSave = Action(QStringLiteral("Save lexer library"), "actSave", QStyle::SP_DialogSaveButton, this);
    FNew = Action(QStringLiteral("New Lexer"), "actNew", QStyle::SP_FileIcon, this);
    FProperties = Action(QStringLiteral("Lexer properties..."), "actProperties", QStyle::SP_FileDialogDetailedView, this);
    FCopy = Action(QStringLiteral("Create a copy of current lexer"), "actCopy", QStyle::SP_FileLinkIcon, this);
    FImport = Action(QStringLiteral("Import Lexer"), "actImport", QStyle::SP_ArrowDown, this);
    FExport = Action(QStringLiteral("Export Lexer"), "actExport", QStyle::SP_ArrowUp, this);
    FDelete = Action(QStringLiteral("Delete Lexer"), "actDelete", QStyle::SP_TrashIcon, this);
    FClear = Action(QStringLiteral("Clear"), "actClear", QStyle::SP_DialogResetButton, this);
    FClose = Action(QStringLiteral("Close"), "actClose", QStyle::SP_DialogCloseButton, this);
    toolbar->addAction(FOpen);
    toolbar->addAction(FSave);
    toolbar->addSeparator();
    toolbar->addAction(FNew);
    toolbar->addAction(FProperties);
    toolbar->addAction(FCopy);
    toolbar->addSeparator();
    toolbar->addAction(FImport);
    toolbar->addAction(FExport);
    toolbar->addSeparator();
    toolbar->addAction(FDelete);
    toolbar->addAction(FClear);
    toolbar->addSeparator();
    toolbar->addAction(FClose);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("lvLexers"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Extentions"), QStringLiteral("Ns"),
                            QStringLiteral("Nt"), QStringLiteral("Nb"), QStringLiteral("SL")});
    FList->header()->setSectionsClickable(false);
    FList->header()->setSectionResizeMode(colName, QHeaderView::ResizeToContents);
    FList->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(FList, 1);
    resize(424, 320);

    // Wraps a handler in Guarded, since an exception must not travel through Qt's signal delivery.
    // Handlers connected here can simply throw to report a failure.
    auto on = [this](QAction *Action, void (TLexerLibraryDlg::*Handler)()) {
        connect(Action, &QAction::triggered, this, [this, Handler] { Guarded([this, Handler] { (this->*Handler)(); }); });
    };
    on(FOpen, &TLexerLibraryDlg::OpenLibrary);
    on(FSave, &TLexerLibraryDlg::SaveLibrary);
    on(FNew, &TLexerLibraryDlg::NewLexer);
    on(FProperties, &TLexerLibraryDlg::LexerProperties);
    on(FCopy, &TLexerLibraryDlg::CopyLexer);
    on(FImport, &TLexerLibraryDlg::ImportLexer);
    on(FExport, &TLexerLibraryDlg::ExportLexer);
    on(FDelete, &TLexerLibraryDlg::DeleteLexer);
    on(FClear, &TLexerLibraryDlg::ClearLibrary);
    connect(FClose, &QAction::triggered, this, [this] { done(mrClose); });

    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // The check box is in the first column: the space bar toggles it wherever the row was clicked.
    connect(FList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &Current) {
        // NoUpdate moves the current cell and leaves the selection alone. The change signals once
        // more, now with the first column, and stops at this test.
        if (Current.isValid() && Current.column() != colName)
            FList->selectionModel()->setCurrentIndex(Current.siblingAtColumn(colName), QItemSelectionModel::NoUpdate);
    });
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { LexerProperties(); }); });
    connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Row, int Column) {
        // ShowRow sets the texts and the check box with FUpdating on, so what gets past this test
        // is a change made by the user.
        if (FUpdating || Column != colName)
            return;
        // The box shows the opposite of Internal: ticking it passes false, clearing it passes
        // true.
        if (TLibSyntAnalyzer *lexer = LexerOf(Row))
            lexer->SetInternal(Row->checkState(colName) != Qt::Checked);
    });
    // The mover makes itself a child of the view, so no pointer to it is kept. Only the selected
    // row may be dragged, which is why the move callback can ignore the source row and take the
    // selected lexer.
    new TItemDragMover(FList, [this](int Row) {
        QTreeWidgetItem *selected = FList->selectedItems().value(0);
        return selected && FList->indexOfTopLevelItem(selected) == Row;
    }, [this](int, int To) { Guarded([this, To] { MoveSelectedTo(To); }); });

    Refill();
}

TSyntaxManager *TLexerLibraryDlg::Library() const
{
    return FLibrary;
}

// Runs one user action and shows an Exception as a message. The buttons are refreshed after
// success and after a reported failure alike; an exception of another type passes through and
// skips that.
void TLexerLibraryDlg::Guarded(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const Exception &e) {
        platform::Prompts().MessageDlg(e.Message(), mtError, mbOK);
    }
    UpdateActions();
}

TLibSyntAnalyzer *TLexerLibraryDlg::SelectedLexer() const
{
    return LexerOf(FList->selectedItems().value(0));
}

void TLexerLibraryDlg::ShowRow(QTreeWidgetItem *Row, const TLibSyntAnalyzer *Lexer)
{
    // The former value is put back instead of false, because Refill calls this in its loop with
    // the flag already set.
    const bool updating = FUpdating;
    FUpdating = true;
    const QStringList cells = CellsOf(Lexer);
    for (int column = 0; column < ColumnCount; ++column)
        Row->setText(column, cells.at(column));
    Row->setCheckState(colName, Lexer->Internal() ? Qt::Unchecked : Qt::Checked);
    FUpdating = updating;
}

void TLexerLibraryDlg::Refill()
{
    // Remembered by lexer and not by row number, as the rows are replaced and may come back in
    // another order. If the lexer has been deleted the pointer is null, and SelectLexer leaves the
    // new list without a selection.
    const QPointer<TLibSyntAnalyzer> selected(SelectedLexer());
    FUpdating = true;
    {
        // The blocker ends with this block, before SelectLexer runs, so the selection made there
        // is signalled as usual.
        const QSignalBlocker quiet(FList);
        FList->clear();
        QList<QTreeWidgetItem *> rows;
        if (FLibrary)
            for (int i = 0; i < FLibrary->AnalyzerCount(); ++i) {
                auto *row = new TLexerRow(FLibrary->Analyzers(i));
                row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                ShowRow(row, FLibrary->Analyzers(i));
                rows.append(row);
            }
        FList->addTopLevelItems(rows);
    }
    FUpdating = false;
    SelectLexer(selected);
    UpdateActions();
}

// Selects the row of Lexer and scrolls to it. A null lexer, or one without a row, leaves the
// selection as it is.
void TLexerLibraryDlg::SelectLexer(const TSyntAnalyzer *Lexer)
{
    if (!Lexer)
        return;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (LexerOf(FList->topLevelItem(i)) == Lexer) {
            FList->setCurrentItem(FList->topLevelItem(i));
            FList->scrollToItem(FList->topLevelItem(i));
            return;
        }
}

void TLexerLibraryDlg::UpdateActions()
{
    // Four actions need a selected lexer, Clear needs a library with at least one, and the rest
    // need only the library. Close is left out, so it stays available even when the library is
    // gone.
    const bool selected = SelectedLexer() != nullptr;
    FProperties->setEnabled(selected);
    FCopy->setEnabled(selected);
    FExport->setEnabled(selected);
    FDelete->setEnabled(selected);
    FClear->setEnabled(FLibrary && FLibrary->AnalyzerCount() > 0);
    for (QAction *always : {FOpen, FSave, FNew, FImport})
        always->setEnabled(FLibrary != nullptr);
}

void TLexerLibraryDlg::showEvent(QShowEvent *Event)
{
    GuardedHandler("lexer library, show", [&] {
        // The rows are built again at each show, so that changes made to the library since the
        // constructor or the last show appear.
        Refill();
        QDialog::showEvent(Event);
    });
}

bool TLexerLibraryDlg::eventFilter(QObject *Watched, QEvent *Event)
{
    // Ctrl+K is caught on the list before the list handles it, and true keeps it from going
    // further.
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_K && (key->modifiers() & Qt::ControlModifier)) {
            Guarded([this] { CopyOverview(); });
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// ---- Actions -------------------------------------------------------------------------------------

void TLexerLibraryDlg::OpenLibrary()
{
    if (!FLibrary)
        return;
    const QString fileName = AskLibraryFile(QStringLiteral("Open Lexer Library"), true, FLibrary->FileName());
    if (fileName.isEmpty())
        return;
    try {
        // A failed load may already have changed the library, so the rows are rebuilt before the
        // error is passed on. The rethrow leaves the message to Guarded.
        LoadLexerLibraryWhole(*FLibrary, fileName);
    } catch (...) {
        Refill();
        throw;
    }
    Refill();
}

void TLexerLibraryDlg::SaveLibrary()
{
    if (!FLibrary)
        return;
    const QString fileName = AskLibraryFile(QStringLiteral("Save Lexer Library"), false, FLibrary->FileName());
    if (!fileName.isEmpty())
        FLibrary->SaveToFile(fileName);
}

void TLexerLibraryDlg::NewLexer()
{
    if (!FLibrary)
        return;
    // A cancelled lexer leaves the library as it was, unmodified too.
    const bool wasModified = FLibrary->Modified();
    // The lexer joins the library before its dialog opens. An exception and a cancel therefore
    // both have to take it out again, with the modified flag as it was read before this call.
    QPointer<TLibSyntAnalyzer> lexer = FLibrary->AddAnalyzer();
    bool kept = false;
    try {
        kept = CustomizeKeepsChanges(*lexer);
    } catch (...) {
        DropNewLexer(lexer, wasModified);
        throw;
    }
    // Null means the lexer was deleted while its dialog was open, so there is nothing left to drop
    // or select.
    if (!lexer)
        return;
    if (!kept) {
        DropNewLexer(lexer, wasModified);
        return;
    }
    Refill();
    SelectLexer(lexer);
}

void TLexerLibraryDlg::DropNewLexer(TLibSyntAnalyzer *Lexer, bool WasModified)
{
    // Deleting a lexer takes it out of the library, and a null pointer is allowed. The flag is
    // restored afterwards, so that adding and removing the lexer leaves no trace in it.
    delete Lexer;
    if (FLibrary)
        FLibrary->SetModified(WasModified);
}

void TLexerLibraryDlg::LexerProperties()
{
    const QPointer<TLibSyntAnalyzer> lexer(SelectedLexer());
    if (!lexer || !CustomizeKeepsChanges(*lexer) || !lexer)
        return;
    // Only this lexer's row is written again. The others have not changed, and without a Refill
    // the selection and scroll position stay put.
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (LexerOf(FList->topLevelItem(i)) == lexer)
            ShowRow(FList->topLevelItem(i), lexer);
    if (FLibrary)
        FLibrary->SetModified(true);
}

void TLexerLibraryDlg::CopyLexer()
{
    TLibSyntAnalyzer *source = SelectedLexer();
    if (!source || !FLibrary)
        return;
    TLibSyntAnalyzer *copy = FLibrary->AddAnalyzer();
    copy->Assign(source);
    Refill();
    // Refill brings back the former selection, which is the source, so the copy has to be selected
    // after it.
    SelectLexer(copy);
}

void TLexerLibraryDlg::ImportLexer()
{
    if (!FLibrary)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Open Lexer Resource");
    request.Filter = LexerFilter;
    request.DefaultExt = QStringLiteral("lcf");
    if (!platform::Prompts().OpenFileDialog(request))
        return;
    // Read before the lexer is added, as in NewLexer, so that a file that cannot be read leaves
    // neither an empty lexer nor a changed flag behind.
    const bool wasModified = FLibrary->Modified();
    QPointer<TLibSyntAnalyzer> lexer = FLibrary->AddAnalyzer();
    try {
        // A fault inside the file is reported by the lexer, which keeps what it read; a file that
        // cannot be read raises.
        lexer->LoadFromFile(request.FileName);
    } catch (...) {
        DropNewLexer(lexer, wasModified);
        throw;
    }
    Refill();
    SelectLexer(lexer);
}

void TLexerLibraryDlg::ExportLexer()
{
    TLibSyntAnalyzer *lexer = SelectedLexer();
    if (!lexer)
        return;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Save Lexer Resource");
    request.Filter = LexerFilter;
    request.DefaultExt = QStringLiteral("lcf");
    // The lexer could be deleted while the file dialog is open, so it is tested again before the
    // save.
    const QPointer<TLibSyntAnalyzer> exported(lexer);
    if (!platform::Prompts().SaveFileDialog(request) || !exported)
        return;
    exported->SaveToFile(request.FileName);
}

void TLexerLibraryDlg::DeleteLexer()
{
    if (!SelectedLexer())
        return;
    if (platform::Prompts().MessageDlg(QStringLiteral("Do you really want to Delete this Lexer?"), mtWarning, mbYes | mbNo,
                                       QStringLiteral("Confirmation"))
        != mrYes)
        return;
    // Looked up again instead of kept from before the question, since the list may have changed
    // while the message was open. If nothing is selected any more, the delete has no effect.
    delete SelectedLexer(); // leaves the library
    Refill();
    if (FLibrary)
        FLibrary->SetModified(true);
}

void TLexerLibraryDlg::ClearLibrary()
{
    if (!FLibrary || FLibrary->AnalyzerCount() == 0)
        return;
    if (platform::Prompts().MessageDlg(QStringLiteral("Do you really want to remove all lexers from th library?"),
                                       mtConfirmation, mbYes | mbNo)
        != mrYes)
        return;
    {
        // The rows go before the lexers they point to. The blocker holds back the list's selection
        // signal meanwhile, and Refill brings the list and the buttons up to date.
        const QSignalBlocker quiet(FList);
        FList->clear();
    }
    // Tested again, because the library could have been destroyed while the question was open.
    if (FLibrary)
        FLibrary->Clear();
    Refill();
}

void TLexerLibraryDlg::MoveSelectedTo(int To)
{
    TLibSyntAnalyzer *lexer = SelectedLexer();
    if (!lexer || !FLibrary || To < 0 || To >= FLibrary->AnalyzerCount())
        return;
    // Refill adds the rows in library order, so the drop row To is also a library index: with
    // three lexers it must be 0 to 2. Dropping the lexer on its own place changes nothing.
    const int from = FLibrary->IndexOf(lexer);
    if (from < 0 || from == To)
        return;
    FLibrary->MoveAnalyzer(from, To);
    Refill();
}

void TLexerLibraryDlg::CopyOverview()
{
    if (!FLibrary)
        return;
    // Puts the table rows on the clipboard as plain text. Today's date, in the system's short
    // format, becomes the last cell of each row.
    QApplication::clipboard()->setText(
        LexerLibraryOverview(*FLibrary, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat)));
}
