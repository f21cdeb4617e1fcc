/*
 * Copies chosen properties of a template object to a set of target objects, and saves or loads the
 * template's own values in an INI file or the registry. FProperties holds one property path per
 * line: CopyTemplateTo applies each to a target, while Walk resolves each from the template and
 * passes it to WalkObject, which descends into sub-objects and reads or writes through a TStore.
 * The INI store splits and escapes text that a single line cannot hold; the registry store writes
 * it whole. The load and save methods at the end pick the store and do nothing without a template.
 */
#include "vxPropManager.h"

#include "vxEventGuard.h"
#include "vxRttiUtils.h"

#include "IniFile.h"
#include "ProgramFolders.h"
#include "Registry.h"

#include <memory>

namespace {

// Counted before EdgeSafe widens a blank, so an escaped piece can be somewhat longer than this.
constexpr int kPieceLength = 200;
// Written in place of a long value, this marker sends ReadValue to a separate section. This text
// and the two key names below are part of the saved format; changing them makes existing files
// unreadable.
const QString kLargeData = QStringLiteral("LARGE_DATA");
const QString kCount = QStringLiteral("COUNT");
const QString kEscaped = QStringLiteral("ESCAPED");

// Kinds that the walk over an object's properties visits (64-bit integers only when named).
constexpr std::initializer_list<vxrtti::TTypeKind> kWalkedKinds = {
    vxrtti::tkInteger, vxrtti::tkChar, vxrtti::tkEnumeration, vxrtti::tkFloat, vxrtti::tkString,
    vxrtti::tkSet, vxrtti::tkClass, vxrtti::tkVariant,
};

// Deeply nested sub-objects are not real settings; the bound only keeps a cycle from recursing.
constexpr int kMaxDepth = 32;

bool HasLineBreak(const QString &Text)
{
    return Text.contains(u'\r') || Text.contains(u'\n');
}

// Section names stand between brackets in an INI file, so a bracket from the key could end the
// name early.
QString Bracketless(QString Key)
{
    Key.replace(u'[', u'_');
    Key.replace(u']', u'_');
    return Key;
}

// The text as escape tokens: one character, a two-character escape or a surrogate pair each,
// so that a piece boundary never splits one.
QStringList EscapeTokens(const QString &Text)
{
    QStringList tokens;
    tokens.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == u'\\')
            tokens.append(QStringLiteral("\\\\"));
        else if (c == u'\r')
            tokens.append(QStringLiteral("\\r"));
        else if (c == u'\n')
            tokens.append(QStringLiteral("\\n"));
        else if (c.isHighSurrogate() && i + 1 < Text.size() && Text.at(i + 1).isLowSurrogate()) {
            tokens.append(Text.mid(i, 2));
            ++i;
        } else
            tokens.append(QString(c));
    }
    return tokens;
}

// A blank at either end of an INI value does not survive a read: written as \uXXXX instead.
QString EdgeSafe(const QString &Token)
{
    if (Token.size() == 1 && Token.at(0).isSpace())
        return QStringLiteral("\\u%1").arg(Token.at(0).unicode(), 4, 16, QLatin1Char('0'));
    return Token;
}

// Fills each piece with whole tokens up to 200 characters, then makes its first and last token
// edge-safe. A blank grows from one character to six, so a full piece with blanks at both ends
// comes to 210. Empty text gives no pieces.
QStringList EscapedPieces(const QString &Text)
{
    const QStringList tokens = EscapeTokens(Text);
    QStringList pieces;
    qsizetype i = 0;
    while (i < tokens.size()) {
        qsizetype end = i;
        int length = 0;
        while (end < tokens.size() && length + tokens.at(end).size() <= kPieceLength) {
            length += int(tokens.at(end).size());
            ++end;
        }
        // Takes at least one token even if it exceeds the limit, since otherwise the outer loop
        // would not advance.
        if (end == i)
            ++end;
        QString piece;
        for (qsizetype k = i; k < end; ++k)
            piece += (k == i || k == end - 1) ? EdgeSafe(tokens.at(k)) : tokens.at(k);
        pieces.append(piece);
        i = end;
    }
    return pieces;
}

// The same escaping as in EscapedPieces but without splitting: a list item stays on one line
// however long it is.
QString EscapeItem(const QString &Text)
{
    const QStringList tokens = EscapeTokens(Text);
    QString result;
    for (qsizetype k = 0; k < tokens.size(); ++k)
        result += (k == 0 || k == tokens.size() - 1) ? EdgeSafe(tokens.at(k)) : tokens.at(k);
    return result;
}

QString Unescape(const QString &Text)
{
    QString result;
    result.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != u'\\' || i + 1 >= Text.size()) {
            result += c;
            continue;
        }
        const QChar e = Text.at(i + 1);
        if (e == u'\\') {
            result += u'\\';
            ++i;
        } else if (e == u'r') {
            result += u'\r';
            ++i;
        } else if (e == u'n') {
            result += u'\n';
            ++i;
        } else if (e == u'u' && i + 6 <= Text.size()) {
            bool ok = false;
            const ushort code = Text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                result += QChar(code);
                // Together with the loop's own increment this skips the six characters of the
                // escape.
                i += 5;
            } else
                result += c;
        } else
            result += c;
    }
    return result;
}

// Plain pieces of 200 characters, or none when a piece would begin or end with a blank inside
// the text (the INI line would lose it) or a boundary would split a surrogate pair.
bool PlainPieces(const QString &Text, QStringList &Pieces)
{
    Pieces.clear();
    for (qsizetype at = 0; at < Text.size(); at += kPieceLength) {
        const QString piece = Text.mid(at, kPieceLength);
        const bool firstPiece = at == 0;
        const bool lastPiece = at + kPieceLength >= Text.size();
        // Each boundary is checked from both sides for blanks, but a split surrogate pair shows at
        // the start of the later piece, so one test is enough. On false, Pieces may hold the
        // pieces found so far; WriteValue replaces them.
        if ((!firstPiece && (piece.front().isSpace() || piece.front().isLowSurrogate()))
            || (!lastPiece && piece.back().isSpace()))
            return false;
        Pieces.append(piece);
    }
    return true;
}

TRootKey RootOf(TvxRegKey Key)
{
    switch (Key) {
    case rkCurrentUser: return TRootKey::HKEY_CURRENT_USER;
    case rkLocalMachine: return TRootKey::HKEY_LOCAL_MACHINE;
    case rkCurrentConfig: return TRootKey::HKEY_CURRENT_CONFIG;
    case rkClassesRoot: return TRootKey::HKEY_CLASSES_ROOT;
    case rkUsers: return TRootKey::HKEY_USERS;
    case rkDynData: return TRootKey::HKEY_DYN_DATA;
    }
    // Reached for a value outside the enumerators, which is treated as the current user's root.
    return TRootKey::HKEY_CURRENT_USER;
}

} // namespace

// ---- Stores -------------------------------------------------------------------------------------

class TCustomPropsManager::TStore {
public:
    virtual ~TStore() = default;
    // The stored text of a value, empty when absent.
    virtual QString ReadValue(const QString &Key) = 0;
    virtual void WriteValue(const QString &Key, const QString &Text) = 0;
    virtual void ReadList(const QString &Key, TStrings &List) = 0;
    virtual void WriteList(const QString &Key, const TStrings &List) = 0;
};

class TCustomPropsManager::TIniStore : public TStore {
public:
    TIniStore(TCustomIniFile &Ini, QString Section) : FIni(Ini), FSection(std::move(Section)) {}

    QString ReadValue(const QString &Key) override
    {
        QString value = FIni.ReadString(FSection, Key, QString());
        const QString large = LargeSection(Key);
        // The marker counts only if its section exists; otherwise the text LARGE_DATA is returned
        // as an ordinary value.
        if (value == kLargeData && FIni.SectionExists(large)) {
            const int count = FIni.ReadInteger(large, kCount, 0);
            QString joined;
            for (int i = 0; i < count; ++i)
                joined += FIni.ReadString(large, QStringLiteral("DATA%1").arg(i), QString());
            // Files without the ESCAPED mark hold plain text, in which a backslash must stay as it
            // is, so unescaping depends on the mark.
            value = FIni.ReadInteger(large, kEscaped, 0) == 1 ? Unescape(joined) : joined;
        }
        return value;
    }

    void WriteValue(const QString &Key, const QString &Text) override
    {
        const bool breaks = HasLineBreak(Text);
        if (!breaks && Text.size() <= kPieceLength) {
            FIni.WriteString(FSection, Key, Text);
            return;
        }
        QStringList pieces;
        // Plain pieces are preferred, and PlainPieces is not even tried when there are line
        // breaks. A plain text of 450 characters becomes DATA0 and DATA1 with 200 each and DATA2
        // with 50, and COUNT is 3.
        const bool escaped = breaks || !PlainPieces(Text, pieces);
        if (escaped)
            pieces = EscapedPieces(Text);
        const QString large = LargeSection(Key);
        FIni.WriteString(FSection, Key, kLargeData);
        // Reading stops at this count, so surplus DATA entries left by a longer earlier text are
        // ignored.
        FIni.WriteInteger(large, kCount, int(pieces.size()));
        for (int i = 0; i < pieces.size(); ++i)
            FIni.WriteString(large, QStringLiteral("DATA%1").arg(i), pieces.at(i));
        MarkEscaped(large, escaped);
    }

    void ReadList(const QString &Key, TStrings &List) override
    {
        const QString section = ListSection(Key);
        const bool escaped = FIni.ReadInteger(section, kEscaped, 0) == 1;
        // A missing section gives a count of 0, so the list ends up empty instead of keeping its
        // old items.
        const int count = FIni.ReadInteger(section, kCount, 0);
        List.BeginUpdate();
        try {
            List.Clear();
            for (int i = 0; i < count; ++i) {
                const QString item = FIni.ReadString(section, QStringLiteral("Item%1").arg(i), QString());
                List.Add(escaped ? Unescape(item) : item);
            }
        } catch (...) {
            // The update must be closed on the failure path as well, or the list would stay in its
            // updating state.
            List.EndUpdate();
            throw;
        }
        List.EndUpdate();
    }

    void WriteList(const QString &Key, const TStrings &List) override
    {
        const QString section = ListSection(Key);
        bool escaped = false;
        // The mark applies to the whole section, so one item that needs escaping causes all items
        // to be escaped; the search can stop at the first.
        for (int i = 0; i < List.Count() && !escaped; ++i) {
            // A blank at either end of an item would not survive the INI line either.
            const QString item = List.Get(i);
            escaped = HasLineBreak(item) || (!item.isEmpty() && (item.front().isSpace() || item.back().isSpace()));
        }
        FIni.WriteInteger(section, kCount, List.Count());
        for (int i = 0; i < List.Count(); ++i)
            FIni.WriteString(section, QStringLiteral("Item%1").arg(i), escaped ? EscapeItem(List.Get(i)) : List.Get(i));
        MarkEscaped(section, escaped);
    }

private:
    // Two underscores here and one in ListSection give the same key different sections for a long
    // value and for a list.
    QString LargeSection(const QString &Key) const { return FSection + QStringLiteral("__") + Bracketless(Key); }
    QString ListSection(const QString &Key) const { return FSection + QStringLiteral("_") + Bracketless(Key); }

    // A section rewritten without escapes loses the mark an earlier save may have left.
    void MarkEscaped(const QString &Section, bool Escaped)
    {
        if (Escaped)
            FIni.WriteString(Section, kEscaped, QStringLiteral("1"));
        else if (FIni.ValueExists(Section, kEscaped))
            FIni.DeleteKey(Section, kEscaped);
    }

    // Held by reference, so the file object must outlive the store; WalkIni creates the store on
    // its stack for a single walk.
    TCustomIniFile &FIni;
    QString FSection;
};

class TCustomPropsManager::TRegistryStore : public TStore {
public:
    // Null: a key that does not exist, which reads as empty.
    explicit TRegistryStore(TRegistry *Registry) : FRegistry(Registry) {}

    QString ReadValue(const QString &Key) override { return FRegistry ? FRegistry->ReadString(Key) : QString(); }
    // Unlike the reading methods, the writing ones use FRegistry without a null test. The null
    // store is created only in LoadFromMissingKey, which does not save.
    void WriteValue(const QString &Key, const QString &Text) override { FRegistry->WriteString(Key, Text); }
    void ReadList(const QString &Key, TStrings &List) override
    {
        List.SetText(FRegistry ? FRegistry->ReadString(Key) : QString());
    }
    void WriteList(const QString &Key, const TStrings &List) override
    {
        // The list goes into a single registry value, each item followed by CR LF, and ReadList
        // passes that text to SetText.
        QString text;
        for (int i = 0; i < List.Count(); ++i)
            text += List.Get(i) + QStringLiteral("\r\n");
        FRegistry->WriteString(Key, text);
    }

private:
    TRegistry *FRegistry;
};

// ---- TCustomPropsManager ------------------------------------------------------------------------

TCustomPropsManager::TCustomPropsManager(QObject *AOwner)
    : TComponent(AOwner), FProperties(new TStringList(this))
{
}

TCustomPropsManager::~TCustomPropsManager()
{
    FTargets.clear();
}

// Null and objects already added are ignored. A new target is registered for free notification, so
// Notification can drop it from the list, and receives the template's values at once.
void TCustomPropsManager::AddComponent(QObject *Component)
{
    if (!Component || FTargets.contains(Component))
        return;
    FTargets.append(Component);
    FreeNotification(Component);
    CopyTemplateTo(Component);
}

void TCustomPropsManager::ApplyTemplate()
{
    if (!FTemplate)
        return;
    // A copy may free a target (a setter's side effect); the list is read afresh each time.
    const QList<QObject *> targets = FTargets;
    for (QObject *target : targets)
        if (FTargets.contains(target))
            CopyTemplateTo(target);
}

void TCustomPropsManager::SetTemplate(QObject *Value)
{
    if (Value == FTemplate)
        return;
    // A template that is also a target keeps its notification, because FTargets still depends on
    // hearing of its destruction.
    if (FTemplate && !FTargets.contains(FTemplate.data()))
        RemoveFreeNotification(FTemplate);
    FTemplate = Value;
    if (Value) {
        FreeNotification(Value);
        ApplyTemplate();
    }
}

// The lines are copied, so the caller keeps its own list. Passing the manager's own list skips the
// copy but still applies the template again.
void TCustomPropsManager::SetProperties(TStrings *Value)
{
    if (Value != FProperties) {
        if (Value)
            FProperties->Assign(Value);
        else
            FProperties->Clear();
    }
    ApplyTemplate();
}

// An explicit section name wins, then the template's object name, then its class name. With
// neither a section name nor a template the result is empty.
QString TCustomPropsManager::SectionName() const
{
    if (!FIniSection.isEmpty())
        return FIniSection;
    if (!FTemplate)
        return QString();
    if (!FTemplate->objectName().isEmpty())
        return FTemplate->objectName();
    return QString::fromLatin1(FTemplate->metaObject()->className());
}

QString TCustomPropsManager::EffectiveIniFileName() const
{
    return FIniFileName.isEmpty() ? platform::ProfileFile(QStringLiteral("Pendrel.ini")) : FIniFileName;
}

void TCustomPropsManager::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The same object can be both a target and the template, so both references are cleared.
    FTargets.removeAll(AComponent);
    if (AComponent == FTemplate.data())
        FTemplate = nullptr;
}

void TCustomPropsManager::CopyTemplateTo(QObject *Target)
{
    if (!FTemplate || !Target || Target == FTemplate.data())
        return;
    for (int i = 0; i < FProperties->Count(); ++i) {
        const QString path = FProperties->Get(i).trimmed();
        if (path.isEmpty())
            continue;
        // One line that cannot be copied is logged and does not stop the others.
        GuardedHandler("property manager, copying", [&] { vxrtti::CopyPropPath(Target, FTemplate, path); });
    }
}

void TCustomPropsManager::WalkIni(TCustomIniFile &Ini, bool Saving)
{
    TIniStore store(Ini, SectionName());
    Walk(store, Saving);
}

void TCustomPropsManager::WalkRegistry(TRegistry &Registry, bool Saving)
{
    TRegistryStore store(&Registry);
    Walk(store, Saving);
}

// Loads from an empty store: WalkObject skips empty single values, so those properties keep what
// they have, while string lists are read as empty and thus cleared.
void TCustomPropsManager::LoadFromMissingKey()
{
    TRegistryStore empty(nullptr);
    Walk(empty, false);
}

void TCustomPropsManager::Walk(TStore &Store, bool Saving)
{
    if (!FTemplate)
        return;
    for (int i = 0; i < FProperties->Count(); ++i) {
        const QString line = FProperties->Get(i).trimmed();
        if (line.isEmpty())
            continue;
        // An error ends only this line (a value that does not convert, a store error); it is logged.
        GuardedHandler("property manager, storing", [&] {
            QString name = line;
            // The name is passed on as ResolvePath leaves it: a remaining name is looked up on the
            // object found, and an empty one means that the line denotes the object itself, so all
            // its walked properties are stored.
            QObject *obj = vxrtti::ResolvePath(FTemplate, parent(), name);
            if (!obj)
                return;
            QMetaProperty prop;
            if (!name.isEmpty() && !vxrtti::FindProp(obj, name, prop))
                return;
            // The whole line serves as the key, not the shortened name, so equally named
            // properties of different sub-objects stay apart.
            WalkObject(Store, Saving, obj, name.isEmpty() ? nullptr : &prop, line, 0);
        });
        // A setter run while loading may free the template, which Notification then sets to null;
        // the remaining lines have nothing to resolve against.
        if (!FTemplate)
            return;
    }
}

// Handles one property, or the object itself when Prop is null. String lists and TStrings objects
// go through the list methods, other single values are stored as text, and remaining objects are
// walked property by property with a recursive call. Saving and loading share this path, so both
// use the same keys.
void TCustomPropsManager::WalkObject(TStore &Store, bool Saving, QObject *Obj, const QMetaProperty *Prop,
                                     const QString &Key, int Depth)
{
    using namespace vxrtti;
    if (Depth > kMaxDepth)
        return;
    // Tested before the property kinds, because this type needs the list methods and not a
    // conversion to one text.
    if (Prop && Prop->metaType() == QMetaType::fromType<QStringList>()) {
        // A plain list of texts (a history) is kept as a string list is.
        TStringList list;
        if (Saving) {
            list.AddStrings(Prop->read(Obj).toStringList());
            Store.WriteList(Key, list);
        } else {
            Store.ReadList(Key, list);
            QStringList items;
            for (int i = 0; i < list.Count(); ++i)
                items.append(list.Get(i));
            Prop->write(Obj, items);
        }
        return;
    }
    if (Prop && PropKind(*Prop) != tkClass) {
        switch (PropKind(*Prop)) {
        case tkMethod:
        case tkUnknown:
            return;
        default:
            break;
        }
        if (Saving) {
            Store.WriteValue(Key, GetPropText(Obj, *Prop));
        } else {
            const QString text = Store.ReadValue(Key);
            // Empty text stands for an absent value, so the property keeps its current one.
            if (!text.isEmpty())
                SetPropText(Obj, *Prop, text);
        }
        return;
    }
    QObject *target = Prop ? GetObjectProp(Obj, *Prop) : Obj;
    if (!target)
        return;
    // Only an object reached through a property is stored as a list; one that a line denotes
    // directly has its own properties walked.
    if (Prop) {
        if (auto *list = qobject_cast<TStrings *>(target)) {
            if (Saving)
                Store.WriteList(Key, *list);
            else
                Store.ReadList(Key, *list);
            return;
        }
    }
    for (const QMetaProperty &sub : GetPropList(target, kWalkedKinds)) {
        if (!sub.isStored())
            continue;
        if (PropKind(sub) == tkClass) {
            QObject *held = GetObjectProp(target, sub);
            // A property holding a component refers to an independent object, so its settings are
            // not saved as part of this one.
            if (!held || IsComponent(held))
                continue;
        }
        // For a line "Font" with a sub-property "Size" the key is "Font.Size"; each further level
        // adds another dot and name.
        WalkObject(Store, Saving, target, &sub, Key + u'.' + QLatin1String(sub.name()), Depth + 1);
    }
}

// ---- TPropsManager ------------------------------------------------------------------------------

void TPropsManager::LoadProps()
{
    if (!Template())
        return;
    if (UseRegistry()) {
        TRegistry registry;
        registry.SetRootKey(RootOf(RootKey()));
        // A missing key reads as empty; it is not created by reading.
        if (registry.OpenKey(u'\\' + SectionName(), false)) {
            WalkRegistry(registry, false);
            registry.CloseKey();
        } else if (!registry.KeyExists(u'\\' + SectionName())) {
            LoadFromMissingKey();
        }
        return;
    }
    TMemIniFile ini(EffectiveIniFileName());
    WalkIni(ini, false);
}

// A null store falls back to the manager's own settings, as in the other overloads below.
void TPropsManager::LoadProps(TCustomIniFile *Store)
{
    if (!Store)
        return LoadProps();
    if (Template())
        WalkIni(*Store, false);
}

void TPropsManager::LoadProps(TRegistry *Store)
{
    if (!Store)
        return LoadProps();
    // Values are read from whichever key the caller has open; SectionName is not opened here.
    if (Template())
        WalkRegistry(*Store, false);
}

void TPropsManager::SaveProps()
{
    if (!Template())
        return;
    if (UseRegistry()) {
        TRegistry registry;
        registry.SetRootKey(RootOf(RootKey()));
        // Here the key is created if missing. Failure throws, unlike an error in a single line,
        // which Walk logs before going on.
        if (!registry.OpenKey(u'\\' + SectionName(), true))
            throw EFileError(QStringLiteral("Cannot open the registry key \"%1\"").arg(SectionName()));
        WalkRegistry(registry, true);
        registry.CloseKey();
        return;
    }
    TMemIniFile ini(EffectiveIniFileName());
    WalkIni(ini, true);
    // TMemIniFile keeps changes in memory, so without this call nothing would reach the disk.
    // Since Walk catches errors line by line, the lines that succeeded are still saved.
    ini.UpdateFile();
}

void TPropsManager::SaveProps(TCustomIniFile *Store)
{
    if (!Store)
        return SaveProps();
    // UpdateFile is not called on the caller's file; if it buffers its changes, writing them out
    // is up to the caller.
    if (Template())
        WalkIni(*Store, true);
}

void TPropsManager::SaveProps(TRegistry *Store)
{
    if (!Store)
        return SaveProps();
    if (Template())
        WalkRegistry(*Store, true);
}
