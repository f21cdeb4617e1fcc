#pragma once
// The component text form as a tree: parsing it from bytes and formatting it back.
//
//   object SyntAnal1: TLibSyntAnalyzer        objects, with optional name and [position]
//     Formats = <                             collections: item [order] ... end
//       item
//         DisplayName = 'Comment'
//         Font.Style = [fsItalic]             dotted sub-properties, sets
//       end>
//     SampleText.Strings = (                  lists
//       'line 1'
//       'it'#39's')                           strings: quoted runs and #code units
//   end
//
// Keywords compare ignoring case. The formatter writes pure ASCII with CR LF line ends and
// two blanks per level; strings longer than 64 characters go on their own lines in pieces of
// at most 64 characters joined by " +". The parser accepts everything the formatter writes,
// lines ended by LF alone, and raw 8-bit bytes inside quotes (decoded by DecodeEightBit).

#include "Exception.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace platform {

// A syntax error in a component text; the message ends with " on line N".
class EParserError : public Exception {
public:
    using Exception::Exception;
};

struct TTextItem;

struct TTextValue {
    enum TKind { Integer, Float, String, Ident, Set, List, Collection, Binary };
    TKind Kind = Integer;
    qint64 IntValue = 0;
    double FloatValue = 0;
    char FloatSuffix = 0;            // 0, 's' single, 'c' currency, 'd' date
    QString Text;                    // String and Ident (dotted identifiers keep their dots)
    QStringList Names;               // Set members
    std::vector<TTextValue> Elements; // List
    std::vector<TTextItem> Items;    // Collection
    QByteArray Bytes;                // Binary
    int Line = 0;

    static TTextValue OfInteger(qint64 v);
    static TTextValue OfString(QString s);
    static TTextValue OfIdent(QString s);
    static TTextValue OfSet(QStringList names);
    static TTextValue OfFloat(double v, char suffix = 0);
};

struct TTextProperty {
    QString Name; // dotted path, as Font.Name
    TTextValue Value;
    int Line = 0;
};

struct TTextItem {
    std::optional<qint64> Order;
    std::vector<TTextProperty> Properties;
    int Line = 0;
};

struct TTextObject {
    enum TKind { Object, Inherited, Inline };
    TKind Kind = Object;
    QString Name;
    QString ClassName;
    std::optional<qint64> Position;
    std::vector<TTextProperty> Properties;
    std::vector<TTextObject> Children;
    int Line = 0;
};

// Parses one object (trailing blanks allowed, nothing else). Raises EParserError.
TTextObject ParseComponentText(QByteArrayView Text);
// Parses one value, as written after "Name = ". Raises EParserError.
TTextValue ParseValueText(QByteArrayView Text);

QByteArray FormatComponentText(const TTextObject &Object);
QByteArray FormatValueText(const TTextValue &Value);

// Decodes raw bytes found inside quotes with the 8-bit code page of stream files.
QString DecodeEightBit(QByteArrayView Bytes);

} // namespace platform
