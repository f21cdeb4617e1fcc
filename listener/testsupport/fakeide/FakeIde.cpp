/*
 * Plays the IDE's part in a debug session, driven by a script and leaving a journal of what
 * happened. Control::Configure writes the script into the shared State, and a FakeSite copies it
 * when constructed. A start call stores the listener's requestor; break and error calls go through
 * Answer, which may read the session back through it; EndDebug drops it or first adds it to the
 * shared list. Control then hands out the journal and counts, uses or releases what is still held.
 * So Configure has to come before the site is created, and a start call before a break that uses
 * the session.
 */
#include "FakeIde.h"

#include "ChannelStatistics.h"
#include "ComObject.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <poll.h>
#include <unistd.h>
#include <vector>

// GCC 12 at -O3 takes `"text" + std::string` for an overlapping copy (a known false alarm); the
// journal lines are built that way throughout.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace fakeide {

namespace {

// The values here hold until Configure changes them. Configure edits the current script in place,
// so a key left out keeps its earlier value and does not go back to the default.
struct Script {
    LONG Version = 0x215;
    bool VersionFails = false;
    HRESULT StartAnswer = S_OK;
    std::string Break = "mode";
    LONG Mode = 1;
    // How often the "eval" action evaluates; Configure sets it back to 1 on every "break" line
    // that gives no count.
    LONG Repeat = 1;
    bool Forget = false;
};

// What every object of the fake IDE shares; calls arrive on several threads in the in-process
// build, so everything is under the lock (never held while calling the listener).
struct State {
    std::mutex Lock;
    Script Current;
    // Grows until Journal is called with a nonzero `clear`; switching Journaling off stops new
    // lines but keeps the old ones.
    std::vector<std::string> Journal;
    bool Journaling = true;
    // Holds at most one stack requestor: a later "keep" replaces the earlier one.
    ComPtr<IPhpWqdStackRequestor> Kept;
    // Requestors that sites were told not to let go of at EndDebug; the references stay here until
    // ReleaseHeld.
    std::vector<ComPtr<IUnknown>> Forgotten;
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive at once.
State &Shared()
{
    static State state;
    return state;
}

// Atomic because sites come and go outside the State lock, and LiveSites reads the count without
// it.
std::atomic<long> gSites{0};

// The caller's argument is complete before the lock is taken. In `Note("x " + Hex(call()))` the
// call has returned by then, so a journal line written during that call neither deadlocks on this
// non-recursive mutex nor comes after this one.
void Note(const std::string &line)
{
    State &state = Shared();
    const std::lock_guard<std::mutex> hold(state.Lock);
    if (state.Journaling)
        state.Journal.push_back(line);
}

// Returns a copy made under the lock, so a site never reads a script that Configure is halfway
// through changing.
Script CurrentScript()
{
    State &state = Shared();
    const std::lock_guard<std::mutex> hold(state.Lock);
    return state.Current;
}

// Pads to eight digits so results compare as fixed text: S_OK gives "00000000" and E_FAIL gives
// "80004005". Eight digits and the NUL fit well inside the 16 bytes.
std::string Hex(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(result));
    return text;
}

// A null string is written as "<null>" and an empty one as nothing, so the journal keeps the two
// apart.
std::string Text(const TBstr &text)
{
    return text.IsNull() ? std::string("<null>") : text.ToQString().toStdString();
}

std::string Text(BSTR text)
{
    return text ? BstrToQString(text).toStdString() : std::string("<null>");
}

std::string N(long value)
{
    return std::to_string(value);
}

// Reads the session through every requestor, as an IDE showing a break does.
void Tour(IPhpWqdRequestor2 *requestor)
{
    {
        ComPtr<IPhpWqdStackRequestor> stack;
        Note("stack-requestor " + Hex(requestor->GetStackRequestor(stack.Out())));
        // The loop stops neither on a failure nor on `last`, so the journal also shows what Next
        // answers once the entries have run out.
        for (int i = 0; stack && i < 3; ++i) {
            LONG module = 0, line = 0, value = 0, last = 0;
            TBstr description;
            const HRESULT hr = stack->Next(&module, &line, &value, &last, description.Out());
            // The values are written for any success code, S_FALSE included; after a failure the
            // line holds the HRESULT alone.
            Note("stack " + Hex(hr) + (SUCCEEDED(hr) ? " " + N(module) + " " + N(line) + " " + N(value) + " " + N(last)
                                                             + " " + Text(description)
                                                       : std::string()));
        }
    }
    {
        ComPtr<IPhpWqdDocRequestor> doc;
        requestor->GetDocRequestor(doc.Out());
        TBstr file, text, name;
        const HRESULT source = doc->GetSource(1, file.Out(), text.Out());
        Note("source " + Hex(source) + " " + Text(file) + " [" + Text(text) + "]");
        const HRESULT named = doc->GetSourceName(1, name.Out());
        Note("source-name " + Hex(named) + " " + Text(name));
    }
    {
        ComPtr<IPhpWqdExpressionRequestor> expression;
        requestor->GetExpressionRequestor(expression.Out());
        TBstr result, error;
        const TBstr a(QStringLiteral("$a"));
        const HRESULT hr = expression->EvaluateWithError(a.Get(), 0, result.Out(), error.Out());
        Note("eval " + Hex(hr) + " " + Text(result) + " [" + Text(error) + "]");
    }
    {
        ComPtr<IPhpWqdBreakpointRequestor> breakpoints;
        Note("breakpoints " + Hex(requestor->GetBreakpointRequestor(breakpoints.Out())));
        for (int i = 0; breakpoints && i < 2; ++i) {
            LONG line = 0, module = 0, last = 0;
            WqdBreakpointState state{};
            TBstr file;
            const HRESULT hr = breakpoints->Next(&line, &module, file.Out(), &state, &last);
            Note("bp " + Hex(hr) + (SUCCEEDED(hr) ? " " + N(line) + " " + N(module) + " " + Text(file) + " " + N(state)
                                                          + " " + N(last)
                                                    : std::string()));
        }
        // The breakpoint is added after the enumeration above, so the "bp" lines show the list as
        // it was before this call.
        const TBstr file(QStringLiteral("/srv/t.php"));
        Note("add " + Hex(requestor->SetBreakpointInFile(RequestorLocation{WqdLocationAdd, 7, 1}, file.Get())));
        // Zeros to start with, so that a call which fails without touching its outputs still
        // leaves a predictable "find" line.
        LONG line = 0, module = 0, addFlag = 0, ideValue = 0, reported = 0, reportedFlag = 0;
        WqdBreakpointState state{};
        TBstr found, condition;
        const HRESULT hr = requestor->GetBreakpoint(3, &line, &module, found.Out(), condition.Out(), &addFlag,
                                                    &ideValue, &reported, &state, &reportedFlag);
        Note("find " + Hex(hr) + " " + N(line) + " " + N(module) + " " + Text(found) + " " + N(state));
    }
    {
        ComPtr<IPhpWqdLineInfoEnum> lines;
        Note("lines " + Hex(requestor->GetLineInfo(1, lines.Out())));
        for (int i = 0; lines && i < 2; ++i) {
            LONG w0 = 0, w1 = 0, w2 = 0, w3 = 0, last = 0;
            const HRESULT hr = lines->Next(&w0, &w1, &w2, &w3, &last);
            // Unlike the stack and breakpoint lines, this one writes its numbers after a failure
            // too; they are zeros unless the call filled them.
            Note("line " + Hex(hr) + " " + N(w0) + " " + N(w1) + " " + N(w2) + " " + N(w3) + " " + N(last));
        }
    }
    {
        ComPtr<IPhpWqdCtxInfoEnum> context;
        Note("context " + Hex(requestor->GetContext(1, context.Out())));
        for (int i = 0; context && i < 2; ++i) {
            LONG w0 = 0, w1 = 0, last = 0;
            TBstr name;
            const HRESULT hr = context->Next(&w0, &w1, name.Out(), &last);
            Note("ctx " + Hex(hr) + (SUCCEEDED(hr) ? " " + N(w0) + " " + N(w1) + " " + Text(name) + " " + N(last)
                                                     : std::string()));
        }
    }
    {
        ComPtr<IPhpWqdProfRequestor> profile;
        requestor->GetProfRequestor(profile.Out());
        ComPtr<IPhpWqdProfDataEnum> data;
        Note("profile " + Hex(profile->GetProfileData(1, data.Out())));
        for (int i = 0; data && i < 2; ++i) {
            LONG w0 = 0, w1 = 0, w2 = 0, last = 0;
            hyper a = 0, b = 0, c = 0;
            const HRESULT hr = data->Next(&w0, &w1, &w2, &a, &b, &c, &last);
            Note("prof " + Hex(hr) + " " + N(w0) + " " + N(w1) + " " + N(w2) + " " + std::to_string(a) + " "
                 + std::to_string(b) + " " + std::to_string(c) + " " + N(last));
        }
    }
}

// One class serves both kinds of site. FSecond decides whether IPhpWqdSite2 can be reached, and
// with it which start call a client can make. FScript is a private copy, so a Configure during a
// session changes nothing for this site.
class FakeSite final : public TComObject<IPhpWqdSite2> {
public:
    explicit FakeSite(bool second) : FSecond(second), FScript(CurrentScript()) { ++gSites; }
    ~FakeSite() override { --gSites; }

    HRESULT Poll() override { return S_OK; }
    HRESULT StartDebug(LONG reserved, IPhpWqdRequestor *requestor) override
    {
        Note("start " + N(reserved));
        // The old start call passes the base interface, while Answer needs the methods of
        // IPhpWqdRequestor2, so that one is asked for here. If it is not to be had, FRequestor
        // stays empty and Answer gives the scripted mode without running an action.
        FRequestor = ComPtr<IPhpWqdRequestor>(requestor).As<IPhpWqdRequestor2>();
        return FScript.StartAnswer;
    }
    HRESULT EndDebug() override
    {
        Note("end");
        // The extra reference has to be taken before FRequestor is cleared below, or there would
        // be nothing left to keep. A second EndDebug finds FRequestor empty and adds nothing.
        if (FScript.Forget && FRequestor) {
            State &state = Shared();
            const std::lock_guard<std::mutex> hold(state.Lock);
            state.Forgotten.push_back(FRequestor.As<IUnknown>());
        }
        FRequestor = nullptr;
        return S_OK;
    }
    HRESULT SetText(BSTR) override { return S_OK; }
    HRESULT OnBreak(WqdBreakReason reason, WqdRunMode *mode) override
    {
        // Written before Answer runs, so the lines of a tour or an evaluation follow the "break"
        // line they belong to.
        Note("break " + N(reason));
        return Answer(mode);
    }
    HRESULT OnError(LONG errorType, BSTR message, WqdRunMode *mode) override
    {
        Note("error " + N(errorType) + " " + Text(message));
        return Answer(mode);
    }
    HRESULT GetVersion(LONG *version, BSTR *text) override
    {
        *version = FScript.Version;
        *text = SysAllocString(u"fake IDE");
        return FScript.VersionFails ? E_FAIL : S_OK;
    }
    HRESULT StartDebug2(IPhpWqdRequestor2 *requestor, LONG version, BSTR banner) override
    {
        // Without padding, in the same form the script uses: 0x215 is written as "215".
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", unsigned(version));
        Note(std::string("start2 ") + hex + " " + Text(banner));
        // Stored before the scripted answer is returned, so even a start that reports failure
        // leaves the site holding the requestor until EndDebug or its own end.
        FRequestor = requestor;
        return FScript.StartAnswer;
    }
    HRESULT OnLog(LONG a, LONG b, BSTR name, LONG c, BSTR text) override
    {
        Note("log " + N(a) + " " + N(b) + " " + Text(name) + " " + N(c) + " " + Text(text));
        return S_OK;
    }

protected:
    void *FindInterface(REFIID iid) override
    {
        // Hiding the newer interface here makes the site look like an older one, although the
        // class implements both.
        if (!FSecond && iid == IPhpWqdSite2::Iid)
            return nullptr;
        return TComObject::FindInterface(iid);
    }

private:
    // Shared by OnBreak and OnError, so an error runs the scripted action just as a break does.
    // The scripted mode is stored first and the actions overwrite it; "mode" has no branch of its
    // own and simply leaves it standing.
    HRESULT Answer(WqdRunMode *mode)
    {
        if (!mode)
            return E_POINTER;
        *mode = WqdRunMode(FScript.Mode);
        const std::string &action = FScript.Break;
        if (!FRequestor)
            return S_OK;
        if (action == "tour") {
            Tour(FRequestor.Get());
            *mode = WqdRunMode(2);
        } else if (action == "eval") {
            ComPtr<IPhpWqdExpressionRequestor> expression;
            FRequestor->GetExpressionRequestor(expression.Out());
            TBstr result, error;
            const TBstr a(QStringLiteral("$a"));
            HRESULT hr = S_OK;
            // Only the last result and HRESULT reach the journal, after the loop, so a large
            // Repeat adds one line and not thousands. With "eval 0" the loop is skipped and the
            // line reports S_OK.
            for (LONG i = 0; i < FScript.Repeat; ++i)
                hr = expression->EvaluateWithError(a.Get(), 0, result.Out(), error.Out());
            Note("eval " + Hex(hr) + " " + Text(result));
            *mode = WqdRunMode(1);
        } else if (action == "keep") {
            ComPtr<IPhpWqdStackRequestor> stack;
            FRequestor->GetStackRequestor(stack.Out());
            State &state = Shared();
            // Locked only after GetStackRequestor has returned, so the lock is not held across
            // that call. The reference then outlives this break, which is what UseKept needs.
            const std::lock_guard<std::mutex> hold(state.Lock);
            state.Kept = stack;
            *mode = WqdRunMode(1);
        } else if (action == "detach") {
            Note("detach " + Hex(FRequestor->Detach()));
            *mode = WqdRunMode(3);
        } else if (action == "hang") {
            // Never answers, but keeps serving the control object; a forgotten one goes by itself.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until) {
                // The 100 ms limit brings the loop back to its deadline check even when nothing
                // arrives, which makes about 200 rounds in the 20 seconds. Dispatching runs after
                // a timeout as well. When the time is up, the whole process hosting the site ends
                // at once, without destructors.
                pollfd p{CoApartmentDescriptor(), POLLIN, 0};
                ::poll(&p, 1, 100);
                CoDispatchApartment();
            }
            ::_exit(0);
        }
        return S_OK;
    }

    const bool FSecond;
    const Script FScript;
    ComPtr<IPhpWqdRequestor2> FRequestor;
};

// Has no state of its own: it works on the shared State, so several control objects in one process
// see the same script and journal.
class Control final : public TComObject<IFakeIdeControl> {
public:
    // Lines are applied one by one as they are read. An unknown key ends the call with
    // E_INVALIDARG, but the lines before it have already taken effect.
    HRESULT Configure(BSTR script) override
    {
        State &state = Shared();
        const std::lock_guard<std::mutex> hold(state.Lock);
        Script &s = state.Current;
        for (const QString &line : BstrToQString(script).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Key and value part at the first space: "break eval 5" gives the key "break" and the
            // value "eval 5", which is split again below.
            const QString key = line.section(QLatin1Char(' '), 0, 0);
            const QString value = line.section(QLatin1Char(' '), 1);
            if (key == QLatin1String("version")) {
                s.VersionFails = value == QLatin1String("fail");
                // "fail" is not a hex number, so toUInt gives 0 and the version becomes 0 as well.
                // A later "version 215" restores both the number and the success.
                s.Version = LONG(value.toUInt(nullptr, 16));
            } else if (key == QLatin1String("start")) {
                // Parsed as unsigned because failure codes have the top bit set: "80004005" does
                // not fit a signed 32-bit number, but converts to the negative HRESULT afterwards.
                s.StartAnswer = HRESULT(value.toUInt(nullptr, 16));
            } else if (key == QLatin1String("break")) {
                s.Break = value.section(QLatin1Char(' '), 0, 0).toStdString();
                s.Mode = value.section(QLatin1Char(' '), 1, 1).toInt();
                s.Repeat = 1;
                // The number after the action was read into Mode, but for "eval" it is a count.
                // "eval 5" ends with Repeat 5 and Mode 1, a bare "eval" with Repeat 1, and "mode
                // 2" with Mode 2 and Repeat 1.
                if (s.Break == "eval" && !value.section(QLatin1Char(' '), 1, 1).isEmpty())
                    s.Repeat = s.Mode;
                if (s.Break != "mode")
                    s.Mode = 1;
            } else if (key == QLatin1String("forget")) {
                s.Forget = value.toInt() != 0;
            } else if (key == QLatin1String("journal")) {
                // Kept in State and not in the script, so it takes effect at once, also for sites
                // that already exist.
                state.Journaling = value.toInt() != 0;
            } else {
                return E_INVALIDARG;
            }
        }
        return S_OK;
    }
    // Reading and clearing happen under one lock, so no line written in between can be lost. Lines
    // are joined without a final newline, and an entry whose text contains newlines, such as a
    // source text, spans several lines of the result.
    HRESULT Journal(LONG clear, BSTR *text) override
    {
        State &state = Shared();
        const std::lock_guard<std::mutex> hold(state.Lock);
        QStringList lines;
        for (const std::string &line : state.Journal)
            lines.push_back(QString::fromStdString(line));
        *text = BstrFromQString(lines.join(QLatin1Char('\n')));
        if (clear)
            state.Journal.clear();
        return S_OK;
    }
    HRESULT ProcessId(LONG *pid) override
    {
        *pid = LONG(::getpid());
        return S_OK;
    }
    // `held` adds the kept stack requestor to the forgotten ones: two forgotten and one kept make
    // 3. Requestors that live sites still hold are not included.
    HRESULT Counts(LONG *sites, LONG *held) override
    {
        State &state = Shared();
        const std::lock_guard<std::mutex> hold(state.Lock);
        *sites = LONG(gSites.load());
        *held = LONG(state.Forgotten.size() + (state.Kept ? 1 : 0));
        return S_OK;
    }
    // The answers of the kept object go into the two outputs while the method itself returns S_OK,
    // so a test can tell a dead session from a failed control call. With nothing kept it returns
    // E_FAIL and leaves the outputs alone.
    HRESULT UseKept(LONG *alive, LONG *next) override
    {
        ComPtr<IPhpWqdStackRequestor> kept;
        {
            State &state = Shared();
            const std::lock_guard<std::mutex> hold(state.Lock);
            // The copy holds a reference of its own, so the calls below can run without the lock
            // even if ReleaseHeld empties the shared one meanwhile.
            kept = state.Kept;
        }
        if (!kept)
            return E_FAIL;
        *alive = kept->IsAlive();
        LONG module = 0, line = 0, value = 0, last = 0;
        TBstr description;
        *next = kept->Next(&module, &line, &value, &last, description.Out());
        return S_OK;
    }
    HRESULT ReleaseHeld() override
    {
        // Declared outside the locked block on purpose: the references are dropped when the method
        // returns, after the lock is gone, because a release can call into the listener.
        ComPtr<IPhpWqdStackRequestor> kept;
        std::vector<ComPtr<IUnknown>> forgotten;
        {
            State &state = Shared();
            const std::lock_guard<std::mutex> hold(state.Lock);
            kept = std::move(state.Kept);
            forgotten.swap(state.Forgotten);
        }
        return S_OK;
    }
    HRESULT ChannelObjects(LONG *exported, LONG *imported) override
    {
        *exported = LONG(com::ExportedObjects());
        *imported = LONG(com::ImportedObjects());
        return S_OK;
    }
};

} // namespace

// The class factories of both the server program and the library use this for a site that offers
// IPhpWqdSite2.
HRESULT CreateSite2(REFIID iid, void **object)
{
    return CreateComObject<FakeSite>(iid, object, true);
}

HRESULT CreateSiteOnly(REFIID iid, void **object)
{
    return CreateComObject<FakeSite>(iid, object, false);
}

HRESULT CreateControl(REFIID iid, void **object)
{
    return CreateComObject<Control>(iid, object);
}

long LiveSites()
{
    return gSites.load();
}

} // namespace fakeide
