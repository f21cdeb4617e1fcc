#pragma once
// Published properties as the streams, Assign and property managers see them. Hot paths never
// come here: they read plain members.
//
// Published = every Q_PROPERTY declared below QObject (objectName is the component's Name and is
// streamed in the object header instead), in declaration order, base classes first. A property
// with STORED false is never written. Property names are found ignoring case.
//
// Declared defaults: Q_CLASSINFO("default:<Property>", "<value in stream text form>"), e.g.
//     Q_CLASSINFO("default:BgColor", "clNone")
//     Q_CLASSINFO("default:FormatFlags", "[ffBold, ffItalic]")
//     Q_CLASSINFO("default:MenuPlainText", "'Plain Text'")
//     Q_CLASSINFO("default:SyntAnalyzer", "nil")          (a component reference)
// A derived class may redeclare a default. A value equal to its declared default is not written;
// a property without a declared default is always written (a component reference that is nil
// then as nil). Event properties (TMethod, Methods.h) are written only when bound. Collections
// are always written; string lists only when they hold a line; owned sub-objects as their
// non-default dotted sub-properties. Defaults are parsed once per class and property.
//
// How a value type maps to the text form:
//   bool                      True / False
//   integer types             decimal (hex $FF accepted when read)
//   float, double             fixed point with a point; float carries the suffix s
//   QString                   string literal
//   TColor, TFontCharset      the name from platform/TColor.h when there is one, else the number
//   Q_ENUM type               member name
//   Q_FLAG type               [member, member] (single-bit members in declaration order)
//   TMethod                   method name of the root's owner
//   TCollection *             < item ... end >
//   TStrings *                Name.Strings = ( 'line' ... )
//   other QObject subclass *  parent() is the holder: owned sub-object (Font.Name = ...);
//                             otherwise a component reference written as its name
//
// Enumerations and sets may be declared in the class (Q_ENUM/Q_FLAG) or in a namespace
// (Q_ENUM_NS/Q_FLAG_NS). A set property of a Q_FLAG declared in the same class needs READ and
// WRITE functions: moc cannot generate MEMBER access for it.

#include "ComponentText.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace platform {

enum class TPropertyKind {
    Unsupported, Boolean, Integer, Unsigned, Float, String, Color, Charset, Enumeration, Set,
    Method, Collection, Strings, Object
};

TPropertyKind KindOf(const QMetaProperty &Property);

// Index range of the published properties of a class: [PublishedBegin(), propertyCount()).
int PublishedBegin();
// The same for one class: the properties declared below its nearest base class from the Qt
// library (QObject for components, QAbstractScrollArea for a control built on it), so that a
// widget publishes only what it declares itself.
int PublishedBegin(const QMetaObject *Class);
// The published property of that name (ignoring case), or -1.
int FindPublishedProperty(const QMetaObject *Class, QStringView Name);

// Whether a scalar, method or reference kind can be written from text.
bool IsScalarKind(TPropertyKind Kind);

// Text form of a scalar property value (Boolean ... Set kinds).
TTextValue ScalarToText(const QMetaProperty &Property, const QVariant &Value);
// Value of a scalar property from its text form; raises Exception ("Invalid property value ...").
QVariant TextToScalar(const QMetaProperty &Property, const TTextValue &Value);

// The declared default of a property in its canonical text form, or null when none is declared.
// Raises Exception when the class declares a default that does not fit the property.
const QByteArray *DeclaredDefault(const QMetaObject *Class, int PropertyIndex);
// What would keep a class from streaming as declared: a stored property of a type the streams do
// not know (for instance a pointer to a class that was incomplete where moc's output was
// compiled), a default naming no published property, or a default that does not fit its
// property. Empty when all is well; tests of streamed classes call it.
QStringList CheckPublishedProperties(const QMetaObject *Class);
// True when the property of Object has a declared default and its value equals it.
bool IsDefaultValue(const QObject *Object, const QMetaProperty &Property);

// Implemented by an object that streams write inside the component that owns it although it is no
// QObject child of it (a top-level window owned by a non-widget component).
class IStreamOwned {
public:
    virtual ~IStreamOwned() = default;
    virtual const QObject *StreamOwner() const = 0;
};
// Whether Value is a sub-object of Object: its child, or an IStreamOwned that names it.
bool IsSubObject(const QObject *Value, const QObject *Object);

// The QObject held by a pointer-typed property value (null for other values).
QObject *ObjectOf(const QVariant &Value);
// A QVariant of the property's pointer type holding Object (which must inherit that class).
QVariant PointerVariant(const QMetaProperty &Property, QObject *Object);

// Copies every published property that Dest and Source share by name: scalars and methods by
// value, references as the same pointer, collections and string lists with Assign, owned
// sub-objects property by property.
void AssignPublishedProperties(QObject *Dest, const QObject *Source);

} // namespace platform
