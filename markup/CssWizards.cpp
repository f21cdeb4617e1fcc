/*
 * Builds the CSS and HTML snippets of the style wizards as plain strings. Each builder returns a
 * pair, the text before the selection and the text after it; the second is empty when the first
 * already holds the whole snippet. Both at-rules get their media part from MediaList. Names, paths
 * and sizes are copied into the result unchanged.
 */
#include "CssWizards.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

const QStringList &CssElements()
{
    // Built on the first call and then kept, so the returned reference stays valid for later use.
    static const QStringList elements = {
        QStringLiteral("a"),        QStringLiteral("a:hover"), QStringLiteral("a:link"), QStringLiteral("a:visited"),
        QStringLiteral("b"),        QStringLiteral("big"),     QStringLiteral("blockquote"), QStringLiteral("body"),
        QStringLiteral("cite"),     QStringLiteral("comment"), QStringLiteral("dfn"),    QStringLiteral("div"),
        QStringLiteral("em"),       QStringLiteral("h1"),      QStringLiteral("h2"),     QStringLiteral("h3"),
        QStringLiteral("h4"),       QStringLiteral("h5"),      QStringLiteral("h6"),     QStringLiteral("hr"),
        QStringLiteral("i"),        QStringLiteral("kbd"),     QStringLiteral("li"),     QStringLiteral("listing"),
        QStringLiteral("multicol"), QStringLiteral("ol"),      QStringLiteral("p"),      QStringLiteral("pre"),
        QStringLiteral("samp"),     QStringLiteral("small"),   QStringLiteral("span"),   QStringLiteral("strike"),
        QStringLiteral("strong"),   QStringLiteral("sub"),     QStringLiteral("table"),  QStringLiteral("td"),
        QStringLiteral("tr"),       QStringLiteral("tt"),      QStringLiteral("u"),      QStringLiteral("ul"),
        QStringLiteral("var")};
    return elements;
}

const QStringList &CssMediaTypes()
{
    static const QStringList types = {QStringLiteral("all"),        QStringLiteral("aural"),
                                      QStringLiteral("braille"),    QStringLiteral("embossed"),
                                      QStringLiteral("handheld"),   QStringLiteral("print"),
                                      QStringLiteral("projection"), QStringLiteral("screen"),
                                      QStringLiteral("tty"),        QStringLiteral("tv")};
    return types;
}

QString MediaList(const QStringList &Checked)
{
    QString list;
    // For print and screen the loop leaves " print, screen,"; the chop then takes off the last
    // comma. The leading blank lets callers append the result straight after their keyword.
    for (const QString &type : Checked)
        list += QLatin1Char(' ') + type + QLatin1Char(',');
    list.chop(list.isEmpty() ? 0 : 1);
    return list;
}

TInsertion BuildStyleSheetLink(const QString &File)
{
    return {QStringLiteral("<link href=\"") + File + QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\" />"),
            QString()};
}

TInsertion BuildRuleBlock(const QString &Selector, const QString &Second)
{
    QString before = Selector;
    // Selector "p" with Second "em" gives "p em {", the descendant form; without Second it is "p
    // {".
    if (!Second.isEmpty())
        before += QLatin1Char(' ') + Second;
    return {before + QStringLiteral(" {") + kCrLf, kCrLf + QLatin1Char('}')};
}

TInsertion BuildImportRule(const QString &File, const QStringList &Media)
{
    return {QStringLiteral("@import url(\"") + File + QStringLiteral("\")") + MediaList(Media) + QLatin1Char(';'),
            QString()};
}

TInsertion BuildMediaRule(const QStringList &Media)
{
    // The first string holds the complete block, with an empty line between the braces; print
    // alone opens it as "@media print{".
    return {QStringLiteral("@media") + MediaList(Media) + QLatin1Char('{') + kCrLf + kCrLf + QLatin1Char('}'),
            QString()};
}

TInsertion BuildLayer(const TLayerFields &Fields)
{
    QString before = QStringLiteral("<div id=\"") + Fields.ID + QStringLiteral("\" style=\"position: ") +
                     Fields.Position + QLatin1Char(';');
    // Pairs each optional property with its field, in output order. The position is written in
    // every case, the rest only when filled in: Left "10px" alone gives "position: absolute;
    // left:10px;".
    const struct {
        const char *Name;
        const QString &Value;
    } places[] = {{" top:", Fields.Top},
                  {" left:", Fields.Left},
                  {" width:", Fields.Width},
                  {" height:", Fields.Height},
                  {" z-index:", Fields.ZIndex}};
    for (const auto &place : places)
        if (!place.Value.isEmpty())
            before += QLatin1String(place.Name) + place.Value + QLatin1Char(';');
    return {before + QStringLiteral("\">"), QStringLiteral("</div>")};
}

QString ClassSelector(const QString &Element, bool IsID, const QString &Name)
{
    // Element "p" and Name "intro" give "p#intro" for an ID and "p.intro" for a class; an empty
    // Element leaves a selector that fits any element.
    return Element + (IsID ? QLatin1Char('#') : QLatin1Char('.')) + Name;
}
