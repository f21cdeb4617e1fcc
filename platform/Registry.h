#pragma once
// The settings registry of the current user, kept in "registry.ini" in the profile folder.
//
// Each key is one INI section named by its full path from the root, as
// "HKEY_CURRENT_USER\Software\Harnlow\YJB PHP editor 3"; a key exists when its section does or
// when any key below it does.
// Each value is one line "Name=type:data": "sz:" and a quoted text with "\\", "\r" and "\n"
// escaped (so list texts with line breaks and blanks at either end survive), "dword:" and a decimal
// number, "hex:" and two hexadecimal digits per byte. The unnamed default value is stored as "@".
// Key and value names compare ignoring case and keep the spelling they were created with.
// Every write replaces the file at once (see IniFile.h); the file is private to its owner.
// The keys of HKEY_CLASSES_ROOT (the class registry shared by every program of the product) live in
// ClassesFileName() instead, when the registry was made with the default form.

#include "Exception.h"
#include "IniFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// A value that is missing or of another type than the one read.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class TRootKey { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA };

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    // The registry file of the profile folder; the other form names the file (tests, tools).
    TRegistry();
    explicit TRegistry(const QString &fileName);

    TRootKey RootKey() const { return FRootKey; }
    void SetRootKey(TRootKey root);
    // The open key's path below the root, without leading or trailing "\"; empty at the root.
    const QString &CurrentPath() const { return FCurrentPath; }

    // A path starting with "\" is taken from the root, any other from the open key. Without
    // `canCreate` a missing key is not opened (false); with it, the key is created.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key) { return OpenKey(key, false); }
    void CloseKey();
    bool KeyExists(const QString &key) const;
    // Deletes the key with every key and value below it; false when it did not exist.
    bool DeleteKey(const QString &key);
    bool HasSubKeys() const { return !GetKeyNames().isEmpty(); }
    QStringList GetKeyNames() const;   // names of the open key's direct sub-keys
    QStringList GetValueNames() const; // names of the open key's values

    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    bool DeleteValue(const QString &name);

    // A missing value reads as empty text; a value of another type raises ERegistryException.
    QString ReadString(const QString &name) const;
    // Raise ERegistryException for a missing value or one of another type.
    int ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const { return ReadInteger(name) != 0; }
    QByteArray ReadBinaryData(const QString &name) const;

    void WriteString(const QString &name, const QString &value);
    void WriteExpandString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value) { WriteInteger(name, value ? 1 : 0); }
    void WriteBinaryData(const QString &name, const QByteArray &value);
    // While held, changes to the current root's file are written only when released, at once.
    void HoldWrites(bool hold) { File().HoldWrites(hold); }

    // The file the registry lives in by default: "registry.ini" in the profile folder.
    static QString DefaultFileName();
    // The class registry: "$XDG_DATA_HOME/yjb/classes.ini" ("~/.local/share/yjb/classes.ini").
    static QString ClassesFileName();

private:
    static QString NormalizePath(const QString &path);
    QString ResolvePath(const QString &key) const;     // path below the root
    QString SectionOf(const QString &path) const;      // INI section of a path below the root
    static QString StoredName(const QString &name);
    static QString ValueName(const QString &stored);
    QString RawValue(const QString &name, TRegDataType &type) const;
    void WriteRaw(const QString &name, const QString &raw);

    // The file the current root's keys live in.
    TIniFile &File();
    const TIniFile &File() const;

    TIniFile FFile;
    std::unique_ptr<TIniFile> FClassesFile; // default form only
    TRootKey FRootKey = TRootKey::HKEY_CURRENT_USER;
    QString FCurrentPath;
};
