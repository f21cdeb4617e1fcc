#pragma once
// Calls that need no prompt answer, sent together.
//
// While a batch is open on a thread, the calls it makes through proxies on methods without [out]
// values do not wait for their answers: each answers S_OK at once, and its frame is held until
// the connection's next write (the next call that waits, or the batch's close), so a run of them
// costs one write and one wake-up of the callee. The callee still receives every call, one by one
// and in the order made. Closing waits until each was answered (serving calls into the thread's
// apartment meanwhile) and tells the first failure among them, so nothing is lost on the way.
//
// A batch belongs to the thread that opened it; batches opened inside an open one add nothing.
// Calls into other apartments of this process and calls that wait are not changed.

#include "Unknown.h"

#include <memory>

namespace com {

class TCallBatch {
public:
    TCallBatch();
    ~TCallBatch();
    TCallBatch(const TCallBatch &) = delete;
    TCallBatch &operator=(const TCallBatch &) = delete;

    // Sends what is held and waits for every answer: S_OK, or the first failure of a batched
    // call (RPC_E_SERVER_UNAVAILABLE when its peer went, RPC_E_CALL_CANCELED when the wait was
    // cancelled). The batch stays closed afterwards; calls made later wait as usual.
    HRESULT Close();

    struct TState;

private:
    std::unique_ptr<TState> FState; // none for a batch opened inside another
};

} // namespace com
