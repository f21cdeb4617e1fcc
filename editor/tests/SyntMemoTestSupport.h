#pragma once
// Test support for the editor control: the application object widgets need, the shipped lexer
// library, and a recording plug-in.

#include "vxSyntMemo.h"

#include "vxSyntAnalStyles.h"

#include "../../engine/tests/ShippedLexerLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

// fontconfig keeps a font-set cache for the process's lifetime that the leak checker reports once
// fonts are matched (every control measures its font as it lays out and scrolls); it is not ours to
// free. (Weak, so that the test files built into one program share it.)
extern "C" __attribute__((weak)) const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace memotest {

// The one application object of the test process (widgets need it).
inline QApplication &App()
{
    static int argc = 1;
    static char name[] = "editor_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// A base for fixtures that hold widgets as members: the application exists before them.
struct WithApp {
    WithApp() { App(); }
};

// Runs the event loop until Done() holds or the time is up; false on time-out.
template <class Condition>
bool WaitFor(Condition Done, int Milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done()) {
        if (timer.elapsed() > Milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The characters in [From, To) of Memo carry Style made read-only, through the application's style
// event. Style must outlive the control that asks for it.
inline void ReadOnlyRun(TCustomSyntaxMemo &Memo, TSyntaxFormat &Style, int From, int To)
{
    Style.SetFormatFlags(TSyntaxFormat::ffReadOnly);
    Style.SetReadOnly(true);
    Memo.SetOnGetStyleEntry(TMethod(QStringLiteral("ReadOnlyRun"),
                                    std::function<TGetStyleEntryEvent>([&Style, From, To](TCustomSyntaxMemo *, int Pos,
                                                                                          TStyleEntries *List, int &Next) {
                                        if (Pos >= From && Pos < To) {
                                            AddStyleEntry(*List, &Style, From, To);
                                            Next = To;
                                        } else if (Pos < From) {
                                            Next = From;
                                        }
                                    })));
}

} // namespace memotest
