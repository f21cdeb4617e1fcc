// The value types of the layer: identifiers, strings and result texts.

#include "Bstr.h"
#include "Guid.h"
#include "HResult.h"

#include <gtest/gtest.h>

namespace {

// These tests pin down the value types everything else in the layer passes around. They go through
// the text form of identifiers, the ownership and exact content of strings, and the numbers and
// texts of result codes, with no server or channel involved. Some checks are static_asserts, so a
// wrong constant there stops the build instead of failing a run.
TEST(ComGuid, TextFormRoundTripsAndRejectsMalformedText)
{
    constexpr GUID quorvane = MakeGuid("{0A0CF116-AF57-11D6-8FDE-00C02631BDC7}");
    static_assert(quorvane.Data1 == 0x0A0CF116u && quorvane.Data2 == 0xAF57 && quorvane.Data4[7] == 0xC7);
    EXPECT_EQ(GuidToString(quorvane), QStringLiteral("{0A0CF116-AF57-11D6-8FDE-00C02631BDC7}"));
    GUID read;
    ASSERT_TRUE(GuidFromString(u"{0a0cf116-af57-11d6-8fde-00c02631bdc7}", read)) << "lower case is read";
    EXPECT_EQ(read, quorvane);
    EXPECT_EQ(GuidToString(GUID_NULL), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));

    // Apart from the empty text, each entry spoils the valid form in one place: no braces, a digit
    // short, a letter that is not hexadecimal, a digit in place of a hyphen, no closing brace, and
    // a character outside ASCII.
    const char16_t *bad[] = {
        u"",
        u"0A0CF116-AF57-11D6-8FDE-00C02631BDC7",
        u"{0A0CF116-AF57-11D6-8FDE-00C02631BDC}",
        u"{0A0CF116-AF57-11D6-8FDE-00C02631BDCG}",
        u"{0A0CF116AAF57-11D6-8FDE-00C02631BDC7}",
        u"{0A0CF116-AF57-11D6-8FDE-00C02631BDC7",
        u"{0A0CF116-AF57-11D6-8FDE-00C02631BDÇ7}",
    };
    for (const char16_t *text : bad) {
        // The target starts with a known value, so a parser that writes some fields before it
        // fails would be caught.
        GUID untouched = quorvane;
        EXPECT_FALSE(GuidFromString(QStringView(text), untouched)) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(untouched, quorvane);
    }
}

TEST(ComBstr, NullAndEmptyStayApartAndAnyUtf16Survives)
{
    TBstr null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(null.ToQString().isNull());
    TBstr empty(QStringLiteral(""));
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_FALSE(empty.ToQString().isNull());
    EXPECT_TRUE(empty.ToQString().isEmpty());
    EXPECT_TRUE(TBstr(QString()).IsNull());

    // A lone surrogate and an embedded zero are kept as they are.
    const QString odd = QString(QChar(0xD800)) + QChar(u'a') + QChar(0) + QChar(u'b');
    TBstr copy(odd);
    // The length counts UTF-16 units, including the embedded zero, so the terminator is at index
    // 4.
    ASSERT_EQ(copy.Length(), 4u);
    EXPECT_EQ(copy.Get()[0], char16_t(0xD800));
    EXPECT_EQ(copy.Get()[4], char16_t(0)) << "terminated";
    EXPECT_EQ(copy.ToQString(), odd);
    TBstr second = copy;
    // Copying makes a second buffer; shared memory would be freed by both owners.
    EXPECT_NE(second.Get(), copy.Get());
    EXPECT_EQ(second.ToQString(), odd);

    BSTR raw = SysAllocString(u"text");
    EXPECT_EQ(SysStringLen(raw), 4u);
    // Attach takes over the buffer without copying, so raw must not be freed separately.
    TBstr owner = TBstr::Attach(raw);
    EXPECT_EQ(owner.Get(), raw);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(ComHResult, CodesKeepTheirValuesAndHaveTexts)
{
    // 1722 is 0x6BA, which goes into the low 16 bits under 0x8007; HRESULT_CODE takes it out
    // again.
    static_assert(HRESULT_FROM_WIN32(1722) == HRESULT(0x800706BAu));
    static_assert(HRESULT_CODE(RPC_E_SERVER_UNAVAILABLE) == 1722);
    static_assert(E_HANDLE == HRESULT(0x80070006u) && RPC_E_DISCONNECTED == HRESULT(0x80010108u));
    static_assert(RPC_E_CALL_CANCELED == HRESULT(0x80010002u));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    for (HRESULT hr : {E_POINTER, E_FAIL, E_INVALIDARG, E_HANDLE, CLASS_E_NOAGGREGATION, REGDB_E_CLASSNOTREG,
                       CO_E_SERVER_EXEC_FAILURE, RPC_E_DISCONNECTED, RPC_E_CALL_CANCELED, RPC_E_SERVER_UNAVAILABLE}) {
        const QString text = HResultText(hr);
        EXPECT_FALSE(text.isEmpty()) << std::hex << hr;
        EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    }
    EXPECT_EQ(HResultText(RPC_E_SERVER_UNAVAILABLE), QStringLiteral("The server is unavailable."));
    EXPECT_FALSE(HResultText(HRESULT_FROM_WIN32(2)).isEmpty()) << "a system error number reads as its text";
    // An unknown code gives an empty text, which lets a caller notice that there is none.
    EXPECT_TRUE(HResultText(HRESULT(0x8123ABCDu)).isEmpty());
}

} // namespace
