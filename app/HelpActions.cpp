/*
 * Carries out the help commands of the main window and binds them to its actions. Each command
 * chooses between an online address and a local file, by the run options or by the token at the
 * caret, and then opens it or looks a word up through the main window's HelpRouter1. A state
 * object owned by the main window keeps the addresses and the about box; the addresses are read
 * from the settings on first need and handed to the box then.
 */
#include "HelpActions.h"

#include "AboutBox.h"
#include "EditorFrame.h"
#include "Guard.h"
#include "OrvishMain.h"
#include "RunOptionsDialog.h"

#include "vxSyntMemo.h"

#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalLibrary.h"
#include "vxSyntAnalTokenRules.h"
#include "vxSyntToken.h"

#include "IniFile.h"
#include "Opener.h"
#include "ProgramFolders.h"
#include "Prompts.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// What the help commands keep for one main window.
class THelpState : public QObject {
public:
    explicit THelpState(TOrvishMain &Main) : QObject(&Main) { setObjectName(QStringLiteral("HelpActions")); }
    THelpAddresses Addresses = THelpAddresses::Defaults();
    bool Loaded = false;
    TForm1 *About = nullptr;
};

// The state is made at the first request, so no caller has to prepare it. The search and the cast
// depend on the object name set in the constructor above.
THelpState *State(TOrvishMain &Main)
{
    // Only this unit names a child of the main window so.
    QObject *state = Main.findChild<QObject *>(QStringLiteral("HelpActions"), Qt::FindDirectChildrenOnly);
    return state ? static_cast<THelpState *>(state) : new THelpState(Main);
}

// Without the options dialog help counts as online, so no local manual is asked for.
bool OnlineHelp()
{
    return !frmRunOptions || frmRunOptions->cbOnlineHelp->isChecked();
}

QString PhpHelpPath()
{
    return frmRunOptions ? frmRunOptions->edPathHelp->text().trimmed() : QString();
}

// Offline help without its manual: says so and opens the options on the help page.
bool MissingManual()
{
    if (OnlineHelp())
        return false;
    const QString path = PhpHelpPath();
    if (!path.isEmpty() && QFileInfo::exists(path))
        return false;
    platform::Prompts().MessageDlg(QStringLiteral("Please specify path to PHP Help CHM file"), mtInformation, mbOK);
    if (frmRunOptions)
        frmRunOptions->ShowOptionsPage(TfrmRunOptions::pgHelpDocs);
    return true;
}

QString NameOf(const QObject *Object)
{
    return Object ? Object->objectName() : QString();
}

struct TCaretToken {
    QString Text;
    int Type = 0;
    QString Lexer; // the component name of the lexer that owns the token's rule
};

// The token at or just before the caret, when the caret is inside it or right behind it.
bool CaretToken(TCustomSyntaxMemo &Memo, TCaretToken &Token)
{
    TClientSyntAnalyzer *results = Memo.GetClientAnalyzer();
    if (!results)
        return false;
    const int offset = Memo.GetCaretOffset();
    // The token index is only of use once the analysis covers the caret.
    results->AnalyzeToPos(offset);
    const int index = results->TokenIndexAtOrBefore(offset);
    if (index < 0 || index >= results->GetTokenCount())
        return false;
    const TSyntToken *token = results->GetTokens(index);
    // The token found may lie wholly before the caret, with blanks between. For a token ending at
    // 14, a caret at 14 is accepted and one at 15 is not.
    if (token->EndPos < offset)
        return false;
    Token.Text = results->GetTokenStr(index);
    Token.Type = token->TokenType;
    // A token need not come from a rule; its lexer name is then empty and matches none of the
    // names tested in helpExecute.
    Token.Lexer = token->Rule ? NameOf(token->Rule->GetSyntOwner()) : QString();
    return true;
}

void LookUpReference(TOrvishMain &Main, const char *FileName, const QString &Keyword)
{
    // The router is shared by all help commands and keeps its file, so the file is set before each
    // lookup.
    Main.HelpRouter1.SetHelpFile(platform::ProfileFile(QLatin1String(FileName)));
    Main.HelpRouter1.KeywordLookup(Keyword);
}

} // namespace

const THelpAddresses &CurrentHelpAddresses(TOrvishMain &Main)
{
    THelpState *state = State(Main);
    // Loaded stays false while there are no settings, so the defaults are answered and a later
    // call tries again. After the first reading the settings are not read again.
    if (!state->Loaded && Main.SettingsIni) {
        state->Addresses = THelpAddresses::Read(*Main.SettingsIni);
        state->Loaded = true;
        if (state->About)
            state->About->SetAddresses(state->Addresses);
    }
    return state->Addresses;
}

TForm1 *AboutBox(TOrvishMain &Main)
{
    return State(Main)->About;
}

void helpExecute(TOrvishMain &Main)
{
    if (MissingManual())
        return;
    TEditorFrame *frame = Main.GetActiveFrame();
    if (!frame)
        return;
    // The token search and the lookups fail quietly: F1 then simply does nothing, and the log says why.
    try {
        TCaretToken token;
        if (!CaretToken(*frame->EditorMaster, token))
            return;
        const QString current = NameOf(Main.SyntaxManager1->CurrentLexer());
        // Either the lexer owning the token's rule or the current lexer can choose the reference.
        // This test comes before the HTML one and wins when both fit: a SyntAnal2 token under
        // SyntAnalyzer9 is looked up in the CSS file.
        if (token.Lexer == QLatin1String("SyntAnal2") || current == QLatin1String("SyntAnalyzer10")) {
            LookUpReference(Main, "CSSref.chm", token.Text);
            return;
        }
        if (token.Lexer == QLatin1String("SyntAnal7") || current == QLatin1String("SyntAnalyzer9")) {
            LookUpReference(Main, "html40.chm", token.Text);
            return;
        }
        // Only a token of type 2 under SyntAnal16 is looked up by its name; any other token that
        // gets this far opens the manual at its start.
        const bool phpFunction = token.Type == 2 && current == QLatin1String("SyntAnal16");
        if (OnlineHelp()) {
            const QString base = CurrentHelpAddresses(Main).PhpManual;
            OpenAddress(phpFunction ? PhpManualFunctionUrl(base, token.Text) : PhpManualIndexUrl(base));
            return;
        }
        Main.HelpRouter1.SetHelpFile(PhpHelpPath());
        if (phpFunction) {
            Main.HelpRouter1.KeywordLookup(token.Text);
        } else {
            const QString target = Main.HelpRouter1.HelpTarget();
            if (!target.isEmpty())
                OpenAddress(QUrl::fromLocalFile(target));
        }
    } catch (...) {
        app::LogCaught("help on the word at the caret");
    }
}

void Contents1Click(TOrvishMain &Main)
{
    if (OnlineHelp()) {
        OpenAddress(PhpManualIndexUrl(CurrentHelpAddresses(Main).PhpManual));
        return;
    }
    // Online help has returned above, so this asks only about the local file.
    if (MissingManual())
        return;
    Main.HelpRouter1.SetHelpFile(PhpHelpPath());
    const QString target = Main.HelpRouter1.HelpTarget();
    // Unlike helpExecute, which stays quiet here, the menu command tells the user that the manual
    // gave nothing to open.
    if (target.isEmpty())
        platform::Prompts().MessageDlg(QStringLiteral("Cannot open \"%1\".").arg(PhpHelpPath()), mtError, mbOK);
    else
        OpenAddress(QUrl::fromLocalFile(target));
}

void yjbHelpExecute(TOrvishMain &Main)
{
    Q_UNUSED(Main);
    OpenAddress(QUrl::fromLocalFile(platform::DataFile(QStringLiteral("help/index.html"))));
}

void OpenReference(TOrvishMain &Main, const QString &FileName)
{
    Q_UNUSED(Main);
    const QString file = platform::ProfileFile(FileName);
    // A reference that is not in the profile folder is passed over without a message.
    if (QFileInfo(file).isFile())
        OpenAddress(QUrl::fromLocalFile(file));
}

void Order1Click(TOrvishMain &Main)
{
    OpenAddress(ProjectPageUrl(CurrentHelpAddresses(Main).ProjectPage));
}

void About1Click(TOrvishMain &Main)
{
    // Called for its effect, not its answer: the first reading puts the addresses into the about
    // box before it is shown.
    CurrentHelpAddresses(Main);
    platform::Prompts().ShowModal(AboutBox(Main));
}

void newitemClick(TOrvishMain &Main, const QString &Word)
{
    if (Word.isEmpty())
        return;
    OpenAddress(WebSearchUrl(CurrentHelpAddresses(Main).WebSearch, Word));
}

void InstallHelpActions(TOrvishMain &Main)
{
    THelpState *state = State(Main);
    // The box must be in place before the addresses are first read, because CurrentHelpAddresses
    // hands them over only at that one reading.
    state->About = new TForm1(&Main);
    state->About->hide();

    TOrvishMain *main = &Main;
    Main.BindAction(QStringLiteral("help"), [main] { helpExecute(*main); });
    // The second function answers true for offline help even when the manual is missing, so that
    // the command can still run and ask for the path. Online, it needs a valid index address.
    Main.BindAction(
        QStringLiteral("Contents1"), [main] { Contents1Click(*main); },
        [main] { return !OnlineHelp() || PhpManualIndexUrl(CurrentHelpAddresses(*main).PhpManual).isValid(); });
    Main.BindAction(QStringLiteral("yjbHelp"), [main] { yjbHelpExecute(*main); });
    Main.BindAction(QStringLiteral("HTMLReference1"), [main] { OpenReference(*main, QStringLiteral("html40.chm")); });
    Main.BindAction(QStringLiteral("CSSReference1"), [main] { OpenReference(*main, QStringLiteral("CSSref.chm")); });
    Main.BindAction(
        QStringLiteral("Order1"), [main] { Order1Click(*main); },
        [main] { return ProjectPageUrl(CurrentHelpAddresses(*main).ProjectPage).isValid(); });
    Main.BindAction(QStringLiteral("About1"), [main] { About1Click(*main); });
}
