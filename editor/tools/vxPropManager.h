#pragma once
// TPropsManager: a list of published-property paths (Properties) applied in two ways:
//   - copied from a template component onto any number of target components (AddComponent,
//     ApplyTemplate; setting Template or Properties re-applies at once);
//   - saved from the template to an INI file or the registry, and loaded back (SaveProps,
//     LoadProps).
// Paths and value texts: vxRttiUtils.h. The root of a path when loading and saving is the
// manager's owner, so a first element may name another component of the form.
//
// INI layout, section S (IniSection, else the template's Name, else its class name):
//   Key=value                          a value of up to 200 characters (Key = the whole path)
//   Key=LARGE_DATA                     a longer one, in section S__Key: COUNT=N, DATA0..DATA<N-1>
//                                      pieces of 200 characters
//   section S_Key: COUNT=N, Item0..    a string list (a TStrings or a QStringList property)
// "[" and "]" of Key become "_" in section names. A value holding line breaks (which an INI line
// cannot) is always written in the long form with ESCAPED=1 in its section, its text escaped as
// \\, \r, \n (and \uXXXX for a blank at the edge of a piece, which a line would lose); a
// string-list section whose items hold line breaks or begin or end with a blank gets ESCAPED=1
// and escaped items. A long value
// without line breaks whose pieces would begin or end with a blank is escaped the same way.
// Anything else is written exactly as laid out above.
//
// The store of LoadProps()/SaveProps() without an argument: the registry key S below RootKey
// (UseRegistry), else the INI file IniFileName, else the profile's settings file "Pendrel.ini".
// An INI file is read when opened and written once, atomically, when a save ends.

#include "Components.h"
#include "StringList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TCustomIniFile;
class TRegistry;

namespace vxprops {
Q_NAMESPACE

enum TvxRegKey { rkCurrentUser, rkLocalMachine, rkCurrentConfig, rkClassesRoot, rkUsers, rkDynData };
Q_ENUM_NS(TvxRegKey)

} // namespace vxprops

using vxprops::TvxRegKey;
using enum vxprops::TvxRegKey;

class TCustomPropsManager : public TComponent {
    Q_OBJECT
public:
    explicit TCustomPropsManager(QObject *AOwner = nullptr);
    ~TCustomPropsManager() override;

    // Adds a target (once; null ignored), watches it being freed and copies the template onto it.
    void AddComponent(QObject *Component);
    // Copies the template's listed properties onto every target, in the order they were added.
    void ApplyTemplate();
    int TargetCount() const { return int(FTargets.size()); }
    QObject *Targets(int Index) const { return FTargets.at(Index); }

    QObject *Template() const { return FTemplate; }
    void SetTemplate(QObject *Value);
    TStrings *Properties() const { return FProperties; }
    // Copies the lines, then applies the template.
    void SetProperties(TStrings *Value);
    const QString &IniSection() const { return FIniSection; }
    void SetIniSection(const QString &Value) { FIniSection = Value; }
    const QString &IniFileName() const { return FIniFileName; }
    void SetIniFileName(const QString &Value) { FIniFileName = Value; }
    bool UseRegistry() const { return FUseRegistry; }
    void SetUseRegistry(bool Value) { FUseRegistry = Value; }
    TvxRegKey RootKey() const { return FRootKey; }
    void SetRootKey(TvxRegKey Value) { FRootKey = Value; }

    // The INI section or registry key in use (see the header comment).
    QString SectionName() const;
    // The INI file opened when no store is given.
    QString EffectiveIniFileName() const;

protected:
    void Notification(QObject *AComponent, TOperation Operation) override;
    // Copies the listed properties of the template onto Target; a failing line is skipped.
    void CopyTemplateTo(QObject *Target);
    // Walks the listed properties of the template, saving them into or loading them from the
    // store; an error ends only the line it occurs in.
    void WalkIni(TCustomIniFile &Ini, bool Saving);
    void WalkRegistry(TRegistry &Registry, bool Saving);
    // A load from a registry key that does not exist: as from an empty one.
    void LoadFromMissingKey();

private:
    class TStore;
    class TIniStore;
    class TRegistryStore;
    void Walk(TStore &Store, bool Saving);
    void WalkObject(TStore &Store, bool Saving, QObject *Obj, const QMetaProperty *Prop, const QString &Key, int Depth);

    QList<QObject *> FTargets;
    QPointer<QObject> FTemplate;
    TStringList *FProperties;
    QString FIniSection;
    QString FIniFileName;
    bool FUseRegistry = true;
    TvxRegKey FRootKey = rkCurrentUser;
};

class TPropsManager : public TCustomPropsManager {
    Q_OBJECT
    Q_PROPERTY(QObject *Template READ Template WRITE SetTemplate)
    Q_PROPERTY(QString IniSection READ IniSection WRITE SetIniSection)
    Q_PROPERTY(QString IniFileName READ IniFileName WRITE SetIniFileName)
    Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE SetUseRegistry)
    Q_PROPERTY(vxprops::TvxRegKey RootKey READ RootKey WRITE SetRootKey)
    Q_PROPERTY(TStrings *Properties READ Properties WRITE SetProperties)
    Q_CLASSINFO("default:Template", "nil")
    Q_CLASSINFO("default:IniSection", "''")
    Q_CLASSINFO("default:IniFileName", "''")
    Q_CLASSINFO("default:UseRegistry", "True")
    Q_CLASSINFO("default:RootKey", "rkCurrentUser")
public:
    Q_INVOKABLE explicit TPropsManager(QObject *AOwner = nullptr) : TCustomPropsManager(AOwner) {}

    // Without a template nothing happens. Without a store the manager opens its own (see the
    // header comment) and closes it afterwards, also when an error passes through; a given store
    // is used as it is (a registry already opened at the wanted key) and not freed.
    // Saving into a store of the manager's own raises EFileError when the INI file cannot be
    // written or the registry key cannot be opened; a load from a key or file that is missing
    // leaves every property as it is and empties the listed string lists.
    void LoadProps();
    void LoadProps(TCustomIniFile *Store);
    void LoadProps(TRegistry *Store);
    void SaveProps();
    void SaveProps(TCustomIniFile *Store);
    void SaveProps(TRegistry *Store);
};
