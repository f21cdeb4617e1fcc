/*
 * Reads and writes INI settings through two stores that share one set of typed accessors. Integers
 * and booleans travel as text through the string calls, which ask the derived class for its
 * document. When an edit reports a change, Modified decides what follows: the write-through store
 * replaces the file or, while held, marks the edit pending, and the in-memory store only sets a
 * flag. Unless edits are pending, the write-through store compares the file's stat data with a
 * saved stamp before it hands out its document, and parses again when they differ.
 */
#include "IniFile.h"

#include "AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <climits>

namespace {

bool ParseInteger(QString text, int &value)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1Char('$'))) {
        base = 16;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    // toLongLong takes a sign of its own, so a second one is refused here: "--5" has become "-5"
    // by now and would otherwise turn into 5.
    if (text.isEmpty() || text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return false;
    bool ok = false;
    const qlonglong magnitude = text.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    // Hexadecimal spells the 32-bit pattern ($FFFFFFFF is -1), as colours are written.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = int(uint32_t(magnitude));
        return true;
    }
    // A negated hexadecimal number gets here too: "-$10" gives -16, while "-$FFFFFFFF" is below
    // INT_MIN and fails.
    if (signedValue < INT_MIN || signedValue > INT_MAX)
        return false;
    value = int(signedValue);
    return true;
}

} // namespace

TCustomIniFile::TCustomIniFile(QString fileName, bool privateFile)
    : FFileName(std::move(fileName)), FPrivate(privateFile)
{
}

QString TCustomIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    bool found = false;
    QString value = DocumentForRead().Value(section, key, &found);
    return found ? value : defaultValue;
}

int TCustomIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    // A missing key comes back as empty text, which ParseInteger rejects, so it takes the default
    // just as a malformed number does.
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (DocumentForWrite().SetValue(section, key, value))
        Modified();
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TCustomIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TCustomIniFile::ReadSection(const QString &section) const
{
    return DocumentForRead().KeyNames(section);
}

QStringList TCustomIniFile::ReadSections() const
{
    return DocumentForRead().SectionNames();
}

QStringList TCustomIniFile::ReadSectionValues(const QString &section) const
{
    return DocumentForRead().SectionValues(section);
}

void TCustomIniFile::EraseSection(const QString &section)
{
    if (DocumentForWrite().EraseSection(section))
        Modified();
}

void TCustomIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (DocumentForWrite().DeleteKey(section, key))
        Modified();
}

bool TCustomIniFile::SectionExists(const QString &section) const
{
    return DocumentForRead().SectionExists(section);
}

bool TCustomIniFile::ValueExists(const QString &section, const QString &key) const
{
    return DocumentForRead().ValueExists(section, key);
}

QByteArray TCustomIniFile::ReadFileBytes() const
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TCustomIniFile::WriteDocument(const platform::TIniDocument &document)
{
    // Only the group and other bits are dropped: an existing 0644 file becomes 0600. When stat
    // fails, as it does when there is no file yet, only the mode passed to the write applies.
    if (FPrivate) {
        const QByteArray path = QFile::encodeName(FFileName);
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
            ::chmod(path.constData(), st.st_mode & 0700);
    }
    platform::WriteFileAtomically(FFileName, document.Serialize(), FPrivate ? 0600 : 0644);
}

// ---- TIniFile ----

TIniFile::TIniFile(QString fileName, bool privateFile) : TCustomIniFile(std::move(fileName), privateFile) {}

void TIniFile::Refresh() const
{
    if (FPending)
        return; // held changes not yet written are newer than the file
    // The stat comes before the read, so a file replaced between the two is stored with the older
    // stamp and parsed again on the next access.
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(FileName()).constData(), &st) == 0;
    if (FStampValid) {
        const bool same = exists ? (FStamp.st_ino == st.st_ino && FStamp.st_dev == st.st_dev
                                    && FStamp.st_size == st.st_size
                                    && FStamp.st_mtim.tv_sec == st.st_mtim.tv_sec
                                    && FStamp.st_mtim.tv_nsec == st.st_mtim.tv_nsec)
                                 : FStamp.st_ino == 0;
        if (same)
            return;
    }
    FDocument.Parse(exists ? ReadFileBytes() : QByteArray());
    // An all-zero stamp stands for a missing file: the st_ino test above then matches until a file
    // appears, and the empty document is not parsed again.
    struct stat missing {};
    FStamp = exists ? st : missing;
    FStampValid = true;
}

const platform::TIniDocument &TIniFile::DocumentForRead() const
{
    Refresh();
    return FDocument;
}

platform::TIniDocument &TIniFile::DocumentForWrite()
{
    // Refreshing first puts the edit on top of what another writer last stored, not on an old
    // cached copy.
    Refresh();
    return FDocument;
}

void TIniFile::Modified()
{
    if (FHeld) {
        // The cache stays valid, so that reads while held see the changes not yet written.
        FPending = true;
        return;
    }
    // Until the write succeeds the cached text is ahead of the file: read it again next time.
    FStampValid = false;
    WriteDocument(FDocument);
}

void TIniFile::HoldWrites(bool Hold)
{
    // Holds do not nest: one call with false ends the hold however often it was set.
    FHeld = Hold;
    if (Hold || !FPending)
        return;
    FPending = false;
    // The stamp describes the file before this write, so it is dropped and the next access parses
    // the file again.
    FStampValid = false;
    WriteDocument(FDocument);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(QString fileName, bool privateFile) : TCustomIniFile(std::move(fileName), privateFile)
{
    Reload();
}

void TMemIniFile::Reload()
{
    // Edits not yet written are dropped here, and the flag is cleared to match.
    FDocument.Parse(ReadFileBytes());
    FModified = false;
}

void TMemIniFile::Clear()
{
    FDocument.Clear();
    FModified = true;
}

void TMemIniFile::UpdateFile()
{
    if (!FModified)
        return;
    WriteDocument(FDocument);
    // Cleared only after the write returns: if it raises, the flag stays set and a later
    // UpdateFile tries again.
    FModified = false;
}
