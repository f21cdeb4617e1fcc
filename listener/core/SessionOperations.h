#pragma once
// What the IDE's side of a debug session calls on it: the session's references and hold, the
// face the IDE receives, and the data operations that the requestor faces (SessionRequestor.h)
// and the site proxy (ComSiteProxy.h) turn COM calls into. DebugSession implements it; the faces
// and the proxy see only this, so they never depend on the session's protocol machinery.
//
// Each data operation needs the extension to wait for an answer (E_FAIL otherwise, with no
// traffic) unless it only reads what the session already holds.

#include "HResult.h"
#include "ProcessHold.h"
#include "SessionRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class IPhpWqdRequestor2;

namespace listener {

class SessionOperations {
public:
    // References (the list's and the IDE's); the last Release destroys the session.
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    // The face the IDE receives (SessionRequestor.h), without a reference; its other faces are
    // reached through it.
    virtual IPhpWqdRequestor2 *Requestor() = 0;
    // The hold of the process, which the objects the session hands the IDE take as well.
    virtual const ProcessHold &Hold() const = 0;
    // The IDE lets go of the session: its object is released without the IDE's end call.
    virtual void DetachIde() = 0;

    virtual bool IsGone() const = 0;
    // Whether the session has been told to stop.
    virtual bool StopRequested() const = 0;
    // Whether the breakpoint list has been received (and so may be relied on).
    virtual bool BreakpointListValid() const = 0;

    virtual HRESULT ExchangeVersion(std::int32_t *version, std::string *banner) = 0;
    virtual HRESULT SendOptions(std::int32_t value) = 0;
    virtual HRESULT GetSource(std::int32_t module, std::string *fileName, std::string *text) = 0;
    virtual HRESULT GetSourceName(std::int32_t module, std::string *fileName) = 0;
    virtual HRESULT GetLineInfo(std::int32_t module, std::vector<LineInfoRecord> *list) = 0;
    virtual HRESULT GetContext(std::int32_t module, std::vector<ContextRecord> *list) = 0;
    virtual std::vector<StackRecord> GetStack() const = 0;
    virtual HRESULT AddBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                                  const std::string &condition, bool addFlag, std::int32_t ideValue,
                                  std::int32_t *number) = 0;
    virtual HRESULT ChangeBreakpoint(const BreakpointRecord &record) = 0;
    virtual HRESULT FindBreakpoint(std::int32_t line, std::int32_t module, const std::string &file,
                                   const std::string &condition, std::int32_t *number) = 0;
    virtual HRESULT GetBreakpoint(std::int32_t number, BreakpointRecord *record) = 0;
    virtual HRESULT DeleteBreakpoint(std::int32_t number) = 0;
    virtual HRESULT GetBreakpointList(std::vector<BreakpointRecord> *list) = 0;
    // S_OK with the result, S_FALSE when the extension reported an error (in `error`).
    virtual HRESULT Evaluate(const std::string &expression, std::int32_t scope, std::string *result,
                             std::string *error) = 0;
    virtual HRESULT GetProfileFrequency(std::int64_t *frequency, std::int32_t *value) = 0;
    virtual HRESULT GetProfileData(std::int32_t module, std::vector<ProfileRecord> *list) = 0;

protected:
    ~SessionOperations() = default;
};

} // namespace listener
