// The main form's handlers of the syntax check and the debug run; their work is done by the
// TSyntaxCheck and TDebugRun that the run install gives the form.
#include "DebugRun.h"
#include "SyntaxCheck.h"

#include "OrvishMain.h"

namespace {

template <class T>
T *Handlers(TOrvishMain &Main)
{
    return Main.findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void TOrvishMain::syntaxcheckExecute()
{
    if (auto *check = Handlers<TSyntaxCheck>(*this))
        check->syntaxcheckExecute();
}

void TOrvishMain::lvsyntaxDblClick()
{
    if (auto *check = Handlers<TSyntaxCheck>(*this))
        check->lvsyntaxDblClick();
}

void TOrvishMain::DebugExecute(int Marker)
{
    if (auto *debug = Handlers<TDebugRun>(*this))
        debug->DebugExecute(Marker);
}

void TOrvishMain::debubtClick()
{
    if (auto *debug = Handlers<TDebugRun>(*this))
        debug->debubtClick();
}

void TOrvishMain::Debug1Click()
{
    if (auto *debug = Handlers<TDebugRun>(*this))
        debug->Debug1Click();
}

void TOrvishMain::lvDebugDblClick()
{
    if (auto *debug = Handlers<TDebugRun>(*this))
        debug->lvDebugDblClick();
}

void TOrvishMain::debughelpExecute()
{
    if (auto *debug = Handlers<TDebugRun>(*this))
        debug->debughelpExecute();
}
