#pragma once
// The main window with the markup commands installed, as the wizard dialog tests drive it.
#include "../../app/tests/ShellTestSupport.h"

#include "MarkupInstall.h"
#include "PlainWizardFrame.h"
#include "WizardBuildCases.h"
#include "WizardFrame.h"

#include <QApplication>
#include <QTest>

namespace wizardtest {

struct WizardShell : shelltest::Shell {
    WizardShell() { Installs.push_back(MarkupInstall()); }

    TSyntaxMemo *Memo() const { return Active()->EditorMaster; }
    // "a" "b" "c" with "b" selected.
    void PrepareSelection()
    {
        Memo()->SetText(QStringLiteral("abc"));
        Memo()->ClearUndo();
        Memo()->SetSelection(1, 1);
    }
    QString DocumentText() const { return Memo()->GetText(); }
    // How many wizard dialogs the main form still owns.
    int LiveDialogs() const
    {
        return int(Main->findChildren<TWizardFrame *>().size() + Main->findChildren<TPlainWizardFrame *>().size());
    }
};

// The dialog a prompt handler was given, as its class, shown.
template <class TDialog>
TDialog *As(QObject *Dialog)
{
    auto *dialog = qobject_cast<TDialog *>(Dialog);
    EXPECT_NE(dialog, nullptr) << Dialog->objectName().toStdString();
    if (dialog) {
        dialog->show();
        QApplication::processEvents();
    }
    return dialog;
}

inline void Type(QWidget *Widget, const char *Text)
{
    QTest::keyClicks(Widget, S(Text));
}

} // namespace wizardtest
