#pragma once
// The status bar follows the current editor: caret moves, typing and key presses only ask for a
// refresh, which runs once at the next turn of the event loop and reads a handful of values of
// the editor (caret, modified state, typing mode, encoding, line breaks), never its text.
//
// While an editor runs an incremental search the panels give way to one message, "Search for: "
// and the text typed so far; they come back when the search ends.

#include "vxSyntMemoTypes.h"

#include <QObject>
#include <QPointer>

class QTimer;
class TCustomSyntaxMemo;
class TOrvishMain;

class TStatusBarUpdates : public QObject {
    Q_OBJECT
public:
    explicit TStatusBarUpdates(TOrvishMain &Main);

    // Asks for one refresh of the panels for Memo (the last request before the refresh wins).
    void Request(TCustomSyntaxMemo *Memo);
    // Refreshes that ran (tests count them).
    int Refreshes() const { return FRefreshes; }

    // The incremental-search event of every document's editor.
    void IncSearchChange(TCustomSyntaxMemo *Memo, TIncSearchState State);

private:
    void Refresh();

    TOrvishMain &FMain;
    QTimer *FTimer = nullptr;
    QPointer<TCustomSyntaxMemo> FMemo;
    int FRefreshes = 0;
};
