#pragma once
// Remote folder listings: one entry per listed name, parsed from the lines of a LIST reply (Unix
// "ls -l" with or without a group column, MS-DOS/IIS, EPLF) or of an MLSD reply (facts, UTC
// times). The name is always everything after the fields, so blanks and time-like text inside
// a name stay part of it. "total" lines and the "." and ".." entries are skipped.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

namespace platform::ftp {

struct TFtpListingEntry {
    QString Name;
    QString Size;          // decimal bytes, or "major, minor" for a device
    QString Date;          // "yyyy-MM-dd hh:mm", empty when the line gave none
    QString Attributes;    // as listed ("-rw-r--r--"), or MLSD's perm fact
    QString Owner;
    QString Group;
    QString Description;   // a link's target
    QDateTime Modified;    // MLSD and EPLF: UTC; Unix and MS-DOS lines: the server's wall clock, kept with
                           // the UTC spec since no zone is listed
    int Mode = -1;         // permission bits when the listing tells them, else -1
    bool IsFolder = false;
    bool IsLink = false;
};

} // namespace platform::ftp

Q_DECLARE_TYPEINFO(platform::ftp::TFtpListingEntry, Q_RELOCATABLE_TYPE);

namespace platform::ftp {

struct TFtpListing {
    QList<TFtpListingEntry> Folders;
    QList<TFtpListingEntry> Files;
};

// One LIST line; false for lines that name no entry ("total", ".", "..", unrecognised text).
// A Unix date without a year lies within the year up to Today (the clock's date by default).
bool ParseListLine(QStringView Line, TFtpListingEntry &Entry);
bool ParseListLine(QStringView Line, TFtpListingEntry &Entry, const QDate &Today);
// One MLSD line ("fact=value;...; name"); false for the cdir/pdir entries and malformed lines.
bool ParseMlsdLine(QStringView Line, TFtpListingEntry &Entry);

// A whole reply body. Names are decoded as UTF-8 when Utf8 is set, else in CodePage (losslessly).
TFtpListing ParseListing(const QByteArray &Data, bool Mlsd, bool Utf8, int CodePage);

// The permission bits of an "ls -l" attribute text ("-rwxr-xr-x" gives 0755); -1 when malformed.
int ModeFromAttributes(QStringView Attributes);

} // namespace platform::ftp
