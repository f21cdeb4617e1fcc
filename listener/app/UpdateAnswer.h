#pragma once
// What the update service answers and when it was last asked: the answer names the newest
// version as "BETA=<number>", "BETA_STAGE=<number>" and "BETA_SUBVER=<number>" (decimal text,
// the version itself read as hexadecimal digits: 533 is 2.15), and the day of the last check is
// counted in days since 30 December 1899.

#include <QByteArray>
#include <QDate>
#include <QString>

namespace listener {

// The decimal number right after the first occurrence of `key`; 0 when the key is absent.
long FindNumberAfterKey(const QByteArray &text, const char *key);

// "New version detected: ..." when the answer names a version newer than this one; empty when not.
QString ParseUpdateAnswer(const QByteArray &answer);

// Days since 30 December 1899 (so 1 January 1900 is 2), with the Gregorian leap rules.
int DayNumber(int year, int month, int day);
inline int DayNumber(const QDate &date) { return DayNumber(date.year(), date.month(), date.day()); }

} // namespace listener
