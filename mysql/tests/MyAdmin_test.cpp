// phpMyAdmin: only a web address is opened; anything else asks for the address in the options.
#include "MysqlTestSupport.h"

#include "RunOptionsDialog.h"

#include <QTabWidget>

using namespace mysqltest;

// Writes one address after another into the settings, runs the phpMyAdmin command and checks which
// way it went. An http or https address with a host goes to the opener without a question; the
// others bring a warning and then the options dialog, answered here in that order. Counts taken
// before each round separate its results from earlier ones, as the shell is shared.
TEST(MysqlMyAdmin, OnlyAWebAddressIsOpenedAnythingElseLeadsToTheOptions)
{
    const struct {
        const char *Address;
        const char *Opened; // empty: the warning and the options dialog
    } cases[] = {
        {"", ""},
        {"http://", ""},
        {"/usr/bin/xterm", ""},
        {"file:///usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"https://host/pma", "https://host/pma"},
        {"http://localhost/phpmyadmin/", "http://localhost/phpmyadmin/"},
    };
    MysqlShell shell;
    for (const auto &c : cases) {
        shell.Main->SettingsIni->WriteString(QStringLiteral("runoptions"), QStringLiteral("edphpmyadmin.Text"),
                                             QString::fromUtf8(c.Address));
        const size_t openedBefore = shell.Opener.Opened().size();
        const qsizetype askedBefore = shell.Prompts.Messages().size();
        // No page has this index, so a dialog that never came up cannot pass for one on page 0.
        int page = -1;
        bool optionsShown = false;
        if (*c.Opened == 0) {
            shell.Prompts << mrOk;
            shell.Prompts.Add(TScriptedAnswer::Act([&](QObject *Dialog) -> TModalResult {
                auto *options = qobject_cast<TfrmRunOptions *>(Dialog);
                optionsShown = options != nullptr;
                if (options) {
                    page = options->jvpagelist1->currentIndex();
                    // Leaves the dialog on another page: the check after the command then shows
                    // that page 0 is put back, and the next round that it opens there again.
                    options->jvpagelist1->setCurrentIndex(3);
                }
                return mrCancel;
            }));
        }
        shell.Trigger("actmyadmin");
        if (*c.Opened == 0) {
            EXPECT_EQ(shell.Prompts.Messages().mid(askedBefore),
                      QStringList{QLatin1String(TMysqlPanel::kNoMyAdmin)})
                << c.Address;
            EXPECT_TRUE(optionsShown) << c.Address;
            EXPECT_EQ(page, 0) << c.Address;
            EXPECT_EQ(frmRunOptions->jvpagelist1->currentIndex(), 0) << c.Address;
            EXPECT_EQ(shell.Opener.Opened().size(), openedBefore) << c.Address;
        } else {
            ASSERT_EQ(shell.Opener.Opened().size(), openedBefore + 1) << c.Address;
            EXPECT_EQ(shell.Opener.Opened().back(), QUrl(QString::fromUtf8(c.Opened))) << c.Address;
            // An address that is opened must not raise any message.
            EXPECT_EQ(shell.Prompts.Messages().size(), askedBefore) << c.Address;
        }
    }
    EXPECT_TRUE(shell.Prompts.Problems().isEmpty()) << shell.ProblemText().toStdString();
}
