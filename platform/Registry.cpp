/*
 * Stores a tree of keys and typed values in INI files. A key is a section named by its root and
 * backslash-separated path, and a value is a line whose prefix tells its type. SetRootKey and
 * OpenKey choose the section, which the value methods then read or write through FRootKey and
 * FCurrentPath. File() picks the INI file by root: HKEY_CLASSES_ROOT has its own when the object
 * was made by the default constructor.
 */
#include "Registry.h"

#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>

namespace {

// The write methods put these prefixes in front of the data and TypeOf recognises them, so
// changing one makes values already stored read as rdUnknown.
const QLatin1String kString("sz:");
const QLatin1String kExpandString("expandsz:");
const QLatin1String kInteger("dword:");
const QLatin1String kBinary("hex:");
const QLatin1String kDefaultValueName("@");

QString RootName(TRootKey root)
{
    switch (root) {
    case TRootKey::HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case TRootKey::HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case TRootKey::HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TRootKey::HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case TRootKey::HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case TRootKey::HKEY_DYN_DATA: return QStringLiteral("HKEY_DYN_DATA");
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

// Keeps a value on one line. Backslashes are doubled so that C:\new does not come back with a line
// feed in place of "\n". Inner quotes need no escape, since UnescapeText removes only the outer
// pair.
QString EscapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// The inverse of EscapeText; a hand-edited value without the quotes is taken as it stands.
QString UnescapeText(QStringView stored)
{
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (stored.size() >= 2 && stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')))
        stored = stored.mid(1, stored.size() - 2);
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        QChar c = stored.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            // Consuming the next character here makes a doubled backslash followed by n read as a
            // backslash and an n, not as a line feed.
            QChar next = stored.at(++i);
            if (next == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (next == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else
                out += next;
        } else {
            out += c;
        }
    }
    return out;
}

// An empty line, which is also what a missing value reads as, gives rdUnknown.
TRegDataType TypeOf(const QString &raw)
{
    if (raw.startsWith(kString))
        return rdString;
    if (raw.startsWith(kExpandString))
        return rdExpandString;
    if (raw.startsWith(kInteger))
        return rdInteger;
    if (raw.startsWith(kBinary))
        return rdBinary;
    return rdUnknown;
}

[[noreturn]] void InvalidType(const QString &name)
{
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

} // namespace

QString TRegistry::DefaultFileName()
{
    return platform::ProfileFile(QStringLiteral("registry.ini"));
}

QString TRegistry::ClassesFileName()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG specification asks; the folder would
    // otherwise depend on the working directory.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/yjb/classes.ini");
}

TRegistry::TRegistry() : TRegistry(DefaultFileName())
{
    // Only this constructor sets FClassesFile. With an explicit file name it stays null, and
    // HKEY_CLASSES_ROOT lives in FFile like the other roots.
    FClassesFile = std::make_unique<TIniFile>(ClassesFileName(), true);
}

// The non-const overload prepares the folder for writing; const methods use the other one, so
// looking up a key or value creates nothing on disk.
TIniFile &TRegistry::File()
{
    if (FRootKey != TRootKey::HKEY_CLASSES_ROOT || !FClassesFile)
        return FFile;
    // The folder is private to the user: the classes it names are started and loaded.
    const QString folder = QFileInfo(FClassesFile->FileName()).path();
    // The mode is set only when mkpath has just made the folder, and only on the last folder of
    // the path.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return *FClassesFile;
}

const TIniFile &TRegistry::File() const
{
    return FRootKey == TRootKey::HKEY_CLASSES_ROOT && FClassesFile ? *FClassesFile : FFile;
}

TRegistry::TRegistry(const QString &fileName) : FFile(fileName, true) {}

void TRegistry::SetRootKey(TRootKey root)
{
    // The open path belongs to the old root, so it is dropped before the switch.
    CloseKey();
    FRootKey = root;
}

QString TRegistry::NormalizePath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (QString &part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\\'));
}

// A leading backslash means a path from the root. With "Software" open, "App" gives "Software\App"
// and "\App" gives "App"; an empty key gives the open key itself.
QString TRegistry::ResolvePath(const QString &key) const
{
    if (key.startsWith(QLatin1Char('\\')) || FCurrentPath.isEmpty())
        return NormalizePath(key);
    return NormalizePath(FCurrentPath + QLatin1Char('\\') + key);
}

QString TRegistry::SectionOf(const QString &path) const
{
    return path.isEmpty() ? RootName(FRootKey) : RootName(FRootKey) + QLatin1Char('\\') + path;
}

bool TRegistry::KeyExists(const QString &key) const
{
    const QString path = ResolvePath(key);
    // The root key exists even when the file has no section for it.
    if (path.isEmpty())
        return true;
    const QString section = SectionOf(path);
    if (File().SectionExists(section))
        return true;
    // A key may exist only through its subkeys: a section for A\B makes A exist too. The trailing
    // backslash keeps "App" from matching "Apple".
    const QString prefix = section + QLatin1Char('\\');
    for (const QString &name : File().ReadSections()) {
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString path = ResolvePath(key);
    // The path is already resolved, so the leading backslash stops KeyExists from adding the open
    // path again: with A open, "B" would be looked up as A\A\B. If this fails, the open key stays
    // as it was.
    if (!KeyExists(QLatin1Char('\\') + path)) {
        if (!canCreate)
            return false;
        // An INI section exists only with a line in it: the key is marked by an empty default value
        // unless it gets values of its own. Written so that later readers see the key.
        File().WriteString(SectionOf(path), kDefaultValueName, QString());
    }
    FCurrentPath = path;
    return true;
}

// With an empty path, later calls work on the root key itself.
void TRegistry::CloseKey()
{
    FCurrentPath.clear();
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString path = ResolvePath(key);
    // The root key cannot be deleted. An empty name while a key is open resolves to that key and
    // deletes it.
    if (path.isEmpty() || !KeyExists(QLatin1Char('\\') + path))
        return false;
    const QString section = SectionOf(path);
    const QString prefix = section + QLatin1Char('\\');
    for (const QString &name : File().ReadSections()) {
        // Subkeys are sections of their own, so they are erased along with the key; FCurrentPath
        // is not touched.
        if (name.compare(section, Qt::CaseInsensitive) == 0 || name.startsWith(prefix, Qt::CaseInsensitive))
            File().EraseSection(name);
    }
    return true;
}

QStringList TRegistry::GetKeyNames() const
{
    const QString prefix = SectionOf(FCurrentPath) + QLatin1Char('\\');
    QStringList names;
    for (const QString &section : File().ReadSections()) {
        if (!section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Takes only the first step below the open key: from A, the sections A\B\C and A\B\D both
        // give B, which is listed once in its first spelling.
        const QString child = section.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        if (!child.isEmpty() && !names.contains(child, Qt::CaseInsensitive))
            names << child;
    }
    return names;
}

QString TRegistry::StoredName(const QString &name)
{
    return name.isEmpty() ? QString(kDefaultValueName) : name;
}

QString TRegistry::ValueName(const QString &stored)
{
    return stored == kDefaultValueName ? QString() : stored;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList names;
    const QString section = SectionOf(FCurrentPath);
    // A real default value is never an empty line, because WriteString stores even empty text as
    // sz:"", so it is still listed.
    for (const QString &stored : File().ReadSection(section)) {
        // The marker of a created key is no value.
        if (stored == kDefaultValueName && File().ReadString(section, stored, QString()).isEmpty())
            continue;
        names << ValueName(stored);
    }
    return names;
}

QString TRegistry::RawValue(const QString &name, TRegDataType &type) const
{
    const QString raw = File().ReadString(SectionOf(FCurrentPath), StoredName(name), QString());
    type = TypeOf(raw);
    return raw;
}

bool TRegistry::ValueExists(const QString &name) const
{
    // A value exists only if its prefix is known; the marker of a created key therefore does not
    // count.
    return GetDataType(name) != rdUnknown;
}

TRegDataType TRegistry::GetDataType(const QString &name) const
{
    TRegDataType type = rdUnknown;
    RawValue(name, type);
    return type;
}

bool TRegistry::DeleteValue(const QString &name)
{
    // The marker fails this test and stays, so a created key without values does not vanish.
    if (!ValueExists(name))
        return false;
    File().DeleteKey(SectionOf(FCurrentPath), StoredName(name));
    return true;
}

QString TRegistry::ReadString(const QString &name) const
{
    TRegDataType type = rdUnknown;
    const QString raw = RawValue(name, type);
    // A missing value gives a null string here, whereas ReadInteger and ReadBinaryData raise for
    // it.
    if (type == rdUnknown)
        return QString();
    if (type == rdString)
        return UnescapeText(QStringView(raw).mid(kString.size()));
    if (type == rdExpandString)
        return UnescapeText(QStringView(raw).mid(kExpandString.size()));
    InvalidType(name);
}

int TRegistry::ReadInteger(const QString &name) const
{
    TRegDataType type = rdUnknown;
    const QString raw = RawValue(name, type);
    if (type != rdInteger)
        InvalidType(name);
    bool ok = false;
    const qlonglong value = QStringView(raw).mid(kInteger.size()).toLongLong(&ok);
    // Accepts the signed and the unsigned 32-bit range, so -1 and 4294967295 both read as -1 while
    // 4294967296 raises. The digits are decimal; "dword:ff" raises as well.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        InvalidType(name);
    return int(uint32_t(value)); // "dword:4294967295" is -1
}

QByteArray TRegistry::ReadBinaryData(const QString &name) const
{
    TRegDataType type = rdUnknown;
    const QString raw = RawValue(name, type);
    if (type != rdBinary)
        InvalidType(name);
    const QString digits = raw.mid(kBinary.size());
    // Each byte takes two digits; "hex:" with none is valid and gives an empty array.
    if (digits.size() % 2 != 0)
        InvalidType(name);
    // QByteArray::fromHex skips characters it does not know, which would shift the digits after
    // them, so they are rejected first.
    for (QChar c : digits) {
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            InvalidType(name);
    }
    return QByteArray::fromHex(digits.toLatin1());
}

void TRegistry::WriteRaw(const QString &name, const QString &raw)
{
    File().WriteString(SectionOf(FCurrentPath), StoredName(name), raw);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    WriteRaw(name, kString + EscapeText(value));
}

void TRegistry::WriteExpandString(const QString &name, const QString &value)
{
    WriteRaw(name, kExpandString + EscapeText(value));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    // Written as signed decimal, so -1 is stored as "dword:-1", which ReadInteger accepts.
    WriteRaw(name, kInteger + QString::number(value));
}

void TRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    // Two lowercase digits per byte and no separators, as ReadBinaryData expects: the bytes 1 and
    // 175 become "hex:01af".
    WriteRaw(name, kBinary + QString::fromLatin1(value.toHex()));
}
