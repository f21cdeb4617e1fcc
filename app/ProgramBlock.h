#pragma once
// The program block of the editor: profile folders, splash, the forms in their order, the main
// window shown with its first document, then the message loop.
//
// TProgramBlock::Start does everything but the message loop, so that tests run the real start-up
// in their own process; RunProgram adds the loop and closes the window as File > Exit does when
// the process gets SIGTERM or SIGINT.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TOrvishMain;
class Tsplashform;

// A feature module's install function: creates its forms and binds its handlers to the main
// form's actions by object name.
using TFeatureInstall = std::function<void(TOrvishMain &Main)>;

class TProgramBlock {
public:
    // Arguments: the whole command line (argument 0 the program).
    TProgramBlock(QStringList Arguments, QString ProgramDir,
                  QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment());
    ~TProgramBlock();

    // Installs run right after the main form is created, in order.
    std::vector<TFeatureInstall> Installs;

    // Runs the start-up; the main window is shown with its first document when it returns.
    // Throws EFileError when the profile folder cannot be made.
    TOrvishMain *Start();
    TOrvishMain *Main() const { return FMain.get(); }

private:
    QStringList FArguments;
    QString FProgramDir;
    QProcessEnvironment FEnvironment;
    std::unique_ptr<TOrvishMain> FMain;
};

// The whole program: QApplication, the prompts and opener of the desktop, start-up, the loop.
int RunProgram(int argc, char **argv, std::vector<TFeatureInstall> Installs = {});
