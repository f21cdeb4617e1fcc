// The real program, started as a user starts it, ends cleanly on SIGTERM.
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

bool WaitUntil(const std::function<bool()> &Done, int Milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        if (timer.elapsed() > Milliseconds)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(Binary, EndsOnSigtermAndLeavesTheStateOfItsFile)
{
    int argc = 1;
    char name[] = "binary_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString profile = dir.path() + QStringLiteral("/profile");
    const QString file = dir.path() + QStringLiteral("/hello.php");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?php\nfunction hello() { return 1; }\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.remove(QStringLiteral("PENDREL_PROFILE"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PENDREL_BINARY), {QStringLiteral("--profile"), profile, file});
    ASSERT_TRUE(program.waitForStarted(20000));
    // The shipped files are copied after the program took over SIGTERM; a signal that comes while
    // the window is still being made is handled once the event loop runs.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(profile + QStringLiteral("/templ/htmlphp.php")); }, 60000));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    TIniFile state(profile + QStringLiteral("/state.ini"));
    EXPECT_EQ(state.ReadString(QStringLiteral("File"), QStringLiteral("Name"), QString()), file);
    EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral("/Pendrel.ari")));
}
