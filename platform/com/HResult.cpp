/*
 * Finds a readable text for a result code. HResultText looks for an exact match in a fixed table,
 * then turns to the system's error text for codes whose upper half is 0x8007, and returns an empty
 * string for the rest.
 */
#include "HResult.h"

#include <cstring>

namespace {

struct TCodeText {
    HRESULT Code;
    const char *Text;
};

// A row here wins over the system's text: without the one for E_ACCESSDENIED (0x80070005),
// strerror_r would be asked about 5, which is EIO on Linux.
constexpr TCodeText CodeTexts[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a negative answer."},
    {E_NOTIMPL, "Not implemented."},
    {E_NOINTERFACE, "No such interface supported."},
    {E_POINTER, "Invalid pointer."},
    {E_ABORT, "Operation aborted."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "Catastrophic failure."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_HANDLE, "The handle is invalid."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation."},
    {CLASS_E_CLASSNOTAVAILABLE, "The class factory cannot supply the requested class."},
    {REGDB_E_CLASSNOTREG, "Class not registered."},
    {REGDB_E_IIDNOTREG, "Interface not registered."},
    {SELFREG_E_CLASS, "The server could not register or unregister its classes."},
    {CO_E_NOTINITIALIZED, "The object layer has not been initialised for this thread."},
    {CO_E_CLASSSTRING, "Invalid class string."},
    {CO_E_DLLNOTFOUND, "The server library could not be found."},
    {CO_E_OBJNOTCONNECTED, "The object is not connected to its server."},
    {CO_E_SERVER_EXEC_FAILURE, "Server execution failed."},
    {RPC_E_CALL_CANCELED, "The call was cancelled."},
    {RPC_E_CHANGED_MODE, "The thread's apartment cannot be changed."},
    {RPC_E_DISCONNECTED, "The object invoked has disconnected from its clients."},
    {RPC_E_WRONG_THREAD, "The application called an interface that was marshalled for a different thread."},
    {RPC_E_INVALID_DATA, "The data of the call are not valid."},
    {RPC_E_ACCESS_DENIED, "Access is denied to the peer of the connection."},
    {RPC_E_SERVER_UNAVAILABLE, "The server is unavailable."},
};

} // namespace

QString HResultText(HRESULT hr)
{
    for (const TCodeText &entry : CodeTexts) {
        if (entry.Code == hr)
            return QString::fromLatin1(entry.Text);
    }
    // 0x80070002, for instance, passes the mask and leaves 2 as the error number.
    if ((std::uint32_t(hr) & 0xFFFF0000u) == 0x80070000u) {
        char buffer[256];
        // This is the GNU form, which returns the text and may leave buffer untouched, so only the
        // returned pointer is read.
        const char *text = ::strerror_r(int(HRESULT_CODE(hr)), buffer, sizeof buffer);
        QString result = QString::fromLocal8Bit(text);
        // glibc words an unknown number as "Unknown error N"; that becomes the empty answer
        // callers test for.
        if (result.startsWith(QLatin1String("Unknown error")))
            return {};
        return result;
    }
    return {};
}
