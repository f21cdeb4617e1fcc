#pragma once
// Who the listener is: the version it reports to the extension and to IDEs, its title, and the
// identifiers it is registered under. One place, so that the program, its registration and the
// session code never disagree.

#include "Guid.h"

namespace listener {

inline constexpr long kListenerVersion = 0x215;
inline constexpr char kListenerVersionText[] = "2.15.5";
// Sent to the extension as 8-bit text and to the IDE as a BSTR.
inline constexpr char kListenerBanner[] =
    "WQD php debugger, version 2.15.5, listener for Linux by the YJB PHP Editor developers";
// Window title, system-log identity and the caption of every message box.
inline constexpr char kProductTitle[] = "PHP WQD Listener";

constexpr CLSID CLSID_CoHarwick = MakeGuid("{9419B6C1-9D73-11D4-BB79-B0BBF3DE2E23}");
constexpr GUID APPID_Harwick = MakeGuid("{FAB27285-9D20-11D4-BB79-C5E0247B842E}");
constexpr GUID LIBID_Harwick = MakeGuid("{9419B6C0-9D73-11D4-BB79-B0BBF3DE2E23}");
// The proxy/stub library's class: the identifier of the first interface it marshals.
constexpr CLSID CLSID_TessivoProxyStub = MakeGuid("{9419B6A2-9D73-11D4-BB79-B0BBF3DE2E23}");

inline constexpr char kProgId[] = "CoHarwick.CoHarwick.1";
inline constexpr char kVersionIndependentProgId[] = "CoHarwick.CoHarwick";

// The name of the single-instance lock (a file in the per-user socket folder).
inline constexpr char kInstanceLockName[] = "harwickmutex";
inline constexpr char kMainWindowClass[] = "PHPWQDWND";

} // namespace listener
