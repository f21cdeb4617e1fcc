#!/usr/bin/env python3
"""Interface definitions -> C++ header, proxies and stubs for our object layer.

    comidl.py <file.idl> <out dir> [--dll <proxy/stub class id>]

writes <out dir>/<stem>.h and <out dir>/<stem>_ps.cpp (the proxies, the stubs and the function
<Stem>ProxyStubs() that lists them); with --dll also <out dir>/<stem>_dll.cpp, the five entry
points of a proxy/stub library whose class id is the one given.

The definition syntax:

    // comment
    enum Colour { Red = 1, Blue = 40000 };
    struct Record { long Number; BSTR Text; ICallback *Callback; };
    interface IThing : IUnknown {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} {
        HRESULT Method([in] long a, [in] BSTR text, [out] Record *record, [out] IThing **next);
    };
    declared interface IClassFactory : IUnknown {00000001-...} { ... };   // C++ class written by hand

Types: long, unsigned long, hyper, BSTR, GUID, enums, structures, interface pointers, and
[out, iid_is(param)] void ** for an interface chosen by a GUID argument.
"""

import os
import re
import sys

TOKEN = re.compile(r"""
    (?P<space>\s+|//[^\n]*|/\*.*?\*/)
  | (?P<guid>\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\})
  | (?P<number>-?(0x[0-9A-Fa-f]+|[0-9]+))
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<punct>[{}()\[\];,:*=])
""", re.VERBOSE | re.DOTALL)


class IdlError(Exception):
    pass


def tokenize(text, path):
    pos, line, out = 0, 1, []
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise IdlError(f"{path}:{line}: unexpected {text[pos]!r}")
        kind = m.lastgroup
        if kind != "space":
            out.append((kind, m.group(), line))
        line += m.group().count("\n")
        pos = m.end()
    out.append(("end", "", line))
    return out


class Type:
    """kind: long, ulong, hyper, enum, bstr, guid, struct, iface, iidis."""

    def __init__(self, kind, name=None):
        self.kind, self.name = kind, name


class Param:
    def __init__(self, direction, type_, name, iid_is=None):
        self.direction, self.type, self.name, self.iid_is = direction, type_, name, iid_is


class Parser:
    def __init__(self, tokens, path):
        self.t, self.i, self.path = tokens, 0, path
        self.enums, self.structs, self.interfaces = {}, {}, {}
        self.order = []
        self.interfaces["IUnknown"] = {"name": "IUnknown", "base": None, "iid": None, "methods": [],
                                       "declared": True, "builtin": True}

    def fail(self, message):
        raise IdlError(f"{self.path}:{self.t[self.i][2]}: {message}")

    def peek(self, value=None):
        kind, text, _ = self.t[self.i]
        return text if value is None else text == value

    def take(self, value=None, kind=None):
        k, text, _ = self.t[self.i]
        if value is not None and text != value:
            self.fail(f"expected {value!r}, found {text!r}")
        if kind is not None and k != kind:
            self.fail(f"expected a {kind}, found {text!r}")
        self.i += 1
        return text

    def parse(self):
        while self.t[self.i][0] != "end":
            declared = False
            if self.peek("declared"):
                self.take()
                declared = True
            word = self.take(kind="name")
            if word == "enum":
                self.parse_enum()
            elif word == "struct":
                self.parse_struct()
            elif word == "interface":
                self.parse_interface(declared)
            else:
                self.fail(f"expected enum, struct or interface, found {word!r}")
        return self

    def parse_enum(self):
        name = self.take(kind="name")
        self.take("{")
        members = []
        while not self.peek("}"):
            member = self.take(kind="name")
            value = None
            if self.peek("="):
                self.take()
                value = self.take(kind="number")
            members.append((member, value))
            if not self.peek("}"):
                self.take(",")
        self.take("}")
        self.take(";")
        self.enums[name] = members
        self.order.append(("enum", name))

    def parse_type(self):
        word = self.take(kind="name")
        if word == "unsigned":
            self.take("long")
            return Type("ulong")
        if word in ("long", "hyper"):
            return Type(word)
        if word == "BSTR":
            return Type("bstr")
        if word == "GUID":
            return Type("guid")
        if word == "void":
            return Type("void")
        if word in self.enums:
            return Type("enum", word)
        if word in self.structs:
            return Type("struct", word)
        if word in self.interfaces or word.startswith("I"):
            return Type("iface", word)
        self.fail(f"unknown type {word!r}")

    def parse_struct(self):
        name = self.take(kind="name")
        self.take("{")
        members = []
        while not self.peek("}"):
            type_ = self.parse_type()
            if type_.kind == "iface":
                self.take("*")
            elif type_.kind == "void":
                self.fail("void in a structure")
            members.append((type_, self.take(kind="name")))
            self.take(";")
        self.take("}")
        self.take(";")
        self.structs[name] = members
        self.order.append(("struct", name))

    def parse_interface(self, declared):
        name = self.take(kind="name")
        self.take(":")
        base = self.take(kind="name")
        if base not in self.interfaces:
            self.fail(f"base interface {base!r} is not defined above")
        iid = self.take(kind="guid").upper()
        self.take("{")
        methods = []
        while not self.peek("}"):
            if self.take(kind="name") != "HRESULT":
                self.fail("methods answer HRESULT")
            method = self.take(kind="name")
            self.take("(")
            params = []
            while not self.peek(")"):
                params.append(self.parse_param(params))
                if not self.peek(")"):
                    self.take(",")
            self.take(")")
            self.take(";")
            methods.append((method, params))
        self.take("}")
        self.take(";")
        self.interfaces[name] = {"name": name, "base": base, "iid": iid, "methods": methods,
                                 "declared": declared, "builtin": False}
        self.order.append(("interface", name))

    def parse_param(self, earlier):
        self.take("[")
        direction = self.take(kind="name")
        if direction not in ("in", "out"):
            self.fail("a parameter is [in] or [out]")
        iid_is = None
        if self.peek(","):
            self.take()
            if self.take(kind="name") != "iid_is":
                self.fail("expected iid_is")
            self.take("(")
            iid_is = self.take(kind="name")
            self.take(")")
            if not any(p.name == iid_is and p.type.kind == "guid" for p in earlier):
                self.fail(f"iid_is names no earlier GUID parameter {iid_is!r}")
        self.take("]")
        type_ = self.parse_type()
        stars = 0
        while self.peek("*"):
            self.take()
            stars += 1
        name = self.take(kind="name")
        want = (1 if type_.kind == "iface" else 0) + (1 if direction == "out" else 0)
        if type_.kind == "void":
            if direction != "out" or iid_is is None or stars != 2:
                self.fail("void is only [out, iid_is(x)] void **")
            return Param("out", Type("iidis"), name, iid_is)
        if stars != want:
            self.fail(f"parameter {name!r} needs {want} '*'")
        if iid_is:
            self.fail("iid_is goes with void **")
        return Param(direction, type_, name)


def all_methods(p, iface):
    chain = []
    while iface and iface["name"] != "IUnknown":
        chain.append(iface)
        iface = p.interfaces[iface["base"]]
    result = []
    for item in reversed(chain):
        result.extend(item["methods"])
    return result


def cxx_value_type(t):
    return {"long": "LONG", "ulong": "ULONG", "hyper": "hyper", "bstr": "BSTR", "guid": "GUID"}.get(t.kind) \
        or (t.name + " *" if t.kind == "iface" else t.name)


def cxx_param(param):
    t = param.type
    if param.direction == "in":
        if t.kind == "guid":
            return f"const GUID &{param.name}"
        if t.kind == "struct":
            return f"const {t.name} &{param.name}"
        return f"{cxx_value_type(t)} {param.name}".replace("* ", "*")
    if t.kind == "iidis":
        return f"void **{param.name}"
    return f"{cxx_value_type(t)} *{param.name}".replace("* *", "**")


def write_value(t, expr, w="w_"):
    k = t.kind
    if k == "long":
        return f"{w}.Long({expr});"
    if k == "ulong":
        return f"{w}.ULong({expr});"
    if k == "hyper":
        return f"{w}.Hyper({expr});"
    if k == "enum":
        return f"{w}.Long(LONG({expr}));"
    if k == "bstr":
        return f"{w}.Bstr({expr});"
    if k == "guid":
        return f"{w}.Guid({expr});"
    if k == "struct":
        return f"Write{t.name}({w}, {expr});"
    if k == "iface":
        return f"{w}.Interface({t.name}::Iid, reinterpret_cast<IUnknown *>({expr}));"
    raise AssertionError(k)


def read_value(t, target, r="r_"):
    k = t.kind
    if k == "long":
        return f"{target} = {r}.Long();"
    if k == "ulong":
        return f"{target} = {r}.ULong();"
    if k == "hyper":
        return f"{target} = {r}.Hyper();"
    if k == "enum":
        return f"{target} = {t.name}({r}.Long());"
    if k == "bstr":
        return f"{target} = {r}.Bstr();"
    if k == "guid":
        return f"{target} = {r}.Guid();"
    if k == "struct":
        return f"Read{t.name}({r}, {target});"
    if k == "iface":
        return f"{r}.Interface({t.name}::Iid, reinterpret_cast<void **>(&{target}));"
    raise AssertionError(k)


def clear_value(t, target):
    k = t.kind
    if k == "bstr":
        return f"SysFreeString({target}); {target} = nullptr;"
    if k == "iface":
        return f"if ({target}) {{ reinterpret_cast<IUnknown *>({target})->Release(); {target} = nullptr; }}"
    if k == "struct":
        return f"Clear{t.name}({target});"
    return ""


def empty_value(param):
    """The statement that sets the [out] `param` points to its empty value."""
    t = param.type
    if t.kind == "struct":
        return f"*{param.name} = {t.name}{{}};"
    if t.kind == "iidis":
        return f"*{param.name} = nullptr;"
    return f"*{param.name} = {{}};"


def generate_header(p, stem):
    out = [f"// Generated from {stem}.idl by comidl.py. Do not edit.", "#pragma once", "",
           '#include "Bstr.h"', '#include "Marshal.h"', '#include "Unknown.h"', ""]
    for kind, name in p.order:
        if kind == "interface" and not p.interfaces[name]["declared"]:
            out.append(f"class {name};")
    out.append("")
    for kind, name in p.order:
        if kind == "enum":
            members = ", ".join(m if v is None else f"{m} = {v}" for m, v in p.enums[name])
            out.append(f"enum {name} : LONG {{ {members} }};")
            out.append("")
        elif kind == "struct":
            out.append(f"struct {name} {{")
            for t, member in p.structs[name]:
                init = "{}" if t.kind not in ("iface", "bstr") else " = nullptr"
                out.append(f"    {cxx_value_type(t)} {member}{init};".replace("* ", "*"))
            out.append("};")
            out.append(f"// Frees the strings and releases the interfaces of the structure, leaving it empty.")
            out.append(f"void Clear{name}({name} &value);")
            out.append(f"void Write{name}(com::TWireWriter &w_, const {name} &value);")
            out.append(f"void Read{name}(com::TWireReader &r_, {name} &value);")
            out.append("")
        elif kind == "interface":
            iface = p.interfaces[name]
            if iface["declared"]:
                continue
            out.append(f"class {name} : public {iface['base']} {{")
            out.append("public:")
            out.append(f"    using Base = {iface['base']};")
            out.append(f'    static constexpr IID Iid = MakeGuid("{iface["iid"]}");')
            for method, params in iface["methods"]:
                out.append(f"    virtual HRESULT {method}({', '.join(cxx_param(x) for x in params)}) = 0;")
            out.append("")
            out.append("protected:")
            out.append(f"    ~{name}() = default;")
            out.append("};")
            out.append("")
    out.append(f"const com::TProxyStubTable &{stem}ProxyStubs();")
    return "\n".join(out) + "\n"


def generate_struct_code(p, name):
    members = p.structs[name]
    out = [f"void Clear{name}({name} &value)", "{"]
    for t, m in members:
        c = clear_value(t, f"value.{m}")
        if c:
            out.append(f"    {c}")
    out.append(f"    value = {name}{{}};")
    out += ["}", "", f"void Write{name}(com::TWireWriter &w_, const {name} &value)", "{"]
    for t, m in members:
        out.append(f"    {write_value(t, f'value.{m}')}")
    out += ["}", "", f"void Read{name}(com::TWireReader &r_, {name} &value)", "{"]
    for t, m in members:
        out.append(f"    {read_value(t, f'value.{m}')}")
    out += ["}", ""]
    return out


def generate_proxy(p, iface):
    name = iface["name"]
    methods = all_methods(p, iface)
    cls = f"{name}Proxy"
    out = [f"class {cls} final : public {name} {{", "public:",
           f"    explicit {cls}(com::IProxyChannel *channel) : FChannel(channel) {{}}",
           "    HRESULT QueryInterface(REFIID iid, void **object) override { return FChannel->ProxyQueryInterface(iid, object); }",
           "    ULONG AddRef() override { return FChannel->ProxyAddRef(); }",
           "    ULONG Release() override { return FChannel->ProxyRelease(); }"]
    for slot, (method, params) in enumerate(methods, start=3):
        out.append(f"    HRESULT {method}({', '.join(cxx_param(x) for x in params)}) override")
        out.append("    {")
        outs = [x for x in params if x.direction == "out"]
        # A failed call leaves every [out] empty (null interface, null string, zero), so a caller
        # that reads one anyway reads no garbage and owns nothing to free.
        if outs:
            out.append("        if (" + " || ".join(f"!{x.name}" for x in outs) + ") {")
            for x in outs:
                out.append(f"            if ({x.name}) {empty_value(x)}")
            out.append("            return E_POINTER;")
            out.append("        }")
        for x in outs:
            out.append(f"        {empty_value(x)}")
        out.append("        com::TWireWriter w_ = FChannel->BeginCall();")
        for x in params:
            if x.direction == "in":
                out.append(f"        {write_value(x.type, x.name)}")
        if not outs:
            # Nothing to read back: the channel may send it without waiting (a call batch).
            out.append(f"        return FChannel->Invoke(Iid, {slot}, w_, nullptr);")
            out.append("    }")
            continue
        out.append("        com::TWireReader *reply_ = nullptr;")
        out.append(f"        HRESULT hr_ = FChannel->Invoke(Iid, {slot}, w_, &reply_);")
        out.append("        if (SUCCEEDED(hr_) && reply_) {")
        out.append("            com::TWireReader &r_ = *reply_;")
        for x in outs:
            if x.type.kind == "iidis":
                out.append(f"            r_.Interface({x.iid_is}, {x.name});")
            else:
                out.append(f"            {read_value(x.type, '*' + x.name)}")
        out.append("            if (r_.Bad()) {")
        for x in outs:
            if x.type.kind == "iidis":
                out.append(f"                if (*{x.name}) {{ static_cast<IUnknown *>(*{x.name})->Release(); *{x.name} = nullptr; }}")
            else:
                c = clear_value(x.type, f"(*{x.name})")
                out.append(f"                {c}" if c else f"                {empty_value(x)}")
        out.append("                hr_ = RPC_E_INVALID_DATA;")
        out.append("            }")
        out.append("        }")
        out.append("        FChannel->EndCall(reply_);")
        out.append("        return hr_;")
        out.append("    }")
    out += ["", "private:", "    com::IProxyChannel *FChannel;", "};", ""]
    return out


def generate_stub(p, iface):
    name = iface["name"]
    methods = all_methods(p, iface)
    out = [f"HRESULT {name}Invoke(void *self_, ULONG method_, com::TWireReader &r_, com::TWireWriter &w_)", "{",
           f"    {name} *target_ = static_cast<{name} *>(self_);", "    switch (method_) {"]
    for slot, (method, params) in enumerate(methods, start=3):
        out.append(f"    case {slot}: {{")
        for x in params:
            t = x.type
            if t.kind == "iidis":
                out.append(f"        void *{x.name} = nullptr;")
            elif t.kind in ("struct", "enum", "guid"):
                out.append(f"        {cxx_value_type(t)} {x.name}{{}};")
            else:
                out.append(f"        {cxx_value_type(t)} {x.name}{{}};".replace("* ", "*"))
        for x in params:
            if x.direction == "in":
                out.append(f"        {read_value(x.type, x.name)}")
        ins = [x for x in params if x.direction == "in"]
        outs = [x for x in params if x.direction == "out"]
        out.append("        HRESULT hr_ = RPC_E_INVALID_DATA;")
        out.append("        if (!r_.Bad() && r_.AtEnd()) {")
        args = ", ".join(x.name if x.direction == "in" else f"&{x.name}" for x in params)
        out.append(f"            hr_ = ComGuard([&] {{ return target_->{method}({args}); }});")
        if outs:
            out.append("            if (SUCCEEDED(hr_)) {")
            for x in outs:
                if x.type.kind == "iidis":
                    out.append(f"                w_.Interface({x.iid_is}, static_cast<IUnknown *>({x.name}));")
                else:
                    out.append(f"                {write_value(x.type, x.name)}")
            out.append("            }")
        out.append("        }")
        for x in ins + outs:
            if x.type.kind == "iidis":
                out.append(f"        if ({x.name}) static_cast<IUnknown *>({x.name})->Release();")
            else:
                c = clear_value(x.type, x.name)
                if c:
                    out.append(f"        {c}")
        out.append("        return hr_;")
        out.append("    }")
    out += ["    default:", "        return RPC_E_INVALID_DATA;", "    }", "}", ""]
    return out


def generate_source(p, stem):
    out = [f"// Generated from {stem}.idl by comidl.py. Do not edit.", f'#include "{stem}.h"', "",
           "#include <iterator>", ""]
    for kind, name in p.order:
        if kind == "struct":
            out += generate_struct_code(p, name)
    out.append("namespace {")
    out.append("")
    ifaces = [p.interfaces[n] for k, n in p.order if k == "interface"]
    for iface in ifaces:
        out += generate_proxy(p, iface)
        out += generate_stub(p, iface)
    out.append("const com::TProxyStubEntry Entries[] = {")
    for iface in ifaces:
        n = iface["name"]
        count = 3 + len(all_methods(p, iface))
        out.append(f'    {{&{n}::Iid, "{n}", {count}, '
                   f'[](com::IProxyChannel *c) -> void * {{ return static_cast<{n} *>(new {n}Proxy(c)); }}, '
                   f'[](void *proxy) {{ delete static_cast<{n}Proxy *>(static_cast<{n} *>(proxy)); }}, '
                   f'&{n}Invoke}},')
    out += ["};", "", "} // namespace", "",
            f"const com::TProxyStubTable &{stem}ProxyStubs()", "{",
            "    static const com::TProxyStubTable table{Entries, std::size(Entries)};",
            "    return table;", "}"]
    return "\n".join(out) + "\n"


def generate_dll(p, stem, clsid):
    return f"""// Generated from {stem}.idl by comidl.py. Do not edit.
// The entry points of the proxy/stub library of these interfaces.
#include "{stem}.h"
#include "ProxyStubServer.h"

namespace {{
constexpr CLSID ProxyStubClsid = MakeGuid("{clsid.upper()}");
}}

PENDREL_PROXY_STUB_SERVER(ProxyStubClsid, {stem}ProxyStubs())
"""


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--dll"):
        sys.stderr.write(__doc__)
        return 2
    path, outdir = argv[1], argv[2]
    stem = os.path.splitext(os.path.basename(path))[0]
    try:
        with open(path, encoding="utf-8") as f:
            parser = Parser(tokenize(f.read(), path), path).parse()
    except (OSError, IdlError) as error:
        sys.stderr.write(f"comidl: {error}\n")
        return 1
    os.makedirs(outdir, exist_ok=True)
    write_if_changed(os.path.join(outdir, stem + ".h"), generate_header(parser, stem))
    write_if_changed(os.path.join(outdir, stem + "_ps.cpp"), generate_source(parser, stem))
    if len(argv) == 5:
        write_if_changed(os.path.join(outdir, stem + "_dll.cpp"), generate_dll(parser, stem, argv[4]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
