// The component text form on its own: how values are written and what the parser accepts.

#include "ComponentText.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each value is written, parsed back and written again. Both results are compared with the same
// literal text, so the round trip holds for the text form and not field by field on the value.
TEST(ComponentText, ValuesAreWrittenInTheirTextForm)
{
    struct Case {
        const char *what;
        TTextValue value;
        const char *text;
    };
    // A list puts each element on its own line, two spaces in, and the closing parenthesis follows
    // the last element directly. The empty string still takes a line of its own as ''.
    TTextValue list;
    list.Kind = TTextValue::List;
    list.Elements = {TTextValue::OfString("a"), TTextValue::OfString("")};
    TTextValue emptyCollection;
    emptyCollection.Kind = TTextValue::Collection;
    TTextValue binary;
    binary.Kind = TTextValue::Binary;
    binary.Bytes = QByteArray::fromHex("00ff10");
    // Characters that can't stand inside quotes end the quoted run and become decimal codes, with
    // no plus between them: the apostrophe in "it's" comes out as 'it'#39's'. Non-ASCII text goes
    // out per UTF-16 unit, so U+1F600 becomes the surrogate pair #55357#56832. Floats carry 18
    // decimals, and the kind given to OfFloat is added as a suffix. The smallest 64-bit integer is
    // spelled as a subtraction because its positive counterpart doesn't fit in a long long.
    const Case cases[] = {
        {"negative integer", TTextValue::OfInteger(-42), "-42"},
        {"64-bit integer", TTextValue::OfInteger(-9223372036854775807LL - 1), "-9223372036854775808"},
        {"identifier", TTextValue::OfIdent("clRed"), "clRed"},
        {"empty string", TTextValue::OfString(""), "''"},
        {"quote and line break", TTextValue::OfString("it's\r\nok"), "'it'#39's'#13#10'ok'"},
        {"leading control character", TTextValue::OfString("\tx"), "#9'x'"},
        {"non-ASCII as UTF-16 units", TTextValue::OfString(QString::fromUtf8("\u00e9\U0001F600")), "#233#55357#56832"},
        {"set", TTextValue::OfSet({"fsBold", "fsItalic"}), "[fsBold, fsItalic]"},
        {"empty set", TTextValue::OfSet({}), "[]"},
        {"float", TTextValue::OfFloat(1.5), "1.500000000000000000"},
        {"small float", TTextValue::OfFloat(-0.001), "-0.001000000000000000"},
        {"single float", TTextValue::OfFloat(2, 's'), "2.000000000000000000s"},
        {"list", list, "(\r\n  'a'\r\n  '')"},
        {"empty collection", emptyCollection, "<>"},
        {"short binary", binary, "{00FF10}"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatValueText(c.value).toStdString(), c.text) << c.what;
        const TTextValue back = ParseValueText(c.text);
        EXPECT_EQ(FormatValueText(back).toStdString(), c.text) << c.what << ": reads back the same";
    }
}

// A string of up to 64 characters stays on the line of its property. A longer one is cut after
// every 64, so 65 gives 64 and 1, while 128 gives exactly two pieces and no empty third.
TEST(ComponentText, LongStringsAreCutIntoPiecesOf64)
{
    struct Case {
        int length;
        QList<int> pieces; // lengths of the quoted pieces, in order; empty: stays on the line
    };
    const Case cases[] = {{64, {}}, {65, {64, 1}}, {130, {64, 64, 2}}, {128, {64, 64}}};
    for (const Case &c : cases) {
        // The letters run through a to z and start over. As 64 isn't a multiple of 26, the second
        // piece starts with m, so swapped or repeated pieces would show in the comparison at the
        // end.
        QString s;
        for (int i = 0; i < c.length; ++i)
            s += QChar(u'a' + i % 26);
        const QByteArray text = FormatValueText(TTextValue::OfString(s));
        if (c.pieces.isEmpty()) {
            EXPECT_FALSE(text.contains('\n')) << c.length;
        } else {
            EXPECT_TRUE(text.startsWith("\r\n  '")) << c.length << ": starts on a new line one level deeper";
            // Dropping the leading CR LF leaves one entry per piece after the split. Each entry
            // but the last keeps the CR of its line end, which is why the expected ending below
            // includes it.
            const QList<QByteArray> lines = text.mid(2).split('\n');
            // This has to stop the test on a mismatch, since the loop indexes the expected pieces
            // by line number.
            ASSERT_EQ(lines.size(), c.pieces.size()) << c.length;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const bool last = i + 1 == lines.size();
                const QByteArray expectedEnd = last ? "'" : "' +\r";
                EXPECT_TRUE(lines[i].endsWith(expectedEnd)) << c.length << " piece " << i;
                // The 3 stands for two spaces of indent and the opening quote. A full piece that
                // isn't the last has 3 + 64 + 4 = 71 characters, which leaves 64.
                EXPECT_EQ(lines[i].size() - 3 - expectedEnd.size(), c.pieces[i]) << c.length << " piece " << i;
            }
        }
        EXPECT_EQ(ParseValueText(text).Text, s) << c.length;
    }
    // Codes count as one character each towards the 64.
    const QByteArray codes = FormatValueText(TTextValue::OfString(QString(70, QChar(10))));
    // 70 line feeds make 64 codes on the first line and 6 on the next, of which the first two are
    // matched here.
    EXPECT_TRUE(codes.contains(QByteArray("#10").repeated(64) + " +\r\n  #10#10")) << codes.toStdString();
}

// These forms are accepted on input although the writer has its own way of putting some of them,
// such as #39 for a doubled quote.
TEST(ComponentText, ParserAcceptsWhatOtherWritersProduce)
{
    struct Case {
        const char *what;
        const char *text;
        const char *string;
    };
    // A code may touch a quoted run on either side: #$41 is 65, the letter A, followed by 'b'. The
    // bytes of the last case aren't valid UTF-8, as 0x80 can't start a character, and are taken as
    // Windows-1252, where 0x80 is U+20AC and 0x9F is U+0178.
    const Case cases[] = {
        {"doubled quote", "'it''s'", "it's"},
        {"hex code", "#$41'b'", "Ab"},
        {"pieces joined by plus across lines", "'ab' +\n   'cd' + #33", "abcd!"},
        {"Windows-1252 bytes", "'\x80\x9f\xa0\xff'", "\u20ac\u0178\u00a0\u00ff"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseValueText(c.text).Text, QString::fromUtf8(c.string)) << c.what;

    // Keywords match in any letter case and bare line feeds are enough. The number in brackets is
    // the position of an object or the order of an item, and a dotted property name stays one
    // name.
    const TTextObject object = ParseComponentText("OBJECT Form1: TForm [2]\n  Font.Name = 'x'\n  Items = <\n    Item [1]\n"
                                                  "      A = 1\n    END>\n  Inherited Button: TButton\n  End\n  inline F: TFrame\n  end\nEnd");
    EXPECT_EQ(object.Name, "Form1");
    EXPECT_EQ(object.Position, 2);
    ASSERT_EQ(object.Properties.size(), 2u);
    EXPECT_EQ(object.Properties[0].Name, "Font.Name");
    ASSERT_EQ(object.Properties[1].Value.Items.size(), 1u);
    EXPECT_EQ(object.Properties[1].Value.Items[0].Order, 1);
    ASSERT_EQ(object.Children.size(), 2u);
    EXPECT_EQ(object.Children[0].Kind, TTextObject::Inherited);
    EXPECT_EQ(object.Children[1].Kind, TTextObject::Inline);

    // Without a colon the only word is the class name, and the name stays empty. Writing it back
    // leaves out the colon as well, and ends lines with CR LF whatever the input used.
    const TTextObject nameless = ParseComponentText("object TThing\nend\n");
    EXPECT_TRUE(nameless.Name.isEmpty());
    EXPECT_EQ(nameless.ClassName, "TThing");
    EXPECT_EQ(FormatComponentText(nameless), "object TThing\r\nend\r\n");
}

TEST(ComponentText, SyntaxErrorsNameTheLine)
{
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"object A: TA\n  X = 'open\nend\n", "Unterminated string on line 2"},
        {"object A: TA\n  X 1\nend\n", "'=' expected on line 2"},
        {"object A: TA\n  X = 1\n", "Keyword end expected on line 3"},
        {"thing A: TA\nend\n", "Keyword object expected on line 1"},
        {"object A: TA\nend\nmore", "End of text expected on line 3"},
        {"object A: TA\n  X = #70000\nend", "Character code out of range on line 2"},
        {"object A: TA\n  X = 99999999999999999999\nend", "Integer out of range on line 2"},
        {"object A: TA\n  X = {ABC}\nend", "Invalid binary value on line 2"},
        {"object A: TA\n  X = [a b]\nend", "',' or ']' expected on line 2"},
        {"object A: TA\n  X = <\n    thing\n  >\nend", "Keyword item expected on line 3"},
        {"object A: TA\n  object B: TB\n  end\n  X = 1\nend", "Keyword end expected on line 4"},
        {"object A: TA\n  X = 'a' +\nend", "String expected on line 3"},
        {"object A: TA\n  X = \x01\x00\nend", "Invalid character on line 2"},
    };
    for (const Case &c : cases) {
        try {
            // strlen stops at the NUL in the last case, so three more bytes are added to carry the
            // view past it. The \x01 marks that case, since no other text contains it.
            ParseComponentText(QByteArrayView(c.text, qsizetype(strlen(c.text) + (strstr(c.text, "\x01") ? 3 : 0))));
            ADD_FAILURE() << c.text << ": accepted";
        } catch (const EParserError &e) {
            EXPECT_EQ(e.Message().toStdString(), c.message) << c.text;
        }
    }
}

// The parser has to give up at a depth limit with an ordinary exception, because running out of
// stack can't be caught. The parentheses are never closed, so the limit must be reported before
// the missing end is noticed.
TEST(ComponentText, DeepNestingIsRefusedNotOverflowed)
{
    QByteArray deep = "object A: TA\n  X = ";
    deep += QByteArray(100000, '(');
    try {
        ParseComponentText(deep);
        FAIL() << "accepted";
    } catch (const EParserError &e) {
        EXPECT_TRUE(e.Message().startsWith("Nesting too deep")) << e.Message().toStdString();
    }
}

} // namespace
