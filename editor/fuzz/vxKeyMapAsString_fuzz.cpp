// Any text given as the key bindings of the settings file: it is taken whole or refused whole.
// Taken, the mapping's own text reads back to the same mapping; refused, nothing changed.
#include "vxKeyMap.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    TSyntKeyMapping mapping;
    mapping.Assign(DefaultKeyMapping());
    const QString before = mapping.AsString();
    try {
        mapping.SetAsString(text);
    } catch (const platform::EReadError &) {
        Check(mapping.AsString() == before);
        return 0;
    }
    const QString after = mapping.AsString();
    TSyntKeyMapping reread;
    reread.Assign(DefaultKeyMapping());
    reread.SetAsString(after);
    Check(reread.AsString() == after);
    Check(reread.Items()->Count() == DefaultKeyMapping()->Items()->Count());
    return 0;
}
