/*
 * Reduces the arguments to one decision, reading them left to right and stopping at the first
 * switch that settles the action.
 */
#include "CommandLine.h"

namespace listener {

const char kUsageText[] = "Usage:\nHarwick [-RegServer][-RegServerNoService][-UnregServer]\n"
                          "\t-RegServer\t\tregisters this automation server in the registry\n"
                          "\t-UnregServer\t\tremoves this automation server from the registry\n";

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    for (const QString &argument : arguments) {
        QString name;
        // "--" is tested before "-", otherwise "--RegServer" would be cut to "-RegServer" and
        // match nothing. A bare "-" leaves an empty name, which ends as Usage.
        if (argument.startsWith(QLatin1String("--")))
            name = argument.mid(2);
        else if (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/')))
            name = argument.mid(1);
        else
            continue;
        const auto is = [&](const char *word) { return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
        if (is("Embedding") || is("Automation")) {
            // These marks do not end the scan: "-Embedding -RegServer" still registers, with
            // ComActivated set as well.
            result.ComActivated = true;
            continue;
        }
        result.Switch = argument;
        if (is("RegServer"))
            result.Action = ProgramAction::RegServer;
        else if (is("RegServerNoService"))
            result.Action = ProgramAction::RegServerNoService;
        else if (is("UnregServer"))
            result.Action = ProgramAction::UnregServer;
        else
            result.Action = ProgramAction::Usage;
        return result;
    }
    return result;
}

} // namespace listener
