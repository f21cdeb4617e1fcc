#pragma once
// The small objects through which the IDE walks one of a session's lists: the stack, the
// breakpoints, line information, context entries and profile data. Each holds its own copy of
// the list as it was when the object was made, so later changes of the session never reach it
// and it may outlive the session; it holds no reference to the session, only the process (the
// server module's lock) while it lives. Made with one reference for the IDE.
//
// Walking: Next answers the record at the position and moves on, its last out being 1 once the
// position reached the end; outside the records it fails (E_FAIL). Skip moves on by one unless
// that passes the end (E_FAIL, position kept). Reset goes back to the first record.

#include "ComObject.h"
#include "Harwick.h"
#include "ProcessHold.h"
#include "SessionRecords.h"

#include <utility>
#include <vector>

namespace listener {

template <class Face, class Record>
class ListEnumerator : public TComObject<Face> {
public:
    ListEnumerator(std::vector<Record> records, ProcessHold hold) : FRecords(std::move(records)), FHold(std::move(hold))
    {
        if (FHold.Take)
            FHold.Take();
    }
    ~ListEnumerator() override
    {
        if (FHold.Give)
            FHold.Give();
    }

    HRESULT IsAlive() override { return S_OK; }
    HRESULT Skip() override
    {
        if (FPosition + 1 > FRecords.size())
            return E_FAIL;
        ++FPosition;
        return S_OK;
    }
    HRESULT Reset() override
    {
        FPosition = 0;
        return S_OK;
    }

protected:
    // The record at the position, moving on and telling in `last` whether that was the last one;
    // null (position kept) outside the records.
    const Record *Take(LONG *last)
    {
        if (FPosition >= FRecords.size())
            return nullptr;
        const Record *record = &FRecords[FPosition++];
        *last = FPosition >= FRecords.size() ? 1 : 0;
        return record;
    }

private:
    const std::vector<Record> FRecords;
    std::size_t FPosition = 0;
    ProcessHold FHold;
};

class StackEnumerator final : public ListEnumerator<IPhpWqdStackRequestor, StackRecord> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT Next(LONG *module, LONG *line, LONG *value, LONG *last, BSTR *description) override;
};

class BreakpointEnumerator final : public ListEnumerator<IPhpWqdBreakpointRequestor2, BreakpointRecord> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT Next(LONG *line, LONG *module, BSTR *file, WqdBreakpointState *state, LONG *last) override;
    HRESULT NextFull(LONG *number, LONG *line, LONG *module, BSTR *file, BSTR *condition, LONG *addFlag,
                     LONG *ideValue, LONG *reportedValue, WqdBreakpointState *state, LONG *reportedFlag,
                     LONG *last) override;
};

class LineInfoEnumerator final : public ListEnumerator<IPhpWqdLineInfoEnum, LineInfoRecord> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT Next(LONG *w0, LONG *w1, LONG *w2, LONG *w3, LONG *last) override;
};

class ContextEnumerator final : public ListEnumerator<IPhpWqdCtxInfoEnum, ContextRecord> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT Next(LONG *w0, LONG *w1, BSTR *name, LONG *last) override;
};

class ProfileEnumerator final : public ListEnumerator<IPhpWqdProfDataEnum, ProfileRecord> {
public:
    using ListEnumerator::ListEnumerator;
    HRESULT Next(LONG *w0, LONG *w1, LONG *w2, hyper *first, hyper *second, hyper *third, LONG *last) override;
};

// A new enumerator of class E over `records`, answered as its interface with one reference.
template <class E, class Face, class Record>
HRESULT MakeEnumerator(std::vector<Record> records, const ProcessHold &hold, Face **out)
{
    return CreateComObject<E>(Face::Iid, reinterpret_cast<void **>(out), std::move(records), hold);
}

} // namespace listener
