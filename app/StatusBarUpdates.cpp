// The coalesced status-bar refresh and the incremental-search message.
#include "StatusBarUpdates.h"

#include "Guard.h"
#include "OrvishMain.h"

#include "vxSyntDlg.h"
#include "vxSyntMemo.h"

#include <QStatusBar>
#include <QTimer>

TStatusBarUpdates::TStatusBarUpdates(TOrvishMain &Main) : QObject(&Main), FMain(Main)
{
    setObjectName(QStringLiteral("StatusBarUpdates"));
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(0);
    connect(FTimer, &QTimer::timeout, this, [this] { app::Guarded("status bar", [this] { Refresh(); }); });
}

void TStatusBarUpdates::Request(TCustomSyntaxMemo *Memo)
{
    FMemo = Memo;
    if (!FTimer->isActive())
        FTimer->start();
}

void TStatusBarUpdates::Refresh()
{
    // A background document's editor does not speak for the status bar.
    TCustomSyntaxMemo *memo = FMemo.data();
    if (!memo || memo != FMain.CurrentMemo())
        return;
    ++FRefreshes;
    FMain.UpdateStatusBar(memo);
}

void TStatusBarUpdates::IncSearchChange(TCustomSyntaxMemo *Memo, TIncSearchState State)
{
    if (!Memo)
        return;
    if (State == isStart) {
        const TSearchOptions flags = FMain.SyntFindDialog1->Flags();
        const bool back = flags.testFlag(ftBackward);
        const bool ignoreCase = !flags.testFlag(ftCaseSensitive);
        if (Memo->IncSearchBack() != back || Memo->IncSearchIgnoreCase() != ignoreCase) {
            // Changing either option ends a running search, so the search starts again from the
            // same place under the new options (that start reports here once more).
            Memo->SetIncSearchBack(back);
            Memo->SetIncSearchIgnoreCase(ignoreCase);
            Memo->StartIncSearch(-1);
            return;
        }
    }
    if (State == isStop) {
        FMain.SB->clearMessage();
        FMain.UpdateStatusBar(Memo);
        return;
    }
    FMain.SB->showMessage(QStringLiteral("Search for: ") + Memo->IncSearchText());
}
