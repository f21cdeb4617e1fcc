/*
 * Reads the update service's answer, compares it with the built-in version and counts calendar
 * days for the once-a-day rule.
 */
#include "UpdateAnswer.h"

#include "HarwickIdentity.h"

#include <cstdlib>

namespace listener {

long FindNumberAfterKey(const QByteArray &text, const char *key)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return 0;
    // The answer is not ours: a number too long for a long is clamped by strtol, not overflowed.
    const QByteArray rest = text.mid(at + qsizetype(std::strlen(key)), 32);
    return std::strtol(rest.constData(), nullptr, 10);
}

QString ParseUpdateAnswer(const QByteArray &answer)
{
    // The equals sign in the key keeps "BETA=" from matching "BETA_STAGE=".
    const long beta = FindNumberAfterKey(answer, "BETA=");
    const long stage = FindNumberAfterKey(answer, "BETA_STAGE=");
    const long subVersion = FindNumberAfterKey(answer, "BETA_SUBVER=");
    constexpr long ours = kListenerVersion; // 0x215
    constexpr long ourStage = 3;
    constexpr long ourSubVersion = 5;
    // Version decides first, then stage, then subversion: 533 with stage 3 and subversion 6 is
    // newer, 533 with stage 2 and subversion 9 is not.
    const bool newer = beta > ours || (beta == ours && (stage > ourStage || (stage == ourStage && subVersion > ourSubVersion)));
    if (!newer)
        return {};
    const QString version = QStringLiteral("%1.%2").arg(beta / 256, 0, 16).arg(beta & 0xFF, 2, 16, QLatin1Char('0'));
    // For 534, stage 1 and subversion 2 give "2.16RC2"; stage 0, also read when the key is absent,
    // gives "2.16B2".
    if (subVersion != 0 && stage < 2) {
        const char *stageText = stage == 0 ? "B" : "RC";
        return QStringLiteral("New version detected: %1%2%3").arg(version, QLatin1String(stageText)).arg(subVersion);
    }
    return QStringLiteral("New version detected: ") + version;
}

int DayNumber(int year, int month, int day)
{
    static constexpr int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int days = before[(month - 1) % 12] + day;
    if (leap && month > 2)
        ++days;
    const int y = year - 1;
    // For 1 January 1900: 1 + 693135 + 474 - 18 + 4 - 693594 = 2.
    return days + 365 * y + y / 4 - y / 100 + y / 400 - 693594;
}

} // namespace listener
