/*
 * Gathers the lists SetupDialog offers, using them as the default sources of SetupSources.
 * Addresses come from the network interfaces, IDE classes from the class registry, and code pages
 * from a fixed table cut down to what the platform can convert. Nothing is cached, so each call
 * asks its source again, and each list can come back empty.
 */
#include "SetupLists.h"

#include "CodePage.h"
#include "ComRegistry.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

namespace listener {

QString GetLocalAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : face.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Checked per address as well, since an interface not flagged as loopback can still
            // carry a loopback address.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
                continue;
            const QString text = address.toString();
            // Two interfaces may carry the same address, which is to be offered once.
            if (!addresses.contains(text))
                addresses << text;
        }
    }
    // SetupDialog::FillControls splits at this comma, which cannot occur in IPv4 text. With no
    // address found the result is empty.
    return addresses.join(QLatin1Char(','));
}

QList<IdeClass> LoadIdeClasses()
{
    QList<IdeClass> result;
    CLSID category;
    if (!GuidFromString(QString::fromLatin1(kIdeCategory), category))
        return result;
    // Kept in the order the registry gives, because SetupDialog::Reset picks the first entry as
    // the default class.
    for (const CLSID &clsid : com::ClassesOfCategory(category)) {
        const QString name = com::ClassDescriptionOf(clsid).left(kLongestListText);
        if (name.isEmpty())
            continue; // a broken registration must not hide the classes after it
        result << IdeClass{QUuid::fromString(GuidToString(clsid)), name};
    }
    return result;
}

namespace {

struct KnownPage {
    int CodePage;
    const char *Description;
    const char *Charset;
};

// Candidates only: LoadCodePages drops those the platform does not support. The order here has no
// effect on the result, which is sorted.
constexpr KnownPage kKnownPages[] = {
    {437, "OEM United States", "IBM437"},
    {874, "Thai (Windows)", "windows-874"},
    {932, "Japanese (Shift-JIS)", "shift_jis"},
    {936, "Chinese Simplified (GBK)", "gbk"},
    {949, "Korean (Unified Hangul)", "ks_c_5601-1987"},
    {950, "Chinese Traditional (Big5)", "big5"},
    {1250, "Central European (Windows)", "windows-1250"},
    {1251, "Cyrillic (Windows)", "windows-1251"},
    {1252, "Western European (Windows)", "windows-1252"},
    {1253, "Greek (Windows)", "windows-1253"},
    {1254, "Turkish (Windows)", "windows-1254"},
    {1255, "Hebrew (Windows)", "windows-1255"},
    {1256, "Arabic (Windows)", "windows-1256"},
    {1257, "Baltic (Windows)", "windows-1257"},
    {1258, "Vietnamese (Windows)", "windows-1258"},
    {1361, "Korean (Johab)", "Johab"},
    {65001, "Unicode (UTF-8)", "utf-8"},
};

} // namespace

QList<CodePageEntry> LoadCodePages()
{
    QList<CodePageEntry> result;
    for (const KnownPage &page : kKnownPages) {
        if (platform::IsCodePageSupported(page.CodePage))
            result << CodePageEntry{page.CodePage, QLatin1String(page.Description), QLatin1String(page.Charset)};
    }
    // Compares by the rules of the user's locale, so the order can differ between systems.
    std::sort(result.begin(), result.end(), [](const CodePageEntry &a, const CodePageEntry &b) {
        return QString::localeAwareCompare(a.Description, b.Description) < 0;
    });
    return result;
}

} // namespace listener
