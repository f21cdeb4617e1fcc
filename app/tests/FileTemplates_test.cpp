// The "File Templates" dialog: what OK and Cancel do to the template files, a missing template,
// a template that cannot be written, and the lexer left current afterwards.
#include "ShellTestSupport.h"

#include "FileTemplatesDialog.h"

#include "vxSyntAnalLibrary.h"

#include <QDirIterator>
#include <QMap>
#include <QPushButton>

using namespace shelltest;

namespace {

// Zero-based places in the page order, the same as in the list of tabs below: 0 is "PHP in HTML",
// 2 is "HTML" and 5 is "SQL".
constexpr int kHtmlPage = 2;
constexpr int kSqlPage = 5;

// Every file of the profile's templ folder with its bytes.
QMap<QString, QByteArray> TemplateFiles(const Shell &shell)
{
    QMap<QString, QByteArray> files;
    // Without a flag for subfolders the iterator stays in the folder itself, so the bare file name
    // is enough as a key.
    QDirIterator it(shell.ProfileFile(QStringLiteral("templ")), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QFileInfo(path).fileName(), ReadBytes(path));
    }
    return files;
}

// Opens the dialog from File > New and lets Drive act on it as the user would; the dialog is
// shown while Drive runs.
void RunDialog(Shell &shell, const std::function<void(TfrmFileTemplates &)> &Drive)
{
    // The answer is queued before the command is triggered, because the dialog asks for it while
    // the command is still running.
    shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Object) {
        auto *dialog = qobject_cast<TfrmFileTemplates *>(Object);
        EXPECT_NE(dialog, nullptr);
        // EXPECT_NE records the failure but does not return, and an ASSERT cannot be used in a
        // lambda that returns a value, so the null case needs its own way out.
        if (!dialog)
            return mrCancel;
        dialog->show();
        Drive(*dialog);
        // Everything but Accepted is answered as Cancel, also when Drive pressed no button or gave
        // up early.
        const bool accepted = dialog->result() == QDialog::Accepted;
        dialog->hide();
        return accepted ? mrOk : mrCancel;
    }));
    shell.Trigger("Customizefiletemplates1");
}

// The page is brought to the front first, since an editor on a hidden page cannot take the focus.
// The text goes in at the caret, which the tests expect at the start of a freshly loaded template.
void TypeOnPage(TfrmFileTemplates &Dialog, int Page, const QString &Text)
{
    Dialog.PageControl1->setCurrentIndex(Page);
    Dialog.SyntaxMemo[Page]->setFocus();
    QTest::keyClicks(Dialog.SyntaxMemo[Page], Text);
}

} // namespace

TEST(FileTemplates, TheMenusEndWithTheCommandAndThePagesShowTheFiles)
{
    Shell shell;
    shell.Start();
    for (const char *menu : {"New1", "newfile"}) {
        SCOPED_TRACE(menu);
        auto *popup = shell.Main->findChild<QMenu *>(QLatin1String(menu));
        ASSERT_NE(popup, nullptr);
        const QList<QAction *> items = popup->actions();
        // Guards the index size() - 2 in the next check.
        ASSERT_GE(items.size(), 2);
        EXPECT_TRUE(items[items.size() - 2]->isSeparator());
        EXPECT_EQ(items.back()->text(), QStringLiteral("Customize file templates..."));
    }
    const QStringList tabs{"PHP in HTML", "PHP", "HTML", "Plain Text", "XML", "SQL", "CSS",
                           "JavaScript", "Perl", "Python", "Ruby", "TCL", "Cold Fusion"};
    RunDialog(shell, [&](TfrmFileTemplates &dialog) {
        // Leaves only the lambda when it fails, and so protects the indexing below; the helper
        // then answers Cancel.
        ASSERT_EQ(dialog.PageControl1->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i) {
            SCOPED_TRACE(tabs[i].toStdString());
            EXPECT_EQ(dialog.PageControl1->tabText(i), tabs[i]);
            // Compared as bytes, so loading must not alter line breaks or add anything.
            EXPECT_EQ(dialog.SyntaxMemo[i]->GetText().toUtf8(), ReadBytes(TfrmFileTemplates::TemplatePath(i)));
            EXPECT_EQ(dialog.SyntaxMemo[i]->TabList()->AsString(), QStringLiteral("4"));
        }
        EXPECT_EQ(dialog.SyntaxMemo[3]->SyntaxAnalyzer(), nullptr);
        // The same analyzer object is expected as for a document named "x.html", not merely one of
        // the same kind.
        EXPECT_EQ(dialog.SyntaxMemo[kHtmlPage]->SyntaxAnalyzer(),
                  shell.Main->SyntaxManager1->FindAnalyzer(QStringLiteral("x.html")));
        QTest::mouseClick(dialog.btn_Cancel, Qt::LeftButton);
    });
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty());
    EXPECT_TRUE(shell.Exit());
}

TEST(FileTemplates, OkWritesTheEditsAndCancelWritesNothing)
{
    Shell shell;
    shell.Start();
    const QMap<QString, QByteArray> before = TemplateFiles(shell);
    // One file for each page; otherwise the comparisons below would cover less than the dialog
    // edits.
    ASSERT_EQ(before.size(), TfrmFileTemplates::kPageCount);

    // Cancel after edits on two pages: every file stays as it was, byte for byte.
    RunDialog(shell, [&](TfrmFileTemplates &dialog) {
        TypeOnPage(dialog, kHtmlPage, QStringLiteral("<!-- x -->"));
        TypeOnPage(dialog, kSqlPage, QStringLiteral("-- y"));
        QTest::mouseClick(dialog.btn_Cancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    });
    EXPECT_EQ(TemplateFiles(shell), before);

    // OK: the next HTML document starts with the new text; the other files keep their bytes.
    RunDialog(shell, [&](TfrmFileTemplates &dialog) {
        TypeOnPage(dialog, kHtmlPage, QStringLiteral("<!-- mine -->"));
        QTest::mouseClick(dialog.btn_OK, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    const QMap<QString, QByteArray> after = TemplateFiles(shell);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != QLatin1String("html.html")) {
            // OK must leave the pages without edits identical on disk. A file that had vanished
            // would give an empty value here and differ from its old contents.
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    shell.Trigger("templHTML");
    EXPECT_TRUE(shell.Text(shell.Active()).startsWith(QStringLiteral("<!-- mine -->")));
    // The typed text "<!-- mine -->" has 13 characters; what follows has to be the old template
    // unchanged.
    EXPECT_EQ(shell.Text(shell.Active()).mid(13).toUtf8(), before.value(QStringLiteral("html.html")));
    EXPECT_TRUE(shell.Exit());
}

TEST(FileTemplates, TheActiveDocumentsLexerIsCurrentAfterTheDialog)
{
    Shell shell;
    shell.Start();
    // Makes an SQL document the active one, so there is a known lexer that the pages of the
    // dialog, with lexers of their own, could displace.
    shell.Trigger("templSQL");
    TSyntAnalyzer *sql = shell.Main->SyntaxManager1->FindAnalyzer(QStringLiteral("x.sql"));
    // Without this, two null pointers would compare equal at the end and the test would prove
    // nothing.
    ASSERT_NE(sql, nullptr);
    RunDialog(shell, [&](TfrmFileTemplates &dialog) { QTest::mouseClick(dialog.btn_OK, Qt::LeftButton); });
    EXPECT_EQ(shell.Main->SyntaxManager1->CurrentLexer(), sql);
    EXPECT_TRUE(shell.Exit());
}

TEST(FileTemplates, AMissingTemplateIsAnEmptyPageThatOkCreates)
{
    Shell shell;
    shell.Start();
    const QString sql = shell.ProfileFile(QStringLiteral("templ/sql.sql"));
    ASSERT_TRUE(QFile::remove(sql));
    RunDialog(shell, [&](TfrmFileTemplates &dialog) {
        EXPECT_TRUE(dialog.SyntaxMemo[kSqlPage]->GetText().isEmpty());
        // Only the page of the missing file is empty; the others load as usual.
        EXPECT_FALSE(dialog.SyntaxMemo[kHtmlPage]->GetText().isEmpty());
        TypeOnPage(dialog, kSqlPage, QStringLiteral("SELECT 1;"));
        QTest::mouseClick(dialog.btn_OK, Qt::LeftButton);
    });
    // A missing template is a normal case and brings up no message, neither on opening nor on OK.
    EXPECT_TRUE(shell.Prompts.Messages().isEmpty());
    EXPECT_EQ(ReadBytes(sql), QByteArray("SELECT 1;"));
    EXPECT_TRUE(shell.Exit());
}

TEST(FileTemplates, AWriteErrorIsShownAndKeepsTheDialogOpen)
{
    // A folder in the place of sql.sql cannot be replaced by a file, for root as for anyone.
    Shell shell;
    shell.Start();
    const QString sql = shell.ProfileFile(QStringLiteral("templ/sql.sql"));
    const QString html = shell.ProfileFile(QStringLiteral("templ/html.html"));
    const QByteArray htmlBefore = ReadBytes(html);
    RunDialog(shell, [&](TfrmFileTemplates &dialog) {
        // Done while the dialog is open, when its pages are already loaded, so the obstacle is met
        // only on saving.
        ASSERT_TRUE(QFile::remove(sql));
        // The inner folder keeps "sql.sql" from being empty, so it cannot simply be removed or
        // renamed over.
        ASSERT_TRUE(QDir().mkpath(sql + QStringLiteral("/inside")));
        TypeOnPage(dialog, kHtmlPage, QStringLiteral("A"));
        // The answer to the error message has to be waiting before OK is clicked, because the
        // message appears during the click.
        shell.Prompts << mrOk;
        QTest::mouseClick(dialog.btn_OK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Typing was on page 2, so standing on page 5 shows that the dialog turned to the page
        // that failed.
        EXPECT_EQ(dialog.PageControl1->currentIndex(), kSqlPage);
        QTest::mouseClick(dialog.btn_Cancel, Qt::LeftButton);
    });
    ASSERT_EQ(shell.Prompts.Messages().size(), 1);
    EXPECT_TRUE(shell.Prompts.Messages()[0].contains(QStringLiteral("sql.sql"))) << shell.Prompts.Messages()[0].toStdString();
    // The pages before the failing one were written.
    EXPECT_EQ(ReadBytes(html), QByteArray("A") + htmlBefore);
    EXPECT_TRUE(shell.Exit());
}
