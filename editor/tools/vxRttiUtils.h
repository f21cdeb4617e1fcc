#pragma once
// Reading, writing and copying published properties by name and by dotted path, in the text form
// the property manager keeps in settings files:
//
//   integer, 64-bit integer   decimal (colours too: 255, not clRed)
//   character                 the character itself (a QChar property)
//   enumeration               the member name; Booleans True and False
//   set                       member names joined by "," without blanks or brackets ("a,b"; empty
//                             set: empty text), unlike the stream form "[a, b]"
//   float                     general form, up to 15 significant digits, always with "."; read
//                             with "." or the locale's decimal separator
//   string, variant           the text itself
//
// A component here is a TComponent or a widget (controls and forms own their parts the same way):
// its owner is its parent, and the components it owns are its children found by name.

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringView>

#include <vector>

namespace vxrtti {

// The kinds of published property values, as far as copying and storing tell them apart.
enum TTypeKind {
    tkUnknown,     // records, points, pointers to non-objects ...: never copied or stored
    tkInteger,     // integers up to 32 bits, unsigned too, colours and charsets
    tkChar,        // QChar
    tkEnumeration, // Q_ENUM and bool
    tkFloat,       // float, double
    tkString,      // QString
    tkSet,         // Q_FLAG
    tkClass,       // pointer to a QObject class (sub-objects, collections, string lists, references)
    tkMethod,      // event (TMethod)
    tkVariant,     // QVariant
    tkInt64,       // 64-bit integers
};

TTypeKind PropKind(const QMetaProperty &Prop);

// The published property of Obj named Name (ignoring case); false when it has none.
bool FindProp(const QObject *Obj, QStringView Name, QMetaProperty &Prop);

// The object held by an object-typed property; null for other kinds or an empty reference.
QObject *GetObjectProp(const QObject *Obj, const QMetaProperty &Prop);

// The value of a property in the text form above. Raises Exception for a kind without one.
QString GetPropText(const QObject *Obj, const QMetaProperty &Prop);
// Sets a property from its text form; a character property takes the first character. Raises
// Exception when the text does not convert (the property keeps its value then).
void SetPropText(QObject *Obj, const QMetaProperty &Prop, const QString &Text);

// Published properties of Obj whose kind is in Kinds, sorted by name (ignoring case).
std::vector<QMetaProperty> GetPropList(const QObject *Obj, std::initializer_list<TTypeKind> Kinds);

bool IsComponent(const QObject *Obj);
// The component named Name (ignoring case) among those Owner owns, or null.
QObject *FindOwnedComponent(const QObject *Owner, QStringView Name);

// Resolves a dotted path from Start: every element but the last names an object (an object
// property, Name[i] for item i of a collection property, "Owner", or a component owned by the
// root (first element only; a widget root also reaches every control inside it, as a form owns
// all its controls) or by the current component); the last one is left in Path as the
// property name, unless it too names an object (Path then becomes empty). Null when an element
// reaches nothing. Raises Exception for an index that is not a number.
QObject *ResolvePath(QObject *Start, QObject *Root, QString &Path);

// Copies the property Path from Source to Dest, both resolved without a root. Nothing happens
// when either side does not resolve, the name is missing on either side, the declared types
// differ, or the kind is not copied (events, unknown kinds). Object properties are written
// through the target's setter, which copies the contents. Returns whether a value was written.
bool CopyPropPath(QObject *Dest, QObject *Source, const QString &Path);

} // namespace vxrtti
