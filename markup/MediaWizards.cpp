/*
 * Composes the markup of the four media elements as a pair of texts, one for each side of the
 * selection. Each function opens a tag, appends attributes in a fixed order and closes it. Image
 * and Flash are complete in the first text, while link and embed leave their end tag to the
 * second, so the selection lands inside the element.
 */
#include "MediaWizards.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TInsertion BuildImage(const TImageFields &Fields)
{
    QString text = QStringLiteral("<img");
    if (Fields.Picture.isEmpty())
        text += QLatin1String(" src=\"myimage.jpg\"");
    else
        AppendAttribute(text, "src", Fields.Picture);
    AppendAttribute(text, "border", Fields.Border);
    AppendAttribute(text, "alt", Fields.Alternate);
    AppendAttribute(text, "width", Fields.Width);
    AppendAttribute(text, "height", Fields.Height);
    AppendAttribute(text, "hspace", Fields.HSpace);
    AppendAttribute(text, "vspace", Fields.VSpace);
    AppendAttribute(text, "align", Fields.Alignment);
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1String("/>");
    return {text, QString()};
}

TInsertion BuildLink(const TLinkFields &Fields)
{
    QString text = QStringLiteral("<a");
    // Prefix and address are joined as they are, with no separator added between them.
    AppendAttribute(text, "href", Fields.Prefix + Fields.Address);
    AppendAttribute(text, "target", Fields.Target);
    AppendCommonAttributes(text, Fields.Common);
    // The description stands directly before the selection: "Home" with "page" selected shows as
    // "Homepage" in the link.
    text += QLatin1Char('>') + Fields.Description;
    return {text, QStringLiteral("</a>")};
}

TInsertion BuildFlash(const TFlashFields &Fields)
{
    QString text = QStringLiteral("<object");
    AppendAttribute(text, "width", Fields.Width);
    AppendAttribute(text, "height", Fields.Height);
    text += QLatin1Char('>') + kCrLf + QLatin1String("<param");
    AppendAttribute(text, "value", Fields.URL);
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1String("/>") + kCrLf + QLatin1String("<embed");
    // Address and size are written a second time, since the nested embed element carries its own
    // copies.
    AppendAttribute(text, "src", Fields.URL);
    AppendAttribute(text, "width", Fields.Width);
    AppendAttribute(text, "height", Fields.Height);
    text += QLatin1String("></embed>") + kCrLf + QLatin1String("</object>");
    return {text, QString()};
}

TInsertion BuildEmbed(const TEmbedFields &Fields)
{
    QString text = QStringLiteral("<embed");
    AppendAttribute(text, "src", Fields.URL);
    AppendAttribute(text, "width", Fields.Width);
    AppendAttribute(text, "height", Fields.Height);
    AppendFlag(text, Fields.Autostart, " autostart=\"true\"");
    AppendFlag(text, Fields.Loop, " loop=\"true\"");
    AppendFlag(text, Fields.Hidden, " hidden=\"true\"");
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1Char('>');
    return {text, QStringLiteral("</embed>")};
}
