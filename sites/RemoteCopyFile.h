#pragma once
// The local file a remote file is downloaded into: "R_name" in the profile's tmp/ folder, with R
// a random number from 0 to 4999 drawn again until the name is free. The file is created at once,
// exclusively and private (0600), so no other download or open document's copy is overwritten.

#include <QString>

// A remote name usable as one path component: not empty, no "/" or NUL, not "." or "..".
bool IsPlainRemoteName(const QString &Name);

// Creates the empty copy in Folder (made 0700 when it is not) and answers its path; empty, with
// Error set, when Name is not a plain name or no file could be created.
QString CreateLocalCopy(const QString &Folder, const QString &Name, QString *Error = nullptr);
