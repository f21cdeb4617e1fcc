#pragma once
// The listener's settings file: "Harwick.ini" in the listener's profile folder, one section
// "init". Reading fills both settings records, takes defaults for what is absent or out of range
// and writes those defaults back, so that the file always shows what is in force:
//
//   key                    absent or invalid                   written as
//   port                   1..65535 only; else 7869            decimal
//   timeout                above 0 only; else 30000            decimal (ms)
//   address                127.0.0.1; "*" means all addresses  the address, "*" for all addresses
//   siteclass              written empty; not a CLSID: none    braced CLSID, the zero GUID too
//   breakonload/-finish    -1 or absent: on                    "1" / "0"
//   disable_check_updates  -1 or absent: off                   "1" / "0"
//   lastchk                -1 or absent: 0                     decimal
//   codepage               absent or unsupported: the default  decimal; never written back
//
// The file is read and written through the platform's INI store (Windows INI rules: names
// compared ignoring case, other keys and lines kept) and replaced in one atomic write.

#include "ListenerSettings.h"

#include <QString>

namespace listener {

// The program name the listener's profile folder, settings file and log file are named after;
// the listener's start-up makes it the platform's program name before the folders are used.
inline const char kListenerProgramName[] = "Harwick";

// The file beside the listener's others in its profile folder with the given extension:
// SettingsFilePath(".ini") is the settings file.
QString SettingsFilePath(const QString &extension = QStringLiteral(".ini"));

// Reads both records from the settings file (read true) or writes them to it (read false).
// Reading also sets the accept wait to 10 ms and makes the code page the conversion code page.
// False when the file could not be written (reading still fills the records); `error` then
// tells why.
bool LoadSaveSettings(ListenerSettings &settings, GeneralSettings &general, bool read, QString *error = nullptr);
// The same on a file of the caller's choice.
bool LoadSaveSettingsIn(const QString &fileName, ListenerSettings &settings, GeneralSettings &general, bool read,
                        QString *error = nullptr);

// The CLSID text of a class: braced, upper-case hexadecimal ("{00000000-0000-0000-0000-000000000000}").
QString ClassIdText(const QUuid &classId);
// The class of a braced CLSID text; the null GUID for anything else.
QUuid ClassIdFromText(const QString &text);

} // namespace listener
