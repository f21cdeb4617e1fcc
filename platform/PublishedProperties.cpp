/*
 * Treats the properties a class adds to its nearest Qt base as published, and converts their
 * values between QVariant and TTextValue. KindOf sorts a property by its type, and both
 * conversions switch on that kind, so a new scalar kind must be added to ScalarToText,
 * TextToScalar and IsScalarKind together. Defaults come from class info entries named "default:"
 * plus the property name; DeclaredDefault passes them through both conversions, which lets
 * IsDefaultValue compare plain bytes. Name lookups and defaults are cached per class under one
 * mutex. Values that do not fit are reported by throwing Exception.
 */
#include "PublishedProperties.h"

#include "Collections.h"
#include "Methods.h"
#include "StringList.h"
#include "TColor.h"

#include <QHash>
#include <QMetaEnum>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// The noreturn mark matters: cases in TextToScalar end in this call without a return or break, and
// would otherwise run on into the next case.
[[noreturn]] void InvalidValue(const QString &detail = {})
{
    throw Exception(detail.isEmpty() ? QStringLiteral("Invalid property value")
                                     : QStringLiteral("Invalid property value %1").arg(detail));
}

QString ValueForMessage(const TTextValue &value)
{
    switch (value.Kind) {
    case TTextValue::Ident:
        return value.Text;
    case TTextValue::Integer:
        return QString::number(value.IntValue);
    default:
        // Long values are cut to 40 characters to keep the message readable.
        return QString::fromLatin1(FormatValueText(value)).left(40);
    }
}

// Raw integer stored in an enumeration, flags or integer of any width.
qint64 RawToInt(QMetaType type, const void *data, bool isUnsigned)
{
    // The signedness decides how the top bit is read: the single byte 0xFF gives -1 when signed
    // and 255 when unsigned. Any other size is read as eight bytes, so the type must be at least
    // that wide, and there the flag has no effect.
    switch (type.sizeOf()) {
    case 1:
        return isUnsigned ? qint64(*static_cast<const quint8 *>(data)) : qint64(*static_cast<const qint8 *>(data));
    case 2:
        return isUnsigned ? qint64(*static_cast<const quint16 *>(data)) : qint64(*static_cast<const qint16 *>(data));
    case 4:
        return isUnsigned ? qint64(*static_cast<const quint32 *>(data)) : qint64(*static_cast<const qint32 *>(data));
    default: {
        qint64 v;
        std::memcpy(&v, data, sizeof v);
        return v;
    }
    }
}

// Builds a variant of exactly the given type from the low bytes of the value, the reverse of
// RawToInt. Nothing is checked here: 300 stored in one byte would become 44, so callers must make
// sure the value fits first.
QVariant IntToRaw(QMetaType type, qint64 value)
{
    switch (type.sizeOf()) {
    case 1: {
        auto v = quint8(value);
        return QVariant(type, &v);
    }
    case 2: {
        auto v = quint16(value);
        return QVariant(type, &v);
    }
    case 4: {
        auto v = quint32(value);
        return QVariant(type, &v);
    }
    default:
        return QVariant(type, &value);
    }
}

// The flag describes the underlying type of an enumeration, so the answer is false for a plain
// unsigned integer type.
bool IsUnsignedType(QMetaType type)
{
    return type.flags().testFlag(QMetaType::IsUnsignedEnumeration);
}

QMetaEnum EnumOf(const QMetaProperty &property)
{
    QMetaEnum e = property.enumerator();
    if (e.isValid())
        return e;
    // When the property itself carries no enumerator, the scope that encloses the type is
    // searched. Its lookup wants the bare name, so "scope::TKind" is cut to "TKind"; a name
    // without a colon stays whole, as lastIndexOf gives -1 and the cut starts at 0.
    if (const QMetaObject *scope = property.metaType().metaObject()) {
        QByteArray name = property.metaType().name();
        name = name.mid(name.lastIndexOf(':') + 1);
        const int index = scope->indexOfEnumerator(name.constData());
        if (index >= 0)
            return scope->enumerator(index);
    }
    return {};
}

// Compares without regard to case, which QMetaEnum's own keyToValue does not do. The first
// matching key wins, and value is left alone when there is none.
bool EnumKeyToValue(const QMetaEnum &e, const QString &key, int &value)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0) {
            value = e.value(i);
            return true;
        }
    return false;
}

bool IsSingleBit(int v)
{
    // Subtracting one flips the lowest set bit and those below it, so the AND is zero only for a
    // single bit: 8 & 7 is 0, but 6 & 5 is 4. The unsigned casts keep this valid for the top bit.
    return v != 0 && (quint32(v) & (quint32(v) - 1)) == 0;
}

// Both bounds are inclusive, and a value that is not an integer is refused before they are looked
// at.
qint64 RangeChecked(const TTextValue &value, qint64 low, qint64 high)
{
    if (value.Kind != TTextValue::Integer)
        InvalidValue(ValueForMessage(value));
    if (value.IntValue < low || value.IntValue > high)
        InvalidValue(QStringLiteral("%1 (out of range)").arg(value.IntValue));
    return value.IntValue;
}

// One lock guards both tables. Names maps lower-case property names to property indices for each
// class; classes are told apart by the address of their meta object.
struct ClassTables {
    std::mutex Lock;
    QHash<const QMetaObject *, QHash<QString, int>> Names;
    // Null when the class declares no default; entries are never erased, so the pointed-to
    // bytes outlive every rehash of the table.
    QHash<QPair<const QMetaObject *, int>, std::shared_ptr<const QByteArray>> Defaults;
};

ClassTables &Tables()
{
    static ClassTables tables;
    return tables;
}

} // namespace

// Property indices count inherited properties first, so QObject's property count is the first
// index after its own.
int PublishedBegin()
{
    return QObject::staticMetaObject.propertyCount();
}

// Walks up to the nearest Qt class and starts after its properties: if that base has 5, indices 0
// to 4 are skipped and 5 is the first published one. A null class, or a chain without a Qt class,
// falls back to QObject's count.
int PublishedBegin(const QMetaObject *Class)
{
    // Qt's own classes are named Q followed by a capital; ours never are.
    for (const QMetaObject *c = Class; c; c = c->superClass()) {
        const char *name = c->className();
        if (name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z')
            return c->propertyCount();
    }
    return PublishedBegin();
}

int FindPublishedProperty(const QMetaObject *Class, QStringView Name)
{
    ClassTables &t = Tables();
    // Held until the return, because an insertion by another thread could move the entries the
    // iterator points to.
    std::lock_guard guard(t.Lock);
    auto it = t.Names.find(Class);
    if (it == t.Names.end()) {
        QHash<QString, int> names;
        // Runs from base to derived, and insert replaces an earlier entry, so a property declared
        // again in a subclass hides the inherited one.
        for (int i = PublishedBegin(Class); i < Class->propertyCount(); ++i)
            names.insert(QString::fromLatin1(Class->property(i).name()).toLower(), i);
        it = t.Names.insert(Class, names);
    }
    // The stored names are lower case, so the lookup ignores case; -1 means not published.
    return it->value(Name.toString().toLower(), -1);
}

// The order of the tests matters. TColor is itself an enumeration and must be caught before the
// enumeration test, and flags must be caught before it too, because isEnumType is also true for
// them.
TPropertyKind KindOf(const QMetaProperty &Property)
{
    const QMetaType type = Property.metaType();
    if (type == QMetaType::fromType<TColor>())
        return TPropertyKind::Color;
    if (type == QMetaType::fromType<TFontCharset>())
        return TPropertyKind::Charset;
    if (type == QMetaType::fromType<TMethod>())
        return TPropertyKind::Method;
    if (Property.isFlagType())
        return TPropertyKind::Set;
    // The second half accepts an enumeration type that the property does not mark as one, provided
    // EnumOf can find its keys. Without keys there are no names to write, and the property ends as
    // Unsupported.
    if (Property.isEnumType() || (type.flags().testFlag(QMetaType::IsEnumeration) && EnumOf(Property).isValid()))
        return TPropertyKind::Enumeration;
    switch (type.id()) {
    case QMetaType::Bool:
        return TPropertyKind::Boolean;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return TPropertyKind::Integer;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return TPropertyKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return TPropertyKind::Float;
    case QMetaType::QString:
        return TPropertyKind::String;
    default:
        break;
    }
    if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        const QMetaObject *mo = type.metaObject();
        // Collections and string lists are QObject pointers as well, so they are picked out before
        // the general Object answer.
        if (mo && mo->inherits(&TCollection::staticMetaObject))
            return TPropertyKind::Collection;
        if (mo && mo->inherits(&TStrings::staticMetaObject))
            return TPropertyKind::Strings;
        return TPropertyKind::Object;
    }
    return TPropertyKind::Unsupported;
}

// These are the kinds ScalarToText and TextToScalar handle; for the others both throw.
bool IsScalarKind(TPropertyKind Kind)
{
    switch (Kind) {
    case TPropertyKind::Boolean:
    case TPropertyKind::Integer:
    case TPropertyKind::Unsigned:
    case TPropertyKind::Float:
    case TPropertyKind::String:
    case TPropertyKind::Color:
    case TPropertyKind::Charset:
    case TPropertyKind::Enumeration:
    case TPropertyKind::Set:
        return true;
    default:
        return false;
    }
}

TTextValue ScalarToText(const QMetaProperty &Property, const QVariant &Value)
{
    const QMetaType type = Property.metaType();
    switch (KindOf(Property)) {
    case TPropertyKind::Boolean:
        return TTextValue::OfIdent(Value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case TPropertyKind::Integer:
        return TTextValue::OfInteger(Value.toLongLong());
    case TPropertyKind::Unsigned:
        // A 64-bit value above the signed maximum turns negative: 18446744073709551615 is written
        // as -1, and TextToScalar takes that back as the same bits.
        return TTextValue::OfInteger(qint64(Value.toULongLong()));
    case TPropertyKind::Float:
        return TTextValue::OfFloat(Value.toDouble(), type.id() == QMetaType::Float ? 's' : 0);
    case TPropertyKind::String:
        return TTextValue::OfString(Value.toString());
    case TPropertyKind::Color: {
        // A colour without a name is written as a signed number, so the bits 0xFFFFFFFF give -1.
        const auto color = int32_t(RawToInt(type, Value.constData(), false));
        QString name;
        return ColorToIdent(color, name) ? TTextValue::OfIdent(name) : TTextValue::OfInteger(color);
    }
    case TPropertyKind::Charset: {
        const int charset = int(RawToInt(type, Value.constData(), true));
        QString name;
        return CharsetToIdent(charset, name) ? TTextValue::OfIdent(name) : TTextValue::OfInteger(charset);
    }
    case TPropertyKind::Enumeration: {
        const qint64 v = RawToInt(type, Value.constData(), IsUnsignedType(type));
        const char *key = EnumOf(Property).valueToKey(int(v));
        return key ? TTextValue::OfIdent(QString::fromLatin1(key)) : TTextValue::OfInteger(v);
    }
    case TPropertyKind::Set: {
        const auto bits = quint32(RawToInt(type, Value.constData(), true));
        const QMetaEnum e = EnumOf(Property);
        QStringList names;
        for (int i = 0; i < e.keyCount(); ++i)
            if (IsSingleBit(e.value(i)) && (bits & quint32(e.value(i))))
                names.append(QString::fromLatin1(e.key(i)));
        return TTextValue::OfSet(names);
    }
    default:
        throw Exception(QStringLiteral("Property %1 has no text form").arg(QLatin1String(Property.name())));
    }
}

QVariant TextToScalar(const QMetaProperty &Property, const TTextValue &Value)
{
    const QMetaType type = Property.metaType();
    switch (KindOf(Property)) {
    case TPropertyKind::Boolean:
        if (Value.Kind == TTextValue::Ident) {
            if (Value.Text.compare(u"True", Qt::CaseInsensitive) == 0)
                return QVariant(true);
            if (Value.Text.compare(u"False", Qt::CaseInsensitive) == 0)
                return QVariant(false);
        }
        InvalidValue(ValueForMessage(Value));
    case TPropertyKind::Integer: {
        const int bits = int(type.sizeOf()) * 8;
        // For 16 bits high is 32767, and the low bound -high - 1 is -32768. The 64-bit case is
        // separate because shifting a signed one by 63 and subtracting would overflow.
        const qint64 high = bits >= 64 ? std::numeric_limits<qint64>::max() : (qint64(1) << (bits - 1)) - 1;
        return IntToRaw(type, RangeChecked(Value, -high - 1, high));
    }
    case TPropertyKind::Unsigned: {
        const int bits = int(type.sizeOf()) * 8;
        if (bits >= 64) // written as the signed 64-bit pattern
            return IntToRaw(type, RangeChecked(Value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
        // For 32 bits the upper bound is 4294967295, which still fits the signed 64-bit value
        // being checked.
        return IntToRaw(type, RangeChecked(Value, 0, (qint64(1) << bits) - 1));
    }
    case TPropertyKind::Float: {
        double v = 0;
        if (Value.Kind == TTextValue::Float)
            v = Value.FloatValue;
        else if (Value.Kind == TTextValue::Integer)
            v = double(Value.IntValue);
        else
            InvalidValue(ValueForMessage(Value));
        return type.id() == QMetaType::Float ? QVariant(float(v)) : QVariant(v);
    }
    case TPropertyKind::String:
        if (Value.Kind != TTextValue::String)
            InvalidValue(ValueForMessage(Value));
        return QVariant(Value.Text);
    case TPropertyKind::Color: {
        int32_t color = 0;
        if (Value.Kind == TTextValue::Ident) {
            if (!IdentToColor(Value.Text, color))
                InvalidValue(Value.Text);
        } else {
            // Takes the signed and the unsigned spelling of the same 32 bits: -1 and 4294967295
            // give the same colour.
            color = int32_t(RangeChecked(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()));
        }
        return IntToRaw(type, color);
    }
    case TPropertyKind::Charset: {
        int charset = 0;
        if (Value.Kind == TTextValue::Ident) {
            if (!IdentToCharset(Value.Text, charset))
                InvalidValue(Value.Text);
        } else {
            charset = int(RangeChecked(Value, 0, 255));
        }
        return IntToRaw(type, charset);
    }
    case TPropertyKind::Enumeration: {
        const QMetaEnum e = EnumOf(Property);
        int v = 0;
        if (Value.Kind == TTextValue::Ident) {
            if (!EnumKeyToValue(e, Value.Text, v))
                InvalidValue(Value.Text);
        } else {
            v = int(RangeChecked(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            // A number is accepted only when it equals one of the declared keys.
            if (!e.valueToKey(v))
                InvalidValue(QString::number(v));
        }
        return IntToRaw(type, v);
    }
    case TPropertyKind::Set: {
        if (Value.Kind != TTextValue::Set)
            InvalidValue(ValueForMessage(Value));
        const QMetaEnum e = EnumOf(Property);
        quint32 bits = 0;
        for (const QString &name : Value.Names) {
            int v = 0;
            if (!EnumKeyToValue(e, name, v))
                InvalidValue(name);
            // Input may use keys that stand for several bits, since the values are simply
            // combined; repeated names do no harm, and an empty set gives 0.
            bits |= quint32(v);
        }
        return IntToRaw(type, qint64(bits));
    }
    default:
        throw Exception(QStringLiteral("Property %1 has no text form").arg(QLatin1String(Property.name())));
    }
}

// Answers the default in canonical text, or null when the class declares none. The pointer belongs
// to the table, so callers must not delete it.
const QByteArray *DeclaredDefault(const QMetaObject *Class, int PropertyIndex)
{
    ClassTables &t = Tables();
    const auto key = qMakePair(Class, PropertyIndex);
    {
        std::lock_guard guard(t.Lock);
        auto it = t.Defaults.constFind(key);
        if (it != t.Defaults.constEnd())
            return it->get();
    }
    const QMetaProperty property = Class->property(PropertyIndex);
    std::optional<QByteArray> canonical;
    const QByteArray infoName = QByteArray("default:") + property.name();
    // The search starts at the class itself and goes on to its bases, so a subclass can declare
    // another default for an inherited property.
    const int info = Class->indexOfClassInfo(infoName.constData());
    if (info >= 0) {
        const QByteArray text(Class->classInfo(info).value());
        QString problem;
        try {
            const TTextValue value = ParseValueText(text);
            const TPropertyKind kind = KindOf(property);
            // Converting to the property's type and back checks that the text fits and settles its
            // spelling: "true" for a Boolean becomes "True", the form ScalarToText gives for a
            // live value.
            if (IsScalarKind(kind))
                canonical = FormatValueText(ScalarToText(property, TextToScalar(property, value)));
            else if ((kind == TPropertyKind::Object || kind == TPropertyKind::Method) && value.Kind == TTextValue::Ident
                     && value.Text.compare(u"nil", Qt::CaseInsensitive) == 0)
                canonical = QByteArray("nil");
            else
                problem = QString::fromLatin1(text);
        } catch (const Exception &e) {
            problem = e.Message();
        }
        // Throws before anything is stored, so a default that does not fit fails again at the next
        // request instead of being cached as "none".
        if (!problem.isEmpty())
            throw Exception(QStringLiteral("Declared default of %1.%2 does not fit: %3")
                                .arg(QLatin1String(Class->className()), QLatin1String(property.name()), problem));
    }
    std::lock_guard guard(t.Lock);
    auto it = t.Defaults.constFind(key); // another thread may have been first
    if (it == t.Defaults.constEnd())
        it = t.Defaults.insert(key, canonical ? std::make_shared<const QByteArray>(*canonical) : nullptr);
    return it->get();
}

// Collects problems rather than stopping at the first; an empty list means none were found.
// Properties declared as not stored may have any type.
QStringList CheckPublishedProperties(const QMetaObject *Class)
{
    QStringList problems;
    for (int i = PublishedBegin(Class); i < Class->propertyCount(); ++i) {
        const QMetaProperty property = Class->property(i);
        if (property.isStored() && KindOf(property) == TPropertyKind::Unsupported)
            problems.append(QStringLiteral("%1.%2 has a type the streams do not know: %3")
                                .arg(QLatin1String(Class->className()), QLatin1String(property.name()),
                                     QLatin1String(property.typeName())));
    }
    for (int i = 0; i < Class->classInfoCount(); ++i) {
        const QByteArray name(Class->classInfo(i).name());
        if (!name.startsWith("default:"))
            continue;
        // "default:" is 8 characters long, so "default:Width" leaves "Width".
        const QString property = QString::fromLatin1(name.mid(8));
        const int index = FindPublishedProperty(Class, property);
        if (index < 0) {
            problems.append(QStringLiteral("%1 declares a default for %2, which it does not publish")
                                .arg(QLatin1String(Class->className()), property));
            continue;
        }
        try {
            // Called for its checks alone; the result is dropped and a thrown message joins the
            // list.
            DeclaredDefault(Class, index);
        } catch (const Exception &e) {
            problems.append(e.Message());
        }
    }
    return problems;
}

bool IsDefaultValue(const QObject *Object, const QMetaProperty &Property)
{
    // Uses the object's real class, not the one that declared the property, so a default given by
    // a subclass applies. Without a declared default no value counts as default.
    const QByteArray *declared = DeclaredDefault(Object->metaObject(), Property.propertyIndex());
    if (!declared)
        return false;
    const TPropertyKind kind = KindOf(Property);
    if (IsScalarKind(kind))
        return *declared == FormatValueText(ScalarToText(Property, Property.read(Object)));
    if (kind == TPropertyKind::Object)
        return ObjectOf(Property.read(Object)) == nullptr;
    return false;
}

// An object belongs to another if it is its QObject child or names it as its stream owner.
// AssignPublishedProperties relies on this to tell parts, which it copies into, from references,
// which it shares.
bool IsSubObject(const QObject *Value, const QObject *Object)
{
    if (!Value || !Object)
        return false;
    if (Value->parent() == Object)
        return true;
    const auto *owned = dynamic_cast<const IStreamOwned *>(Value);
    return owned && owned->StreamOwner() == Object;
}

QObject *ObjectOf(const QVariant &Value)
{
    if (!Value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return nullptr;
    // Reads the stored pointer as QObject whatever class the variant names, so no conversion has
    // to be registered for that class.
    return *static_cast<QObject *const *>(Value.constData());
}

QVariant PointerVariant(const QMetaProperty &Property, QObject *Object)
{
    const QMetaObject *target = Property.metaType().metaObject();
    // The variant below takes the pointer's bytes without checking the class, so a mismatch has to
    // be caught here. A null object passes and gives a null pointer of the property's type.
    if (Object && target && !Object->metaObject()->inherits(target))
        InvalidValue(QStringLiteral("%1 (not a %2)").arg(Object->objectName(), QLatin1String(target->className())));
    // QObject is the first base of every QObject class, so the pointer needs no adjustment.
    return QVariant(Property.metaType(), &Object);
}

// Matches properties by name, so the two objects may be of different classes; a property the
// source lacks, or has with another kind, keeps its value in Dest.
void AssignPublishedProperties(QObject *Dest, const QObject *Source)
{
    if (!Dest || !Source || Dest == Source)
        return;
    const QMetaObject *destClass = Dest->metaObject();
    const QMetaObject *sourceClass = Source->metaObject();
    for (int i = PublishedBegin(destClass); i < destClass->propertyCount(); ++i) {
        const QMetaProperty to = destClass->property(i);
        const int from = FindPublishedProperty(sourceClass, QString::fromLatin1(to.name()));
        if (from < 0)
            continue;
        const QMetaProperty source = sourceClass->property(from);
        const TPropertyKind kind = KindOf(to);
        if (kind != KindOf(source) || !source.isReadable())
            continue;
        const QVariant value = source.read(Source);
        switch (kind) {
        case TPropertyKind::Collection:
        case TPropertyKind::Strings: {
            auto *target = qobject_cast<TPersistent *>(ObjectOf(to.read(Dest)));
            auto *origin = qobject_cast<TPersistent *>(ObjectOf(value));
            // Copies the contents and leaves Dest its own list object; nothing happens if either
            // side has none.
            if (target && origin)
                target->Assign(origin);
            break;
        }
        case TPropertyKind::Object: {
            QObject *target = ObjectOf(to.read(Dest));
            QObject *origin = ObjectOf(value);
            // When both sides hold a part of their own, the copy goes into the part, which also
            // works for a property without a setter. Otherwise Dest gets the same pointer as
            // Source, possibly null, and PointerVariant throws if the class does not suit.
            if (target && IsSubObject(target, Dest) && origin && IsSubObject(origin, Source))
                AssignPublishedProperties(target, origin);
            else if (to.isWritable())
                to.write(Dest, PointerVariant(to, origin));
            break;
        }
        case TPropertyKind::Unsupported:
            break;
        default:
            // An equal kind is not enough: short and int are both Integer, and two different
            // enumerations share a kind, so the exact types must agree before the value is
            // written.
            if (to.isWritable() && to.metaType() == source.metaType())
                to.write(Dest, value);
            break;
        }
    }
}

} // namespace platform
