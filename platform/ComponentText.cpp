/*
 * Converts between the text form of components and a tree of TTextObject and TTextValue. Parser is
 * a recursive descent over the bytes: Object reads properties through Property and Value and calls
 * itself for nested objects, while one position and one line counter move forward through the
 * text. A syntax error throws EParserError with the current line, so no partial tree is returned.
 * Formatter walks the tree the other way and appends to a single byte buffer, taking the
 * indentation level as an argument. The free functions at the end are the entry points, and each
 * makes a fresh Parser or Formatter.
 */
#include "ComponentText.h"

#include <charconv>
#include <cmath>

namespace platform {

TTextValue TTextValue::OfInteger(qint64 v)
{
    TTextValue value;
    value.Kind = Integer;
    value.IntValue = v;
    return value;
}

TTextValue TTextValue::OfString(QString s)
{
    TTextValue value;
    value.Kind = String;
    value.Text = std::move(s);
    return value;
}

TTextValue TTextValue::OfIdent(QString s)
{
    TTextValue value;
    value.Kind = Ident;
    value.Text = std::move(s);
    return value;
}

TTextValue TTextValue::OfSet(QStringList names)
{
    TTextValue value;
    value.Kind = Set;
    value.Names = std::move(names);
    return value;
}

TTextValue TTextValue::OfFloat(double v, char suffix)
{
    TTextValue value;
    value.Kind = Float;
    value.FloatValue = v;
    value.FloatSuffix = suffix;
    return value;
}

QString DecodeEightBit(QByteArrayView Bytes)
{
    // Windows-1252; the five unassigned bytes map to the C1 controls of the same number,
    // as the system's own conversion does.
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString result(Bytes.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (char c : Bytes) {
        // char may be signed, and a negative value would miss the range test and spoil the table
        // index. Only 0x80 to 0x9F go through the table, as indexes 0 to 31; all other bytes
        // become the character of the same number.
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return result;
}

namespace {

// Counts Object and Value calls in progress together, so a list within a list and an object within
// an object each use up a level. It bounds the recursion and with it the stack: level 100 is
// accepted, 101 fails.
constexpr int kMaxDepth = 100;
// Counted in characters of the string, not in bytes written: quotes and #codes make the line
// longer.
constexpr int kLineLength = 64;
constexpr int kBytesPerLine = 32;

bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

// Gives -1 for anything that is not a hex digit, which includes the zero that Peek returns at the
// end of the text.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Parser {
public:
    // Keeps pointers into the caller's bytes and copies nothing, so the text must stay alive while
    // parsing.
    explicit Parser(QByteArrayView text) : p(text.data()), end(text.data() + text.size()) {}

    TTextObject Object()
    {
        DepthGuard guard(*this);
        SkipBlanks();
        TTextObject object;
        object.Line = line;
        const QString keyword = Identifier("Keyword object expected");
        if (keyword.compare(u"object", Qt::CaseInsensitive) == 0)
            object.Kind = TTextObject::Object;
        else if (keyword.compare(u"inherited", Qt::CaseInsensitive) == 0)
            object.Kind = TTextObject::Inherited;
        else if (keyword.compare(u"inline", Qt::CaseInsensitive) == 0)
            object.Kind = TTextObject::Inline;
        else
            Fail(QStringLiteral("Keyword object expected"));
        SkipBlanks();
        QString first = Identifier("Class name expected");
        SkipBlanks();
        // A colon decides what the first word was: in "object Box1: TBox" it is the name, in
        // "object TBox" it is the class and the name stays empty.
        if (Peek() == ':') {
            ++p;
            SkipBlanks();
            object.Name = std::move(first);
            object.ClassName = Identifier("Class name expected");
        } else {
            object.ClassName = std::move(first);
        }
        SkipBlanks();
        if (Peek() == '[') {
            ++p;
            object.Position = IntegerInBrackets();
        }
        for (;;) {
            SkipBlanks();
            const QString word = PeekIdentifier();
            if (word.isEmpty()) {
                if (p >= end)
                    Fail(QStringLiteral("Keyword end expected"));
                Fail(QStringLiteral("Identifier expected"));
            }
            if (word.compare(u"end", Qt::CaseInsensitive) == 0) {
                // Identifiers are plain ASCII, so the number of characters equals the number of
                // bytes to skip.
                p += word.size();
                break;
            }
            if (IsObjectKeyword(word)) {
                object.Children.push_back(Object());
                continue;
            }
            // Properties must come before nested objects; one that follows a child is refused
            // here.
            if (!object.Children.empty())
                Fail(QStringLiteral("Keyword end expected"));
            object.Properties.push_back(Property());
        }
        return object;
    }

    // The first character decides the kind, and only Number may change it afterwards, from integer
    // to float. Words such as true, nil or a component name all become Ident; their meaning is
    // left to the code that uses the tree.
    TTextValue Value()
    {
        DepthGuard guard(*this);
        SkipBlanks();
        TTextValue value;
        value.Line = line;
        const char c = Peek();
        if (c == '\'' || c == '#') {
            value.Kind = TTextValue::String;
            value.Text = Strings();
        } else if (c == '-' || c == '$' || (c >= '0' && c <= '9')) {
            Number(value);
        } else if (IsIdentStart(c)) {
            value.Kind = TTextValue::Ident;
            value.Text = DottedIdentifier();
        } else if (c == '[') {
            ++p;
            value.Kind = TTextValue::Set;
            SetMembers(value.Names);
        } else if (c == '(') {
            ++p;
            value.Kind = TTextValue::List;
            // Elements are separated by blanks alone, without commas. The end of the text is
            // tested before calling Value so that the message names the missing bracket.
            for (;;) {
                SkipBlanks();
                if (Peek() == ')') {
                    ++p;
                    break;
                }
                if (p >= end)
                    Fail(QStringLiteral("')' expected"));
                value.Elements.push_back(Value());
            }
        } else if (c == '{') {
            ++p;
            value.Kind = TTextValue::Binary;
            value.Bytes = BinaryData();
        } else if (c == '<') {
            ++p;
            value.Kind = TTextValue::Collection;
            CollectionItems(value.Items);
        } else {
            Fail(p >= end ? QStringLiteral("Value expected") : QStringLiteral("Invalid property value"));
        }
        return value;
    }

    void ExpectEnd()
    {
        SkipBlanks();
        if (p < end)
            Fail(QStringLiteral("End of text expected"));
    }

private:
    // Counts one level for the lifetime of an Object or Value call; the destructor gives it back
    // when the call ends.
    struct DepthGuard {
        explicit DepthGuard(Parser &parser) : parser(parser)
        {
            if (++parser.depth > kMaxDepth)
                parser.Fail(QStringLiteral("Nesting too deep"));
        }
        ~DepthGuard() { --parser.depth; }
        Parser &parser;
    };

    [[noreturn]] void Fail(const QString &message) const
    {
        throw EParserError(QStringLiteral("%1 on line %2").arg(message).arg(line));
    }

    // The zero at the end matches no character of the syntax, so callers may compare without
    // testing for the end first. A real zero byte in the text looks the same here, but SkipBlanks
    // refuses it.
    char Peek() const { return p < end ? *p : '\0'; }

    void SkipBlanks()
    {
        while (p < end && static_cast<unsigned char>(*p) <= ' ') {
            // Zero is below a blank, so without this test it would pass as white space.
            if (*p == '\0')
                Fail(QStringLiteral("Invalid character"));
            // A line feed counts, and so does a carriage return without one behind it; the pair
            // counts once, at its line feed.
            if (*p == '\n' || (*p == '\r' && (p + 1 >= end || p[1] != '\n')))
                ++line;
            ++p;
        }
    }

    static bool IsObjectKeyword(const QString &word)
    {
        return word.compare(u"object", Qt::CaseInsensitive) == 0 || word.compare(u"inherited", Qt::CaseInsensitive) == 0
            || word.compare(u"inline", Qt::CaseInsensitive) == 0;
    }

    QString PeekIdentifier() const
    {
        if (p >= end || !IsIdentStart(*p))
            return {};
        const char *q = p;
        while (q < end && IsIdentChar(*q))
            ++q;
        return QString::fromLatin1(p, q - p);
    }

    QString Identifier(const char *error)
    {
        QString word = PeekIdentifier();
        if (word.isEmpty())
            Fail(QString::fromLatin1(error));
        p += word.size();
        return word;
    }

    QString DottedIdentifier()
    {
        QString word = Identifier("Identifier expected");
        // The dot is taken only with a letter or underscore right behind it; blanks are not
        // allowed on either side.
        while (Peek() == '.' && p + 1 < end && IsIdentStart(p[1])) {
            ++p;
            word += u'.';
            word += Identifier("Identifier expected");
        }
        return word;
    }

    TTextProperty Property()
    {
        TTextProperty property;
        property.Line = line;
        property.Name = DottedIdentifier();
        SkipBlanks();
        if (Peek() != '=')
            Fail(QStringLiteral("'=' expected"));
        ++p;
        property.Value = Value();
        return property;
    }

    // Called with the opening bracket consumed. Number also accepts fractions and suffixes, so
    // [1.5] and [2s] are refused by the kind test.
    qint64 IntegerInBrackets()
    {
        SkipBlanks();
        TTextValue number;
        Number(number);
        if (number.Kind != TTextValue::Integer)
            Fail(QStringLiteral("Integer expected"));
        SkipBlanks();
        if (Peek() != ']')
            Fail(QStringLiteral("']' expected"));
        ++p;
        return number.IntValue;
    }

    void Number(TTextValue &value)
    {
        value.Kind = TTextValue::Integer;
        const char *start = p;
        if (Peek() == '$') {
            ++p;
            quint64 v = 0;
            int digits = 0;
            for (int d; p < end && (d = HexDigit(*p)) >= 0; ++p, ++digits) {
                // Sixteen digits fill all 64 bits, so $FFFFFFFFFFFFFFFF is accepted and becomes
                // -1; leading zeros count as digits.
                if (digits >= 16)
                    Fail(QStringLiteral("Integer out of range"));
                v = v << 4 | quint64(d);
            }
            if (digits == 0)
                Fail(QStringLiteral("Invalid integer"));
            value.IntValue = qint64(v);
            // Leaves before the suffix test: c and d are hex digits and were already taken by the
            // loop.
            return;
        }
        if (Peek() == '-')
            ++p;
        const char *digitsStart = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p == digitsStart)
            Fail(QStringLiteral("Invalid number"));
        bool isFloat = false;
        // The point belongs to the number only when a digit follows, and the exponent letter below
        // only with a digit after its optional sign; otherwise they stay unread for the caller.
        if (Peek() == '.' && p + 1 < end && p[1] >= '0' && p[1] <= '9') {
            isFloat = true;
            ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            const char *q = p + 1;
            if (q < end && (*q == '+' || *q == '-'))
                ++q;
            if (q < end && *q >= '0' && *q <= '9') {
                isFloat = true;
                p = q;
                while (p < end && *p >= '0' && *p <= '9')
                    ++p;
            }
        }
        const QByteArray text(start, p - start);
        if (!isFloat) {
            bool ok = false;
            value.IntValue = text.toLongLong(&ok);
            if (!ok)
                Fail(QStringLiteral("Integer out of range"));
        } else {
            value.Kind = TTextValue::Float;
            bool ok = false;
            value.FloatValue = text.toDouble(&ok); // C locale, whatever the program's locale is
            if (!ok)
                Fail(QStringLiteral("Invalid number"));
        }
        const char suffix = Peek();
        if (suffix == 's' || suffix == 'S' || suffix == 'c' || suffix == 'C' || suffix == 'd' || suffix == 'D') {
            // A letter counts as suffix only when no identifier character follows. 12d becomes the
            // float 12 with suffix d, converted from the integer read above.
            if (p + 1 >= end || !IsIdentChar(p[1])) {
                ++p;
                value.Kind = TTextValue::Float;
                if (!isFloat)
                    value.FloatValue = double(value.IntValue);
                value.FloatSuffix = char(suffix | 0x20);
            }
        }
    }

    QString Strings()
    {
        QString result = StringPieces();
        for (;;) {
            SkipBlanks();
            if (Peek() != '+')
                return result;
            ++p;
            SkipBlanks();
            if (Peek() != '\'' && Peek() != '#')
                Fail(QStringLiteral("String expected"));
            result += StringPieces();
        }
    }

    // Quoted runs and #codes joined without blanks.
    QString StringPieces()
    {
        QString result;
        for (;;) {
            const char c = Peek();
            if (c == '\'') {
                ++p;
                // Bytes are collected raw and decoded together when the run closes. A doubled
                // quote stands for one, so 'It''s' gives It's, and a run may not cross a line end.
                QByteArray run;
                for (;;) {
                    if (p >= end || *p == '\r' || *p == '\n' || *p == '\0')
                        Fail(QStringLiteral("Unterminated string"));
                    if (*p == '\'') {
                        if (p + 1 < end && p[1] == '\'') {
                            run += '\'';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    run += *p++;
                }
                result += DecodeEightBit(run);
            } else if (c == '#') {
                ++p;
                // The limit is tested after each digit, so code never grows far enough to
                // overflow. A code is one UTF-16 unit: a character beyond 0xFFFF takes two codes
                // in a row.
                quint32 code = 0;
                int digits = 0;
                if (Peek() == '$') {
                    ++p;
                    for (int d; p < end && (d = HexDigit(*p)) >= 0; ++p, ++digits)
                        if ((code = code << 4 | quint32(d)) > 0xFFFF)
                            Fail(QStringLiteral("Character code out of range"));
                } else {
                    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++digits)
                        if ((code = code * 10 + quint32(*p - '0')) > 0xFFFF)
                            Fail(QStringLiteral("Character code out of range"));
                }
                if (digits == 0)
                    Fail(QStringLiteral("Invalid character code"));
                result += QChar(char16_t(code));
            } else {
                return result;
            }
        }
    }

    void SetMembers(QStringList &names)
    {
        SkipBlanks();
        if (Peek() == ']') {
            ++p;
            return;
        }
        for (;;) {
            SkipBlanks();
            names.append(Identifier("Identifier expected"));
            SkipBlanks();
            if (Peek() == ']') {
                ++p;
                return;
            }
            if (Peek() != ',')
                Fail(QStringLiteral("',' or ']' expected"));
            // After a comma another name is required, so [a,] fails in Identifier.
            ++p;
        }
    }

    QByteArray BinaryData()
    {
        QByteArray bytes;
        // Holds the first digit of a byte until the second arrives; -1 means none is waiting. For
        // 4F, the 4 is kept and then joined as 4 * 16 + 15 = 79. Blanks may stand even between the
        // two digits.
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (Peek() == '}') {
                ++p;
                break;
            }
            const int d = HexDigit(Peek());
            if (d < 0)
                Fail(QStringLiteral("Invalid binary value"));
            ++p;
            if (high < 0) {
                high = d;
            } else {
                bytes += char(high << 4 | d);
                high = -1;
            }
        }
        if (high >= 0)
            Fail(QStringLiteral("Invalid binary value"));
        return bytes;
    }

    void CollectionItems(std::vector<TTextItem> &items)
    {
        for (;;) {
            SkipBlanks();
            if (Peek() == '>') {
                ++p;
                return;
            }
            TTextItem item;
            item.Line = line;
            const QString word = Identifier("Keyword item expected");
            if (word.compare(u"item", Qt::CaseInsensitive) != 0)
                Fail(QStringLiteral("Keyword item expected"));
            SkipBlanks();
            if (Peek() == '[') {
                ++p;
                item.Order = IntegerInBrackets();
            }
            for (;;) {
                SkipBlanks();
                const QString next = PeekIdentifier();
                if (next.isEmpty())
                    Fail(QStringLiteral("Keyword end expected"));
                if (next.compare(u"end", Qt::CaseInsensitive) == 0) {
                    p += next.size();
                    break;
                }
                item.Properties.push_back(Property());
            }
            items.push_back(std::move(item));
        }
    }

    const char *p;
    const char *end;
    // Advanced by SkipBlanks alone, which suffices because no other token may contain a line
    // break.
    int line = 1;
    int depth = 0;
};

// ---- formatting ----

class Formatter {
public:
    QByteArray out;

    void Object(const TTextObject &object, int level)
    {
        Indent(level);
        out += object.Kind == TTextObject::Inherited ? "inherited " : object.Kind == TTextObject::Inline ? "inline " : "object ";
        if (!object.Name.isEmpty()) {
            out += object.Name.toLatin1();
            out += ": ";
        }
        out += object.ClassName.toLatin1();
        // Tests whether a position is present, not its value, so a position of 0 is written as
        // [0].
        if (object.Position) {
            out += " [";
            out += QByteArray::number(*object.Position);
            out += ']';
        }
        out += "\r\n";
        for (const TTextProperty &property : object.Properties)
            Property(property, level + 1);
        for (const TTextObject &child : object.Children)
            Object(child, level + 1);
        Indent(level);
        out += "end\r\n";
    }

    void Property(const TTextProperty &property, int level)
    {
        Indent(level);
        out += property.Name.toLatin1();
        out += " = ";
        Value(property.Value, level);
        out += "\r\n";
    }

    // Adds no indentation before the value and no line end after it; level is that of the line it
    // stands on, and further lines it needs go deeper.
    void Value(const TTextValue &value, int level)
    {
        switch (value.Kind) {
        case TTextValue::Integer:
            out += QByteArray::number(value.IntValue);
            break;
        case TTextValue::Float:
            Float(value.FloatValue);
            if (value.FloatSuffix)
                out += value.FloatSuffix;
            break;
        case TTextValue::Ident:
            out += value.Text.toLatin1();
            break;
        case TTextValue::String:
            String(value.Text, level);
            break;
        case TTextValue::Set:
            out += '[';
            out += value.Names.join(QStringLiteral(", ")).toLatin1();
            out += ']';
            break;
        case TTextValue::List:
            out += '(';
            for (const TTextValue &element : value.Elements) {
                NewLine(level + 1);
                Value(element, level + 1);
            }
            out += ')';
            break;
        case TTextValue::Collection:
            out += '<';
            for (const TTextItem &item : value.Items) {
                NewLine(level + 1);
                out += "item";
                if (item.Order) {
                    out += " [";
                    out += QByteArray::number(*item.Order);
                    out += ']';
                }
                out += "\r\n";
                for (const TTextProperty &property : item.Properties)
                    Property(property, level + 2);
                Indent(level + 1);
                out += "end";
            }
            out += '>';
            break;
        case TTextValue::Binary: {
            out += '{';
            // Fewer than 32 bytes stay on the line of the property. From 32 on, each chunk gets
            // its own line, so 40 bytes give one of 32 and one of 8.
            const bool multiLine = value.Bytes.size() >= kBytesPerLine;
            for (qsizetype at = 0; at < value.Bytes.size(); at += kBytesPerLine) {
                if (multiLine)
                    NewLine(level + 1);
                out += value.Bytes.mid(at, kBytesPerLine).toHex().toUpper();
            }
            out += '}';
            break;
        }
        }
    }

private:
    void Indent(int level) { out.append(qsizetype(level) * 2, ' '); }

    void NewLine(int level)
    {
        out += "\r\n";
        Indent(level);
    }

    // The quote is left out so that it is written as #39 and no doubling is needed. Characters
    // from 127 up become codes too, which keeps written strings independent of DecodeEightBit's
    // table.
    static bool Printable(QChar c) { return c.unicode() >= ' ' && c.unicode() < 127 && c != u'\''; }

    void String(const QString &s, int level)
    {
        const qsizetype length = s.size();
        if (length == 0) {
            out += "''";
            return;
        }
        ++level;
        if (length > kLineLength)
            NewLine(level);
        // pieceStart is the index where the current output line began. A string of 65 letters
        // starts on a new line with 64 quoted letters and a plus sign, and the last letter follows
        // on the next line. The characters ab, code 13, cd come out as 'ab'#13'cd'.
        qsizetype i = 0, pieceStart = 0;
        while (i < length) {
            bool lineBreak = false;
            if (Printable(s[i])) {
                const qsizetype runStart = i;
                do
                    ++i;
                while (i < length && Printable(s[i]) && i - pieceStart < kLineLength);
                lineBreak = i - pieceStart >= kLineLength;
                out += '\'';
                out += QStringView(s).mid(runStart, i - runStart).toLatin1();
                out += '\'';
            } else {
                out += '#';
                out += QByteArray::number(s[i].unicode());
                ++i;
                lineBreak = i - pieceStart >= kLineLength;
            }
            // No plus sign after the last character, since Parser::Strings would then demand
            // another piece.
            if (lineBreak && i < length) {
                out += " +";
                NewLine(level);
                pieceStart = i;
            }
        }
    }

    // Fixed-point with 18 decimals from 16 significant digits; scientific beyond that range.
    void Float(double v)
    {
        // The syntax has no infinity or NaN, so an infinity becomes the largest finite double of
        // its sign and NaN becomes 0.
        if (!std::isfinite(v)) {
            out += v != v ? "0" : (v > 0 ? "1.7976931348623157E308" : "-1.7976931348623157E308");
            return;
        }
        char digits[64];
        // d.ddddddddddddddde+XX: 16 significant digits, independent of the program's locale
        const auto result = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::scientific, 15);
        const QByteArray sci(digits, result.ptr - digits);
        const qsizetype ePos = sci.indexOf('e');
        const int exponent = sci.mid(ePos + 1).toInt();
        QByteArray mantissa = sci.left(ePos);
        const bool negative = mantissa.startsWith('-');
        if (negative)
            mantissa.remove(0, 1);
        mantissa.remove(1, 1); // the point: 16 digits remain
        // At exponent 15 the 16 digits just fill the integer part; at -18 the first digit still
        // lands on the last of the 18 decimals, after 17 zeros. Beyond these limits fixed-point
        // would need made-up digits or lose them all.
        if (exponent >= 16 || exponent < -18) {
            QByteArray general = QByteArray::number(v, 'g', 16).toUpper();
            out += general;
            return;
        }
        QByteArray intPart, fracPart;
        // 1234.5 has the digits 1234500000000000 and exponent 3, so the first 4 form the integer
        // part. 0.05 has exponent -2, which puts one zero before the digits.
        if (exponent >= 0) {
            intPart = mantissa.left(exponent + 1);
            fracPart = mantissa.mid(exponent + 1);
        } else {
            intPart = "0";
            fracPart = QByteArray(-exponent - 1, '0') + mantissa;
        }
        // Digits past the 18th decimal are cut, not rounded; shorter fractions are filled with
        // zeros.
        fracPart = fracPart.left(18);
        fracPart += QByteArray(18 - fracPart.size(), '0');
        if (negative)
            out += '-';
        out += intPart;
        out += '.';
        out += fracPart;
    }
};

} // namespace

TTextObject ParseComponentText(QByteArrayView Text)
{
    Parser parser(Text);
    TTextObject object = parser.Object();
    // Without this, text after the closing end would be ignored without a word.
    parser.ExpectEnd();
    return object;
}

TTextValue ParseValueText(QByteArrayView Text)
{
    Parser parser(Text);
    TTextValue value = parser.Value();
    parser.ExpectEnd();
    return value;
}

QByteArray FormatComponentText(const TTextObject &Object)
{
    Formatter formatter;
    formatter.Object(Object, 0);
    return formatter.out;
}

QByteArray FormatValueText(const TTextValue &Value)
{
    Formatter formatter;
    // Level 0, as if the value stood on an unindented line; no line break is added at the end,
    // unlike in FormatComponentText.
    formatter.Value(Value, 0);
    return formatter.out;
}

} // namespace platform
