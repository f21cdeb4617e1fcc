/*
 * Reads, writes and copies published properties of QObjects, addressed by name and exchanged as
 * text. PropKind folds the property kinds of the platform layer into a smaller set, and the text,
 * list and copy functions pick their branch by it. A dotted path goes through ResolvePath first,
 * which walks from object to object until a property name is left; FindProp then turns that name
 * into the QMetaProperty the other functions take. Unusable text or a refused write raises
 * Exception, while a failed lookup comes back as null or false, except that an index which is not
 * a number raises too.
 */
#include "vxRttiUtils.h"

#include "Collections.h"
#include "ComponentText.h"
#include "Components.h"
#include "Exception.h"
#include "PublishedProperties.h"

#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace vxrtti {

namespace {

// The text is cut to 60 characters so that a long value does not flood the message.
[[noreturn]] void BadValue(const QMetaProperty &Prop, const QString &Text)
{
    throw Exception(QStringLiteral("Invalid value \"%1\" for property %2").arg(Text.left(60), QLatin1String(Prop.name())));
}

// Reads the stored bytes by the size of the type, so enum-like and alias types need no registered
// conversion to an integer. Signedness matters below 8 bytes: the byte 200 gives 200 when
// Unsigned, else -56.
qint64 RawInteger(const QVariant &Value, bool Unsigned)
{
    const void *data = Value.constData();
    switch (Value.metaType().sizeOf()) {
    case 1:
        return Unsigned ? qint64(*static_cast<const quint8 *>(data)) : qint64(*static_cast<const qint8 *>(data));
    case 2:
        return Unsigned ? qint64(*static_cast<const quint16 *>(data)) : qint64(*static_cast<const qint16 *>(data));
    case 4:
        return Unsigned ? qint64(*static_cast<const quint32 *>(data)) : qint64(*static_cast<const qint32 *>(data));
    default: {
        qint64 v = 0;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    }
}

// Decimal with an optional sign, or hexadecimal after "$" or "0x".
bool ParseInteger(QString Text, qint64 &Value)
{
    Text = Text.trimmed();
    bool negative = false;
    if (Text.startsWith(u'-') || Text.startsWith(u'+')) {
        negative = Text.startsWith(u'-');
        Text.remove(0, 1);
    }
    int base = 10;
    if (Text.startsWith(u'$')) {
        base = 16;
        Text.remove(0, 1);
    } else if (Text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        Text.remove(0, 2);
    }
    // toLongLong accepts a sign of its own, so a second one is refused here: "--5" and "$-5" fail,
    // while "-$1F" is taken as minus 31.
    if (Text.isEmpty() || Text.startsWith(u'-') || Text.startsWith(u'+'))
        return false;
    bool ok = false;
    const qint64 magnitude = Text.toLongLong(&ok, base);
    if (!ok)
        return false;
    Value = negative ? -magnitude : magnitude;
    return true;
}

bool ParseFloat(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    bool ok = false;
    // The C locale goes first so that text written by GetPropText reads the same everywhere. The
    // user's locale is only the fallback, for input such as "1,5" where the comma is the decimal
    // sign.
    Value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        Value = QLocale().toDouble(t, &ok);
    return ok;
}

void WriteChecked(QObject *Obj, const QMetaProperty &Prop, const QVariant &Value)
{
    if (!Prop.isWritable() || !Prop.write(Obj, Value))
        throw Exception(QStringLiteral("Property %1 cannot be written").arg(QLatin1String(Prop.name())));
}

bool IsUnsigned(const QMetaProperty &Prop)
{
    // Decides how RawInteger widens the value. A charset counts as unsigned whatever its metatype,
    // so codes above 127 do not turn negative.
    switch (Prop.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return true;
    default:
        return platform::KindOf(Prop) == platform::TPropertyKind::Charset;
    }
}

} // namespace

// Booleans count as enumerations, so their text is an identifier rather than a number. Integers
// are split by size: 8 bytes or more become tkInt64, because SetPropText converts the two groups
// differently.
TTypeKind PropKind(const QMetaProperty &Prop)
{
    using platform::TPropertyKind;
    switch (platform::KindOf(Prop)) {
    case TPropertyKind::Boolean:
    case TPropertyKind::Enumeration:
        return tkEnumeration;
    case TPropertyKind::Integer:
    case TPropertyKind::Unsigned:
        return Prop.metaType().sizeOf() >= 8 ? tkInt64 : tkInteger;
    case TPropertyKind::Color:
    case TPropertyKind::Charset:
        return tkInteger;
    case TPropertyKind::Float:
        return tkFloat;
    case TPropertyKind::String:
        return tkString;
    case TPropertyKind::Set:
        return tkSet;
    case TPropertyKind::Method:
        return tkMethod;
    case TPropertyKind::Collection:
    case TPropertyKind::Strings:
    case TPropertyKind::Object:
        return tkClass;
    case TPropertyKind::Unsupported:
        break;
    }
    // Reached only for types the platform layer reports as unsupported; characters and variants
    // are still given a kind here.
    if (Prop.metaType() == QMetaType::fromType<QChar>())
        return tkChar;
    if (Prop.metaType() == QMetaType::fromType<QVariant>())
        return tkVariant;
    return tkUnknown;
}

// Prop is assigned only on success, so a caller must not use it after false.
bool FindProp(const QObject *Obj, QStringView Name, QMetaProperty &Prop)
{
    if (!Obj || Name.isEmpty())
        return false;
    const int index = platform::FindPublishedProperty(Obj->metaObject(), Name);
    if (index < 0)
        return false;
    Prop = Obj->metaObject()->property(index);
    return true;
}

QObject *GetObjectProp(const QObject *Obj, const QMetaProperty &Prop)
{
    if (!Obj || PropKind(Prop) != tkClass || !Prop.isReadable())
        return nullptr;
    return platform::ObjectOf(Prop.read(Obj));
}

QString GetPropText(const QObject *Obj, const QMetaProperty &Prop)
{
    const QVariant value = Prop.read(Obj);
    switch (PropKind(Prop)) {
    case tkInteger:
    case tkInt64:
        // Handled apart because RawInteger returns a qint64: 18446744073709551615 would come out
        // as -1.
        if (Prop.metaType().id() == QMetaType::ULongLong)
            return QString::number(value.toULongLong());
        return QString::number(RawInteger(value, IsUnsigned(Prop)));
    case tkChar: {
        const QChar c = value.value<QChar>();
        return QString(c);
    }
    case tkEnumeration:
        return platform::ScalarToText(Prop, value).Text;
    case tkSet:
        return platform::ScalarToText(Prop, value).Names.join(u',');
    case tkFloat:
        // A point in every locale, so that a file written under one locale reads under any other.
        return QString::number(value.toDouble(), 'g', 15);
    case tkString:
        return value.toString();
    case tkVariant:
        return value.value<QVariant>().toString();
    default:
        throw Exception(QStringLiteral("Property %1 has no text form").arg(QLatin1String(Prop.name())));
    }
}

// The inverse of GetPropText, but more lenient about input. Prop must come from the class of Obj.
// Parsing and conversion finish before the write, so bad text raises Exception and leaves the
// property as it was.
void SetPropText(QObject *Obj, const QMetaProperty &Prop, const QString &Text)
{
    switch (PropKind(Prop)) {
    case tkInteger: {
        qint64 v = 0;
        if (!ParseInteger(Text, v))
            BadValue(Prop, Text);
        QVariant converted;
        // A refusal by the platform layer is turned into the same message as unparsable text,
        // which names the property and shows the text as given.
        try {
            converted = platform::TextToScalar(Prop, platform::TTextValue::OfInteger(v));
        } catch (const Exception &) {
            BadValue(Prop, Text);
        }
        WriteChecked(Obj, Prop, converted);
        return;
    }
    case tkInt64: {
        bool ok = false;
        QVariant converted;
        // Values above 9223372036854775807 do not fit the qint64 of ParseInteger, so this type has
        // its own parse, which takes decimal digits only.
        if (Prop.metaType().id() == QMetaType::ULongLong) {
            const qulonglong v = Text.trimmed().toULongLong(&ok);
            converted = QVariant::fromValue(v);
        } else {
            qint64 v = 0;
            ok = ParseInteger(Text, v);
            converted = QVariant::fromValue(qlonglong(v));
        }
        if (!ok || !converted.convert(Prop.metaType()))
            BadValue(Prop, Text);
        WriteChecked(Obj, Prop, converted);
        return;
    }
    case tkChar:
        // The text is not trimmed, since a blank is a valid character; from a longer text only the
        // first UTF-16 unit is used.
        if (Text.isEmpty())
            BadValue(Prop, Text);
        WriteChecked(Obj, Prop, QVariant::fromValue(Text.at(0)));
        return;
    case tkEnumeration: {
        QVariant converted;
        try {
            converted = platform::TextToScalar(Prop, platform::TTextValue::OfIdent(Text.trimmed()));
        } catch (const Exception &) {
            BadValue(Prop, Text);
        }
        WriteChecked(Obj, Prop, converted);
        return;
    }
    case tkSet: {
        QString t = Text.trimmed();
        // Brackets are optional: "[fsBold, fsItalic]" and "fsBold,fsItalic" give the same two
        // names. Empty parts are dropped below, so "[]" and an empty text both mean the empty set.
        if (t.startsWith(u'[') && t.endsWith(u']'))
            t = t.mid(1, t.size() - 2);
        QStringList names;
        for (const QString &name : t.split(u','))
            if (!name.trimmed().isEmpty())
                names.append(name.trimmed());
        QVariant converted;
        try {
            converted = platform::TextToScalar(Prop, platform::TTextValue::OfSet(names));
        } catch (const Exception &) {
            BadValue(Prop, Text);
        }
        WriteChecked(Obj, Prop, converted);
        return;
    }
    case tkFloat: {
        double v = 0;
        if (!ParseFloat(Text, v))
            BadValue(Prop, Text);
        WriteChecked(Obj, Prop, Prop.metaType().id() == QMetaType::Float ? QVariant(float(v)) : QVariant(v));
        return;
    }
    case tkString:
        WriteChecked(Obj, Prop, QVariant(Text));
        return;
    case tkVariant:
        // The variant is handed a string whatever it held before, so a number 5 saved as "5" is
        // loaded as the text "5".
        WriteChecked(Obj, Prop, QVariant::fromValue(QVariant(Text)));
        return;
    default:
        throw Exception(QStringLiteral("Property %1 has no text form").arg(QLatin1String(Prop.name())));
    }
}

// Starts at the first published property, leaving out those the base classes declare before it. A
// null Obj or an empty Kinds gives an empty list.
std::vector<QMetaProperty> GetPropList(const QObject *Obj, std::initializer_list<TTypeKind> Kinds)
{
    std::vector<QMetaProperty> result;
    if (!Obj)
        return result;
    const QMetaObject *mo = Obj->metaObject();
    for (int i = platform::PublishedBegin(mo); i < mo->propertyCount(); ++i) {
        const QMetaProperty prop = mo->property(i);
        if (std::find(Kinds.begin(), Kinds.end(), PropKind(prop)) != Kinds.end())
            result.push_back(prop);
    }
    // Sorted by name without regard to case; names that compare equal keep their declaration
    // order.
    std::stable_sort(result.begin(), result.end(), [](const QMetaProperty &a, const QMetaProperty &b) {
        return qstricmp(a.name(), b.name()) < 0;
    });
    return result;
}

bool IsComponent(const QObject *Obj)
{
    // Plain Qt widgets count as components too, although they do not derive from TComponent.
    return Obj && (qobject_cast<const TComponent *>(Obj) || Obj->isWidgetType());
}

QObject *FindOwnedComponent(const QObject *Owner, QStringView Name)
{
    if (!Owner || Name.isEmpty())
        return nullptr;
    return platform::FindComponent(Owner, Name);
}

namespace {

QObject *FindControlOnForm(const QObject *Form, QStringView Name)
{
    // Searches children at every depth, and the first match wins if a name occurs twice.
    const QList<QObject *> all = Form->findChildren<QObject *>();
    for (QObject *child : all)
        if (child->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

// One element of a path on Current (see ResolvePath).
QObject *LookupElement(QObject *Current, QObject *Root, bool First, const QString &Name, bool PropertyLookup)
{
    QObject *found = nullptr;
    const int open = Name.indexOf(u'[');
    const int close = open >= 0 ? Name.indexOf(u']', open + 1) : -1;
    // "Items[2]" needs a published property Items holding a TCollection and gives its third item.
    // An index out of range gives null like any unknown name, but one that is not a number raises.
    // This form ignores PropertyLookup, so an indexed last element still resolves to its item.
    if (open >= 0 && close > open) {
        QMetaProperty prop;
        if (!FindProp(Current, QStringView(Name).left(open), prop))
            return nullptr;
        auto *collection = qobject_cast<TCollection *>(GetObjectProp(Current, prop));
        if (!collection)
            return nullptr;
        const QString indexText = Name.mid(open + 1, close - open - 1).trimmed();
        bool ok = false;
        const int index = indexText.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(indexText));
        return index >= 0 && index < collection->Count() ? collection->Items(index) : nullptr;
    }
    if (PropertyLookup) {
        QMetaProperty prop;
        if (FindProp(Current, Name, prop))
            found = GetObjectProp(Current, prop);
    }
    if (!found) {
        // A property or, for the first element, a component of Root is tried before the components
        // owned by Current. "Owner" stands for the parent and skips the search in Root.
        if (Name.compare(u"Owner", Qt::CaseInsensitive) == 0 && IsComponent(Current))
            found = Current->parent();
        else if (First && Root) {
            found = FindOwnedComponent(Root, Name);
            // A form owns every control on it, whichever panel or page holds the control.
            if (!found && Root->isWidgetType())
                found = FindControlOnForm(Root, Name);
        }
    }
    if (!found && IsComponent(Current))
        found = FindOwnedComponent(Current, Name);
    return found;
}

} // namespace

// Path is shortened as elements are resolved, and what remains on return is the property name. For
// "Panel1.Font.Size" with Panel1 found in Root, the loop steps to the panel and then its Font, and
// returns the font with Path "Size". An empty Path means the whole path named an object. A null
// result means an element before the last was not found. A remaining name is not checked to exist;
// that is left to FindProp.
QObject *ResolvePath(QObject *Start, QObject *Root, QString &Path)
{
    bool first = true;
    QObject *current = Start;
    if (!current)
        return nullptr;
    for (int dot = Path.indexOf(u'.'); dot >= 0; dot = Path.indexOf(u'.')) {
        QObject *obj = LookupElement(current, Root, first, Path.left(dot), true);
        if (!obj)
            return nullptr;
        // Root serves the first element only; later ones are looked up on the object reached so
        // far.
        first = false;
        current = obj;
        Path = Path.mid(dot + 1);
    }
    if (Path.isEmpty())
        return current;
    // Property lookup is off for the last element, so a path ending in an object property such as
    // "Font" keeps that name in Path and the property itself can be read or written.
    if (QObject *obj = LookupElement(current, Root, first, Path, false)) {
        Path.clear();
        return obj;
    }
    return current;
}

// Resolves the same path separately on both objects, without a Root, so each side reaches its own
// sub-objects. Returns false when there is nothing to copy or the write is refused, but a
// malformed index in Path still raises.
bool CopyPropPath(QObject *Dest, QObject *Source, const QString &Path)
{
    if (!Dest || !Source || Dest == Source)
        return false;
    QString sourcePath = Path;
    QString destPath = Path;
    QObject *from = ResolvePath(Source, nullptr, sourcePath);
    QObject *to = ResolvePath(Dest, nullptr, destPath);
    if (!from || !to || destPath.isEmpty())
        return false;
    QMetaProperty fromProp, toProp;
    if (!FindProp(from, destPath, fromProp) || !FindProp(to, destPath, toProp))
        return false;
    // The value is passed on without conversion, so both properties must have exactly the same
    // type.
    if (fromProp.metaType() != toProp.metaType() || !fromProp.isReadable() || !toProp.isWritable())
        return false;
    switch (PropKind(toProp)) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkFloat:
    case tkString:
    case tkVariant:
    case tkInt64:
        return toProp.write(to, fromProp.read(from));
    case tkClass:
        // Passes the source's own object pointer, wrapped in the pointer type of the property;
        // whether the object is then referenced or its contents copied depends on the setter.
        return toProp.write(to, platform::PointerVariant(toProp, GetObjectProp(from, fromProp)));
    default:
        return false;
    }
}

} // namespace vxrtti
