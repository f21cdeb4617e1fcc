#pragma once
// The token sequence that the grammar matcher walks, implemented by the analysis results.

#include <QString>

class TTokenHolder {
public:
    virtual ~TTokenHolder() = default;

    virtual int GetTokenCount() const = 0;
    // The token's type number.
    virtual int GetTokenType(int Index) const = 0;
    // The token's text.
    virtual QString GetTokenStr(int Index) const = 0;
};
