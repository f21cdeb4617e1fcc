// Compiles a random pattern with random modifiers and matches it forwards and backwards at every
// position of a random text, then reads every group and substitutes a template. Any crash,
// sanitizer report or hang is a fault; compile errors are expected.
//
// Input layout: byte 0 the modifier mask, then the pattern up to the first zero byte, then the
// text. Bytes below 0x80 stay themselves; the others stand for characters that exercise the
// UTF-16 paths (accented and Cyrillic letters, a surrogate pair, lone surrogates, a digit of
// another script).

#include "vxZRegExpr.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QString Decode(const std::uint8_t *data, std::size_t size)
{
    static const char16_t kWide[] = {u'\u00e9', u'\u00c9', u'\u0416', u'\u0436', u'\u0178', u'\u00ff',
                                     u'\u0663', u'\u00a0', u'\xd83d', u'\xde00', u'\u212a', u'\u017f'};
    QString s;
    s.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b < 0x80) {
            s += QChar(char16_t(b));
        } else if (b >= 0xF0) { // a whole surrogate pair
            s += QChar(char16_t(0xD83D));
            s += QChar(char16_t(0xDE00 + (b & 0x0F)));
        } else {
            s += QChar(kWide[b % (sizeof(kWide) / sizeof(kWide[0]))]);
        }
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint16_t mods = data[0] & 63;
    std::size_t split = 1;
    while (split < size && data[split] != 0)
        ++split;
    const QString pattern = Decode(data + 1, split - 1);
    // A short text keeps every input fast even when the step budget cuts matches short.
    const std::size_t textSize = split < size ? std::min<std::size_t>(size - split - 1, 48) : 0;
    const QString text = textSize ? Decode(data + split + 1, textSize) : QString();

    TvxRegExpr re;
    re.SetExpression(pattern);
    re.SetModifierBit(0xFFFF, false);
    re.SetModifierBit(mods, true);
    try {
        re.Compile();
    } catch (const EvxRegExprError &) {
        return 0;
    }
    const int len = int(text.size());
    for (int start = 0; start <= len + 2; ++start) {
        for (bool backward : {false, true}) {
            int pos = start;
            if (!re.Match(text, pos, backward))
                continue;
            if (pos < 1 || pos > len + 1)
                __builtin_trap();
            for (int g = 0; g < re.GroupCount(); ++g)
                (void)re.GetGroupText(text, g);
            (void)re.Substitute(text, QStringLiteral("<\\0|\\1|\\9|\\x41|\\"));
        }
    }
    return 0;
}
