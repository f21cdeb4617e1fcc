#pragma once
// A form that owns a lexer library and offers it one method, "PhpMatch", for token rules whose
// OnMatchToken names it; counts the calls, so a test sees that a loaded event reached the form.

#include "vxSyntAnalTokenRules.h"

#include "Components.h"
#include "Methods.h"

#include <QString>

namespace synttest {

class TFormWithMethods : public TComponent, public IMethodProvider {
public:
    explicit TFormWithMethods(const QString &Name)
    {
        SetName(Name);
        Methods.Add<TMatchTokenEvent>(QStringLiteral("PhpMatch"),
                                      [this](TTokenRule *, TParserResults *, const QString &, int, int &) { ++Calls; });
    }
    const TMethodTable *MethodTable() const override { return &Methods; }
    TMethodTable Methods;
    int Calls = 0;
};

} // namespace synttest
