/*
 * Hands out one record per call from the lists the IDE walks, copying its fields into the caller's
 * outs. The calls share one order: check the out pointers, clear any string out, let Take fetch
 * the record and advance, copy the numbers, then make the strings. Take is the step that moves the
 * position, so a call refused for a null pointer can be repeated without losing a record, while
 * one that fails on a string has already moved past it.
 */
#include "ListEnumerator.h"

#include "BstrText.h"

namespace listener {

namespace {

// Every out of Next is required: a missing one fails the call before anything moves.
template <class... Outs>
bool AllGiven(Outs *...outs)
{
    // The fold stops at the first null pointer, and it reads none of the outs.
    return ((outs != nullptr) && ...);
}

} // namespace

HRESULT StackEnumerator::Next(LONG *module, LONG *line, LONG *value, LONG *last, BSTR *description)
{
    return ComGuard([&]() -> HRESULT {
        if (!AllGiven(module, line, value, last, description))
            return E_POINTER;
        *description = nullptr;
        const StackRecord *record = Take(last);
        // Past the end Take leaves `last` unwritten: with three records the third call sets it to
        // 1, and a fourth fails without touching it.
        if (!record)
            return E_FAIL;
        *module = record->Module;
        *line = record->Line;
        *value = record->Value;
        return ToBstr(record->Description, description) ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT BreakpointEnumerator::Next(LONG *line, LONG *module, BSTR *file, WqdBreakpointState *state, LONG *last)
{
    return ComGuard([&]() -> HRESULT {
        if (!AllGiven(line, module, file, state, last))
            return E_POINTER;
        *file = nullptr;
        const BreakpointRecord *record = Take(last);
        if (!record)
            return E_FAIL;
        *line = record->Line;
        *module = record->Module;
        *state = WqdBreakpointState(record->State);
        return ToBstr(record->FileName, file) ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT BreakpointEnumerator::NextFull(LONG *number, LONG *line, LONG *module, BSTR *file, BSTR *condition,
                                       LONG *addFlag, LONG *ideValue, LONG *reportedValue, WqdBreakpointState *state,
                                       LONG *reportedFlag, LONG *last)
{
    return ComGuard([&]() -> HRESULT {
        if (!AllGiven(number, line, module, file, condition, addFlag, ideValue, reportedValue, state, reportedFlag,
                      last))
            return E_POINTER;
        *file = nullptr;
        *condition = nullptr;
        const BreakpointRecord *record = Take(last);
        if (!record)
            return E_FAIL;
        *number = record->Number;
        *line = record->Line;
        *module = record->Module;
        *addFlag = record->AddFlag ? 1 : 0;
        *ideValue = record->IdeValue;
        *reportedValue = record->ReportedValue;
        *state = WqdBreakpointState(record->State);
        *reportedFlag = record->Reported ? 1 : 0;
        if (!ToBstr(record->FileName, file) || !ToBstr(record->Condition, condition)) {
            // The file name may already exist when the condition fails, so it is freed and its out
            // set back to null; the caller must not be left owning a string from a failed call.
            // Freeing a null BSTR does nothing, which covers the file name failing first.
            SysFreeString(std::exchange(*file, nullptr));
            return E_OUTOFMEMORY;
        }
        return S_OK;
    });
}

HRESULT LineInfoEnumerator::Next(LONG *w0, LONG *w1, LONG *w2, LONG *w3, LONG *last)
{
    // Only numbers are copied here, so there is no string to clear beforehand or to fail after
    // Take has moved on.
    if (!AllGiven(w0, w1, w2, w3, last))
        return E_POINTER;
    const LineInfoRecord *record = Take(last);
    if (!record)
        return E_FAIL;
    *w0 = record->Values[0];
    *w1 = record->Values[1];
    *w2 = record->Values[2];
    *w3 = record->Values[3];
    return S_OK;
}

HRESULT ContextEnumerator::Next(LONG *w0, LONG *w1, BSTR *name, LONG *last)
{
    return ComGuard([&]() -> HRESULT {
        if (!AllGiven(w0, w1, name, last))
            return E_POINTER;
        *name = nullptr;
        const ContextRecord *record = Take(last);
        if (!record)
            return E_FAIL;
        *w0 = record->First;
        *w1 = record->Second;
        return ToBstr(record->Name, name) ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT ProfileEnumerator::Next(LONG *w0, LONG *w1, LONG *w2, hyper *first, hyper *second, hyper *third, LONG *last)
{
    if (!AllGiven(w0, w1, w2, first, second, third, last))
        return E_POINTER;
    const ProfileRecord *record = Take(last);
    if (!record)
        return E_FAIL;
    *w0 = record->Values[0];
    *w1 = record->Values[1];
    *w2 = record->Values[2];
    *first = record->Counts[0];
    *second = record->Counts[1];
    *third = record->Counts[2];
    return S_OK;
}

} // namespace listener
