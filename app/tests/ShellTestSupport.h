#pragma once
// Test support for the shell: the real program block started in the test's process, offscreen,
// with a fresh temporary profile, scripted prompts and a recording opener.

#include "EditorFrame.h"
#include "OrvishMain.h"
#include "ProgramBlock.h"

#include "vxSyntMemo.h"

#include "AtomicFile.h"
#include "Opener.h"
#include "ScriptedPrompts.h"

#include "../../editor/tests/SyntMemoTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shelltest {

inline QString SourceDir()
{
    return qEnvironmentVariable("PENDREL_SOURCE_DIR", QStringLiteral(PENDREL_TEST_SOURCE_DIR));
}

inline QByteArray ReadBytes(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void WriteBytes(const QString &FileName, const QByteArray &Bytes)
{
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    QFile file(FileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Bytes);
}

// One run of the program: Start, drive it, Exit.
struct Shell : memotest::WithApp {
    QTemporaryDir Dir;
    QString Profile = Dir.path() + QStringLiteral("/profile");
    QString Work = Dir.path() + QStringLiteral("/work"); // the user's files
    TScriptedPrompts Prompts;
    platform::TPromptsGuard PromptsGuard{Prompts};
    TRecordingOpener Opener;
    platform::TOpenerGuard OpenerGuard{Opener};
    std::unique_ptr<TProgramBlock> Block;
    // The feature modules the program is started with.
    std::vector<TFeatureInstall> Installs;
    TOrvishMain *Main = nullptr;
    bool ClosedSignal = false;

    Shell() { QDir().mkpath(Work); }
    ~Shell()
    {
        // A test that failed half-way still ends the window without questions.
        if (Main && Main->isVisible()) {
            for (int i = 0; i < Main->GetFrameCount(); ++i)
                Main->GetFrame(i)->SetModified(false);
            Main->close();
        }
        Block.reset();
    }

    QString ProfileFile(const QString &Name) const { return Profile + QLatin1Char('/') + Name; }
    QString WorkFile(const QString &Name) const { return Work + QLatin1Char('/') + Name; }

    // Starts the program block with these arguments (after the program name).
    void Start(const QStringList &Arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PENDREL_PROFILE"), Profile);
        env.insert(QStringLiteral("PENDREL_SOURCE_DIR"), SourceDir());
        Block = std::make_unique<TProgramBlock>(QStringList{QStringLiteral("Pendrel")} + Arguments,
                                                Dir.path() + QStringLiteral("/bin"), env);
        Block->Installs = Installs;
        Main = Block->Start();
        QObject::connect(Main, &TOrvishMain::Closed, [this] { ClosedSignal = true; });
        QApplication::processEvents();
    }

    // File > Exit; true when the window closed.
    bool Exit()
    {
        Main->Action(QStringLiteral("FileExitAction"))->trigger();
        QApplication::processEvents();
        return ClosedSignal;
    }

    TEditorFrame *Active() const { return Main->GetActiveFrame(); }
    QString Text(TEditorFrame *Frame) const { return Frame->EditorMaster->GetText(); }
    QStringList TabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < Main->PageControl1->count(); ++i)
            texts << Main->PageControl1->tabText(i);
        return texts;
    }
    void Trigger(const char *Name)
    {
        QAction *action = Main->Action(QLatin1String(Name));
        ASSERT_NE(action, nullptr) << Name;
        Main->updateActions();
        action->trigger();
        QApplication::processEvents();
    }
    void Type(TEditorFrame *Frame, const QString &Text)
    {
        Frame->EditorMaster->setFocus();
        QTest::keyClicks(Frame->EditorMaster, Text);
        QApplication::processEvents();
    }
};

} // namespace shelltest
