#pragma once
// The listener's switches. An argument that starts with "-", "--" or "/" is a switch, compared
// without regard to case; other arguments are ignored. The first switch that ends the program
// (registration, or one the program does not know) decides; "Embedding" and "Automation" mark a
// run that COM started.

#include <QString>
#include <QStringList>

namespace listener {

enum class ProgramAction {
    Run,
    RegServer,
    RegServerNoService,
    UnregServer,
    Usage, // an unknown switch: show the usage text, exit 0
};

struct CommandLine {
    ProgramAction Action = ProgramAction::Run;
    bool ComActivated = false;
    QString Switch; // the switch that decided the action, as given
};

// `arguments` without the program name (and without "--profile DIR").
CommandLine ParseCommandLine(const QStringList &arguments);

extern const char kUsageText[];

} // namespace listener
