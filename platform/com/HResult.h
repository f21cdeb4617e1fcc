#pragma once
// Result codes of calls across our object interfaces: a 32-bit value whose top bit marks a failure.
// The codes keep their customary values, so a peer or a log that knows them reads them unchanged.

#include <QString>

#include <cstdint>

using HRESULT = std::int32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The failure code of a system error number (facility "Win32"), as 0x800706BA for 1722.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code)
{
    return code == 0 ? 0 : HRESULT((code & 0xFFFFu) | 0x80070000u);
}
constexpr std::uint32_t HRESULT_CODE(HRESULT hr) { return std::uint32_t(hr) & 0xFFFFu; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_ABORT = HRESULT(0x80004004u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005u);
constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);

constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT REGDB_E_IIDNOTREG = HRESULT(0x80040155u);
constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201u);

constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);
constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = HRESULT(0x800401F8u);
constexpr HRESULT CO_E_OBJNOTCONNECTED = HRESULT(0x800401FDu);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = HRESULT(0x80080005u);

constexpr HRESULT RPC_E_CALL_CANCELED = HRESULT(0x80010002u);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106u);
constexpr HRESULT RPC_E_DISCONNECTED = HRESULT(0x80010108u);
constexpr HRESULT RPC_E_WRONG_THREAD = HRESULT(0x8001010Eu);
constexpr HRESULT RPC_E_INVALID_DATA = HRESULT(0x8001000Fu);
constexpr HRESULT RPC_E_ACCESS_DENIED = HRESULT(0x8001011Bu);

// The system error "the server is unavailable" (1722) as a result code: a peer that died or closed.
constexpr std::uint32_t RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr HRESULT RPC_E_SERVER_UNAVAILABLE = HRESULT(0x800706BAu);
static_assert(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) == RPC_E_SERVER_UNAVAILABLE);

// The text of a code: one line, no trailing line break. Codes of the facility "Win32" not in
// our table read as the system's text for the error number (strerror); any other unknown code
// is empty, so a caller can tell "no text" from a text.
QString HResultText(HRESULT hr);
