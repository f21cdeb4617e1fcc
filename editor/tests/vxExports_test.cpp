// The exporters on real editors: golden files of a PHP page analysed by the shipped library and of
// a small lexer whose styles cover every kind of format; the markup's rules as a table; the HTML
// read back by Qt's HTML reader and the RTF by a small reader here; and what the clipboard gets.

#include "SyntMemoTestSupport.h"

#include "vxExports.h"

#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"

#include "../../engine/tests/vxSyntAnalTokenize.h"

#include "AtomicFile.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using synttest::AddTokenRule;
using synttest::ShippedLibrary;

// Two and three blanks, markup characters, a tab, braces, a backslash, a letter outside ASCII, one
// outside the Basic Multilingual Plane, and style changes inside lines.
const QString kPhpPage = QString::fromUtf8("<html>\r\n"
                                           "<body class=\"a  b\">\r\n"
                                           "<p>Fish &amp; chips   cost <b>5</b> \xC3\xA9 \xF0\x9F\x98\x80</p>\r\n"
                                           "<?php\r\n"
                                           "function f($x) {\t// tab\r\n"
                                           "    return \"a\\\\b\" . '<>' . \"\xC3\xA9\";\r\n"
                                           "}\r\n"
                                           "?>\r\n"
                                           "</body>\r\n"
                                           "</html>\r\n");

// Holds a token for each rule of FixtureLexer, with blank runs, HTML markup, RTF's braces and
// backslash, a tab and a surrogate pair. It ends in a line break, so the exporters also have to
// deal with an empty last line.
const QString kFixtureText = QString::fromUtf8("if  x   <y> & z {a\\b}\t\"\xC3\xA9\xF0\x9F\x98\x80\" 42 ~gone // note\r\n"
                                               "else 7\r\n");

QString GoldenDir() { return synttest::SourceDir() + QStringLiteral("/editor/tests/data/exports/"); }

// Compares with the golden file byte for byte; PENDREL_UPDATE_GOLDEN=1 writes it instead.
void ExpectGolden(const QString &Name, const QByteArray &Bytes)
{
    const QString file = GoldenDir() + Name;
    // With exactly "1" the file is rewritten and nothing is compared, so a golden test passes
    // whatever the exporter wrote; the rewritten files have to be read before they are kept.
    if (qEnvironmentVariable("PENDREL_UPDATE_GOLDEN") == QLatin1String("1")) {
        QDir().mkpath(GoldenDir());
        platform::WriteFileAtomically(file, Bytes);
        return;
    }
    // A fatal assertion in a helper leaves just this helper, so the caller's loop goes on to its
    // next golden file.
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const QByteArray expected = platform::ReadWholeFile(file);
    // Latin-1 maps one byte to one character, so equal strings mean equal bytes. Decoding as UTF-8
    // could turn different invalid bytes into the same replacement character.
    EXPECT_EQ(QString::fromLatin1(Bytes), QString::fromLatin1(expected)) << Name.toStdString();
}

// What gets written depends on the exporter's type: etAllText exports the whole text of the
// editor, while etCustom, the type after construction, writes the result of the last export, which
// is empty when there was none.
QByteArray Saved(TPlainTextSyntExport &Exporter)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Exporter.SaveToStream(buffer);
    return buffer.data();
}

// A lexer whose styles are one of each kind: custom font, font attributes, colour only,
// background only, with underline and strike-out among them.
struct FixtureLexer {
    // Has to stay declared before Lexer: members are initialised in the order of their
    // declaration, and the analyzer is handed this owner's address.
    TComponent Owner;
    TSyntAnalyzer *Lexer = new TSyntAnalyzer(&Owner);

    // Name is the key that the token rules refer to through SetStyleName. It also shows up in the
    // HTML, where "Reserved word" becomes the identifier Reserved_word.
    TSyntaxFormat *Style(const QString &Name, TSyntaxFormat::TFormatType Type)
    {
        TSyntaxFormat *style = Lexer->Formats()->Add();
        style->SetDisplayName(Name);
        style->SetFormatType(Type);
        return style;
    }

    FixtureLexer()
    {
        TSyntaxFormat *reserved = Style(QStringLiteral("Reserved word"), TSyntaxFormat::ftCustomFont);
        // The quotes in the name are deliberate input: CSS has to escape them inside its string,
        // while the RTF font table takes them as they are.
        reserved->Font()->SetName(QStringLiteral("DejaVu \"Sans\" Mono"));
        // RTF counts in half points, so this size is expected as \fs24 and the editor's 10 points
        // as \fs20.
        reserved->Font()->SetSize(12);
        reserved->Font()->SetColor(clNavy);
        reserved->Font()->SetStyle(TFont::fsBold);
        TSyntaxFormat *number = Style(QStringLiteral("Number"), TSyntaxFormat::ftFontAttr);
        number->Font()->SetColor(clRed);
        number->Font()->SetStyle(TFont::fsItalic | TFont::fsUnderline);
        TSyntaxFormat *string = Style(QStringLiteral("String"), TSyntaxFormat::ftColor);
        string->Font()->SetColor(clGreen);
        TSyntaxFormat *comment = Style(QStringLiteral("Comment"), TSyntaxFormat::ftBackGround);
        comment->SetBgColor(clYellow);
        TSyntaxFormat *struck = Style(QStringLiteral("Struck out"), TSyntaxFormat::ftFontAttr);
        struck->Font()->SetColor(clMaroon);
        struck->Font()->SetStyle(TFont::fsStrikeOut);
        struck->SetBgColor(clSilver);
        // Makes ~gone come out as ~GONE once case formatting is on; the CaseFormatting test rests
        // on this style.
        struck->SetChangeCase(TSyntaxFormat::ccUpper);

        // The specific rules stand before the general ones. Word would match if, else and 42 as
        // well, and Symbol would match a quote, a slash or the ~, so the tests need Keyword,
        // Number, String, Comment and Struck to win. Word and Symbol get no style name, which
        // leaves plain runs between the styled ones.
        AddTokenRule(*Lexer, "Keyword", "\\b(if|else)\\b", 1)->SetStyleName(QStringLiteral("Reserved word"));
        AddTokenRule(*Lexer, "Comment", "//.*", 2)->SetStyleName(QStringLiteral("Comment"));
        AddTokenRule(*Lexer, "Number", "\\d+", 3)->SetStyleName(QStringLiteral("Number"));
        AddTokenRule(*Lexer, "String", "\"[^\"]*\"", 4)->SetStyleName(QStringLiteral("String"));
        AddTokenRule(*Lexer, "Struck", "~\\w+", 5)->SetStyleName(QStringLiteral("Struck out"));
        AddTokenRule(*Lexer, "Word", "\\w+", 6);
        AddTokenRule(*Lexer, "Symbol", "[^\\w\\s]", 7);
    }
};

// WithApp is a base, so it is constructed before the Memo member and destroyed after it.
class Exports : public memotest::WithApp, public ::testing::Test {
protected:
    TSyntaxMemo Memo;

    // Pins the defaults that unstyled text is exported with. The golden files and the RTF
    // expectations contain this font as \f0, its size as \fs20 and black as a colour of its own,
    // so a change here changes them too.
    Exports()
    {
        Memo.Font()->SetName(QStringLiteral("DejaVu Sans Mono"));
        Memo.Font()->SetSize(10);
        Memo.Font()->SetColor(clBlack);
        Memo.SetColor(clWhite);
    }
    // Completes the analysis before returning, because an export made earlier could miss styles of
    // text not yet analysed. A null Lexer gives unstyled text, and then the client analyzer is not
    // touched.
    void Analyse(TSyntAnalyzer *Lexer, const QString &Text)
    {
        Memo.GetLines()->SetTextStr(Text);
        Memo.SetSyntaxAnalyzer(Lexer);
        if (Lexer)
            Memo.GetClientAnalyzer()->CompleteAnalysis();
    }
    template <class Exporter>
    QString ExportAll(bool CaseFormatting = false)
    {
        Exporter exporter;
        exporter.SetSyntMemo(&Memo);
        // Decided at compile time, so for the plain text exporter the call is not even
        // instantiated.
        if constexpr (!std::is_same_v<Exporter, TPlainTextSyntExport>)
            exporter.SetUseCaseFormatting(CaseFormatting);
        exporter.ExportAll();
        return exporter.GetExportData();
    }
};

// ---- Golden files ---------------------------------------------------------------------------------

TEST_F(Exports, GoldenFilesOfAPhpPageAndOfEveryKindOfStyle)
{
    ShippedLibrary library;
    FixtureLexer fixture;
    const struct {
        const char *Stem;
        TSyntAnalyzer *Lexer;
        QString Text;
    } cases[] = {
        {"php-page", library.Lexer(QStringLiteral("SyntAnal16")), kPhpPage},
        {"fixture", fixture.Lexer, kFixtureText},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.Lexer, nullptr);
        Analyse(c.Lexer, c.Text);
        // Kind 0 is plain text, 1 HTML and 2 RTF, so the two cases make six files, from
        // php-page.txt to fixture.rtf.
        for (int kind = 0; kind < 3; ++kind) {
            std::unique_ptr<TPlainTextSyntExport> exporter;
            const char *extension = "txt";
            if (kind == 1) {
                exporter = std::make_unique<THTMLSyntExport>();
                extension = "html";
            } else if (kind == 2) {
                exporter = std::make_unique<TRTFSyntExport>();
                extension = "rtf";
            } else {
                exporter = std::make_unique<TPlainTextSyntExport>();
            }
            exporter->SetSyntMemo(&Memo);
            // Without this the new exporter would still be etCustom and Saved would return
            // nothing.
            exporter->SetExportType(TPlainTextSyntExport::etAllText);
            const QByteArray bytes = Saved(*exporter);
            if (kind > 0) {
                for (const char b : bytes)
                    ASSERT_LT(uchar(b), 128) << c.Stem << "." << extension << " is pure ASCII";
            }
            ExpectGolden(QStringLiteral("%1.%2").arg(QLatin1String(c.Stem), QLatin1String(extension)), bytes);
        }
    }
}

// ---- The markup's rules -------------------------------------------------------------------------

TEST(ExportMarkup, EscapesAndIdentifiers)
{
    // In HTML the first blank of a run stays and the later ones become &nbsp;. RTF writes UTF-16
    // units as signed 16-bit numbers: U+1F600 is the pair D83D DE00, and 55357 - 65536 = -10179,
    // 56832 - 65536 = -8704. HTML writes the whole code point, 128512. A lone surrogate turns into
    // U+FFFD, which is 65533 in HTML and -3 in RTF.
    const struct {
        QString In, Html, Rtf;
    } texts[] = {
        {QStringLiteral("a b"), QStringLiteral("a b"), QStringLiteral("a b")},
        {QStringLiteral("a  b"), QStringLiteral("a &nbsp;b"), QStringLiteral("a  b")},
        {QStringLiteral("a   b"), QStringLiteral("a &nbsp;&nbsp;b"), QStringLiteral("a   b")},
        {QStringLiteral("  x"), QStringLiteral(" &nbsp;x"), QStringLiteral("  x")},
        {QStringLiteral("<a & b>"), QStringLiteral("&lt;a &amp; b&gt;"), QStringLiteral("<a & b>")},
        {QStringLiteral("{\\}\t"), QStringLiteral("{\\}\t"), QStringLiteral("\\{\\\\\\}\\tab ")},
        {QString::fromUtf8("\xC3\xA9"), QStringLiteral("&#233;"), QStringLiteral("\\u233?")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("&#128512;"), QStringLiteral("\\u-10179?\\u-8704?")},
        {QString(QChar(0xD800)) + QLatin1Char('x'), QStringLiteral("&#65533;x"), QStringLiteral("\\u-3?x")},
        {QString(QChar(0xFFFF)), QStringLiteral("&#65535;"), QStringLiteral("\\u-1?")},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(THTMLSyntExport::EscapeText(t.In), t.Html) << t.In.toStdString();
        EXPECT_EQ(TRTFSyntExport::EscapeText(t.In, true), t.Rtf) << t.In.toStdString();
    }
    // The second argument decides about tabs: true writes \tab with its closing blank, false
    // leaves the character alone.
    EXPECT_EQ(TRTFSyntExport::EscapeText(QStringLiteral("a\tb"), false), QStringLiteral("a\tb"));

    EXPECT_EQ(THTMLSyntExport::StyleId(QStringLiteral("Reserved word")), QStringLiteral("Reserved_word"));
    EXPECT_EQ(THTMLSyntExport::StyleId(QStringLiteral("a-b.c_d9")), QStringLiteral("a_b_c_d9"));
    // Letters outside ASCII are replaced too, one underscore for each, so different names can end
    // up with the same identifier.
    EXPECT_EQ(THTMLSyntExport::StyleId(QString::fromUtf8("\xC3\xA9t\xC3\xA9")), QStringLiteral("_t_"));
    EXPECT_EQ(THTMLSyntExport::HtmlColor(clRed), QStringLiteral("#FF0000"));
    // The low byte of a TColor is red: 0x00336699 has red 99, green 66 and blue 33, which HTML
    // writes in the opposite order.
    EXPECT_EQ(THTMLSyntExport::HtmlColor(TColor(0x00336699)), QStringLiteral("#996633"));
}

// One style object is changed step by step while its font stays red and bold from the start, which
// shows that attributes the current format type does not use are kept out of the output.
TEST(ExportMarkup, StyleDeclarationsFollowTheFormatType)
{
    TSyntaxFormat style;
    style.Font()->SetColor(clRed);
    style.Font()->SetStyle(TFont::fsBold | TFont::fsStrikeOut);
    style.SetBgColor(clYellow);
    style.SetFormatType(TSyntaxFormat::ftBackGround);
    EXPECT_EQ(THTMLSyntExport::StyleDeclarations(&style), QStringLiteral("background-color: #FFFF00;"));
    style.SetFormatType(TSyntaxFormat::ftColor);
    EXPECT_EQ(THTMLSyntExport::StyleDeclarations(&style), QStringLiteral("background-color: #FFFF00; color: #FF0000;"));
    style.SetFormatType(TSyntaxFormat::ftFontAttr);
    // clNone drops the background declaration. The blank in front of "color" is still written, so
    // the expected string starts with one.
    style.SetBgColor(clNone);
    EXPECT_EQ(THTMLSyntExport::StyleDeclarations(&style),
              QStringLiteral(" color: #FF0000; font-weight: bold; font-style: normal; text-decoration: line-through;"));
    style.SetFormatType(TSyntaxFormat::ftCustomFont);
    // With underline and strike-out both set, the expected decoration is underline alone.
    style.Font()->SetStyle(TFont::fsItalic | TFont::fsUnderline | TFont::fsStrikeOut);
    style.Font()->SetSize(9);
    // A name that tries to leave the string and the style element stays inside both.
    style.Font()->SetName(QString::fromUtf8("Bad\"\\</STYLE>\xC3\xA9"));
    // The quote and the backslash get a backslash; <, > and the accented letter become hexadecimal
    // escapes. The blank after \3C, \3E and \E9 ends the escape, so a following character that is
    // a hexadecimal digit cannot be read as part of it.
    EXPECT_EQ(THTMLSyntExport::StyleDeclarations(&style),
              QStringLiteral(" color: #FF0000; font-weight: normal; font-style: italic; text-decoration: underline;"
                             " font: 9pt; font-family: \"Bad\\\"\\\\\\3C /STYLE\\3E \\E9 \";"));
}

TEST_F(Exports, SpansOfARunCloseBeforeTheNextRunOpensTheirs)
{
    FixtureLexer fixture;
    Analyse(fixture.Lexer, kFixtureText);
    const QString html = ExportAll<THTMLSyntExport>();
    const QString body = html.mid(html.indexOf(QStringLiteral("<body")));
    // Cuts the body into tags and text. The general tag pattern comes last, since it would match
    // the span tags and <br> too. Matching is case-sensitive, and the exporter opens with SPAN but
    // closes with span.
    static const QRegularExpression tag(QStringLiteral("<SPAN id=\"[^\"]*\">|</span>|<br>|[^<]+|<[^>]*>"));
    int depth = 0, opened = 0;
    bool opening = false;
    for (auto it = tag.globalMatch(body); it.hasNext();) {
        const QString piece = it.next().captured();
        if (piece.startsWith(QLatin1String("<SPAN"))) {
            // A run may open several spans in a row, so an opening tag is fine directly after
            // another one or at depth 0. In <SPAN><SPAN>if</span><SPAN> the third opening tag
            // comes at depth 1 after a closing one, and fails.
            EXPECT_TRUE(opening || depth == 0) << "a run opens while the previous one is open";
            opening = true;
            ++depth;
            ++opened;
        } else if (piece == QLatin1String("</span>")) {
            ASSERT_GT(depth, 0);
            --depth;
            opening = false;
        } else {
            opening = false;
        }
    }
    EXPECT_EQ(depth, 0);
    // Keeps the loop from passing on output without spans. The text has seven styled tokens: if,
    // the string, 42, ~gone, the comment, else and 7.
    EXPECT_GT(opened, 5);
    EXPECT_TRUE(html.contains(QStringLiteral("<SPAN id=\"Reserved_word\">if</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("#Reserved_word {")));
}

TEST_F(Exports, RtfWritesOnlyWhatChangesAndNumbersColoursFromZero)
{
    FixtureLexer fixture;
    Analyse(fixture.Lexer, kFixtureText);
    const QString rtf = ExportAll<TRTFSyntExport>();
    // The editor's font is number 0 and the keyword's is 1. The colour table starts directly with
    // navy, without an empty first entry, so navy is \cf0.
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern DejaVu Sans Mono;}"
                                              "{\\f1\\fmodern DejaVu \"Sans\" Mono;}}\r\n{\\colortbl\\red0\\green0\\blue128;")))
        << rtf.left(200).toStdString();
    const QStringList lines = rtf.split(QStringLiteral("\r\n"));
    // The pieces are the header with the fonts, the colour table, the two lines of text, the empty
    // line after the last break, and the closing brace.
    ASSERT_EQ(lines.size(), 6) << rtf.toStdString();
    // The keyword opens with its colour (number 0), font, size and bold; the blanks after it
    // switch back, writing only what differs, with "0" for bold switched off. A font-attribute
    // style keeps the font, as on screen.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("\\deflang1033\\pard\\plain\\f0\\fs20 \\cf0\\f1\\fs24\\b if\\cf1\\f0\\fs20\\b0   x")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\\{a\\\\b\\}\\tab ")));
    // Colours are numbered as the text first uses them: navy 0, black 1, the string's green 2, the
    // number's red 3.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\\cf3\\i\\ul 42"))) << lines[2].toStdString();
    // A line break is written as \par at the start of the following line, not at the end of its
    // own.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\\par ")));
    EXPECT_EQ(lines[4], QStringLiteral("\\par ")) << "the text's last line break";
    EXPECT_EQ(lines[5], QStringLiteral("}"));
}

TEST_F(Exports, PlainTextAndColumnBlocks)
{
    Analyse(nullptr, QStringLiteral("abc\ndefgh\n\nxy"));
    EXPECT_EQ(ExportAll<TPlainTextSyntExport>(), QStringLiteral("abc\r\ndefgh\r\n\r\nxy"));

    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Memo.SetSelRect(QRect(QPoint(1, 0), QPoint(3, 3)));
    ASSERT_EQ(Memo.SelectionMode(), msColumn);
    TPlainTextSyntExport exporter;
    exporter.SetSyntMemo(&Memo);
    exporter.ExportSelection();
    EXPECT_EQ(exporter.BlockType(), 2);
    EXPECT_EQ(exporter.GetExportData(), QStringLiteral("bc\r\nef\r\n\r\ny\r\n"));

    // Start and length: five characters from offset 1 are b, c, the line break counted as one, d
    // and e. This also ends the column mode, hence block type 3 and no break after the last line.
    Memo.SetSelection(1, 5);
    exporter.ExportSelection();
    EXPECT_EQ(exporter.BlockType(), 3);
    EXPECT_EQ(exporter.GetExportData(), QStringLiteral("bc\r\nde"));
}

TEST_F(Exports, NothingWithoutAnEditorOrAnExportType)
{
    THTMLSyntExport exporter;
    EXPECT_TRUE(Saved(exporter).isEmpty()) << "etCustom right after construction";
    exporter.ExportAll();
    exporter.ExportText(0, 3);
    EXPECT_TRUE(exporter.GetExportData().isEmpty()) << "there was no export yet";

    Analyse(nullptr, QStringLiteral("one"));
    exporter.SetSyntMemo(&Memo);
    exporter.ExportAll();
    const QString first = exporter.GetExportData();
    EXPECT_TRUE(first.contains(QStringLiteral("one</body></html>"))) << first.toStdString();
    // An editor that goes leaves the result as it was.
    {
        // The inner scope destroys this editor while the exporter is still attached to it; the
        // exporter must then let go of its pointer.
        TSyntaxMemo other;
        exporter.SetSyntMemo(&other);
    }
    EXPECT_EQ(exporter.SyntMemo(), nullptr);
    exporter.ExportAll();
    exporter.ExportSelection();
    EXPECT_EQ(exporter.GetExportData(), first);
    EXPECT_EQ(Saved(exporter), first.toUtf8()) << "etCustom writes the last result";
}

TEST_F(Exports, CaseFormatting)
{
    FixtureLexer fixture;
    Analyse(fixture.Lexer, QStringLiteral("If ~gone x"));
    // Either switch, the exporter's or the editor's option, turns the style's upper case on. In
    // the last row the editor's lower case changes If to if, but the style's own case wins for
    // ~GONE.
    const struct {
        bool UseCaseFormatting;
        bool Option;
        TEditCharCase CharCase;
        const char *Plain;
    } cases[] = {
        {false, false, ecNormal, "If ~gone x"},
        {true, false, ecNormal, "If ~GONE x"},
        {false, true, ecNormal, "If ~GONE x"},
        {true, false, ecLowerCase, "if ~GONE x"},
    };
    for (const auto &c : cases) {
        // Sets or clears the bit in each row, so that no row inherits the option from the one
        // before.
        Memo.SetOptionsEx(c.Option ? Memo.OptionsEx() | soUseCaseFormat : Memo.OptionsEx() & ~soUseCaseFormat);
        Memo.SetCharCase(c.CharCase);
        TRTFSyntExport exporter;
        exporter.SetSyntMemo(&Memo);
        exporter.SetUseCaseFormatting(c.UseCaseFormatting);
        exporter.ExportAll();
        EXPECT_EQ(exporter.PlainText(), QLatin1String(c.Plain));
    }
}

// ---- Read back ------------------------------------------------------------------------------------

// The text of an RTF document: groups, control words with their numbers, \uN? with its
// replacement character skipped, \tab, \par and escaped symbols; the header's tables are skipped.
QString ReadRtf(const QString &Rtf)
{
    QString text;
    // skipDepth is the depth of the header table being skipped, or -1. The font table's inner
    // groups lie deeper, so their closing braces do not end the skipping.
    int depth = 0, skipDepth = -1;
    QString pendingHigh;
    for (int i = 0; i < Rtf.size();) {
        const QChar c = Rtf[i];
        if (c == QLatin1Char('{')) {
            ++depth;
            ++i;
            if (Rtf.mid(i, 8) == QLatin1String("\\fonttbl") || Rtf.mid(i, 9) == QLatin1String("\\colortbl"))
                skipDepth = depth;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            ++i;
            continue;
        }
        // Raw line breaks just lay out the RTF source; the text's own breaks come from \par.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        const bool skipping = skipDepth >= 0;
        if (c != QLatin1Char('\\')) {
            if (!skipping)
                text += c;
            ++i;
            continue;
        }
        const QChar next = Rtf[i + 1];
        if (!next.isLetter()) {
            if (!skipping)
                text += next;
            i += 2;
            continue;
        }
        int j = i + 1;
        while (j < Rtf.size() && Rtf[j].isLetter())
            ++j;
        const QString word = Rtf.mid(i + 1, j - i - 1);
        int k = j;
        if (k < Rtf.size() && (Rtf[k] == QLatin1Char('-') || Rtf[k].isDigit()))
            ++k;
        while (k < Rtf.size() && Rtf[k].isDigit())
            ++k;
        const int number = Rtf.mid(j, k - j).toInt();
        // One blank after a control word belongs to the word. In "\b0   x" the first of the three
        // blanks is swallowed and the two of the source remain.
        if (k < Rtf.size() && Rtf[k] == QLatin1Char(' '))
            ++k;
        i = k;
        if (skipping)
            continue;
        if (word == QLatin1String("u")) {
            // Undoes the signed notation: -10179 becomes 0xD83D again. The halves of a pair are
            // appended one after the other and form the character in the string.
            text += QChar(char16_t(uint16_t(int16_t(number))));
            ++i; // the replacement character
        } else if (word == QLatin1String("tab")) {
            text += QLatin1Char('\t');
        } else if (word == QLatin1String("par")) {
            text += QLatin1Char('\n');
        }
    }
    return text;
}

TEST_F(Exports, HtmlAndRtfReadBackToTheEditorsText)
{
    ShippedLibrary library;
    FixtureLexer fixture;
    for (TSyntAnalyzer *lexer : {static_cast<TSyntAnalyzer *>(library.Lexer(QStringLiteral("SyntAnal16"))), fixture.Lexer}) {
        const QString source = lexer == fixture.Lexer ? kFixtureText : kPhpPage;
        Analyse(lexer, source);
        QString expected = source;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

        QTextDocument document;
        document.setHtml(ExportAll<THTMLSyntExport>());
        QString html = document.toPlainText();
        html.replace(QChar::Nbsp, QLatin1Char(' '));
        html.replace(QChar::LineSeparator, QLatin1Char('\n'));
        html.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        // The reader folds a tab into a blank, as HTML does for any white space; indents survive.
        QString tabless = expected;
        tabless.replace(QLatin1Char('\t'), QLatin1Char(' '));
        EXPECT_EQ(html, tabless);

        // Compared with the tabs still in place, since RTF keeps them as \tab.
        EXPECT_EQ(ReadRtf(ExportAll<TRTFSyntExport>()), expected);
    }
}

// ---- Clipboard -------------------------------------------------------------------------------------

QByteArray ClipboardBytes(const QString &Type)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // A format that is absent and one that is empty both give an empty array.
    return data && data->hasFormat(Type) ? data->data(Type) : QByteArray();
}

TEST_F(Exports, ClipboardFormatsOfEachExporterAndOfTheEditorsCopy)
{
    FixtureLexer fixture;
    Analyse(fixture.Lexer, kFixtureText);
    Memo.SetSelection(0, 8);
    const QString rtfType = QStringLiteral("text/rtf");
    const QString blockType = QLatin1String(CF_BLOCKTYPE);
    const QString textType = QStringLiteral("text/plain");

    TPlainTextSyntExport plain;
    plain.SetSyntMemo(&Memo);
    plain.SetExportType(TPlainTextSyntExport::etSelection);
    plain.CopyToClipboard();
    EXPECT_EQ(ClipboardBytes(textType), QByteArray("if  x   "));
    // The block type is one raw byte of value 3, not the digit.
    EXPECT_EQ(ClipboardBytes(blockType), QByteArray(1, '\3'));
    EXPECT_TRUE(ClipboardBytes(rtfType).isEmpty());

    THTMLSyntExport html;
    html.SetSyntMemo(&Memo);
    html.SetExportType(TPlainTextSyntExport::etSelection);
    html.CopyToClipboard();
    // The HTML exporter puts its markup itself on the clipboard as plain text.
    EXPECT_TRUE(ClipboardBytes(textType).startsWith("<!DOCTYPE HTML"));

    TRTFSyntExport rtf;
    rtf.SetSyntMemo(&Memo);
    rtf.SetExportType(TPlainTextSyntExport::etSelection);
    rtf.CopyToClipboard();
    EXPECT_EQ(ClipboardBytes(textType), QByteArray("if  x   "));
    EXPECT_EQ(ClipboardBytes(blockType), QByteArray(1, '\3'));
    const QByteArray rtfBytes = ClipboardBytes(rtfType);
    EXPECT_TRUE(rtfBytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtfBytes.endsWith("}")) << "no terminating zero";
    EXPECT_EQ(rtfBytes, rtf.GetExportData().toLatin1());

    // The editor's own copy: plain text unless soCopyAsRTF.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied first, as RTF left by the exporter above would spoil the check
    // that this copy adds none.
    Memo.CopyToClipboard();
    EXPECT_EQ(ClipboardBytes(textType), QByteArray("if  x   "));
    EXPECT_EQ(ClipboardBytes(blockType), QByteArray(1, '\3'));
    EXPECT_TRUE(ClipboardBytes(rtfType).isEmpty());
    Memo.SetOptions(Memo.Options() | soCopyAsRTF);
    Memo.CopyToClipboard();
    EXPECT_EQ(ClipboardBytes(textType), QByteArray("if  x   "));
    EXPECT_EQ(ClipboardBytes(rtfType), rtfBytes);

    // A column block: block type 2, each line ended.
    Memo.SetOptions(Memo.Options() | soEnableBlockSel);
    Memo.SetSelRect(QRect(QPoint(0, 0), QPoint(2, 1)));
    Memo.CopyToClipboard();
    EXPECT_EQ(ClipboardBytes(blockType), QByteArray(1, '\2'));
    EXPECT_EQ(ClipboardBytes(textType), QByteArray("if\r\nel\r\n"));
}

TEST_F(Exports, SaveToFileReplacesTheFileAndReportsErrors)
{
    Analyse(nullptr, QString::fromUtf8("caf\xC3\xA9"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    TPlainTextSyntExport exporter;
    exporter.SetSyntMemo(&Memo);
    exporter.SetExportType(TPlainTextSyntExport::etAllText);
    // Longer than the new content, so leftover bytes would show if the file were overwritten in
    // place without being cut.
    platform::WriteFileAtomically(file, QByteArray("old content that is longer"));
    exporter.SaveToFile(file);
    EXPECT_EQ(platform::ReadWholeFile(file), QByteArray("caf\xC3\xA9")) << "UTF-8 without a mark";
    EXPECT_THROW(exporter.SaveToFile(dir.filePath(QStringLiteral("missing/out.txt"))), EFileError);
}

} // namespace
