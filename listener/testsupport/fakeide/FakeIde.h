#pragma once
// A stand-in IDE for the listener's tests: site objects of the IDE component category (one class
// with IPhpWqdSite2, one with IPhpWqdSite only) and a control object through which the test
// scripts their answers and reads the journal of what they were told. Built twice: as a local
// server program (FakeIde) and as an in-process server library (libFakeIdeInproc.so), each with
// class ids of its own.
//
// The script, lines "key value" (later lines win; every site made afterwards follows it):
//   version <hex>      what GetVersion answers (default 215); "version fail" makes it fail
//   start <hex>        the HRESULT of the start call (default 0)
//   break <action>     what a break call does: "mode <n>" answers n (default 1); "tour" reads the
//                      whole session through the requestors and answers 2; "eval" evaluates "$a"
//                      and answers 1 ("eval <n>": n times, the journal showing the last); "keep"
//                      keeps a stack requestor and answers 1; "detach" lets the session go and
//                      answers 3; "hang" never answers
//   forget 1           the sites keep their requestor after the end call
//   journal 0          nothing is written to the journal from now on (for measurements); 1 again
//
// Journal lines: "start2 <version> <banner>", "start <reserved>", "break <reason>",
// "error <type> <text>", "log <a> <b> <name> <c> <text>", "end", and the tour's lines.

#include "Com.h"
#include "Harwick.h"
#include "FakeIdeControl.h"

#include <cstddef>

namespace fakeide {

// The local server's classes.
constexpr CLSID CLSID_FakeIde = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F10}");
constexpr CLSID CLSID_FakeIdeSiteOnly = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F11}");
constexpr CLSID CLSID_FakeIdeControl = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F12}");
// The in-process library's classes.
constexpr CLSID CLSID_FakeIdeInproc = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F20}");
constexpr CLSID CLSID_FakeIdeInprocControl = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F22}");
// The IDE component category the listener's setup lists.
constexpr CATID CATID_IdeSites = MakeGuid("{5FB17280-9D56-11D4-BB79-C5E0247B842E}");
// The proxy/stub library of the control interface.
constexpr CLSID CLSID_FakeIdeProxyStub = MakeGuid("{3C0F6E21-8A4B-4E7D-9C15-2B7A6D4E8F30}");

HRESULT CreateSite2(REFIID iid, void **object);
HRESULT CreateSiteOnly(REFIID iid, void **object);
HRESULT CreateControl(REFIID iid, void **object);

// Site objects alive in this process.
long LiveSites();

} // namespace fakeide
