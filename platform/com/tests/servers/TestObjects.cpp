// The objects of the channel tests, served by the peer program and by the tests themselves.

#include "TestPeerClass.h"

#include "Com.h"

#include <QThread>

#include <stdexcept>

#include <unistd.h>

namespace {
// These objects give the channel tests something to call whose answers show whether arguments,
// references, threads and errors came across intact. TTestAll is the served object, and
// TTestCallback is what either side hands over to be called back. The two can call each other in
// turn, which makes nested calls. Live is shared by the whole process: the constructor and
// destructor of TTestAll keep it, and LiveTestObjects and the LiveObjects method read it.
std::atomic<int> Live{0};

class TTestAll : public TComObject<ITestAll> {
public:
    TTestAll() { ++Live; }
    ~TTestAll() override { --Live; }

    HRESULT Numbers(LONG a, ULONG b, hyper c, TestMode mode, LONG *a2, ULONG *b2, hyper *c2, TestMode *mode2) override
    {
        *a2 = a;
        *b2 = b;
        *c2 = c;
        *mode2 = mode;
        return S_OK;
    }
    // A null and an empty string both have length 0, so isNull is what tells them apart: 1 for
    // null, 0 for empty.
    HRESULT Strings(BSTR text, BSTR *echo, ULONG *length, LONG *isNull) override
    {
        *echo = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        *length = SysStringLen(text);
        *isNull = text == nullptr;
        return S_OK;
    }
    HRESULT Guids(const GUID &value, GUID *back) override
    {
        *back = value;
        return S_OK;
    }
    HRESULT Records(const TestRecord &record, TestRecord *back) override
    {
        // The answer differs from the input on purpose: Number 7 with Text "ab" comes back as 8
        // with "abab", so an untouched record cannot pass for a result.
        back->Number = record.Number + 1;
        const QString text = BstrToQString(record.Text);
        back->Text = BstrFromQString(text + text);
        auto *callback = new TTestCallback;
        // This reference goes to the caller along with the record.
        callback->AddRef();
        back->Callback = callback;
        // The record's callback is called while the call lasts.
        if (record.Callback) {
            LONG thread = 0;
            const HRESULT hr = record.Callback->Ping(1, &thread);
            // The callback's own error becomes the result, although the record to return is
            // already filled.
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    HRESULT CallBack(ITestCallback *callback, LONG depth, LONG *threadId) override
    {
        if (!callback)
            return E_POINTER;
        return callback->Ping(depth, threadId);
    }
    HRESULT Keep(ITestCallback *callback) override
    {
        // This replaces the callback kept before. Keeping null makes GiveBack return null.
        FKept = callback;
        return S_OK;
    }
    HRESULT GiveBack(ITestCallback **callback) override
    {
        *callback = FKept.Get();
        // The caller gets a reference of its own, and FKept holds on to the object as before.
        if (*callback)
            (*callback)->AddRef();
        return S_OK;
    }
    HRESULT MakeObject(ITestAll **object) override { return CreateComObject<TTestAll>(ITestAll::Iid, reinterpret_cast<void **>(object)); }
    HRESULT ProcessId(LONG *pid) override
    {
        *pid = LONG(::getpid());
        return S_OK;
    }
    HRESULT LiveObjects(LONG *count) override
    {
        *count = Live.load();
        return S_OK;
    }
    HRESULT Sleep(LONG milliseconds) override
    {
        QThread::msleep(ulong(milliseconds));
        return S_OK;
    }
    // Every input counts in the result: 2, 3 and "abcd" give 9.
    HRESULT Compute(LONG a, LONG b, BSTR text, LONG *result) override
    {
        *result = a + b + LONG(SysStringLen(text));
        return S_OK;
    }
    // All outputs are filled before the caller's chosen result is returned, so a failure code can
    // be tried together with outputs that own strings and objects.
    HRESULT Refuse(LONG result, LONG *number, BSTR *text, TestMode *mode, ITestAll **object,
                   TestRecord *record) override
    {
        *number = 7;
        *text = BstrFromQString(QStringLiteral("filled"));
        *mode = TestModeHigh;
        MakeObject(object);
        record->Number = 8;
        record->Text = BstrFromQString(QStringLiteral("record"));
        auto *callback = new TTestCallback;
        callback->AddRef();
        record->Callback = callback;
        return result;
    }
    HRESULT Note(LONG value) override
    {
        if (value < 0)
            return E_INVALIDARG;
        // Values must arrive as 1, 2, 3 and so on. After 1, 2, 4 the count is -999999, and later
        // notes in order leave it far below zero, so one slip stays visible in Noted. A negative
        // value is rejected above without touching this state.
        if (value != FLast + 1)
            FCount = -1000000;
        FLast = value;
        ++FCount;
        return S_OK;
    }
    HRESULT Noted(LONG *count, LONG *last) override
    {
        *count = FCount;
        *last = FLast;
        return S_OK;
    }
    HRESULT Crash() override { ::_exit(3); }
    HRESULT Explode() override
    {
        // There is no ComGuard here, so the exception leaves the method and meets whatever called
        // it.
        throw std::runtime_error("the server broke");
    }

private:
    ComPtr<ITestCallback> FKept;
    LONG FCount = 0;
    LONG FLast = 0;
};

} // namespace

int LiveTestObjects() { return Live.load(); }

HRESULT CreateTestAll(REFIID iid, void **object) { return CreateComObject<TTestAll>(iid, object); }

HRESULT TTestCallback::Ping(LONG depth, LONG *threadId)
{
    ++Pings;
    LastThread = long(CoGetCurrentThreadId());
    *threadId = LONG(CoGetCurrentThreadId());
    // With Server set, Ping(3) leads to CallBack with 2, Ping(2), CallBack with 1 and Ping(1),
    // which ends the chain after three pings. Without Server the first Ping is the last.
    if (depth > 1 && Server) {
        // This reference keeps the object alive while the nested call runs. The inner thread
        // number is dropped, so the caller sees the thread of its own Ping.
        ComPtr<ITestCallback> self(this);
        LONG inner = 0;
        return Server->CallBack(self.Get(), depth - 1, &inner);
    }
    return S_OK;
}

HRESULT TTestCallback::Echo(BSTR text, BSTR *echo)
{
    *echo = SysAllocStringLen(text, SysStringLen(text));
    return S_OK;
}
