#include "vxStrUtils.h"

#include <QCollator>

// ---- Character classes ------------------------------------------------------------------------

bool IsSpaceChar(QChar c) { return c.isSpace(); }

bool IsLineBreakChar(QChar c) { return c.unicode() == 13 || c.unicode() == 10; }

static bool IsMark(QChar::Category cat)
{
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

bool IsWordCodePoint(char32_t c)
{
    if (c == U'_')
        return true;
    if (c < 0x80)
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    const auto cat = QChar::category(c);
    return QChar::isLetter(c) || cat == QChar::Number_DecimalDigit || IsMark(cat);
}

bool IsAlphaCodePoint(char32_t c)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return QChar::isLetter(c);
}

bool IsWordChar(QChar c) { return IsWordCodePoint(c.unicode()); }

bool IsAlphaChar(QChar c) { return IsAlphaCodePoint(c.unicode()); }

bool IsDigitChar(QChar c) { return c.category() == QChar::Number_DecimalDigit; }

bool IsHexDigitChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool IsAsciiIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

bool IsAsciiIdentChar(QChar c) { return IsAsciiIdentStart(c) || IsAsciiDigit(c); }

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

char32_t CodePointAt(QStringView s, qsizetype i)
{
    if (i < 0 || i >= s.size())
        return 0;
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i + 1]);
    if (c.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate())
        return QChar::surrogateToUcs4(s[i - 1], c);
    return c.unicode();
}

bool IsWordCharAt(QStringView s, qsizetype i)
{
    if (i < 0 || i >= s.size())
        return false;
    return IsWordCodePoint(CodePointAt(s, i));
}

std::uint16_t GetCharType(QChar c)
{
    std::uint16_t t = 0;
    const auto cat = c.category();
    if (c.isUpper())
        t |= ctUpper;
    if (c.isLower())
        t |= ctLower;
    if (cat == QChar::Number_DecimalDigit)
        t |= ctDigit | (IsAsciiDigit(c) ? ctHexDigit : 0);
    if (c.isSpace())
        t |= ctSpace;
    if (c.isPunct() || c.isSymbol())
        t |= ctPunct;
    if (cat == QChar::Other_Control)
        t |= ctControl;
    if (c.unicode() == u'\t' || cat == QChar::Separator_Space)
        t |= ctBlank;
    if (IsHexDigitChar(c))
        t |= ctHexDigit;
    if (IsAlphaChar(c))
        t |= ctAlpha;
    return t;
}

bool IsWordBreak(int Index, QStringView S)
{
    if (Index <= 1 || Index > S.size())
        return true;
    const qsizetype at = Index - 1;
    // Between a high and a low surrogate there is no boundary.
    if (S[at].isLowSurrogate() && S[at - 1].isHighSurrogate())
        return false;
    return IsWordCharAt(S, at - 1) != IsWordCharAt(S, at);
}

// ---- Case ---------------------------------------------------------------------------------------

QChar UpCaseChar(QChar c)
{
    const char32_t u = QChar::toUpper(char32_t(c.unicode()));
    return u <= 0xFFFF && !QChar::isSurrogate(u) ? QChar(char16_t(u)) : c;
}

QChar LowCaseChar(QChar c)
{
    const char32_t u = QChar::toLower(char32_t(c.unicode()));
    return u <= 0xFFFF && !QChar::isSurrogate(u) ? QChar(char16_t(u)) : c;
}

namespace {

// Maps every code point of s in place, keeping each one's width in code units.
template <typename Map>
void MapCodePoints(QString &s, Map map)
{
    QChar *d = s.data();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(d[i], d[i + 1]);
            const char32_t m = map(cp);
            if (m > 0xFFFF) {
                d[i] = QChar(QChar::highSurrogate(m));
                d[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        const char32_t m = map(char32_t(d[i].unicode()));
        if (m <= 0xFFFF && !QChar::isSurrogate(m))
            d[i] = QChar(char16_t(m));
    }
}

char32_t Upper(char32_t c) { return QChar::toUpper(c); }
char32_t Lower(char32_t c) { return QChar::toLower(c); }
char32_t Toggle(char32_t c)
{
    const char32_t u = QChar::toUpper(c);
    return u != c ? u : QChar::toLower(c);
}

} // namespace

QString UpCaseStr(QStringView S)
{
    QString r = S.toString();
    MapCodePoints(r, Upper);
    return r;
}

QString LowCaseStr(QStringView S)
{
    QString r = S.toString();
    MapCodePoints(r, Lower);
    return r;
}

void ChangeStrCase(QString &S, TChangeCase Case)
{
    switch (Case) {
    case ccNone:
        return;
    case ccUpper:
        MapCodePoints(S, Upper);
        return;
    case ccLower:
        MapCodePoints(S, Lower);
        return;
    case ccToggle:
        MapCodePoints(S, Toggle);
        return;
    case ccTitle: {
        if (S.isEmpty())
            return;
        const qsizetype w = S[0].isHighSurrogate() && S.size() > 1 && S[1].isLowSurrogate() ? 2 : 1;
        QString head = S.left(w);
        MapCodePoints(head, Upper);
        S.replace(0, w, head);
        return;
    }
    }
}

int LocaleCompareStr(const QString &S1, const QString &S2, bool IgnoreCase)
{
    QCollator collator;
    collator.setCaseSensitivity(IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    const int r = collator.compare(S1, S2);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
