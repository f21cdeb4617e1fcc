// The in-process test server: one class with two faces.

#include "InprocServer.h"
#include "TestInprocInterfaces.h"

#include <stdexcept>

namespace {

// One object serves both arithmetic and naming, so that tests can move between the faces of a
// single in-process object. The naming methods share FName: what Rename stores is what the next
// Name returns. Clients get here through the Classes table, whose entry ties the class identifier
// to CreateCalculator.
class TTestCalculator : public TComObject<ITestCalculator, ITestNamed2> {
public:
    HRESULT Add(LONG a, LONG b, LONG *sum) override
    {
        // The addition below is done unsigned, so overflow wraps instead of being undefined:
        // 2147483647 + 1 gives -2147483648.
        if (!sum)
            return E_POINTER;
        *sum = LONG(std::uint32_t(a) + std::uint32_t(b));
        return S_OK;
    }
    HRESULT Explode() override
    {
        // The return type is spelled out because a lambda that only throws would be deduced to
        // return void.
        return ComGuard([]() -> HRESULT { throw std::runtime_error("the calculator broke"); });
    }
    HRESULT Greeting(BSTR name, BSTR *greeting) override
    {
        return ComGuard([&] {
            if (!greeting)
                return E_POINTER;
            *greeting = BstrFromQString(QStringLiteral("Hello, ") + BstrToQString(name));
            return S_OK;
        });
    }
    HRESULT Name(BSTR *name) override
    {
        if (!name)
            return E_POINTER;
        *name = BstrFromQString(FName);
        return S_OK;
    }
    HRESULT Rename(BSTR name) override
    {
        FName = BstrToQString(name);
        return S_OK;
    }

private:
    QString FName = QStringLiteral("calculator");
};

HRESULT CreateCalculator(REFIID iid, void **object) { return CreateComObject<TTestCalculator>(iid, object); }

const TServerClass Classes[] = {
    {CLSID_TestInproc, "ComTest.Calculator.1", "ComTest.Calculator", "Test calculator", &CreateCalculator},
};

} // namespace

PENDREL_INPROC_SERVER(Classes)
