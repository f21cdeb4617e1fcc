/*
 * Turns the configured base addresses into complete URLs and hands them to the desktop. Read takes
 * the four bases from the settings, the builder functions join one of them with a fixed path and
 * percent-encoded text, and OpenAddress opens the result. An empty QUrl stands for "no address"
 * throughout: the builders return it for a blank base, and OpenAddress answers it with false and
 * shows no message.
 */
#include "HelpAddresses.h"

#include "IniFile.h"
#include "Opener.h"
#include "Prompts.h"

namespace {

const QString kSection = QStringLiteral("addresses");

// The base without a closing "/", so that the fixed paths do not double it.
QString Trimmed(const QString &Base)
{
    // Blanks go first, so that a slash before them is found too: "/manual// " ends as "/manual",
    // and a lone "/" as nothing.
    QString base = Base.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl Made(const QString &Base, const QString &Rest)
{
    const QString base = Trimmed(Base);
    if (base.isEmpty())
        return {};
    // Rest is already percent-encoded where it carries user text; strict parsing keeps it so.
    QUrl url(base + Rest, QUrl::StrictMode);
    // A base typed without a scheme still parses as a valid relative URL, so only the scheme test
    // turns it away.
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

QString Encoded(const QString &Text)
{
    // Percent-encoding leaves plain ASCII, so Latin-1 loses nothing: "a b&c" becomes "a%20b%26c".
    return QString::fromLatin1(QUrl::toPercentEncoding(Text));
}

} // namespace

THelpAddresses THelpAddresses::Defaults()
{
    return {QStringLiteral("https://www.php.net"), QStringLiteral("https://duckduckgo.com/?q="), QString(), QString()};
}

THelpAddresses THelpAddresses::Read(const TCustomIniFile &Settings)
{
    const THelpAddresses defaults = Defaults();
    // The values are matched to the fields by position; as all four are QStrings, a changed order
    // would still compile.
    return {Settings.ReadString(kSection, QStringLiteral("PhpManualAddress"), defaults.PhpManual),
            Settings.ReadString(kSection, QStringLiteral("WebSearchAddress"), defaults.WebSearch),
            Settings.ReadString(kSection, QStringLiteral("ProjectPageAddress"), defaults.ProjectPage),
            Settings.ReadString(kSection, QStringLiteral("SupportAddress"), defaults.Support)};
}

QUrl PhpManualFunctionUrl(const QString &Base, const QString &Name)
{
    QString page = Name;
    // The manual's page names use "-": "str_replace" leads to "function.str-replace.php".
    page.replace(QLatin1Char('_'), QLatin1Char('-'));
    return Made(Base, QStringLiteral("/manual/en/function.") + Encoded(page) + QStringLiteral(".php"));
}

QUrl PhpManualIndexUrl(const QString &Base)
{
    return Made(Base, QStringLiteral("/manual/en/"));
}

QUrl WebSearchUrl(const QString &Base, const QString &Word)
{
    const QString base = Base.trimmed();
    // A base with a query does not go through Made, which would cut closing slashes that may
    // belong to the query.
    if (base.contains(QLatin1Char('?'))) {
        QUrl url(base + Encoded(Word), QUrl::StrictMode);
        return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
    }
    return Made(base, QStringLiteral("/search?q=") + Encoded(Word));
}

QUrl ProjectPageUrl(const QString &Base)
{
    return Made(Base, QStringLiteral("/yjb.php"));
}

QUrl SupportMailUrl(const QString &Address)
{
    const QString address = Address.trimmed();
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return {};
    // Encoding also escapes the "@", which is put back as the separator of the mail address; a "?"
    // or "&" in the address stays escaped and cannot start header fields.
    QUrl url(QStringLiteral("mailto:") + Encoded(address).replace(QStringLiteral("%40"), QStringLiteral("@"))
                 + QStringLiteral("?subject=") + Encoded(QStringLiteral("YJB PHP Editor")),
             QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

bool OpenAddress(const QUrl &Url)
{
    if (Url.isEmpty())
        return false;
    if (platform::Opener().OpenUrl(Url))
        return true;
    const QString what = Url.isLocalFile() ? Url.toLocalFile() : Url.toString(QUrl::FullyEncoded);
    platform::Prompts().MessageDlg(QStringLiteral("Cannot open \"%1\".").arg(what), mtError, mbOK);
    return false;
}
