#pragma once
// Strings across interfaces: a length-counted UTF-16 text (BSTR). The pointer addresses the first
// character; the length in bytes sits in the 32 bits before it and a zero character follows the
// text, so a text may itself hold zero characters and unpaired surrogates. A null BSTR and an
// empty one are different values (a caller may give a null text a meaning of its own).
//
// Ownership: an [in] BSTR is borrowed by the callee for the call; an [out] BSTR is allocated by
// the callee and freed by the caller (TBstr does it).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>

using OLECHAR = char16_t;
using BSTR = OLECHAR *;

// A new string of `length` characters copied from `text` (zero characters when `text` is null).
// Never null: an empty text is an allocated string of length 0.
BSTR SysAllocStringLen(const OLECHAR *text, std::uint32_t length);
// A copy of the zero-terminated `text`; null for null.
BSTR SysAllocString(const OLECHAR *text);
void SysFreeString(BSTR text);
// Characters in `text`; 0 for null.
std::uint32_t SysStringLen(const OLECHAR *text);

// The text of a borrowed BSTR: a null QString for a null BSTR, an empty one for an empty BSTR.
QString BstrToQString(const OLECHAR *text);
// A new BSTR of `text`: null for a null QString.
BSTR BstrFromQString(const QString &text);

// Owns one BSTR.
class TBstr {
public:
    TBstr() = default;
    explicit TBstr(const QString &text) : FText(BstrFromQString(text)) {}
    TBstr(const TBstr &other) : FText(other.FText ? SysAllocStringLen(other.FText, other.Length()) : nullptr) {}
    TBstr(TBstr &&other) noexcept : FText(std::exchange(other.FText, nullptr)) {}
    ~TBstr() { SysFreeString(FText); }
    TBstr &operator=(TBstr other) noexcept
    {
        std::swap(FText, other.FText);
        return *this;
    }

    // Takes over a BSTR the caller owns.
    static TBstr Attach(BSTR text)
    {
        TBstr result;
        result.FText = text;
        return result;
    }
    BSTR Detach() { return std::exchange(FText, nullptr); }
    // For an [out] argument: frees what is held and answers the place for the new string.
    BSTR *Out()
    {
        SysFreeString(std::exchange(FText, nullptr));
        return &FText;
    }

    BSTR Get() const { return FText; }
    bool IsNull() const { return FText == nullptr; }
    std::uint32_t Length() const { return SysStringLen(FText); }
    QString ToQString() const { return BstrToQString(FText); }

private:
    BSTR FText = nullptr;
};
