/*
 * Fills a tabbed dialog with one syntax editor per template file and writes the editors back to
 * disk on OK. One page index selects the entry in kPages, the tab and the memo in SyntaxMemo, so
 * the three must stay in step. The constructor builds only the widgets; FormShow has to run before
 * the dialog is shown, because it loads the texts that btn_OKClick later saves. Loading also
 * changes the current lexer of the shared SyntaxManager1, which the installed action sets again
 * once the dialog is gone.
 */
#include "FileTemplatesDialog.h"

#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntMemo.h"

#include "Exception.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

struct TTemplatePage {
    const char *Caption;
    const char *File;
};

// Tab order. The file name itself chooses the page's lexer ("text" has none).
constexpr TTemplatePage kPages[TfrmFileTemplates::kPageCount] = {
    {"PHP in HTML", "htmlphp.php"}, {"PHP", "php.php"},         {"HTML", "html.html"},
    {"Plain Text", "text"},         {"XML", "xml.xml"},         {"SQL", "sql.sql"},
    {"CSS", "css.css"},             {"JavaScript", "js.js"},    {"Perl", "pl.pl"},
    {"Python", "py.py"},            {"Ruby", "rb.rb"},          {"TCL", "tcl.tcl"},
    {"Cold Fusion", "cfm.cfm"},
};

// Loading and writing go in this order of the pages (XML after JavaScript), so that the last
// lexer made current is the Cold Fusion page's, as it always was.
constexpr int kFileOrder[TfrmFileTemplates::kPageCount] = {0, 1, 2, 3, 5, 6, 7, 4, 8, 9, 10, 11, 12};

} // namespace

TfrmFileTemplates::TfrmFileTemplates(TOrvishMain &Main) : QDialog(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("frmFileTemplates"));
    setWindowTitle(QStringLiteral("File Templates"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    // Tabs are added in index order, so tab i shows SyntaxMemo[i]; the object names count from 1,
    // which makes index 0 "SyntaxMemo1".
    for (int i = 0; i < kPageCount; ++i) {
        auto *memo = new TSyntaxMemo(PageControl1);
        memo->setObjectName(QStringLiteral("SyntaxMemo%1").arg(i + 1));
        memo->TabList()->SetAsString(QStringLiteral("4"));
        SyntaxMemo[i] = memo;
        PageControl1->addTab(memo, QLatin1String(kPages[i].Caption));
    }
    auto *buttons = new QDialogButtonBox(this);
    btn_OK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_Cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    layout->addWidget(buttons);
    // The click runs the saving first, and the dialog closes only if btn_OKClick gets as far as
    // accept().
    connect(btn_OK, &QPushButton::clicked, this, [this] { app::Guarded("btn_OKClick", [&] { btn_OKClick(); }); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { app::Guarded("btn_CancelClick", [&] { btn_CancelClick(); }); });
    resize(640, 480);
    setFixedSize(size());
}

QString TfrmFileTemplates::TemplatePath(int Page)
{
    return platform::ProfileFile(QStringLiteral("templ/") + QLatin1String(kPages[Page].File));
}

void TfrmFileTemplates::LoadTemplatePage(int Page)
{
    TSyntaxMemo *memo = SyntaxMemo[Page];
    const QString file = QLatin1String(kPages[Page].File);
    // The suffix decides whether a lexer is looked up: "php.php" has one, while "text" has none
    // and leaves the page with a null analyzer.
    TSyntAnalyzer *lexer = QFileInfo(file).suffix().isEmpty() ? nullptr : FMain.SyntaxManager1->FindAnalyzer(file);
    memo->SetSyntaxAnalyzer(lexer);
    FMain.SyntaxManager1->SetCurrentLexer(lexer);
    if (QFileInfo::exists(TemplatePath(Page))) {
        app::Guarded("LoadTemplatePage", [&] { memo->LoadFromFile(TemplatePath(Page)); });
    } else {
        // A missing template is an empty page; OK creates the file.
        memo->SetText(QString());
        // Emptying the page is not an edit by the user, so the modified flag is cleared.
        memo->SetModified(false);
    }
}

void TfrmFileTemplates::SaveTemplatePage(int Page)
{
    const QString path = TemplatePath(Page);
    // mkpath also succeeds when the folder already exists, so this throws only if the folder
    // cannot be made. The exception is raised inside the Guarded call of btn_OKClick.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw EFileError(QStringLiteral("Cannot create the folder of \"%1\".").arg(path));
    SyntaxMemo[Page]->SaveToFile(path);
}

void TfrmFileTemplates::FormShow()
{
    for (int page : kFileOrder)
        LoadTemplatePage(page);
    PageControl1->setCurrentIndex(0);
}

void TfrmFileTemplates::btn_OKClick()
{
    for (int page : kFileOrder) {
        // The loop stops at the first failing page and brings its tab to the front. If XML (index
        // 4) fails, pages 0 to 3 and 5 to 7 are already on disk, because kFileOrder puts it after
        // them.
        if (!app::Guarded("SaveTemplatePage", [&] { SaveTemplatePage(page); })) {
            PageControl1->setCurrentIndex(page);
            return;
        }
    }
    accept();
}

void TfrmFileTemplates::btn_CancelClick()
{
    reject();
}

void InstallFileTemplatesDialog(TOrvishMain &Main)
{
    Main.BindAction(QStringLiteral("Customizefiletemplates1"), [&Main] {
        {
            // The inner block destroys the dialog and its memos before the lexer is set again
            // below.
            TfrmFileTemplates dialog(Main);
            dialog.FormShow();
            platform::Prompts().ShowModal(&dialog);
        }
        // The pages made their lexers current; the active document's is current again.
        TEditorFrame *frame = Main.GetActiveFrame();
        Main.SyntaxManager1->SetCurrentLexer(frame ? frame->Lexer() : nullptr);
    });
}
