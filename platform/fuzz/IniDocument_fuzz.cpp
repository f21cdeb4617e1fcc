// Any bytes given as an INI file: parsing and writing back gives the same bytes, and a value
// written into the parsed text reads back after another round trip, without disturbing the rest.

#include "IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    platform::TIniDocument document;
    document.Parse(bytes);
    if (document.Serialize() != bytes)
        std::abort();

    const QStringList sections = document.SectionNames();
    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.front();
    const QStringList keysBefore = document.KeyNames(section);
    try {
        document.SetValue(section, QStringLiteral("FuzzKey"), QStringLiteral("a=b\r\nc"));
    } catch (const EIniFileError &) {
        return 0; // a section name that cannot be written again (brackets, line breaks)
    }
    platform::TIniDocument reread;
    reread.Parse(document.Serialize());
    if (reread.Value(section, QStringLiteral("fuzzkey")) != QStringLiteral("a=b c"))
        std::abort();
    for (const QString &key : keysBefore) {
        if (key.compare(QStringLiteral("FuzzKey"), Qt::CaseInsensitive) != 0
            && reread.Value(section, key) != document.Value(section, key))
            std::abort();
    }
    return 0;
}
