/*
 * Turns the fields of a wizard into markup text without touching a widget. Each builder grows a
 * string piece by piece and returns a pair: the text before the selection and the text after it.
 * The list and meta builders leave the second part empty, while the table and font builders split
 * their element around the selection. Attributes appear in the order of the Append calls, so
 * moving a call changes the output.
 */
#include "ContentWizards.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A size with "%" inside the quotes when the field's box is checked.
QString Measure(const QString &Value, bool Percent)
{
    // An empty value stays empty, so a checked box alone never yields a lone "%"; "50" with the
    // box checked becomes "50%".
    return Value.isEmpty() || !Percent ? Value : Value + QLatin1Char('%');
}

// The tags of the "Formatting tags" group, in TFontTag order.
constexpr const char *kTagNames[int(TFontTag::Count)] = {"u",    "b",   "i",   "strike", "blink", "strong",
                                                          "em",   "samp", "dfn", "cite",   "var",   "kbd",
                                                          "code", "tt",  "sup", "sub"};

// The declarations of the "Style" group, in TFontStyle order.
constexpr const char *kStyleDeclarations[int(TFontStyle::Count)] = {
    "text-decoration: underline; ", "text-decoration: overline; ", "text-decoration: line-through; ",
    "text-decoration: blink; ",     "font-variant: small-caps; ",   "text-transform: uppercase; ",
    "text-transform: capitalize; ", "visibility: hidden; "};

} // namespace

TInsertion BuildList(const TListFields &Fields)
{
    const QString tag = Fields.Ordered ? QStringLiteral("ol") : QStringLiteral("ul");
    QString text = QLatin1Char('<') + tag;
    AppendAttribute(text, "type", Fields.Type);
    if (Fields.PositionEnabled)
        AppendAttribute(text, "start", QString::number(Fields.Position));
    AppendAttribute(text, "imagesrc", Fields.Picture);
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1Char('>') + kCrLf;
    // With no items one empty entry is written, so the list element always has at least one child.
    if (Fields.Items.isEmpty())
        text += QStringLiteral("<li></li>") + kCrLf;
    for (const QString &item : Fields.Items)
        text += QStringLiteral("<li>") + item + QStringLiteral("</li>") + kCrLf;
    text += QStringLiteral("</") + tag + QLatin1Char('>');
    return {text, QString()};
}

TInsertion BuildTable(const TTableFields &Fields)
{
    QString text = QStringLiteral("<table");
    AppendAttribute(text, "width", Measure(Fields.Width, Fields.WidthPercent));
    AppendAttribute(text, "height", Measure(Fields.Height, Fields.HeightPercent));
    AppendAttribute(text, "align", Fields.Alignment);
    AppendAttribute(text, "cellpadding", Fields.Cellpadding);
    AppendAttribute(text, "cellspacing", Fields.Cellspacing);
    AppendAttribute(text, "bgcolor", Fields.BGColor);
    AppendAttribute(text, "background", Fields.BackgroundImage);
    AppendAttribute(text, "border", Fields.Border);
    AppendAttribute(text, "bordercolor", Fields.BorderColor);
    AppendAttribute(text, "bordercolordark", Fields.BorderDark);
    AppendAttribute(text, "bordercolorlight", Fields.BorderLight);
    AppendAttribute(text, "datapagesize", Fields.Pagesize);
    AppendAttribute(text, "summary", Fields.Summary);
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1Char('>') + kCrLf;
    // Two rows and three columns give two row blocks of three empty cells each. A count of zero or
    // less skips its loop.
    for (int row = 0; row < Fields.Rows; ++row) {
        text += QStringLiteral("<tr>") + kCrLf;
        for (int col = 0; col < Fields.Cols; ++col)
            text += QStringLiteral("  <td></td>") + kCrLf;
        text += QStringLiteral("</tr>") + kCrLf;
    }
    return {text, QStringLiteral("</table>")};
}

TInsertion BuildMeta(const TMetaFields &Fields)
{
    // Without a type the element is a plain content meta tag; "http-equiv" with no value would
    // be broken markup.
    QString text = Fields.Type.isEmpty()
                       ? QStringLiteral("<meta content=\"")
                       : QStringLiteral("<meta http-equiv=\"") + Fields.Type + QStringLiteral("\" content=\"");
    // The lines become a single attribute value with the line breaks kept inside the quotes; no
    // lines give an empty content value.
    text += Fields.Content.join(kCrLf) + QStringLiteral("\"/>");
    return {text, QString()};
}

TInsertion BuildFont(const TFontFields &Fields)
{
    QString before;
    QString closing;
    // The name array is sized by Count, so a TFontTag value added without a name at the same index
    // would leave a null entry here.
    for (int tag = 0; tag < int(TFontTag::Count); ++tag) {
        if (!Fields.Tags[tag])
            continue;
        const QString name = QLatin1String(kTagNames[tag]);
        before += QLatin1Char('<') + name + QLatin1Char('>');
        // Prepending keeps the nesting valid: with Bold and Italic checked, b opens before i, and
        // i closes before b.
        closing.prepend(QStringLiteral("</") + name + QLatin1Char('>'));
    }
    before += QStringLiteral("<font");
    AppendAttribute(before, "face", Fields.Face);
    AppendAttribute(before, "size", Fields.Size);
    AppendAttribute(before, "color", Fields.Color);
    QString style;
    // Each declaration ends in "; ", so they join without a separator and the free style text can
    // follow directly.
    for (int box = 0; box < int(TFontStyle::Count); ++box)
        if (Fields.Styles[box])
            style += QLatin1String(kStyleDeclarations[box]);
    // Fields is const, so the style is taken out of a copy, and clearing it there leaves
    // AppendCommonAttributes no style text to write again. Underline checked with "color: red" in
    // the field gives "text-decoration: underline; color: red".
    TCommonAttributes common = Fields.Common;
    style += common.Style;
    common.Style.clear();
    AppendAttribute(before, "style", style);
    AppendCommonAttributes(before, common);
    AppendAttribute(before, "point-size", Fields.Pointsize);
    before += QLatin1Char('>');
    return {before, QStringLiteral("</font>") + closing};
}
