/*
 * Turns a parsed component text into live objects by walking its tree and setting published
 * properties through Qt's meta-object system. ReadComponentText parses the whole text, picks the
 * root and the method table, and hands over to a Reader that lives for that one read. ReadObject
 * handles the properties of an object and then its children, ReadChild finds or creates each
 * child, and ReadProperty chooses by property kind how a value is stored. Component references
 * wait in a list of fixups until the whole tree has been read; after that the loading flags are
 * cleared and Loaded is called.
 */
#include "ComponentReader.h"

#include "ClassRegistry.h"
#include "Collections.h"
#include "Components.h"
#include "DefinedProperties.h"
#include "PublishedProperties.h"
#include "StringList.h"

#include <QPointer>
#include <vector>

namespace platform {

namespace {

// A component reference waiting for its name to be resolved. Holder becomes null when its object
// is deleted, and PropertyIndex is the absolute index in the holder's meta-object, so no pointer
// to a possibly dead object is kept.
struct Fixup {
    QPointer<QObject> Holder;
    int PropertyIndex = -1;
    QString Name;
    QString Path; // for the error message
    int Line = 0;
};

class Reader {
public:
    Reader(QObject *root, const TMethodTable *methods, const TReadErrorHandler &onError)
        : root(root), methods(methods), onError(onError)
    {
    }

    void Read(QObject *component, const TTextObject &text)
    {
        try {
            ReadObject(component, text, nullptr, Label(component, text), !text.Name.isEmpty());
            ResolveFixups();
        } catch (...) {
            // A stopped read still takes the surviving components out of the loading state, but
            // does not call Loaded on them.
            for (const QPointer<TComponent> &c : loaded)
                if (c)
                    c->SetLoading(false);
            throw;
        }
        for (const QPointer<TComponent> &c : loaded)
            if (c)
                c->SetLoading(false);
        // A separate pass, so that the first Loaded runs after all components of this read have
        // left the loading state. The QPointers turn null for components deleted on the way,
        // including by an earlier Loaded.
        for (const QPointer<TComponent> &c : loaded)
            if (c)
                c->Loaded();
    }

private:
    static QString Label(const QObject *object, const TTextObject &text)
    {
        if (!text.Name.isEmpty())
            return text.Name;
        if (!object->objectName().isEmpty())
            return object->objectName();
        return QString::fromLatin1(object->metaObject()->className());
    }

    // Runs one step; a failure goes to the handler, which decides whether reading goes on.
    template <class Step>
    void Guarded(const QString &path, int line, Step &&step)
    {
        try {
            step();
        } catch (const EReadError &) {
            // The decision to stop was already made deeper down; catching this as a plain
            // Exception would ask the handler a second time.
            throw;
        } catch (const EParserError &) {
            throw;
        } catch (const Exception &e) {
            Error(QStringLiteral("Error reading %1: %2").arg(path, e.Message()), line);
        }
    }

    // Returns when reading may go on, so callers must then skip the failed part themselves;
    // otherwise it throws. After an All answer, later errors return from here unreported.
    void Error(const QString &message, int line)
    {
        const QString full = line > 0 ? QStringLiteral("%1 (line %2)").arg(message).arg(line) : message;
        if (ignoreAll)
            return;
        if (!onError)
            throw EReadError(full);
        switch (onError(full)) {
        case TReadErrorAnswer::Yes:
            return;
        case TReadErrorAnswer::All:
            ignoreAll = true;
            return;
        case TReadErrorAnswer::No:
            throw EReadError(full);
        }
    }

    void ReadObject(QObject *object, const TTextObject &text, TComponent *parentComponent, const QString &path, bool applyName)
    {
        auto *component = qobject_cast<TComponent *>(object);
        if (component) {
            component->SetLoading(true);
            // An existing component can be named more than once in the text; listing it once keeps
            // Loaded to one call.
            if (!loaded.contains(component))
                loaded.append(component);
            if (applyName)
                Guarded(path, text.Line, [&] { component->SetName(text.Name); });
            if (parentComponent)
                component->SetParentComponent(parentComponent);
        }
        for (const TTextProperty &property : text.Properties)
            Guarded(path + u'.' + property.Name, property.Line, [&] { ReadProperty(object, property.Name, property.Value, path); });
        for (const TTextObject &child : text.Children)
            ReadChild(component, child, path);
    }

    void ReadChild(TComponent *parentComponent, const TTextObject &text, const QString &parentPath)
    {
        const QString path = text.Name.isEmpty() ? parentPath + u'.' + text.ClassName : text.Name;
        if (text.Kind != TTextObject::Object) {
            QObject *existing = FindComponent(root, text.Name);
            if (!existing) {
                Error(QStringLiteral("Error reading %1: Component %2 not found").arg(parentPath, text.Name), text.Line);
                return;
            }
            ReadObject(existing, text, parentComponent, path, false);
            return;
        }
        const TComponentClass *cls = FindClass(text.ClassName);
        if (!cls) {
            Error(QStringLiteral("Error reading %1: Class %2 not found").arg(parentPath, text.ClassName), text.Line);
            return;
        }
        TComponent *created = nullptr;
        // When creating fails and the handler lets reading go on, created stays null and the
        // object is skipped with all its children.
        Guarded(parentPath, text.Line, [&] { created = cls->Create(root); });
        if (!created)
            return;
        // Turns null when the component is deleted. After a failed SetName the component is
        // already gone, and if Error then throws, the outer catch deletes a null pointer instead
        // of freeing the object again.
        QPointer<TComponent> guard(created);
        try {
            created->SetLoading(true);
            try {
                created->SetName(text.Name);
            } catch (const Exception &e) {
                // A nameless copy would be useless; the whole object is skipped.
                delete created;
                Error(QStringLiteral("Error reading %1: %2").arg(path, e.Message()), text.Line);
                return;
            }
            ReadObject(created, text, parentComponent, path, false);
        } catch (...) {
            // A read that stops keeps what was completely read, never a half-read object.
            delete guard.data();
            throw;
        }
    }

    // Walks a dotted name down to the object that holds the last segment, then stores the value
    // there. For Font.Size the loop enters the Font sub-object and Size is looked up on that; a
    // name without dots skips the loop. Failures are thrown as plain Exception, which the caller's
    // Guarded reports with path and line.
    void ReadProperty(QObject *object, const QString &name, const TTextValue &value, const QString &path)
    {
        const QStringList segments = name.split(u'.');
        // Defined names come first and win over a published property of the same name; only an
        // undotted name can be one.
        if (segments.size() == 1)
            if (auto *defined = dynamic_cast<IDefinedBinaryProperties *>(object))
                if (defined->DefinedBinaryProperties().contains(name, Qt::CaseInsensitive)) {
                    if (value.Kind != TTextValue::Binary)
                        throw Exception(QStringLiteral("Invalid property value"));
                    defined->ReadDefinedProperty(name, value.Bytes);
                    return;
                }
        QObject *target = object;
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            const QMetaProperty property = Published(target, segments[i]);
            const TPropertyKind kind = KindOf(property);
            // For Lines.Strings the walk ends at Lines, because Strings is not looked up as a
            // property but marks the contents of the list. It has this meaning only as the last
            // segment.
            if (kind == TPropertyKind::Strings && i + 2 == segments.size()
                && segments.last().compare(u"Strings", Qt::CaseInsensitive) == 0) {
                auto *list = qobject_cast<TStrings *>(ObjectOf(property.read(target)));
                if (!list)
                    throw Exception(QStringLiteral("Property %1 holds no string list").arg(segments[i]));
                ReadStrings(list, value);
                return;
            }
            QObject *sub = kind == TPropertyKind::Object ? ObjectOf(property.read(target)) : nullptr;
            if (!IsSubObject(sub, target))
                throw Exception(QStringLiteral("Property %1 has no sub-property %2").arg(segments[i], segments[i + 1]));
            target = sub;
        }
        // Looked up before the binary check, so an unknown name is an error even when its data
        // would be dropped.
        const QMetaProperty property = Published(target, segments.last());
        if (value.Kind == TTextValue::Binary)
            return; // binary data of a published property has no reader: read and dropped
        switch (const TPropertyKind kind = KindOf(property)) {
        case TPropertyKind::Collection: {
            auto *collection = qobject_cast<TCollection *>(ObjectOf(property.read(target)));
            if (!collection || value.Kind != TTextValue::Collection)
                throw Exception(QStringLiteral("Invalid property value"));
            ReadCollection(collection, value, path + u'.' + name);
            return;
        }
        case TPropertyKind::Strings:
            throw Exception(QStringLiteral("Invalid property value (a string list is read as %1.Strings)").arg(segments.last()));
        case TPropertyKind::Method:
            ReadMethod(target, property, value);
            return;
        case TPropertyKind::Object:
            ReadReference(target, property, value, path + u'.' + name);
            return;
        case TPropertyKind::Unsupported:
            throw Exception(QStringLiteral("Property %1 cannot be read").arg(segments.last()));
        default:
            Q_UNUSED(kind);
            if (!property.isWritable())
                throw Exception(QStringLiteral("Property %1 is read-only").arg(segments.last()));
            if (!property.write(target, TextToScalar(property, value)))
                throw Exception(QStringLiteral("Invalid property value"));
            return;
        }
    }

    static QMetaProperty Published(const QObject *object, const QString &name)
    {
        const int index = FindPublishedProperty(object->metaObject(), name);
        if (index < 0)
            throw Exception(QStringLiteral("Property %1 does not exist").arg(name));
        return object->metaObject()->property(index);
    }

    static void ReadStrings(TStrings *list, const TTextValue &value)
    {
        if (value.Kind != TTextValue::List)
            throw Exception(QStringLiteral("Invalid property value"));
        // All elements are checked before the list is touched, so one bad element leaves the old
        // strings as they were.
        QStringList lines;
        for (const TTextValue &element : value.Elements) {
            if (element.Kind != TTextValue::String)
                throw Exception(QStringLiteral("Invalid property value (a string list holds strings)"));
            lines.append(element.Text);
        }
        list->BeginUpdate();
        try {
            list->Clear();
            list->AddStrings(lines);
        } catch (...) {
            list->EndUpdate();
            throw;
        }
        list->EndUpdate();
    }

    void ReadCollection(TCollection *collection, const TTextValue &value, const QString &path)
    {
        // The file's items replace the current ones, also when the file has none.
        collection->BeginUpdate();
        try {
            collection->Clear();
            int index = 0;
            for (const TTextItem &item : value.Items) {
                TCollectionItem *created = collection->Add();
                const QString itemPath = QStringLiteral("%1[%2]").arg(path).arg(index++);
                // Each property is guarded on its own, so if the handler allows it a bad one is
                // skipped while its item and the rest of the collection are still read. Paths
                // count items from 0, as in Columns[0].Width.
                for (const TTextProperty &property : item.Properties)
                    Guarded(itemPath + u'.' + property.Name, property.Line,
                            [&] { ReadProperty(created, property.Name, property.Value, itemPath); });
            }
        } catch (...) {
            // Closes the update block before the error travels on; otherwise the collection would
            // go on holding back its updates.
            collection->EndUpdate();
            throw;
        }
        collection->EndUpdate();
    }

    void ReadMethod(QObject *target, const QMetaProperty &property, const TTextValue &value)
    {
        if (value.Kind != TTextValue::Ident)
            throw Exception(QStringLiteral("Invalid property value"));
        // nil skips the lookup and stores this default TMethod; with no method table, any other
        // name counts as not found.
        TMethod method;
        if (value.Text.compare(u"nil", Qt::CaseInsensitive) != 0) {
            const TMethod *found = methods ? methods->Find(value.Text) : nullptr;
            if (!found)
                throw Exception(QStringLiteral("Method %1 not found").arg(value.Text));
            method = *found;
        }
        if (!property.write(target, QVariant::fromValue(method)))
            throw Exception(QStringLiteral("Invalid property value"));
    }

    void ReadReference(QObject *target, const QMetaProperty &property, const TTextValue &value, const QString &path)
    {
        QObject *current = ObjectOf(property.read(target));
        // A sub-object is edited in place through dotted names, so the property itself takes no
        // value, not even nil.
        if (current && IsSubObject(current, target))
            throw Exception(QStringLiteral("Invalid property value (%1 is set through its sub-properties)")
                                .arg(QLatin1String(property.name())));
        if (value.Kind != TTextValue::Ident)
            throw Exception(QStringLiteral("Invalid property value"));
        if (!property.isWritable())
            throw Exception(QStringLiteral("Property %1 is read-only").arg(QLatin1String(property.name())));
        if (value.Text.compare(u"nil", Qt::CaseInsensitive) == 0) {
            property.write(target, PointerVariant(property, nullptr));
            return;
        }
        // Names may refer to components further down the text: resolved at the end.
        fixups.push_back({target, property.propertyIndex(), value.Text, path, value.Line});
    }

    // Looks for the first part among the root's components, then at the root itself, then at all
    // objects below it by object name; each further part is looked up inside the last one found.
    // Data1.Query1 thus finds Data1 first and Query1 within it, and null comes back as soon as a
    // part is missing.
    QObject *Resolve(const QString &name) const
    {
        const QStringList parts = name.split(u'.');
        QObject *found = FindComponent(root, parts.first());
        if (!found && root->objectName().compare(parts.first(), Qt::CaseInsensitive) == 0)
            found = root;
        if (!found) {
            const QList<QObject *> all = root->findChildren<QObject *>();
            for (QObject *o : all)
                if (o->objectName().compare(parts.first(), Qt::CaseInsensitive) == 0) {
                    found = o;
                    break;
                }
        }
        for (qsizetype i = 1; found && i < parts.size(); ++i)
            found = FindComponent(found, parts[i]);
        return found;
    }

    // Runs while the components are still marked as loading, so reference setters see the same
    // state as the other setters did.
    void ResolveFixups()
    {
        for (const Fixup &fixup : fixups) {
            // The holder can be gone by now, for instance an item of a collection that the text
            // gave twice, since the second reading clears the first items.
            if (!fixup.Holder)
                continue;
            Guarded(fixup.Path, fixup.Line, [&] {
                QObject *found = Resolve(fixup.Name);
                if (!found)
                    throw Exception(QStringLiteral("Component %1 not found").arg(fixup.Name));
                const QMetaProperty property = fixup.Holder->metaObject()->property(fixup.PropertyIndex);
                if (!property.write(fixup.Holder, PointerVariant(property, found)))
                    throw Exception(QStringLiteral("Invalid property value"));
            });
        }
    }

    QObject *root;
    const TMethodTable *methods;
    const TReadErrorHandler &onError;
    bool ignoreAll = false;
    QList<QPointer<TComponent>> loaded;
    std::vector<Fixup> fixups;
};

} // namespace

void ReadComponentText(QObject *Component, QByteArrayView Text, const TReadOptions &Options)
{
    const TTextObject text = ParseComponentText(Text);
    QObject *root = Options.Root ? Options.Root : (Component->parent() ? Component->parent() : Component);
    const TMethodTable *methods = Options.Methods;
    if (!methods)
        if (const auto *provider = dynamic_cast<const IMethodProvider *>(root))
            methods = provider->MethodTable();
    Reader(root, methods, Options.OnError).Read(Component, text);
}

} // namespace platform
