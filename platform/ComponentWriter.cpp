/*
 * Builds a component text tree from a live object by walking its Qt meta-object, then has the
 * formatter turn that tree into bytes. ComponentToText settles the root and starts a Writer;
 * Object builds one node and calls itself for child components, while Properties and Collection
 * call each other for nested values. The root stays the same through the whole recursion, since
 * references are named relative to it. Line numbers in the tree stay 0 because nothing here was
 * parsed.
 */
#include "ComponentWriter.h"

#include "Collections.h"
#include "Components.h"
#include "DefinedProperties.h"
#include "Methods.h"
#include "PublishedProperties.h"
#include "StringList.h"

namespace platform {

namespace {

class Writer {
public:
    explicit Writer(const QObject *root) : root(root) {}

    TTextObject Object(const QObject *object) const
    {
        TTextObject text;
        // A missing or invalid name leaves Name empty, and the object is still written.
        if (IsValidIdent(object->objectName()))
            text.Name = object->objectName();
        text.ClassName = QString::fromLatin1(object->metaObject()->className());
        Properties(object, QString(), text.Properties);
        // A property for which WriteDefinedProperty returns no value is left out; an empty array
        // is still pushed.
        if (const auto *defined = dynamic_cast<const IDefinedBinaryProperties *>(object))
            for (const QString &name : defined->DefinedBinaryProperties())
                if (std::optional<QByteArray> bytes = defined->WriteDefinedProperty(name)) {
                    TTextValue value;
                    value.Kind = TTextValue::Binary;
                    value.Bytes = std::move(*bytes);
                    text.Properties.push_back({name, std::move(value), 0});
                }
        if (const auto *component = qobject_cast<const TComponent *>(object))
            component->GetChildren([&](TComponent *child) { text.Children.push_back(Object(child)); }, const_cast<QObject *>(root));
        return text;
    }

private:
    // Appends to out rather than returning a list, so that a sub-object's properties land beside
    // its owner's under a longer prefix.
    void Properties(const QObject *object, const QString &prefix, std::vector<TTextProperty> &out) const
    {
        const QMetaObject *cls = object->metaObject();
        for (int i = PublishedBegin(cls); i < cls->propertyCount(); ++i) {
            const QMetaProperty property = cls->property(i);
            if (!property.isStored() || !property.isReadable())
                continue;
            const QString name = prefix + QLatin1String(property.name());
            const TPropertyKind kind = KindOf(property);
            switch (kind) {
            case TPropertyKind::Unsupported:
                break;
            case TPropertyKind::Collection:
                // A collection is pushed even when it has no items, unlike a string list, and
                // without a default check.
                if (const auto *collection = qobject_cast<const TCollection *>(ObjectOf(property.read(object))))
                    out.push_back({name, Collection(collection), 0});
                break;
            case TPropertyKind::Strings:
                if (const auto *list = qobject_cast<const TStrings *>(ObjectOf(property.read(object))); list && list->Count() > 0) {
                    TTextValue value;
                    value.Kind = TTextValue::List;
                    for (int line = 0; line < list->Count(); ++line)
                        value.Elements.push_back(TTextValue::OfString(list->Get(line)));
                    out.push_back({name + QStringLiteral(".Strings"), std::move(value), 0});
                }
                break;
            case TPropertyKind::Method: {
                const TMethod method = property.read(object).value<TMethod>();
                if (!method.Name().isEmpty())
                    out.push_back({name, TTextValue::OfIdent(method.Name()), 0});
                break;
            }
            case TPropertyKind::Object: {
                const QObject *value = ObjectOf(property.read(object));
                // A sub-object is flattened instead of referenced: Font with a changed Style gives
                // the prefix "Font." and the entry Font.Style. No entry is written for Font
                // itself, so it needs no setter.
                if (value && IsSubObject(value, object)) {
                    Properties(value, name + u'.', out);
                } else if (value && !IsValidIdent(value->objectName())) {
                    // a component without a name cannot be referred to in text
                } else if (property.isWritable() && !IsDefaultValue(object, property)) {
                    // A null reference gets here only when it differs from the default, and nil
                    // records that.
                    out.push_back({name, TTextValue::OfIdent(value ? ReferenceName(value) : QStringLiteral("nil")), 0});
                }
                break;
            }
            default:
                if (property.isWritable() && !IsDefaultValue(object, property))
                    out.push_back({name, ScalarToText(property, property.read(object)), 0});
                break;
            }
        }
    }

    // Every item yields an entry, even one with no properties to write, so item count and order
    // are kept. The prefix starts empty because names inside an item are relative to it.
    TTextValue Collection(const TCollection *collection) const
    {
        TTextValue value;
        value.Kind = TTextValue::Collection;
        for (int i = 0; i < collection->Count(); ++i) {
            TTextItem item;
            Properties(collection->Items(i), QString(), item.Properties);
            value.Items.push_back(std::move(item));
        }
        return value;
    }

    // Looks one parent up only: with root Form1, its child Edit1 gives Edit1, while Edit1 inside
    // Frame1 gives Frame1.Edit1. A value with no parent, or with an unnamed one, gets its bare
    // name.
    QString ReferenceName(const QObject *value) const
    {
        if (value == root || value->parent() == root || !value->parent() || value->parent()->objectName().isEmpty())
            return value->objectName();
        return value->parent()->objectName() + u'.' + value->objectName();
    }

    const QObject *root;
};

} // namespace

TTextObject ComponentToText(const QObject *Component, const QObject *Root)
{
    if (!Root)
        Root = Component->parent() ? Component->parent() : Component;
    return Writer(Root).Object(Component);
}

QByteArray WriteComponentText(const QObject *Component, const QObject *Root)
{
    return FormatComponentText(ComponentToText(Component, Root));
}

} // namespace platform
