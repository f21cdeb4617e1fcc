/*
 * Runs a step, turns its failure into a message or a log line, and answers whether it succeeded.
 */
#include "Guard.h"

#include "Exception.h"
#include "Prompts.h"

#include <cstdio>

namespace app {

namespace {

// A static inside the function is built at its first use, so the log works even when called during
// static initialisation.
TLogSink &Sink()
{
    static TLogSink sink;
    return sink;
}

} // namespace

void SetLogSink(TLogSink Value)
{
    Sink() = std::move(Value);
}

void Log(const QString &Line)
{
    if (Sink())
        Sink()(Line);
    else
        std::fprintf(stderr, "Pendrel: %s\n", Line.toLocal8Bit().constData());
}

bool Guarded(const char *Where, const std::function<void()> &Step)
{
    try {
        Step();
        return true;
    } catch (const EFileError &error) {
        platform::Prompts().MessageDlg(error.Message(), mtError, mbOK);
    } catch (...) {
        LogCaught(Where);
    }
    return false;
}

void LogCaught(const char *Where)
{
    try {
        // Throws the current exception again to learn its type; with none being handled, this ends
        // the program.
        throw;
    } catch (const std::exception &error) {
        Log(QStringLiteral("%1: %2").arg(QLatin1String(Where), QString::fromUtf8(error.what())));
    } catch (...) {
        Log(QStringLiteral("%1: unknown failure").arg(QLatin1String(Where)));
    }
}

bool GuardedFilter(const char *Where, const std::function<bool()> &Handler)
{
    // A throwing handler never reaches the assignment, so true remains.
    bool taken = true;
    Guarded(Where, [&] { taken = Handler(); });
    return taken;
}

} // namespace app
