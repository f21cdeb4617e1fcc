#pragma once
// The interface of the query builder add-in, as its host declares it too. Slots 3 to 13 follow
// IUnknown in this order; every result is 32 bits.
//
// - Texts are pointers to zero-terminated UTF-8 (the system code page here). A text the add-in
//   hands out stays valid until the next call that hands out the same kind of text.
// - Booleans are 8 bits.
// - A window handle is the WId of a widget of the host process; a handle that names no widget
//   counts as none. 0 is none.
// - The protocol: 0 the client's default, 1 TCP, 2 a local socket. The direct option is taken and
//   has no effect.
// - A call from a thread other than the host's GUI thread answers RPC_E_WRONG_THREAD.

#include "Unknown.h"

#include <cstdint>

using WindowHandle = std::uintptr_t;

constexpr CLSID CLSID_Quorvane = MakeGuid("{0A0CF116-AF57-11D6-8FDE-00C02631BDC7}");

enum TQuorvaneProtocol : std::int32_t { qpDefault = 0, qpTcp = 1, qpLocalSocket = 2 };

class IQuorvane : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID Iid = MakeGuid("{B00192F8-2D46-4091-8D48-648F8F02F145}");

    // 3: the version text, "1.11".
    virtual HRESULT GetVersion(const char **version) = 0;
    // 4: 1 when the handle already is the owner (nothing changes), else 0.
    virtual HRESULT SetOwnerWindow(WindowHandle owner) = 0;
    // 5: shows the builder inside a host widget (0: as a window of its own).
    virtual HRESULT SetParentWindow(WindowHandle parent) = 0;
    // 6
    virtual HRESULT SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) = 0;
    // 7: 0, or 1 after an error (shown to the user).
    virtual HRESULT Connect(const char *userName, const char *password, const char *server, const char *database,
                            std::int32_t connectionTimeout, std::int32_t port, std::uint8_t connected,
                            std::uint8_t direct, std::int32_t protocol) = 0;
    // 8
    virtual HRESULT Disconnect() = 0;
    // 9: shows the builder modeless; E_FAIL after an error.
    virtual HRESULT Show() = 0;
    // 10: shows the builder modal; its modal result goes to *modalResult. E_FAIL after an error.
    virtual HRESULT ShowModal(std::int32_t *modalResult) = 0;
    // 11: 1 when the builder's SQL differs from the SQL it was last given, else 0.
    virtual HRESULT GetModified(std::int32_t *modified) = 0;
    // 12: 0, or 1 after an error.
    virtual HRESULT SetSQL(const char *sql) = 0;
    // 13: the builder's SQL, right-trimmed; E_FAIL after an error.
    virtual HRESULT GetSQL(const char **sql) = 0;

protected:
    ~IQuorvane() = default;
};
