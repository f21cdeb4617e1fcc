/*
 * Translates the IDE's COM calls into calls on one SessionOperations object and its answers back
 * into COM results. The object keeps no state but the reference to that session, and its AddRef
 * and Release go straight to the session's count, so a reference on one face keeps the session and
 * the other faces alive. A typical call checks and clears its out-pointers, converts BSTRs to
 * strings, runs the session operation and converts the answer. Lists are moved into enumerators,
 * which take the session's process hold and do not read the session again.
 */
#include "SessionRequestor.h"

#include "BstrText.h"
#include "ListEnumerator.h"

#include <string>
#include <utility>
#include <vector>

namespace listener {

namespace {

// The two values of RequestorLocation::Kind that SetBreakpointInFile acts on; any other kind gets
// E_FAIL.
constexpr LONG kLocationRemove = 0;
constexpr LONG kLocationAdd = 2;

// Hands out `face` with a reference.
template <class Face>
HRESULT HandOut(Face *face, Face **out)
{
    if (!out)
        return E_POINTER;
    // The reference is taken for the caller, who must release it; as the faces share the session's
    // count, it holds the whole session and not just this face.
    face->AddRef();
    *out = face;
    return S_OK;
}

// A new BSTR for an [out]; false when it cannot be made.
bool Give(const std::string &text, BSTR *out)
{
    return ToBstr(text, out);
}

} // namespace

// Each face is a separate base class with its own address inside the object, so the pointer must
// be cast to the exact interface before it is stored as void. IUnknown is answered with the
// IPhpWqdRequestor2 face from whichever face the question comes, since COM compares that pointer
// to tell whether two faces are the same object.
HRESULT SessionRequestor::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IUnknown::Iid || iid == IPhpWqdRequestor::Iid || iid == IPhpWqdRequestor2::Iid)
        *object = static_cast<IPhpWqdRequestor2 *>(this);
    else if (iid == IPhpWqdDocRequestor::Iid)
        *object = static_cast<IPhpWqdDocRequestor *>(this);
    else if (iid == IPhpWqdExpressionRequestor::Iid)
        *object = static_cast<IPhpWqdExpressionRequestor *>(this);
    else if (iid == IPhpWqdProfRequestor::Iid)
        *object = static_cast<IPhpWqdProfRequestor *>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG SessionRequestor::AddRef()
{
    return ULONG(FSession.AddRef());
}

ULONG SessionRequestor::Release()
{
    // The last reference destroys the session, so nothing here may use FSession or the object
    // after this call.
    return ULONG(FSession.Release());
}

HRESULT SessionRequestor::IsAlive()
{
    return FSession.StopRequested() || FSession.IsGone() ? S_FALSE : S_OK;
}

// ---- IPhpWqdRequestor ----------------------------------------------------------------------------

HRESULT SessionRequestor::GetDocRequestor(IPhpWqdDocRequestor **requestor)
{
    return HandOut<IPhpWqdDocRequestor>(this, requestor);
}

HRESULT SessionRequestor::GetStackRequestor(IPhpWqdStackRequestor **requestor)
{
    // The stack is copied at the time of the call, so the enumerator keeps showing these levels
    // even when the script has moved on.
    return ComGuard([&] { return MakeEnumerator<StackEnumerator>(FSession.GetStack(), FSession.Hold(), requestor); });
}

HRESULT SessionRequestor::GetExpressionRequestor(IPhpWqdExpressionRequestor **requestor)
{
    return HandOut<IPhpWqdExpressionRequestor>(this, requestor);
}

HRESULT SessionRequestor::SetBreakpointAt(const RequestorLocation &location)
{
    return SetBreakpointInFile(location, nullptr);
}

HRESULT SessionRequestor::Detach()
{
    FSession.DetachIde();
    return S_OK;
}

// ---- IPhpWqdRequestor2 ---------------------------------------------------------------------------

HRESULT SessionRequestor::ExchangeVersion(LONG *version, BSTR *banner)
{
    return ComGuard([&]() -> HRESULT {
        if (!version || !banner)
            return E_POINTER;
        *banner = nullptr;
        std::int32_t value = 0;
        std::string text;
        // The version and banner are handed over even when the exchange fails, with 0 and an empty
        // text unless the session filled them in; the result code tells the caller whether to use
        // them.
        const HRESULT result = FSession.ExchangeVersion(&value, &text);
        *version = value;
        if (!Give(text, banner))
            return E_OUTOFMEMORY;
        return result;
    });
}

// Adds or removes a breakpoint according to the location's kind; SetBreakpointAt comes here too,
// with a null file. Neither case reports the breakpoint's number: a caller that needs it has to
// use AddBreakpoint.
HRESULT SessionRequestor::SetBreakpointInFile(const RequestorLocation &location, BSTR file)
{
    return ComGuard([&]() -> HRESULT {
        const std::string fileName = FromBstr(file);
        std::int32_t number = 0;
        switch (location.Kind) {
        case kLocationAdd:
            return FSession.AddBreakpoint(location.Line, location.Module, fileName, std::string(), false, 0, &number);
        case kLocationRemove:
            // Removal needs a number, which is looked up from the place first. Any answer other
            // than S_OK counts as not found, and S_FALSE tells the IDE that nothing was removed
            // without making it a failure.
            if (FSession.FindBreakpoint(location.Line, location.Module, fileName, std::string(), &number) != S_OK)
                return S_FALSE;
            return FSession.DeleteBreakpoint(number);
        default:
            return E_FAIL;
        }
    });
}

HRESULT SessionRequestor::GetBreakpointRequestor(IPhpWqdBreakpointRequestor **requestor)
{
    return ComGuard([&]() -> HRESULT {
        if (!requestor)
            return E_POINTER;
        *requestor = nullptr;
        std::vector<BreakpointRecord> list;
        // A successful call is not enough: until the session has received the breakpoint list, an
        // empty one would read as "no breakpoints", so that case fails as well.
        if (FAILED(FSession.GetBreakpointList(&list)) || !FSession.BreakpointListValid())
            return E_FAIL;
        // The enumerator is made through the derived interface and then converted to the base one
        // the caller asked for, which needs a separate variable because a pointer to one pointer
        // type cannot stand in for the other. A failed creation passes on a null pointer.
        IPhpWqdBreakpointRequestor2 *made = nullptr;
        const HRESULT result = MakeEnumerator<BreakpointEnumerator>(std::move(list), FSession.Hold(), &made);
        *requestor = made;
        return result;
    });
}

HRESULT SessionRequestor::GetLineInfo(LONG module, IPhpWqdLineInfoEnum **lines)
{
    return ComGuard([&]() -> HRESULT {
        if (!lines)
            return E_POINTER;
        *lines = nullptr;
        std::vector<LineInfoRecord> list;
        // Every failure of the session is reported as plain E_FAIL, whereas a success code such as
        // S_FALSE still yields an enumerator, possibly over an empty list.
        if (FAILED(FSession.GetLineInfo(module, &list)))
            return E_FAIL;
        return MakeEnumerator<LineInfoEnumerator>(std::move(list), FSession.Hold(), lines);
    });
}

HRESULT SessionRequestor::GetContext(LONG module, IPhpWqdCtxInfoEnum **context)
{
    return ComGuard([&]() -> HRESULT {
        if (!context)
            return E_POINTER;
        *context = nullptr;
        std::vector<ContextRecord> list;
        if (FAILED(FSession.GetContext(module, &list)))
            return E_FAIL;
        return MakeEnumerator<ContextEnumerator>(std::move(list), FSession.Hold(), context);
    });
}

HRESULT SessionRequestor::GetProfRequestor(IPhpWqdProfRequestor **requestor)
{
    return HandOut<IPhpWqdProfRequestor>(this, requestor);
}

HRESULT SessionRequestor::SendOptions(LONG options)
{
    return ComGuard([&] { return FSession.SendOptions(options); });
}

HRESULT SessionRequestor::AddBreakpoint(LONG line, LONG module, BSTR file, BSTR condition, LONG ideValue,
                                        LONG addFlag, LONG *number)
{
    return ComGuard([&]() -> HRESULT {
        if (!number)
            return E_POINTER;
        std::int32_t made = 0;
        // The session takes the flag before the IDE's value, the reverse of this method's
        // parameters, and takes it as a bool, so any non-zero addFlag counts as set.
        const HRESULT result =
            FSession.AddBreakpoint(line, module, FromBstr(file), FromBstr(condition), addFlag != 0, ideValue, &made);
        // On failure the caller's number keeps its old value.
        if (SUCCEEDED(result))
            *number = made;
        return result;
    });
}

HRESULT SessionRequestor::GetBreakpoint(LONG number, LONG *line, LONG *module, BSTR *file, BSTR *condition,
                                        LONG *addFlag, LONG *ideValue, LONG *reportedValue, WqdBreakpointState *state,
                                        LONG *reportedFlag)
{
    return ComGuard([&]() -> HRESULT {
        if (!line || !module || !file || !condition || !addFlag || !ideValue || !reportedValue || !state
            || !reportedFlag)
            return E_POINTER;
        *file = nullptr;
        *condition = nullptr;
        BreakpointRecord record;
        const HRESULT result = FSession.GetBreakpoint(number, &record);
        // The record is reset in case the session filled part of it. The IDE then gets line and
        // module -1, zeros elsewhere and empty texts, together with the failure code, which is
        // still returned at the end.
        if (FAILED(result)) {
            // The IDE reads an unknown number as a breakpoint nowhere.
            record = BreakpointRecord();
            record.Line = -1;
            record.Module = -1;
        }
        *line = record.Line;
        *module = record.Module;
        *addFlag = record.AddFlag ? 1 : 0;
        *ideValue = record.IdeValue;
        *reportedValue = record.ReportedValue;
        *state = WqdBreakpointState(record.State);
        *reportedFlag = record.Reported ? 1 : 0;
        if (!Give(record.FileName, file) || !Give(record.Condition, condition)) {
            // When the condition cannot be made, the file name already made is freed and its
            // pointer cleared, so the caller neither leaks it nor frees it twice. SysFreeString
            // accepts null, which covers a failure of the first text.
            SysFreeString(std::exchange(*file, nullptr));
            return E_OUTOFMEMORY;
        }
        return result;
    });
}

HRESULT SessionRequestor::ChangeBreakpoint(LONG number, LONG line, BSTR condition, LONG ideValue,
                                           WqdBreakpointState state)
{
    return ComGuard([&] {
        // Only the number, line, condition, IDE value and state are carried over. The module, file
        // name, add flag and reported fields stay at their defaults, so the session cannot learn
        // them from this record.
        BreakpointRecord record;
        record.Number = number;
        record.Line = line;
        record.Condition = FromBstr(condition);
        record.IdeValue = ideValue;
        record.State = state;
        return FSession.ChangeBreakpoint(record);
    });
}

HRESULT SessionRequestor::DeleteBreakpoint(LONG number)
{
    return ComGuard([&] { return FSession.DeleteBreakpoint(number); });
}

// ---- IPhpWqdDocRequestor -------------------------------------------------------------------------

HRESULT SessionRequestor::GetSource(LONG module, BSTR *file, BSTR *text)
{
    return ComGuard([&]() -> HRESULT {
        if (!file || !text)
            return E_POINTER;
        *file = nullptr;
        *text = nullptr;
        std::string name;
        std::string source;
        const HRESULT result = FSession.GetSource(module, &name, &source);
        if (FAILED(result))
            return result;
        // Both texts are handed over or neither: if one cannot be made, the other is freed and
        // both pointers return to null.
        if (!Give(name, file) || !Give(source, text)) {
            SysFreeString(std::exchange(*file, nullptr));
            SysFreeString(std::exchange(*text, nullptr));
            return E_FAIL;
        }
        return result;
    });
}

// No module has a value to give: the answer is -1 with E_FAIL for each of them, without asking the
// session. The out-pointer may be null.
HRESULT SessionRequestor::GetModuleValue(LONG, LONG *value)
{
    if (value)
        *value = -1;
    return E_FAIL;
}

HRESULT SessionRequestor::GetSourceName(LONG module, BSTR *file)
{
    return ComGuard([&]() -> HRESULT {
        if (!file)
            return E_POINTER;
        *file = nullptr;
        std::string name;
        const HRESULT result = FSession.GetSourceName(module, &name);
        if (FAILED(result))
            return result;
        return Give(name, file) ? result : E_FAIL;
    });
}

// ---- IPhpWqdExpressionRequestor ------------------------------------------------------------------

HRESULT SessionRequestor::Evaluate(BSTR expression, LONG scope, BSTR *result)
{
    if (!result)
        return E_POINTER;
    // Must start as null, because EvaluateWithError leaves it untouched when the evaluation fails,
    // and it is freed below in either case.
    BSTR error = nullptr;
    const HRESULT answer = EvaluateWithError(expression, scope, result, &error);
    SysFreeString(error);
    return answer;
}

HRESULT SessionRequestor::EvaluateWithError(BSTR expression, LONG scope, BSTR *result, BSTR *error)
{
    return ComGuard([&]() -> HRESULT {
        if (!result || !error)
            return E_POINTER;
        std::string value;
        std::string message;
        const HRESULT answer = FSession.Evaluate(FromBstr(expression), scope, &value, &message);
        // Leaves before the out-pointers are cleared, so after a failure they hold whatever the
        // caller put there. S_FALSE is not a failure and goes on, which is how the error text
        // reaches the IDE.
        if (FAILED(answer))
            return answer;
        *result = nullptr;
        *error = nullptr;
        if (!Give(value, result) || !Give(message, error)) {
            SysFreeString(std::exchange(*result, nullptr));
            return E_OUTOFMEMORY;
        }
        return answer;
    });
}

// ---- IPhpWqdProfRequestor ------------------------------------------------------------------------

HRESULT SessionRequestor::GetFrequency(hyper *frequency, LONG *value)
{
    return ComGuard([&]() -> HRESULT {
        std::int32_t count = 0;
        // The second figure is optional: without a place for it the session is given null, and
        // with one it is written only on success.
        const HRESULT result = FSession.GetProfileFrequency(frequency, value ? &count : nullptr);
        if (SUCCEEDED(result) && value)
            *value = count;
        return result;
    });
}

HRESULT SessionRequestor::GetProfileData(LONG module, IPhpWqdProfDataEnum **data)
{
    return ComGuard([&]() -> HRESULT {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        std::vector<ProfileRecord> list;
        if (FAILED(FSession.GetProfileData(module, &list)))
            return E_FAIL;
        // The records are moved rather than copied, as the local list is not needed afterwards;
        // the caller owns the enumerator it receives.
        return MakeEnumerator<ProfileEnumerator>(std::move(list), FSession.Hold(), data);
    });
}

} // namespace listener
