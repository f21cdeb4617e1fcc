// Start and end of the main window: FormCreate, FormShow, FormCloseQuery and FormClose, in the
// order the program runs them.
#include "OrvishMain.h"

#include "CodeTemplateActions.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "PhpFunctionData.h"
#include "TempFolders.h"
#include "WindowState.h"
#include "frmRemove.h"

#include "vxAutoReplace.h"
#include "vxMacroRec.h"
#include "vxMultRepl.h"
#include "vxSyntMemo.h"

#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalStyles.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "Exception.h"
#include "IniFile.h"
#include "ProgramFolders.h"
#include "StringList.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

QString ProfilePath(const char *Name)
{
    return platform::ProfileFile(QLatin1String(Name));
}

struct TStartDocument {
    const char *Option;
    const char *SampleName;
    const char *File;
};

constexpr TStartDocument kStartDocuments[] = {
    {"rbnewPHP", "a.php", "templ/htmlphp.php"}, {"rbnewPH", "a.php", "templ/php.php"},
    {"rbnewhtml", "a.html", "templ/html.html"}, {"rbnewCSS", "a.css", "templ/css.css"},
    {"rbnewJS", "a.js", "templ/js.js"},         {"rbnewXML", "a.xml", "templ/xml.xml"},
    {"rbnewSQL", "a.sql", "templ/sql.sql"},     {"rbnewPL", "a.pl", "templ/pl.pl"},
    {"rbnewRB", "a.rb", "templ/rb.rb"},         {"rbnewPY", "a.py", "templ/py.py"},
    {"rbnewTCL", "a.tcl", "templ/tcl.tcl"},     {"rbnewPlain", "", "templ/text"},
    // When the recent files give nothing to open: a new PHP-in-HTML document.
    {"rbopenlast", "a.php", "templ/htmlphp.php"}, {"rbReopenall", "a.php", "templ/htmlphp.php"},
};

} // namespace

// ---- FormCreate ---------------------------------------------------------------------------------

// Steps that later work adds at their places: the function lists' use, the item stores and their
// lists, the check marks of the view menu, the file filters and shell folders, the code templates
// and the project selection.
void TOrvishMain::FormCreate()
{
    // Private: the settings hold the pass phrase of the stored passwords and the proxy's login.
    SettingsIni = std::make_unique<TIniFile>(ProfilePath("Pendrel.ini"), true);
    platform::SetAnsiCodePage(SettingsIni->ReadInteger(QStringLiteral("codepage"), QStringLiteral("Ansi"), 1252));
    platform::SetOemCodePage(SettingsIni->ReadInteger(QStringLiteral("codepage"), QStringLiteral("Oem"), 437));
    RunOptions = TRunOptionsModel::Read(*SettingsIni, TRunOptionsModel::DialogDefaults(platform::ProgramFolders().Profile));

    LoadLexerLibrary();
    LoadPhpFunctionData(*this);
    edRoot->setText(ProfilePath("tmp"));
    QDir().mkpath(ProfilePath("tmp"));
    QDir().mkpath(ProfilePath("edtmp"));
    CreateItemStores();
    LoadItemLists();

    ShowParamHints = RunOptions.cbshowhints;
    if (RunOptions.cbfilestabposition == 0)
        PageControl1->setTabPosition(QTabWidget::North);
    else if (RunOptions.cbfilestabposition == 1)
        PageControl1->setTabPosition(QTabWidget::South);
    LoadCodeTemplates();
    LoadSnippets(*this);
    SelectStartProject();
}

void TOrvishMain::LoadLexerLibrary()
{
    const QString path = ProfilePath("123.lxl");
    if (!QFileInfo::exists(path)) {
        platform::Prompts().MessageDlg(
            QStringLiteral("The lexer library \"%1\" is missing: documents are shown as plain text.").arg(path),
            mtWarning, mbOK);
        return;
    }
    QString reason;
    try {
        SyntaxManager1->LoadFromFile(path);
        if (!SyntaxManager1->LastLoadComplete())
            reason = QStringLiteral("parts of it could not be read.");
    } catch (const std::exception &error) {
        reason = QString::fromUtf8(error.what());
    }
    if (reason.isEmpty())
        return;
    // Half a library would colour some languages and not others: documents are plain text, and
    // the file stays as it is unless the user changes the library.
    SyntaxManager1->Clear();
    SyntaxManager1->SetModified(false);
    platform::Prompts().MessageDlg(QStringLiteral("The lexer library \"%1\" cannot be read: %2\r\n"
                                                  "Documents are shown as plain text.")
                                       .arg(path, reason),
                                   mtWarning, mbOK);
}

void TOrvishMain::SaveLexerLibrary(bool Always)
{
    if (!Always && !SyntaxManager1->Modified())
        return;
    const QString path = ProfilePath("123.lxl");
    if (!SyntaxManager1->LastLoadComplete()) {
        // What was not read whole is never written over, unless the user changed the library;
        // then the old file is kept beside it.
        if (!SyntaxManager1->Modified())
            return;
        if (QFileInfo::exists(path)) {
            const QString backup = path + QStringLiteral(".bak");
            QFile::remove(backup);
            if (!QFile::rename(path, backup))
                throw EFileError(QStringLiteral("Cannot keep the old lexer library as \"%1\".").arg(backup));
        }
    }
    SyntaxManager1->SaveToFile(path);
}

// ---- FormShow -----------------------------------------------------------------------------------

void TOrvishMain::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    app::Guarded("FormShow", [this] { FormShow(); });
}

// Steps that later work adds at their places: the property manager's restore (first), the tree
// images, and the recent-files start options.
void TOrvishMain::FormShow()
{
    app::Guarded("PropsManager2", [this] { LoadMainWindowState(*this); });
    setAcceptDrops(true);
    app::Guarded("styles", [this] {
        const QString styles = ProfilePath("Pendrel.vxs");
        if (QFileInfo::exists(styles))
            SyntStyles1->LoadFromFile(styles);
    });
    app::Guarded("macros", [this] {
        if (QFileInfo::exists(ProfilePath("Pendrel.mcs")))
            vxMacroRecorder1->LoadFromFile(ProfilePath("Pendrel.mcs"));
    });
    app::Guarded("multi-replace", [this] {
        if (QFileInfo::exists(ProfilePath("Pendrel.mrt")))
            vxMultiReplace1->LoadFromFile(ProfilePath("Pendrel.mrt"));
    });
    app::Guarded("auto-replace", [this] {
        const QString list = ProfilePath("Pendrel.ari");
        if (QFileInfo::exists(list))
            SyntAutoReplace1->Items()->SetText(
                platform::DecodeCodePage(platform::ReadWholeFile(list), platform::AnsiCodePage()));
    });

    if (FArguments.size() >= 2 && FArguments.at(1).compare(QLatin1String("r"), Qt::CaseInsensitive) == 0) {
        FReadOnlyMode = true;
        Action(QStringLiteral("FileExitAction"))->setShortcut(QKeySequence(Qt::Key_Escape));
    }
    ShowToolPage(SettingsIni->ReadString(QStringLiteral("box"), QStringLiteral("box"), QStringLiteral("3")).toInt());
    EnableDocumentActions();
    // An interval of 0 minutes would save (and ask for names) without a pause: no auto-save.
    if (RunOptions.cbtimer && RunOptions.setimer > 0) {
        Timer1->setInterval(std::max(0, RunOptions.setimer) * 60000);
        Timer1->start();
    }
    if (!FArguments.isEmpty())
        OpenFile(FArguments.first());
    else
        RunStartOption();
    updateActions();
}

void TOrvishMain::RunStartOption()
{
    if (OpenRecentFilesAtStart())
        return;
    for (const TStartDocument &start : kStartDocuments)
        if (RunOptions.StartOption == QLatin1String(start.Option)) {
            NewFromTemplate(QLatin1String(start.SampleName), QLatin1String(start.File));
            return;
        }
}

// ---- Exit ---------------------------------------------------------------------------------------

void TOrvishMain::closeEvent(QCloseEvent *Event)
{
    if (FClosed) {
        Event->accept();
        return;
    }
    bool canClose = false;
    app::Guarded("FormCloseQuery", [&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        Event->ignore();
        RequestUpdate();
        return;
    }
    FormClose();
    FClosed = true;
    Event->accept();
    emit Closed();
}

bool TOrvishMain::FormCloseQuery()
{
    int remaining = ModifiedFrameCount();
    TModalResult answer = mrYes;
    for (int i = 0; i < GetFrameCount() && remaining > 0; ++i) {
        TEditorFrame *frame = GetFrame(i);
        if (!frame->GetModified())
            continue;
        if (answer != mrAll) {
            ActivateFrame(frame);
            answer = AskSaveBeforeClose(frame, remaining > 1);
        }
        if (answer == mrCancel)
            return false;
        // A document that was not saved (a cancelled name, a declined overwrite, a failed
        // write) stops the exit as Cancel does.
        if ((answer == mrYes || answer == mrAll) && !SaveDocument(frame, false))
            return false;
        --remaining;
    }
    app::Guarded("saving the lexer library", [this] { SaveLexerLibrary(false); });
    if (!WaitForPendingUploads())
        return false;

    TfrmRemove notice(this);
    notice.show();
    QStringList errors;
    app::RemoveFilesIn(ProfilePath("tmp"), &errors);
    app::RemoveFilesIn(ProfilePath("edtmp"), &errors);
    notice.hide();
    for (const QString &error : std::as_const(errors))
        app::Log(error);
    return true;
}

void TOrvishMain::FormClose()
{
    ExitFailures.clear();
    // Every step runs, whatever the one before it did; what failed is shown once at the end.
    const auto step = [this](const char *Where, const std::function<void()> &Work) {
        try {
            Work();
        } catch (const std::exception &error) {
            ExitFailures << QString::fromUtf8(error.what());
            app::Log(QStringLiteral("%1: %2").arg(QLatin1String(Where), QString::fromUtf8(error.what())));
        }
    };
    step("state.ini", [this] {
        TEditorFrame *frame = GetActiveFrame();
        if (!frame)
            return;
        const QString state = ProfilePath("state.ini");
        frame->EditorMaster->SaveStateToFile(state);
        // The state belongs to one file: the next start applies it to that file only.
        TIniFile ini(state);
        ini.WriteString(QStringLiteral("File"), QStringLiteral("Name"), frame->FFileName);
    });
    step("SetCurrentMemo", [this] { SetCurrentMemo(nullptr); });
    step("Pendrel.ini", [this] {
        if (auto *cbprojects = findChild<QComboBox *>(QStringLiteral("cbprojects")))
            SettingsIni->WriteInteger(QStringLiteral("projind"), QStringLiteral("projind"), cbprojects->currentIndex());
        SettingsIni->WriteString(QStringLiteral("box"), QStringLiteral("box"),
                                 QString::number(AdvOfficePager1->currentIndex()));
    });
    step("codetemplates.ini", [this] { CodeTemplatesIni.reset(); });
    step("snippets2.dat", [this] { CloseSnippets(*this); });
    step("todo.ini", [this] { if (TodoIni) TodoIni->UpdateFile(); });
    step("mysql.ini", [this] { if (MysqlIni) MysqlIni->UpdateFile(); });
    step("projects.ini", [this] { if (ProjectsIni) ProjectsIni->UpdateFile(); });
    step("item stores", [this] { CloseItemStores(); });
    step("PropsManager2", [this] { SaveMainWindowState(*this); });
    step("123.lxl", [this] { SaveLexerLibrary(true); });
    step("Pendrel.vxs", [this] { SyntStyles1->SaveToFile(ProfilePath("Pendrel.vxs")); });
    step("Pendrel.ari", [this] {
        platform::WriteFileAtomically(ProfilePath("Pendrel.ari"),
                                      platform::EncodeCodePage(SyntAutoReplace1->Items()->Text(), platform::AnsiCodePage()));
    });
    step("Pendrel.mcs", [this] { vxMacroRecorder1->SaveToFile(ProfilePath("Pendrel.mcs")); });
    step("Pendrel.mrt", [this] { vxMultiReplace1->SaveToFile(ProfilePath("Pendrel.mrt")); });
    if (!ExitFailures.isEmpty())
        platform::Prompts().MessageDlg(QStringLiteral("Some settings could not be saved:\r\n") + ExitFailures.join(QStringLiteral("\r\n")),
                                       mtError, mbOK);
}
