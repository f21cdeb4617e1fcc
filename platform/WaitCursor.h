#pragma once
// The nesting busy cursor: the first BeginWaitCursor shows the busy cursor, the matching last
// EndWaitCursor restores the cursor shown before; an EndWaitCursor without a Begin does nothing.
// Without a GUI application only the count is kept.

namespace platform {

void BeginWaitCursor();
void EndWaitCursor();
// How deep the busy cursor is nested now.
int WaitCursorDepth();

// Shows the busy cursor for a scope, also when an exception leaves it.
class TWaitCursor {
public:
    TWaitCursor() { BeginWaitCursor(); }
    ~TWaitCursor() { EndWaitCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace platform
