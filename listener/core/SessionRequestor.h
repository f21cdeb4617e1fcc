#pragma once
// The faces through which the IDE reads and steers a debug session: the requestor
// (IPhpWqdRequestor and IPhpWqdRequestor2, also the session's identity), the document requestor,
// the expression requestor and the profile requestor. They belong to one session and count
// its one reference; each call turns COM types into the session's operations and back. The
// stack, breakpoint, line-info, context and profile lists are handed out as enumerators over
// copies (ListEnumerator.h).
//
// IPhpWqdRequestor3 and IPhpWqdDSrcEnum are known to the interface definitions but not served:
// asking for them answers E_NOINTERFACE.
//
// Threads: the IDE's calls arrive on the session thread (the faces were handed to the IDE from
// its apartment), while the session waits in a break or error call or between reads.

#include "Harwick.h"
#include "SessionOperations.h"

namespace listener {

class SessionRequestor final : public IPhpWqdRequestor2,
                               public IPhpWqdDocRequestor,
                               public IPhpWqdExpressionRequestor,
                               public IPhpWqdProfRequestor {
public:
    explicit SessionRequestor(SessionOperations &session) : FSession(session) {}
    SessionRequestor(const SessionRequestor &) = delete;
    SessionRequestor &operator=(const SessionRequestor &) = delete;
    ~SessionRequestor() = default;

    // Every face: identity, and the session's reference count.
    HRESULT QueryInterface(REFIID iid, void **object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // S_FALSE once the session was told to stop or lost its connection.
    HRESULT IsAlive() override;

    // IPhpWqdRequestor
    HRESULT GetDocRequestor(IPhpWqdDocRequestor **requestor) override;
    HRESULT GetStackRequestor(IPhpWqdStackRequestor **requestor) override;
    HRESULT GetExpressionRequestor(IPhpWqdExpressionRequestor **requestor) override;
    HRESULT SetBreakpointAt(const RequestorLocation &location) override;
    HRESULT Detach() override;

    // IPhpWqdRequestor2
    HRESULT ExchangeVersion(LONG *version, BSTR *banner) override;
    HRESULT SetBreakpointInFile(const RequestorLocation &location, BSTR file) override;
    HRESULT GetBreakpointRequestor(IPhpWqdBreakpointRequestor **requestor) override;
    HRESULT GetLineInfo(LONG module, IPhpWqdLineInfoEnum **lines) override;
    HRESULT GetContext(LONG module, IPhpWqdCtxInfoEnum **context) override;
    HRESULT GetProfRequestor(IPhpWqdProfRequestor **requestor) override;
    HRESULT SendOptions(LONG options) override;
    HRESULT AddBreakpoint(LONG line, LONG module, BSTR file, BSTR condition, LONG ideValue, LONG addFlag,
                          LONG *number) override;
    HRESULT GetBreakpoint(LONG number, LONG *line, LONG *module, BSTR *file, BSTR *condition, LONG *addFlag,
                          LONG *ideValue, LONG *reportedValue, WqdBreakpointState *state, LONG *reportedFlag) override;
    HRESULT ChangeBreakpoint(LONG number, LONG line, BSTR condition, LONG ideValue, WqdBreakpointState state) override;
    HRESULT DeleteBreakpoint(LONG number) override;

    // IPhpWqdDocRequestor
    HRESULT GetSource(LONG module, BSTR *file, BSTR *text) override;
    HRESULT GetModuleValue(LONG module, LONG *value) override;
    HRESULT GetSourceName(LONG module, BSTR *file) override;

    // IPhpWqdExpressionRequestor
    HRESULT Evaluate(BSTR expression, LONG scope, BSTR *result) override;
    HRESULT EvaluateWithError(BSTR expression, LONG scope, BSTR *result, BSTR *error) override;

    // IPhpWqdProfRequestor
    HRESULT GetFrequency(hyper *frequency, LONG *value) override;
    HRESULT GetProfileData(LONG module, IPhpWqdProfDataEnum **data) override;

    // Face 1, the session's identity (without a reference).
    IPhpWqdRequestor2 *Requestor() { return this; }

private:
    SessionOperations &FSession;
};

} // namespace listener
