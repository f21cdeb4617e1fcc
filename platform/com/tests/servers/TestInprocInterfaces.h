#pragma once
// Interfaces of the in-process test server. They are used within one process only, so they are
// plain abstract classes without a definition file.

#include "Bstr.h"
#include "Unknown.h"

constexpr CLSID CLSID_TestInproc = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F01}");
constexpr CLSID CLSID_TestInprocMissing = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F02}");

class ITestCalculator : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID Iid = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F10}");
    virtual HRESULT Add(LONG a, LONG b, LONG *sum) = 0;
    // Throws inside the implementation; the caller sees E_FAIL.
    virtual HRESULT Explode() = 0;
    virtual HRESULT Greeting(BSTR name, BSTR *greeting) = 0;

protected:
    ~ITestCalculator() = default;
};

// A second face of the same object.
class ITestNamed : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID Iid = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F11}");
    virtual HRESULT Name(BSTR *name) = 0;

protected:
    ~ITestNamed() = default;
};

// An extension of the second face: asking for either gets the same face.
class ITestNamed2 : public ITestNamed {
public:
    using Base = ITestNamed;
    static constexpr IID Iid = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F12}");
    virtual HRESULT Rename(BSTR name) = 0;

protected:
    ~ITestNamed2() = default;
};

constexpr IID IID_TestNeverImplemented = MakeGuid("{6E1A4C52-3B7D-4F0E-9A21-5C8D0B1E7F1F}");
