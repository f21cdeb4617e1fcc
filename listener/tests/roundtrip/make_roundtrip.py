#!/usr/bin/env python3
"""Harwick.idl -> the round-trip test of every method (echo objects and calls).

    make_roundtrip.py <comidl.py> <file.idl> <out.cpp>
"""

import importlib.util
import sys


def load_comidl(path):
    spec = importlib.util.spec_from_file_location("comidl", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def limit_value(t, seed):
    k = t.kind
    if k == "long":
        return f"LongValue({seed})"
    if k == "ulong":
        return f"ULongValue({seed})"
    if k == "hyper":
        return f"HyperValue({seed})"
    if k == "enum":
        return f"{t.name}(EnumValue({seed}))"
    if k == "guid":
        return f"GuidValue({seed})"
    raise AssertionError(k)


def check_expr(t, expr, seed):
    k = t.kind
    if k in ("long", "ulong", "hyper", "enum", "guid"):
        return f"({expr} == {limit_value(t, seed)})"
    if k == "bstr":
        return f"SameText({expr}, {seed})"
    if k == "struct":
        return f"Check{t.name}({expr}, {seed})"
    if k == "iface":
        return f"({expr} != nullptr)"
    raise AssertionError(k)


def assign_out(t, target, seed):
    """Statements that give the [out] place `target` (an lvalue) its value."""
    k = t.kind
    if k in ("long", "ulong", "hyper", "enum", "guid"):
        return [f"{target} = {limit_value(t, seed)};"]
    if k == "bstr":
        return [f"{target} = MakeText({seed}).Detach();"]
    if k == "struct":
        return [f"Fill{t.name}({target}, {seed});"]
    if k == "iface":
        return [f"CreateEcho({t.name}::Iid, reinterpret_cast<void **>(&{target}));"]
    raise AssertionError(k)


def struct_helpers(p, name):
    members = p.structs[name]
    out = [f"[[maybe_unused]] void Fill{name}({name} &v, int seed)", "{"]
    for i, (t, m) in enumerate(members):
        out += ["    " + s for s in assign_out(t, f"v.{m}", f"seed * 16 + {i}")]
    out += ["}", "", f"[[maybe_unused]] bool Check{name}(const {name} &v, int seed)", "{", "    return true"]
    for i, (t, m) in enumerate(members):
        out.append(f"        && {check_expr(t, f'v.{m}', f'seed * 16 + {i}')}")
    out += ["        ;", "}", ""]
    return out


def in_seed(ii, slot, pi):
    return ii * 1024 + slot * 32 + pi


def out_seed(ii, slot, pi):
    return in_seed(ii, slot, pi) + 16


def code_of(ii, slot):
    # a success code of its own per method, so a call that lands in the wrong slot shows
    return 0x00040000 + ii * 256 + slot


def echo_class(c, p, ii, iface):
    name = iface["name"]
    out = [f"class Echo{name} final : public TComObject<{name}> {{", "public:"]
    for slot, (method, params) in enumerate(c.all_methods(p, iface), start=3):
        out.append(f"    HRESULT {method}({', '.join(c.cxx_param(x) for x in params)}) override")
        out.append("    {")
        out.append("        bool ok = true;")
        for pi, x in enumerate(params):
            if x.direction == "in":
                out.append(f"        ok = ok && {check_expr(x.type, x.name, in_seed(ii, slot, pi))};")
            else:
                out.append(f"        ok = ok && {x.name} != nullptr;")
        out.append("        if (!ok)")
        out.append("            return kBadInput;")
        for pi, x in enumerate(params):
            if x.direction == "out":
                out += ["        " + s for s in assign_out(x.type, f"*{x.name}", out_seed(ii, slot, pi))]
        out.append(f"        return HRESULT(0x{code_of(ii, slot):08X});")
        out.append("    }")
    out += ["};", ""]
    return out


def client_calls(c, p, ii, iface):
    name = iface["name"]
    out = ["    {", f"        ComPtr<{name}> object;",
           f"        if (FAILED(factory->CreateInstance(nullptr, {name}::Iid, object.OutVoid())) || !object) {{",
           f'            result.Failures.push_back("{name}: no object");',
           "        } else {", "            ++result.Interfaces;"]
    for slot, (method, params) in enumerate(c.all_methods(p, iface), start=3):
        label = f"{name}::{method} (slot {slot})"
        out.append("            {")
        args = []
        cleanup = []
        for pi, x in enumerate(params):
            t, v, seed = x.type, f"p{pi}", None
            if x.direction == "in":
                seed = in_seed(ii, slot, pi)
                if t.kind == "bstr":
                    out.append(f"                TBstr {v} = MakeText({seed});")
                    args.append(f"{v}.Get()")
                elif t.kind == "struct":
                    out.append(f"                {t.name} {v}{{}};")
                    out.append(f"                Fill{t.name}({v}, {seed});")
                    cleanup.append(f"Clear{t.name}({v});")
                    args.append(v)
                elif t.kind == "iface":
                    out.append(f"                ComPtr<{t.name}> {v};")
                    out.append(f"                CreateEcho({t.name}::Iid, {v}.OutVoid());")
                    args.append(f"{v}.Get()")
                else:
                    args.append(limit_value(t, seed))
            else:
                if t.kind == "bstr":
                    out.append(f"                TBstr {v};")
                    args.append(f"{v}.Out()")
                elif t.kind == "iface":
                    out.append(f"                {t.name} *{v} = nullptr;")
                    cleanup.append(f"if ({v}) {v}->Release();")
                    args.append(f"&{v}")
                elif t.kind == "struct":
                    out.append(f"                {t.name} {v}{{}};")
                    cleanup.append(f"Clear{t.name}({v});")
                    args.append(f"&{v}")
                else:
                    out.append(f"                {c.cxx_value_type(t)} {v}{{}};")
                    args.append(f"&{v}")
        out.append(f"                const HRESULT hr = object->{method}({', '.join(args)});")
        out.append(f"                bool ok = hr == HRESULT(0x{code_of(ii, slot):08X});")
        for pi, x in enumerate(params):
            if x.direction == "out":
                v = f"p{pi}.Get()" if x.type.kind == "bstr" else f"p{pi}"
                out.append(f"                ok = ok && {check_expr(x.type, v, out_seed(ii, slot, pi))};")
        out.append("                ++result.Methods;")
        out.append("                if (!ok)")
        out.append(f'                    result.Failures.push_back("{label}: " + HexOf(hr));')
        for s in cleanup:
            out.append(f"                {s}")
        out.append("            }")
    out += ["        }", "    }"]
    return out


PREAMBLE = r"""// Generated from Harwick.idl by make_roundtrip.py. Do not edit.
#include "TessivoRoundTrip.h"

#include "ComObject.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace roundtrip {
namespace {

constexpr HRESULT kBadInput = HRESULT(0x8004DEADu);

// Texts that test what a string may hold: a null one, an empty one, and text with an embedded
// NUL, a character outside the BMP and an unpaired surrogate.
TBstr MakeText(int seed)
{
    if (seed % 5 == 1)
        return TBstr();
    if (seed % 5 == 2)
        return TBstr::Attach(SysAllocStringLen(u"", 0));
    std::u16string text = u"text ";
    for (char c : std::to_string(seed))
        text += char16_t(c);
    text += u'\0';
    text += u"\U0001F600";
    text += char16_t(0xDC80);
    text += u'\xFFFF';
    return TBstr::Attach(SysAllocStringLen(text.data(), std::uint32_t(text.size())));
}

bool SameText(const OLECHAR *text, int seed)
{
    const TBstr expected = MakeText(seed);
    if (expected.IsNull() || !text)
        return expected.IsNull() && !text;
    return SysStringLen(text) == expected.Length() &&
           std::memcmp(text, expected.Get(), expected.Length() * sizeof(OLECHAR)) == 0;
}

// Values next to the ends of each type's range, different for every seed.
LONG LongValue(int seed)
{
    return seed % 2 ? LONG(INT32_MIN + seed) : LONG(INT32_MAX - seed);
}

[[maybe_unused]] ULONG ULongValue(int seed)
{
    return 0xFFFFFFFFu - ULONG(seed);
}

hyper HyperValue(int seed)
{
    return seed % 2 ? INT64_MIN + seed : INT64_MAX - seed;
}

// Above 32767, which a 16-bit enum on the wire would cut, or negative.
LONG EnumValue(int seed)
{
    return seed % 2 == 0 ? LONG(INT32_MAX - seed) : LONG(-40000 - seed);
}

GUID GuidValue(int seed)
{
    GUID g;
    g.Data1 = 0xFFFFFFFFu - std::uint32_t(seed);
    g.Data2 = 0xFFFF;
    g.Data3 = std::uint16_t(seed);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = std::uint8_t(i == 7 ? seed : 0xFF - i);
    return g;
}

std::string HexOf(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(hr));
    return text;
}

"""


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    c = load_comidl(argv[1])
    with open(argv[2], encoding="utf-8") as f:
        p = c.Parser(c.tokenize(f.read(), argv[2]), argv[2]).parse()
    ifaces = [p.interfaces[n] for k, n in p.order if k == "interface" and not p.interfaces[n]["declared"]]
    out = [PREAMBLE]
    # Echo objects first: structures hold interfaces of them.
    for k, n in p.order:
        if k == "interface" and not p.interfaces[n]["declared"]:
            out.append(f"class Echo{n};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    out.append("namespace {")
    for k, n in p.order:
        if k == "struct":
            out += struct_helpers(p, n)
    for ii, iface in enumerate(ifaces):
        out += echo_class(c, p, ii, iface)
    out += ["} // namespace", "", "HRESULT CreateEcho(REFIID iid, void **object)", "{"]
    for iface in ifaces:
        n = iface["name"]
        out.append(f"    if (iid == {n}::Iid)")
        out.append(f"        return CreateComObject<Echo{n}>(iid, object);")
    out += ["    if (object)", "        *object = nullptr;", "    return E_NOINTERFACE;", "}", "",
            "Outcome RunAll(IClassFactory *factory)", "{", "    Outcome result;"]
    for ii, iface in enumerate(ifaces):
        out += client_calls(c, p, ii, iface)
    out += ["    return result;", "}", "", "} // namespace roundtrip", ""]
    text = "\n".join(out)
    try:
        with open(argv[3], encoding="utf-8") as f:
            if f.read() == text:
                return 0
    except OSError:
        pass
    with open(argv[3], "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
