// The exporters: the walk over runs and lines, and the plain, HTML and RTF writers.

#include "vxExports.h"

#include "vxMemoLayoutTypes.h"
#include "vxSyntMemoControl.h"

#include "AtomicFile.h"
#include "Graphics.h"
#include "TFont.h"

#include "vxMemoStrings.h"
#include "vxStrUtils.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalSubLexers.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>

namespace {

// All three exporters end lines with this pair whatever the platform. In HTML and RTF it only lays
// out the source; the break a reader shows comes from the tag or control word written beside it.
const QString LineBreak = QStringLiteral("\r\n");
// What a character the text model could not decode (a lone surrogate) is written as.
constexpr char32_t Replacement = 0xFFFD;

// The code point at I of Text, moving I past it; a lone surrogate reads as U+FFFD.
char32_t NextCodePoint(const QString &Text, int &I)
{
    const QChar c = Text[I++];
    if (c.isHighSurrogate() && I < Text.size() && Text[I].isLowSurrogate())
        return QChar::surrogateToUcs4(c, Text[I++]);
    // Reached by a low surrogate without a high one before it, or a high one at the end or before
    // an ordinary character. Only that one unit is consumed, so the character after it is still
    // read on its own.
    if (c.isSurrogate())
        return Replacement;
    return c.unicode();
}

// The mask keeps the low byte, so callers may pass a shifted colour as it is. Two digits are
// guaranteed: 10 gives "0A".
QString Hex2(int Value) { return QStringLiteral("%1").arg(Value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// A font name as the content of a CSS string: quote and backslash escaped, angle brackets and
// everything outside ASCII as hex escapes, so that the name can neither end the string nor the
// style element.
QString CssStringContent(const QString &Name)
{
    QString result;
    result.reserve(Name.size());
    for (int i = 0; i < Name.size();) {
        const char32_t code = NextCodePoint(Name, i);
        if (code == '"' || code == '\\')
            result += QLatin1Char('\\') + QChar(char16_t(code));
        else if (code == '<' || code == '>' || code > 127 || code < 32)
            result += QStringLiteral("\\%1 ").arg(uint(code), 0, 16).toUpper();
        else
            result += QChar(char16_t(code));
    }
    return result;
}

// Yields a single word, so underline wins when a font is both underlined and struck out.
QString DecorationWord(TFont::TFontStyles Style)
{
    if (Style.testFlag(TFont::fsUnderline))
        return QStringLiteral("underline");
    if (Style.testFlag(TFont::fsStrikeOut))
        return QStringLiteral("line-through");
    return QStringLiteral("none");
}

QString WeightWord(TFont::TFontStyles Style)
{
    return Style.testFlag(TFont::fsBold) ? QStringLiteral("bold") : QStringLiteral("normal");
}

QString SlantWord(TFont::TFontStyles Style)
{
    return Style.testFlag(TFont::fsItalic) ? QStringLiteral("italic") : QStringLiteral("normal");
}

TChangeCase EditorCase(TEditCharCase Case)
{
    switch (Case) {
    case ecUpperCase:
        return ccUpper;
    case ecLowerCase:
        return ccLower;
    default:
        return ccNone;
    }
}

} // namespace

// ---- TPlainTextSyntExport ------------------------------------------------------------------------

TPlainTextSyntExport::TPlainTextSyntExport(QObject *AOwner) : TComponent(AOwner) {}

// Going through the setter takes back the free notification, so the memo keeps no link to a
// destroyed exporter.
TPlainTextSyntExport::~TPlainTextSyntExport() { SetSyntMemo(nullptr); }

void TPlainTextSyntExport::SetSyntMemo(TCustomSyntaxMemo *Value)
{
    if (Value == FSyntMemo)
        return;
    // The old memo has to be released before the pointer is overwritten, as nothing else remembers
    // it.
    if (FSyntMemo)
        RemoveFreeNotification(FSyntMemo);
    FSyntMemo = Value;
    if (Value)
        FreeNotification(Value);
}

// Forgets a memo that is destroyed before the exporter. The export methods test FSyntMemo first
// and then do nothing, while a finished FExportData stays readable.
void TPlainTextSyntExport::Notification(QObject *AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSyntMemo)
        FSyntMemo = nullptr;
}

QString TPlainTextSyntExport::GetExportData() const { return FExportData; }

// The order matters. EndExport may still append to the body (HTML closes its open spans there),
// and the RTF header lists the fonts and colours that the walk over the text has collected, so it
// can only be built once that walk is over.
void TPlainTextSyntExport::FinishExport()
{
    EndExport();
    QString header, body, footer;
    GetHeader(header);
    GetBody(body);
    GetFooter(footer);
    // Exports run to tens of megabytes: the body is copied once at most.
    if (header.isEmpty() && footer.isEmpty()) {
        // QString shares its data, so this copies no text. The next BeginExport clears FBody
        // without touching the result kept here.
        FExportData = body;
        return;
    }
    FExportData.clear();
    FExportData.reserve(header.size() + body.size() + footer.size());
    FExportData += header;
    FExportData += body;
    FExportData += footer;
}

bool TPlainTextSyntExport::HasAnalysis() const { return FSyntMemo && FSyntMemo->GetClientAnalyzer(); }



void TPlainTextSyntExport::ExportAll()
{
    if (FSyntMemo)
        ExportText(0, FSyntMemo->GetTextLength());
}

void TPlainTextSyntExport::ExportSelection()
{
    if (!FSyntMemo)
        return;
    if (FSyntMemo->SelectionMode() == msColumn) {
        const QRect block = FSyntMemo->SelRect();
        ExportBlock(block.left(), block.right(), block.top(), block.bottom());
    } else {
        ExportText(FSyntMemo->SelStart(), FSyntMemo->SelLength());
    }
}

void TPlainTextSyntExport::ExportText(int Pos, int Count)
{
    if (!FSyntMemo)
        return;
    // Kept until CopyToClipboard hands it on, so the mark on the clipboard tells which export ran
    // last: 3 for a run of text, 2 for a column block.
    FBlockType = 3;
    BeginExport();
    ExportRange(Pos, Count);
    FinishExport();
}

// Top and Bottom are both included, and each row ends with a line break even when nothing of it is
// exported: rows 2 to 4 give three breaks, so the block keeps its height.
void TPlainTextSyntExport::ExportBlock(int Left, int Right, int Top, int Bottom)
{
    if (!FSyntMemo)
        return;
    FBlockType = 2;
    BeginExport();
    for (int line = Top; line <= Bottom; ++line) {
        if (line >= 0 && line < FSyntMemo->LineCount()) {
            // Columns are converted line by line, because the same column can fall on a different
            // character offset in each line.
            const int start = FSyntMemo->ColumnToCaretPos(QPoint(Left, line)).x();
            const int end = FSyntMemo->ColumnToCaretPos(QPoint(Right, line)).x();
            const int length = FSyntMemo->LineLength(line);
            // A row that ends left of the block stays empty, and one that ends inside it is cut at
            // its own end: with start 2, end 9 and length 5, three characters are exported.
            if (start < length)
                ExportRange(FSyntMemo->LineIndex(line) + start, std::min(end, length) - start);
        }
        NewLine();
    }
    FinishExport();
}

void TPlainTextSyntExport::ExportRange(int Pos, int Count)
{
    const int end = Pos + Count;
    // The analysis must reach the end of the range before the walk begins, since the styles and
    // run ends asked for below come from it.
    if (TClientSyntAnalyzer *client = FSyntMemo->GetClientAnalyzer())
        client->AnalyzeToPos(end);
    const TCustomSyntaxMemo *memo = FSyntMemo;
    // A caret position whose column never passes the line's text (an offset inside a line
    // break belongs to the end of its line).
    const auto caretOf = [memo](int Offset) {
        QPoint p = memo->PosToCaret(Offset);
        p.setX(std::min(p.x(), memo->LineLength(p.y())));
        return p;
    };
    QString text;
    while (Pos < end) {
        // This call is more than a query: the formatted exporters collect the styles of the run
        // here, and HTML and RTF write the markup that precedes its text. It has to be made once
        // per run and before GetText, which reads the collected styles. The last run is cut at the
        // end of the range.
        const int next = std::min(GetNextStylePos(Pos), end);
        // A run that does not advance would loop forever. The walk stops there, and as Pos is
        // still below end, the closing line break is left out too.
        if (next <= Pos)
            break;
        const QPoint from = caretOf(Pos);
        const QPoint to = caretOf(next);
        if (from.y() == to.y()) {
            GetText(Pos, to.x() - from.x(), text);
            WriteText(text);
        } else {
            GetText(Pos, memo->LineLength(from.y()) - from.x(), text);
            WriteText(text);
            NewLine();
            for (int line = from.y() + 1; line < to.y(); ++line) {
                GetText(memo->LineIndex(line), memo->LineLength(line), text);
                WriteText(text);
                NewLine();
            }
            GetText(memo->LineIndex(to.y()), to.x(), text);
            WriteText(text);
        }
        Pos = next;
    }
    // The line break that ends the text has no line after it to convert to; it ends a line too.
    if (Count > 0 && Pos >= end && end == memo->GetTextLength() && memo->LineCount() > 0
        && !memo->GetLines()->LastLineUnterminated())
        NewLine();
}

// Fills List with the styles at Pos and returns the position where the run ends; GetNextStylePos
// of the formatted exporters passes that on to ExportRange.
int TPlainTextSyntExport::CollectStyles(int Pos, TStyleEntries &List)
{
    return FSyntMemo->GetStyleEntries(Pos, List, stylegather::sfOtherCanvas, false);
}

// Plain text has no styles to tell apart, so the whole text is one run, which ExportRange cuts to
// the range wanted.
int TPlainTextSyntExport::GetNextStylePos(int Pos)
{
    Q_UNUSED(Pos);
    return FSyntMemo->GetTextLength();
}

void TPlainTextSyntExport::BeginExport() { FBody.clear(); }

void TPlainTextSyntExport::WriteText(const QString &Text) { FBody += Text; }

void TPlainTextSyntExport::GetText(int Pos, int Count, QString &Text)
{
    // The text storage counts positions from 1.
    Text = Count > 0 ? FSyntMemo->GetLines()->GetSubText(Pos + 1, Count) : QString();
}

void TPlainTextSyntExport::NewLine() { FBody += LineBreak; }

void TPlainTextSyntExport::GetBody(QString &Text) const { Text = FBody; }

void TPlainTextSyntExport::RunExportType()
{
    switch (FExportType) {
    case etAllText:
        ExportAll();
        break;
    case etSelection:
        ExportSelection();
        break;
    // Nothing is run here: what gets saved or copied is the result of the last ExportText or
    // ExportBlock the caller made.
    case etCustom:
        break;
    }
}

void TPlainTextSyntExport::SaveToStream(QIODevice &Stream)
{
    RunExportType();
    const QString data = GetExportData();
    if (data.isEmpty())
        return;
    const QByteArray bytes = data.toUtf8();
    // A short write and the -1 of a failed one both differ from the size, so either ends in the
    // exception. Bytes already written stay in the stream.
    if (Stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Stream write error: %1").arg(Stream.errorString()));
}

void TPlainTextSyntExport::SaveToFile(const QString &FileName)
{
    RunExportType();
    platform::WriteFileAtomically(FileName, GetExportData().toUtf8());
}

void TPlainTextSyntExport::CopyToClipboard()
{
    RunExportType();
    SetClipboardText(GetExportData(), FSyntMemo ? FSyntMemo->Charset() : DEFAULT_CHARSET);
    SetClipboardBlockType(FBlockType);
}

// ---- TBaseFormattedExport ------------------------------------------------------------------------

TBaseFormattedExport::TBaseFormattedExport(QObject *AOwner) : TPlainTextSyntExport(AOwner) {}

// FEntries holds the styles of the current run until the next call. GetText takes its case changes
// from it, and the HTML exporter counts its open spans by it.
int TBaseFormattedExport::GetNextStylePos(int Pos)
{
    FEntries.Clear();
    return CollectStyles(Pos, FEntries);
}

void TBaseFormattedExport::BeginExport()
{
    TPlainTextSyntExport::BeginExport();
    // Entries left from an earlier export would make the HTML exporter begin by closing spans it
    // has not opened.
    FEntries.Clear();
}

void TBaseFormattedExport::GetText(int Pos, int Count, QString &Text)
{
    TPlainTextSyntExport::GetText(Pos, Count, Text);
    // Either the exporter's own flag or the editor's option turns case conversion on; with both
    // off the text goes out as stored.
    if (!FUseCaseFormatting && !SyntMemo()->OptionsEx().testFlag(soUseCaseFormat))
        return;
    // The editor's case comes first and the styles follow in list order, each working on the
    // result of the one before, so the last conversion decides.
    ChangeStrCase(Text, EditorCase(SyntMemo()->CharCase()));
    for (int i = 0; i < FEntries.GetCount(); ++i)
        if (const TSyntaxFormat *style = FEntries.GetItems(i)->Style)
            ChangeStrCase(Text, TChangeCase(style->ChangeCase()));
}

// ---- THTMLSyntExport -----------------------------------------------------------------------------

THTMLSyntExport::THTMLSyntExport(QObject *AOwner) : TBaseFormattedExport(AOwner) {}

// Spans and style sheet rules both take their ids from here, which is what makes them match. Each
// character outside A-Z, a-z, 0-9 and the underscore becomes one underscore: "C++ Comment" gives
// "C___Comment". A surrogate pair counts as one character.
QString THTMLSyntExport::StyleId(const QString &DisplayName)
{
    QString id;
    id.reserve(DisplayName.size());
    for (int i = 0; i < DisplayName.size();) {
        const char32_t code = NextCodePoint(DisplayName, i);
        const bool keep = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')
                          || code == '_';
        id += keep ? QChar(char16_t(code)) : QLatin1Char('_');
    }
    return id;
}

// The red part sits in the low byte of the colour, while HTML wants it first, so the bytes are
// written from low to high: 0x336699 becomes "#996633".
QString THTMLSyntExport::HtmlColor(TColor Color)
{
    const int32_t rgb = platform::ColorToRGB(Color);
    return QLatin1Char('#') + Hex2(rgb) + Hex2(rgb >> 8) + Hex2(rgb >> 16);
}

// The declarations grow with the format type: a background style stops after the background, a
// colour style after the text colour, the others add the font attributes, and a custom font adds
// size and name too. A colour of clNone writes nothing, so the surrounding one shows through.
QString THTMLSyntExport::StyleDeclarations(const TSyntaxFormat *Style)
{
    QString text;
    if (Style->BgColor() != clNone)
        text += QStringLiteral("background-color: ") + HtmlColor(Style->BgColor()) + QLatin1Char(';');
    if (Style->FormatType() == TSyntaxFormat::ftBackGround)
        return text;
    const TFont *font = Style->Font();
    if (font->Color() != clNone)
        text += QStringLiteral(" color: ") + HtmlColor(font->Color()) + QLatin1Char(';');
    if (Style->FormatType() == TSyntaxFormat::ftColor)
        return text;
    // Weight and slant are written even when they are normal, because a span inside another one
    // would otherwise inherit bold or italic from it.
    text += QStringLiteral(" font-weight: ") + WeightWord(font->Style()) + QLatin1Char(';');
    text += QStringLiteral(" font-style: ") + SlantWord(font->Style()) + QLatin1Char(';');
    text += QStringLiteral(" text-decoration: ") + DecorationWord(font->Style()) + QLatin1Char(';');
    if (Style->FormatType() == TSyntaxFormat::ftCustomFont) {
        text += QStringLiteral(" font: %1pt;").arg(font->Size());
        text += QStringLiteral(" font-family: \"") + CssStringContent(font->Name()) + QStringLiteral("\";");
    }
    return text;
}

QString THTMLSyntExport::EscapeText(const QString &Text, bool AfterBlank)
{
    QString result;
    result.reserve(Text.size() + Text.size() / 8);
    AppendEscaped(result, Text, AfterBlank);
    return result;
}

void THTMLSyntExport::AppendEscaped(QString &Out, const QString &Text, bool AfterBlank)
{
    // No reserve here: runs append one after another, and growing by the exact size each time
    // would copy the whole body again and again. Plain stretches go over in one piece.
    const QChar *data = Text.constData();
    const int size = int(Text.size());
    // Index of the first unit not yet copied to Out. Each special character first flushes the
    // stretch from here up to itself, then moves this past itself.
    int plain = 0;
    for (int i = 0; i < size;) {
        const char16_t unit = data[i].unicode();
        const bool blank = unit == ' ';
        // A blank counts as plain unless another blank precedes it. The test looks at the source
        // and not at the output, so three blanks after a letter become one blank and two "&nbsp;".
        // For the first character AfterBlank stands in for the missing neighbour.
        if (unit < 128 && unit != '<' && unit != '>' && unit != '&'
            && !(blank && (i > 0 ? data[i - 1].unicode() == ' ' : AfterBlank))) {
            ++i;
            continue;
        }
        Out.append(data + plain, i - plain);
        switch (unit) {
        case ' ':
            // The first blank of a row stays a blank, so that a reader still breaks lines there.
            Out += QStringLiteral("&nbsp;");
            ++i;
            break;
        case '<':
            Out += QStringLiteral("&lt;");
            ++i;
            break;
        case '>':
            Out += QStringLiteral("&gt;");
            ++i;
            break;
        case '&':
            Out += QStringLiteral("&amp;");
            ++i;
            break;
        default:
            // Only units from 128 up get here, and a surrogate pair becomes one reference: U+1F600
            // gives "&#128512;". The body text is therefore pure ASCII and reads the same whatever
            // encoding a browser assumes.
            Out += QStringLiteral("&#");
            Out += QString::number(uint(NextCodePoint(Text, i)));
            Out += QLatin1Char(';');
        }
        plain = i;
    }
    // Copies the plain stretch after the last special character, or the whole text when there was
    // none.
    Out.append(data + plain, size - plain);
}

// Writes one closing tag per entry of FEntries, so it must run while the list still describes the
// spans that are open.
void THTMLSyntExport::CloseSpans()
{
    for (int i = 0; i < FEntries.GetCount(); ++i)
        FBody += QStringLiteral("</span>");
}

int THTMLSyntExport::GetNextStylePos(int Pos)
{
    // The old spans are closed before the inherited call replaces FEntries; afterwards their
    // number would be lost.
    CloseSpans();
    const int next = TBaseFormattedExport::GetNextStylePos(Pos);
    for (int i = 0; i < FEntries.GetCount(); ++i) {
        const TSyntaxFormat *style = FEntries.GetItems(i)->Style;
        FBody += QStringLiteral("<SPAN id=\"");
        // An entry without a style still opens a span, with an empty id, because CloseSpans counts
        // entries and not styles.
        if (style)
            FBody += StyleId(style->DisplayName());
        FBody += QStringLiteral("\">");
    }
    return next;
}

void THTMLSyntExport::EndExport()
{
    CloseSpans();
    // With the list empty, a further CloseSpans writes nothing, so the tags are not closed twice.
    FEntries.Clear();
}

// Blanks are judged by the text before them on the same line, whichever run wrote it, and a line
// starts as if after a blank: a reader drops a plain blank there and merges it with one before.
void THTMLSyntExport::WriteText(const QString &Text)
{
    AppendEscaped(FBody, Text, FAfterBlank);
    // An empty text leaves the flag alone, since the last character written is still the one from
    // an earlier run.
    if (!Text.isEmpty())
        FAfterBlank = Text.back() == QLatin1Char(' ');
}

void THTMLSyntExport::NewLine()
{
    FBody += QStringLiteral("<br>");
    FBody += LineBreak;
    FAfterBlank = true;
}

void THTMLSyntExport::BeginExport()
{
    TBaseFormattedExport::BeginExport();
    FAfterBlank = true;
}

QString THTMLSyntExport::StyleSheet() const
{
    QStringList rules;
    rules << QStringLiteral("<STYLE TYPE=\"text/css\" TITLE=\"Bright Colours\">");
    // Stays null without an analyzer or when the analyzer has no owner. The default rule then
    // comes from the editor's own font and colours, and no style rules follow.
    const TSyntAnalyzer *lexer = HasAnalysis() ? SyntMemo()->GetClientAnalyzer()->Owner() : nullptr;
    if (lexer && lexer->DefStyle()) {
        rules << QStringLiteral("#zvDefault {%1}").arg(StyleDeclarations(lexer->DefStyle()));
    } else if (SyntMemo()) {
        const TFont *font = SyntMemo()->Font();
        // The arg overload that takes several values accepts only strings, so the size, a number,
        // is filled in as %7 by a second call.
        rules << QStringLiteral("#zvDefault {color: %1; font-family: \"%2\"; text-decoration: %3;font-weight: %4; "
                                "font-style: %5; background-color: %6; font: %7pt;}")
                     .arg(HtmlColor(font->Color()), CssStringContent(font->Name()), DecorationWord(font->Style()),
                          WeightWord(font->Style()), SlantWord(font->Style()), HtmlColor(SyntMemo()->Color()))
                     .arg(font->Size());
    }
    if (lexer) {
        const TStylesCollection *styles = lexer->Formats();
        // Ids that already have a rule. In CSS the later of two equal selectors wins, so a second
        // rule from a sub-lexer would restyle the main lexer's text.
        QSet<QString> written;
        for (int i = 0; i < styles->Count(); ++i) {
            const TSyntaxFormat *style = styles->GetItems(i);
            const QString id = StyleId(style->DisplayName());
            written.insert(id);
            rules << QStringLiteral("#%1 {%2}").arg(id, StyleDeclarations(style));
        }
        // Text of a sub-lexer (the HTML around a PHP block, a script inside HTML) is marked with
        // that lexer's style names: their rules follow, where the main lexer left a name free.
        QSet<const TSyntAnalyzer *> seen{lexer};
        // Sub-lexers are visited level by level, so a nearer one takes a shared name before a
        // deeper one. The seen set ends the walk when lexers refer to each other or back to the
        // main one.
        QList<const TSyntAnalyzer *> pending{lexer};
        while (!pending.isEmpty()) {
            const TSubAnalyzerRules *subs = pending.takeFirst()->SubAnalyzers();
            for (int i = 0; subs && i < subs->Count(); ++i) {
                const TSyntAnalyzer *sub = subs->GetItems(i)->SyntAnalyzer();
                if (!sub || seen.contains(sub))
                    continue;
                seen.insert(sub);
                pending.append(sub);
                const TStylesCollection *subStyles = sub->Formats();
                for (int j = 0; j < subStyles->Count(); ++j) {
                    const TSyntaxFormat *style = subStyles->GetItems(j);
                    const QString id = StyleId(style->DisplayName());
                    if (written.contains(id))
                        continue;
                    written.insert(id);
                    rules << QStringLiteral("#%1 {%2}").arg(id, StyleDeclarations(style));
                }
            }
        }
    }
    rules << QStringLiteral("</STYLE>");
    return rules.join(LineBreak) + LineBreak;
}

// The id of the body element ties all text outside the spans to the default rule that StyleSheet
// writes first.
void THTMLSyntExport::GetHeader(QString &Text) const
{
    Text = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") + LineBreak
           + QStringLiteral("<html><head>") + StyleSheet() + QStringLiteral("</head>") + LineBreak
           + QStringLiteral("<body id=\"zvDefault\">");
}

void THTMLSyntExport::GetFooter(QString &Text) const { Text = QStringLiteral("</body></html>"); }

// ---- TRTFSyntExport ------------------------------------------------------------------------------

TRTFSyntExport::TRTFSyntExport(QObject *AOwner) : TBaseFormattedExport(AOwner) {}

// With Tabs false a tab stays a raw character, as for the font names of the header; the text
// itself is escaped with Tabs true.
QString TRTFSyntExport::EscapeText(const QString &Text, bool Tabs)
{
    QString result;
    result.reserve(Text.size() + Text.size() / 8);
    AppendEscaped(result, Text, Tabs);
    return result;
}

void TRTFSyntExport::AppendEscaped(QString &Out, const QString &Text, bool Tabs)
{
    const QChar *data = Text.constData();
    const int size = int(Text.size());
    int plain = 0;
    for (int i = 0; i < size;) {
        const char16_t unit = data[i].unicode();
        // Backslash and braces are RTF syntax and must be escaped, or they would start a control
        // word or open and close groups.
        if (unit < 128 && unit != '\\' && unit != '{' && unit != '}' && !(unit == '\t' && Tabs)) {
            ++i;
            continue;
        }
        Out.append(data + plain, i - plain);
        if (unit < 128) {
            if (unit == '\t') {
                // The blank belongs to the control word and is not shown; it keeps the next letter
                // from being read as part of the word.
                Out += QStringLiteral("\\tab ");
            } else {
                Out += QLatin1Char('\\');
                Out += QChar(unit);
            }
            ++i;
        } else {
            // One \uN? per UTF-16 unit, N as a signed 16-bit number.
            const char32_t code = NextCodePoint(Text, i);
            const QString units = QString::fromUcs4(&code, 1);
            for (const QChar u : units) {
                Out += QStringLiteral("\\u");
                Out += QString::number(int(int16_t(u.unicode())));
                Out += QLatin1Char('?');
            }
        }
        plain = i;
    }
    Out.append(data + plain, size - plain);
}

// Colours are resolved to RGB here, so that SetFormat and the colour table compare plain numbers
// and not symbolic colours.
TRTFSyntExport::TFormat TRTFSyntExport::FormatOf(const TFont &Font, TColor Background)
{
    TFormat format;
    format.Name = Font.Name();
    format.Color = platform::ColorToRGB(Font.Color());
    format.Size = Font.Size();
    format.Bold = Font.Style().testFlag(TFont::fsBold);
    format.Italic = Font.Style().testFlag(TFont::fsItalic);
    format.Underline = Font.Style().testFlag(TFont::fsUnderline);
    format.StrikeOut = Font.Style().testFlag(TFont::fsStrikeOut);
    format.Background = platform::ColorToRGB(Background);
    return format;
}

// Returns the position of the colour in the table, adding it on first use. GetHeader writes the
// table in the same order, so entries must not be moved or removed while FRtf refers to them.
int TRTFSyntExport::ColorIndex(int32_t Rgb)
{
    const auto found = std::find(FColorTable.begin(), FColorTable.end(), Rgb);
    if (found != FColorTable.end())
        return int(found - FColorTable.begin());
    FColorTable.push_back(Rgb);
    return int(FColorTable.size()) - 1;
}

int TRTFSyntExport::FontIndex(const QString &Name)
{
    const int index = int(FFontTable.indexOf(Name));
    if (index >= 0)
        return index;
    FFontTable.append(Name);
    return int(FFontTable.size()) - 1;
}

// Writes only what differs from FCurrent, the format in force at the end of FRtf, and then makes
// Work the current one. Going from bold 10 pt to normal 12 pt writes "\fs24\b0 ".
void TRTFSyntExport::SetFormat(const TFormat &Work)
{
    const int before = int(FRtf.size());
    const auto word = [this](QLatin1String Word, int Number) {
        FRtf += Word;
        FRtf += QString::number(Number);
    };
    if (Work.Background != FCurrent.Background)
        word(QLatin1String("\\highlight"), ColorIndex(Work.Background));
    if (Work.Color != FCurrent.Color)
        word(QLatin1String("\\cf"), ColorIndex(Work.Color));
    if (Work.Name != FCurrent.Name)
        word(QLatin1String("\\f"), FontIndex(Work.Name));
    // RTF gives font sizes in half points, so 10 pt becomes "\fs20".
    if (Work.Size != FCurrent.Size)
        word(QLatin1String("\\fs"), Work.Size * 2);
    const auto flag = [this](bool Now, bool Before, const char *Word) {
        if (Now != Before) {
            // The bare word turns an attribute on, and the same word followed by 0 turns it off.
            FRtf += QLatin1String(Word);
            if (!Now)
                FRtf += QLatin1Char('0');
        }
    };
    flag(Work.Bold, FCurrent.Bold, "\\b");
    flag(Work.Italic, FCurrent.Italic, "\\i");
    flag(Work.Underline, FCurrent.Underline, "\\ul");
    flag(Work.StrikeOut, FCurrent.StrikeOut, "\\strike");
    // The blank ends the last control word; without it "\b" followed by the text "old" would read
    // as "\bold". When no word was written it must be left out, as it would then show up as text.
    if (FRtf.size() != before)
        FRtf += QLatin1Char(' ');
    FCurrent = Work;
}

// A style changes the format as it changes the editor's canvas: a font-attribute style sets the
// attributes it carries and leaves name and size alone; only a custom-font style changes them.
void TRTFSyntExport::ApplyStyle(const TSyntaxFormat *Style, TFormat &Work) const
{
    // A missing or disabled style leaves Work as the earlier styles made it.
    if (!Style || !Style->Enabled())
        return;
    if (Style->BgColor() != clNone)
        Work.Background = platform::ColorToRGB(Style->BgColor());
    if (Style->FormatType() == TSyntaxFormat::ftBackGround)
        return;
    const TFont *font = Style->Font();
    if (font->Color() != clNone)
        Work.Color = platform::ColorToRGB(font->Color());
    if (Style->FormatType() == TSyntaxFormat::ftColor)
        return;
    // Only attributes named by the flags are taken over, in both directions: a style that carries
    // just ffBold can switch bold on or off, but leaves an italic base italic.
    const TSyntaxFormat::TFormatFlags flags = Style->FormatFlags();
    if (flags.testFlag(TSyntaxFormat::ffBold))
        Work.Bold = font->Style().testFlag(TFont::fsBold);
    if (flags.testFlag(TSyntaxFormat::ffItalic))
        Work.Italic = font->Style().testFlag(TFont::fsItalic);
    if (flags.testFlag(TSyntaxFormat::ffUnderline))
        Work.Underline = font->Style().testFlag(TFont::fsUnderline);
    if (flags.testFlag(TSyntaxFormat::ffStrikeOut))
        Work.StrikeOut = font->Style().testFlag(TFont::fsStrikeOut);
    if (Style->FormatType() == TSyntaxFormat::ftCustomFont) {
        if (flags.testFlag(TSyntaxFormat::ffFontName))
            Work.Name = font->Name();
        if (flags.testFlag(TSyntaxFormat::ffFontSize))
            Work.Size = font->Size();
    }
}

void TRTFSyntExport::BeginExport()
{
    TBaseFormattedExport::BeginExport();
    // The text refers to fonts and colours by their place in the tables, so all three have to
    // start afresh together.
    FRtf.clear();
    FFontTable.clear();
    FColorTable.clear();
    // Black on white is taken as the state at the start of the body, so an editor with these
    // colours writes no colour words. Then the editor's base format is written as the difference
    // from it.
    FCurrent = TFormat();
    FCurrent.Color = 0;
    FCurrent.Background = 0xFFFFFF;
    SetFormat(FormatOf(*SyntMemo()->Font(), SyntMemo()->Color()));
    // Nothing was entered when the editor's font name equals that of the fresh format, yet the
    // header names font 0 as the default, so the table needs an entry.
    if (FFontTable.isEmpty())
        FFontTable.append(FCurrent.Name);
}

int TRTFSyntExport::GetNextStylePos(int Pos)
{
    // The format is built anew for each run: the editor's base, then the lexer's default style,
    // then the styles of the run in list order, later ones overriding earlier ones. Nothing
    // carries over from the previous run; SetFormat works out the words that lead from one to the
    // other.
    TFormat work = FormatOf(*SyntMemo()->Font(), SyntMemo()->Color());
    if (HasAnalysis())
        if (const TSyntAnalyzer *lexer = SyntMemo()->GetClientAnalyzer()->Owner())
            ApplyStyle(lexer->DefStyle(), work);
    // Has to come before the loop, because it fills FEntries with the styles of this run.
    const int next = TBaseFormattedExport::GetNextStylePos(Pos);
    for (int i = 0; i < FEntries.GetCount(); ++i)
        ApplyStyle(FEntries.GetItems(i)->Style, work);
    SetFormat(work);
    return next;
}

void TRTFSyntExport::WriteText(const QString &Text)
{
    // The inherited call collects the same text unescaped in FBody, so one walk yields both the
    // RTF and the plain text for the clipboard.
    TBaseFormattedExport::WriteText(Text);
    AppendEscaped(FRtf, Text, true);
}

void TRTFSyntExport::NewLine()
{
    TBaseFormattedExport::NewLine();
    // RTF readers skip the raw line break; the control word after it ends the paragraph, and its
    // trailing blank is not shown.
    FRtf += LineBreak;
    FRtf += QStringLiteral("\\par ");
}

void TRTFSyntExport::GetHeader(QString &Text) const
{
    Text = QStringLiteral("{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl");
    // The numbers must equal the positions that FontIndex returned, as the "\f" words in the body
    // refer to them.
    for (int i = 0; i < FFontTable.size(); ++i)
        Text += QStringLiteral("{\\f%1\\fmodern %2;}").arg(i).arg(EscapeText(FFontTable[i], false));
    Text += QLatin1Char('}') + LineBreak + QStringLiteral("{\\colortbl");
    for (const int32_t rgb : FColorTable)
        Text += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF);
    Text += QLatin1Char('}') + LineBreak + QStringLiteral("\\deflang1033\\pard\\plain");
}

// Overridden because FBody holds the plain version here and the formatted text is in FRtf.
void TRTFSyntExport::GetBody(QString &Text) const { Text = FRtf + LineBreak; }

QString TRTFSyntExport::PlainText() const { return FBody; }

void TRTFSyntExport::CopyToClipboard()
{
    RunExportType();
    SetClipboardText(PlainText(), SyntMemo() ? SyntMemo()->Charset() : DEFAULT_CHARSET);
    SetClipboardBlockType(BlockType());
    // Latin-1 loses nothing, since the text and the font names were escaped to ASCII beforehand.
    // The RTF goes beside the plain text set above, so a program that cannot read RTF still has
    // something to paste.
    PutClipboardBuffer(QStringLiteral("text/rtf"), GetExportData().toLatin1());
}
