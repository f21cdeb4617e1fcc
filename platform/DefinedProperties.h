#pragma once
// Data that a class streams beyond its published properties, as binary values of the component
// text ("Name = {0A0B...}"). The writer asks a class implementing this interface for the bytes of
// each property it names, after the published properties; the reader hands the bytes of a value
// of such a name back to it. The bytes are the class's own format; the stream only carries them.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

class IDefinedBinaryProperties {
public:
    virtual ~IDefinedBinaryProperties() = default;
    // The defined property names, in writing order.
    virtual QStringList DefinedBinaryProperties() const = 0;
    // The bytes to write for Name; nothing is written for an empty optional.
    virtual std::optional<QByteArray> WriteDefinedProperty(const QString &Name) const = 0;
    // Takes the bytes read for Name; an exception is a read error of that value.
    virtual void ReadDefinedProperty(const QString &Name, const QByteArray &Bytes) = 0;
};

} // namespace platform
