#pragma once
// Reading and writing the five item files: ftp.ini, projects.ini, todo.ini, mysql.ini and
// codetemplates.ini. Each file has one section; "Count" holds the number of records, and the
// fields of record i are the keys prefix + i + "." + field ("Site0.Name" in [SITES]).
//
// Readers clear the list and read Count records; a missing key gives the field's default, a
// missing file an empty list. Writers erase the section and write it anew, so a deleted record
// leaves nothing behind (no stale enciphered password either). Keys are written in a fixed
// order, with Count first or last as each file always had it; Booleans are written "1"/"0" and
// read as true for any non-zero integer. Dates are written yyyy-MM-dd; older files with dates in
// the locale's short format still read, and a date that reads neither way is today.
//
// Writers change only the store in memory; the caller flushes it.

#include "SiteList.h"

#include <QDate>
#include <QString>

class TCustomIniFile;

namespace itemfiles {

// File names in the profile.
inline constexpr const char *kFtpFile = "ftp.ini";
inline constexpr const char *kProjectsFile = "projects.ini";
inline constexpr const char *kTodoFile = "todo.ini";
inline constexpr const char *kMysqlFile = "mysql.ini";
inline constexpr const char *kCodeTemplatesFile = "codetemplates.ini";

void ReadFtpSites(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo> &Sites, const QString &PassPhrase);
void WriteFtpSites(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo> &Sites, const QString &PassPhrase);

void ReadProjects(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo2> &Projects);
void WriteProjects(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo2> &Projects);

// Today is the date missing or unreadable dates take.
void ReadTodoItems(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo5> &Items, QDate Today);
void WriteTodoItems(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo5> &Items);

void ReadMysqlConnections(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo7> &Connections,
                          const QString &PassPhrase);
void WriteMysqlConnections(TCustomIniFile &Ini, const TFTPSiteList<TFTPSiteInfo7> &Connections,
                           const QString &PassPhrase);

// Code templates are only read: the file is the user's to edit.
void ReadCodeTemplates(const TCustomIniFile &Ini, TFTPSiteList<TFTPSiteInfo3> &Templates);

// A stored date: yyyy-MM-dd, else the locale's short format (with a two-digit year widened to
// four, as older files have it), else Fallback.
QDate ParseStoredDate(const QString &Text, QDate Fallback);

} // namespace itemfiles
