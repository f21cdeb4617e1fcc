#pragma once
// INI files with the Windows behaviour the settings and item files were written with (see
// IniDocument.h for the text rules). Two stores share one interface:
// - TIniFile writes through: every write replaces the file at once, and a read sees what any
//   other writer (another TIniFile, another program) last put into the file;
// - TMemIniFile reads the file when created and writes it only on UpdateFile.
// Every write replaces the file atomically, so a write that fails leaves the previous file whole;
// failures raise EFileError. A file that does not exist or cannot be read reads as empty.

#include "IniDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

class TCustomIniFile {
public:
    // A file created here gets mode 0644; with `privateFile` (files holding passwords) it gets 0600,
    // and an existing file is narrowed to its owner before each write.
    explicit TCustomIniFile(QString fileName, bool privateFile = false);
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal, or hexadecimal after "$" or "0x"; the default for anything else or out of range.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // Any integer other than 0 is true; the default when the value is missing or not an integer.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value); // "1" / "0"

    QStringList ReadSection(const QString &section) const;       // key names
    QStringList ReadSections() const;                             // section names
    QStringList ReadSectionValues(const QString &section) const; // "key=value" lines
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Writes pending changes to the file (nothing to do for the write-through store).
    virtual void UpdateFile() = 0;

protected:
    // The document as it stands for a read (the write-through store refreshes it from the file).
    virtual const platform::TIniDocument &DocumentForRead() const = 0;
    // The document to change; Modified is called after a change.
    virtual platform::TIniDocument &DocumentForWrite() = 0;
    virtual void Modified() = 0;

    QByteArray ReadFileBytes() const;
    void WriteDocument(const platform::TIniDocument &document);

private:
    QString FFileName;
    bool FPrivate;
};

class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(QString fileName, bool privateFile = false);
    void UpdateFile() override {}
    // While held, writes change the cached document only; releasing writes it once (a run of
    // changes made one replacement of the file instead of one per change).
    void HoldWrites(bool Hold);

protected:
    const platform::TIniDocument &DocumentForRead() const override;
    platform::TIniDocument &DocumentForWrite() override;
    void Modified() override;

private:
    void Refresh() const;

    mutable platform::TIniDocument FDocument;
    // What the cached document was read from: a write by anyone replaces the file (new inode) or
    // changes its time or size.
    mutable struct stat FStamp {};
    mutable bool FStampValid = false;
    bool FHeld = false;
    bool FPending = false;
};

class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(QString fileName, bool privateFile = false);

    // Writes the whole content to the file when anything changed since the last read or write.
    void UpdateFile() override;
    bool IsModified() const { return FModified; }
    // Forgets the content (written on the next UpdateFile); Reload reads the file again.
    void Clear();
    void Reload();

protected:
    const platform::TIniDocument &DocumentForRead() const override { return FDocument; }
    platform::TIniDocument &DocumentForWrite() override { return FDocument; }
    void Modified() override { FModified = true; }

private:
    platform::TIniDocument FDocument;
    bool FModified = false;
};
