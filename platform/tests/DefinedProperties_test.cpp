// Binary values a class defines beside its published properties: written after them only when
// the class has data, handed back to the class when read, and read errors like any other value.

#include "Components.h"
#include "ComponentReader.h"
#include "ComponentWriter.h"
#include "DefinedProperties.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

namespace {

// Has two published properties and two defined ones. Blob is written when FBlob has bytes, while
// Spare is listed but never offers data, so it only takes part in reading.
class TBlobHolder : public TComponent, public IDefinedBinaryProperties {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER FCount)
    Q_PROPERTY(QString Label MEMBER FLabel)
public:
    using TComponent::TComponent;

    QStringList DefinedBinaryProperties() const override { return {QStringLiteral("Blob"), QStringLiteral("Spare")}; }
    // No value means that the property is left out of the text altogether, which is different from
    // writing it as {}.
    std::optional<QByteArray> WriteDefinedProperty(const QString &Name) const override
    {
        if (Name == QLatin1String("Blob") && !FBlob.isEmpty())
            return FBlob;
        return std::nullopt;
    }
    void ReadDefinedProperty(const QString &Name, const QByteArray &Bytes) override
    {
        // Refusing before anything is stored leaves Read and FBlob as they were.
        if (Bytes.startsWith("bad"))
            throw Exception(QStringLiteral("not my format"));
        // Name is kept as it was handed over, so the test can see its spelling: the bytes 01 02
        // for blob are noted as "blob=0102". Both names store into FBlob, so the last one read
        // wins.
        Read << Name + u'=' + QString::fromLatin1(Bytes.toHex());
        FBlob = Bytes;
    }

    int FCount = 0;
    QString FLabel;
    QByteArray FBlob;
    QStringList Read;
};

TEST(DefinedProperties, WrittenAfterThePublishedOnesOnlyWithData)
{
    TBlobHolder holder;
    holder.setObjectName(QStringLiteral("Holder"));
    holder.FCount = 2;
    // An empty Label is still written, whereas an empty Blob leaves no line at all.
    EXPECT_EQ(WriteComponentText(&holder), QByteArray("object Holder: TBlobHolder\r\n  Count = 2\r\n  Label = ''\r\nend\r\n"));

    holder.FBlob = QByteArray::fromHex("00FF10");
    EXPECT_EQ(WriteComponentText(&holder),
              QByteArray("object Holder: TBlobHolder\r\n  Count = 2\r\n  Label = ''\r\n  Blob = {00FF10}\r\nend\r\n"));

    // Long data goes 32 bytes a line and reads back whole.
    holder.FBlob = QByteArray(70, '\x5A');
    const QByteArray text = WriteComponentText(&holder);
    // 32 bytes make 64 hex digits. The expected line is built from 64 fives by turning each pair
    // into 5A, and the 70 bytes end up as lines of 32, 32 and 6.
    EXPECT_TRUE(text.contains("  Blob = {\r\n    " + QByteArray(64, '5').replace("55", "5A") + "\r\n")) << text.constData();
    TBlobHolder read;
    ReadComponentText(&read, text);
    EXPECT_EQ(read.FBlob, holder.FBlob);
    EXPECT_EQ(read.FCount, 2);
}

TEST(DefinedProperties, ReadingHandsTheBytesBackAndReportsErrors)
{
    TBlobHolder holder;
    // The name reaches the class as the text spells it, in lower case here. Empty braces are a
    // value too, and hand over zero bytes.
    ReadComponentText(&holder, "object H: TBlobHolder\r\n  blob = {0102}\r\n  Spare = {}\r\nend\r\n");
    EXPECT_EQ(holder.Read, (QStringList{"blob=0102", "Spare="})) << "names compare ignoring case";

    QStringList errors;
    TReadOptions options;
    // Answering Yes makes the reader skip the failed property and go on with the next.
    options.OnError = [&](const QString &Message) {
        errors << Message;
        return TReadErrorAnswer::Yes;
    };
    // The three failures come from different places: a string where bytes are needed, the
    // exception thrown by the class for 62 61 64 ("bad"), and a name that is neither published nor
    // defined. Errors arrive in the order of the text.
    ReadComponentText(&holder,
                      "object H: TBlobHolder\r\n  Blob = 'text'\r\n  Blob = {626164}\r\n  Other = {01}\r\n  Count = 5\r\nend\r\n",
                      options);
    ASSERT_EQ(errors.size(), 3) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains("Invalid property value"));
    EXPECT_TRUE(errors[1].contains("not my format"));
    EXPECT_TRUE(errors[2].contains("Property Other does not exist"));
    EXPECT_EQ(holder.FCount, 5) << "reading went on";

    // Binary data for a published property is still read and dropped.
    ReadComponentText(&holder, "object H: TBlobHolder\r\n  Label = {41}\r\nend\r\n");
    EXPECT_EQ(holder.FLabel, QString());
}

} // namespace

#include "DefinedProperties_test.moc"
