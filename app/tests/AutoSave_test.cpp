// Auto-save: Timer1 follows the options and each tick saves the modified documents.
#include "ShellTestSupport.h"

#include <QTimer>

using namespace shelltest;

// First checks the timer's state for three option files, then drives one real tick over a named,
// an untouched and an untitled document.
TEST(AutoSave, TimerFollowsTheOptionsAndATickSavesModifiedDocuments)
{
    struct Case {
        const char *Settings;
        bool Active;
        int Interval;
    };
    // The setting counts minutes: 3 gives 3 * 60000 = 180000 ms. A value of 0 leaves the timer off
    // even when the box is checked.
    const Case cases[] = {
        {"[runoptions]\ncbtimer.Checked=True\nsetimer.Value=3\n", true, 3 * 60000},
        {"[runoptions]\ncbtimer.Checked=False\nsetimer.Value=3\n", false, 0},
        {"[runoptions]\ncbtimer.Checked=True\nsetimer.Value=0\n", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Settings);
        Shell shell;
        WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")), c.Settings);
        shell.Start();
        EXPECT_EQ(shell.Main->Timer1->isActive(), c.Active);
        // For an inactive timer the 0 in the table is not compared.
        if (c.Active) {
            EXPECT_EQ(shell.Main->Timer1->interval(), c.Interval);
        }
        EXPECT_TRUE(shell.Exit());
    }

    Shell shell;
    WriteBytes(shell.ProfileFile(QStringLiteral("Pendrel.ini")), "[runoptions]\ncbtimer.Checked=True\nsetimer.Value=1\n");
    const QString named = shell.WorkFile(QStringLiteral("named.php"));
    const QString untouched = shell.WorkFile(QStringLiteral("untouched.php"));
    WriteBytes(named, "<?php\n");
    WriteBytes(untouched, "<?php\n");
    shell.Start({named});
    // Kept now, because opening more documents changes the active one.
    TEditorFrame *frame = shell.Active();
    shell.Main->OpenFile(untouched);
    shell.Trigger("templPHP");
    TEditorFrame *untitled = shell.Active();
    frame->EditorMaster->SetCaretOffset(frame->EditorMaster->GetTextLength());
    shell.Type(frame, QStringLiteral("x"));
    shell.Type(untitled, QStringLiteral("y"));
    const QString chosen = shell.WorkFile(QStringLiteral("chosen.php"));
    // The untitled document has no file yet, so its save asks for a name.
    shell.Prompts.Add(TScriptedAnswer::Choose({chosen}));

    // One tick, at the next turn of the event loop.
    shell.Main->Timer1->setInterval(0);
    bool ticked = false;
    // Slots run in the order they were connected, so this one follows any connected during
    // start-up; stopping here keeps the 0 ms timer from ticking again.
    QObject::connect(shell.Main->Timer1, &QTimer::timeout, [&] {
        ticked = true;
        shell.Main->Timer1->stop();
    });
    for (int i = 0; i < 100 && !ticked; ++i)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ReadBytes(named), QByteArray("<?php\nx"));
    // Only the untitled document asks: named.php is written to its own path.
    ASSERT_EQ(shell.Prompts.Records().size(), 1u);
    EXPECT_EQ(shell.Prompts.Records()[0].Kind, TPromptKind::SaveFile);
    EXPECT_EQ(untitled->FFileName, chosen);
    EXPECT_FALSE(frame->GetModified());
    EXPECT_FALSE(untitled->GetModified());
    EXPECT_TRUE(shell.Exit());
}
