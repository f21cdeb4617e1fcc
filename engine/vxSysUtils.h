#pragma once
// The nesting busy cursor and the hook that long loops of the GUI thread call between steps.
//
// Long loops never run a nested event loop here: it would re-enter handlers (one of which may
// free the looping object) and can block until input arrives. A long job runs in slices of
// about 10 ms from a zero-interval timer instead, returning to the event loop between slices;
// SliceExpired tells a slice when to stop. SafeProcessMessages keeps its signature for the
// loops written against it but pumps no events: with nothing run in between, the looping object
// cannot be freed meanwhile, so it answers only whether the application is closing.

class QElapsedTimer;

// Shows the busy cursor on the outermost call; EndWaitCursor restores the previous cursor when
// the count returns to 0 and does nothing at 0. Without a GUI application only the count moves.
void BeginWaitCursor();
void EndWaitCursor();
int WaitCursorNesting();

// Whether the caller's loop over Obj must stop: 1 when the application is closing, else 0.
int SafeProcessMessages(const void *Obj);
// Called by the destructor of every class that loops with SafeProcessMessages; as no events run
// inside SafeProcessMessages, there is nothing to record.
void SafeProcessObjectFreed(const void *Obj);
// Whether the application is shutting down (also set by the shell when it starts to close).
bool ApplicationTerminating();
void SetApplicationTerminating(bool Value);

// The time budget of one slice of a long GUI-thread job.
constexpr int SliceBudgetMs = 10;
// True when a slice started at slice has used up its budget.
bool SliceExpired(const QElapsedTimer &slice, int budgetMs = SliceBudgetMs);
