#include "ConversionCodePage.h"

#include "CodePage.h"

#include <atomic>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace listener {

namespace {

std::atomic<int> gConversionCodePage{0}; // 0: not set yet, the default holds

// The locale the environment asks for, read without changing the process's own locale (which
// is "C" until someone calls setlocale).
bool EnvironmentLocaleIsUtf8()
{
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (locale == locale_t(0))
        return false;
    const char *codeset = ::nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
    ::freelocale(locale);
    return utf8;
}

} // namespace

int ConversionCodePage()
{
    int codePage = gConversionCodePage.load(std::memory_order_relaxed);
    if (codePage == 0) {
        // Until the settings are read, the default holds; it is worked out once.
        const int fallback = DefaultConversionCodePage();
        if (gConversionCodePage.compare_exchange_strong(codePage, fallback, std::memory_order_relaxed))
            codePage = fallback;
    }
    return codePage;
}

void SetConversionCodePage(int codePage)
{
    gConversionCodePage.store(platform::IsCodePageSupported(codePage) ? codePage : 0, std::memory_order_relaxed);
}

int DefaultConversionCodePage()
{
    return EnvironmentLocaleIsUtf8() ? platform::CP_UTF8 : platform::AnsiCodePage();
}

} // namespace listener
