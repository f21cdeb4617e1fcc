/*
 * Turns the field structs of the form wizards into HTML. The input elements share Input, which
 * writes a self-closed tag and leaves the text after the selection empty. Form, text area and
 * drop-down have end tags, so they are assembled by hand and return the end tag as the second
 * string. In each of them the element's own attributes come first, then the common ones, then the
 * closing bracket, because attributes can only be added while the tag is still open.
 */
#include "FormWizards.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The tag of an input element: its start, own attributes, the common ones, and "/>".
template <class TOwn>
TInsertion Input(const char *Start, const TCommonAttributes &Common, TOwn Own)
{
    // Start must be an unclosed tag, such as the input element with its type, since everything
    // below is appended to it.
    QString text = QLatin1String(Start);
    // Own receives the text by reference and appends to it in place. It runs before Input returns,
    // so the lambdas may capture their Fields by reference.
    Own(text);
    AppendCommonAttributes(text, Common);
    text += QLatin1String("/>");
    return {text, QString()};
}

TInsertion TextLike(const char *Start, const TTextFieldFields &Fields)
{
    // The text and password fields differ only in Start; a change to the attributes here affects
    // both.
    return Input(Start, Fields.Common, [&](QString &text) {
        AppendAttribute(text, "value", Fields.Value);
        AppendAttribute(text, "align", Fields.Alignment);
        AppendAttribute(text, "size", Fields.Size);
        AppendAttribute(text, "maxlength", Fields.MaxLength);
        AppendFlag(text, Fields.Readonly, " readonly=\"readonly\"");
    });
}

} // namespace

TInsertion BuildForm(const TFormFields &Fields)
{
    QString text = QStringLiteral("<form");
    AppendAttribute(text, "action", Fields.Action);
    AppendAttribute(text, "method", Fields.Method);
    AppendAttribute(text, "target", Fields.Target);
    AppendAttribute(text, "enctype", Fields.EncodingType);
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1Char('>');
    return {text, QStringLiteral("</form>")};
}

TInsertion BuildButton(const TButtonFields &Fields)
{
    // Any type other than Submit and Reset becomes a plain button.
    const char *start = Fields.Type == TButtonType::Submit  ? "<input type=\"submit\""
                        : Fields.Type == TButtonType::Reset ? "<input type=\"reset\""
                                                            : "<input type=\"button\"";
    return Input(start, Fields.Common, [&](QString &text) {
        AppendAttribute(text, "value", Fields.Value);
        AppendAttribute(text, "src", Fields.URL);
    });
}

TInsertion BuildImageButton(const TImageButtonFields &Fields)
{
    return Input("<input type=\"image\"", Fields.Common, [&](QString &text) {
        // Without a picture a placeholder file name is written, so the tag still has a src. The
        // literal brings its own leading blank because it lands directly behind the type
        // attribute.
        if (Fields.Picture.isEmpty())
            text += QLatin1String(" src=\"myimage.jpg\"");
        else
            AppendAttribute(text, "src", Fields.Picture);
        AppendAttribute(text, "align", Fields.Alignment);
        AppendAttribute(text, "border", Fields.Border);
        AppendAttribute(text, "width", Fields.Width);
        AppendAttribute(text, "height", Fields.Height);
    });
}

TInsertion BuildTextField(const TTextFieldFields &Fields)
{
    return TextLike("<input type=\"text\"", Fields);
}

TInsertion BuildPasswordField(const TTextFieldFields &Fields)
{
    return TextLike("<input type=\"password\"", Fields);
}

TInsertion BuildHiddenField(const THiddenFields &Fields)
{
    return Input("<input type=\"hidden\"", Fields.Common,
                 [&](QString &text) { AppendAttribute(text, "value", Fields.Value); });
}

TInsertion BuildTextArea(const TTextAreaFields &Fields)
{
    QString text = QStringLiteral("<textarea");
    AppendAttribute(text, "cols", Fields.Cols);
    AppendAttribute(text, "rows", Fields.Rows);
    AppendAttribute(text, "wrap", Fields.Wrap);
    AppendAttribute(text, "maxlength", Fields.MaxLength);
    AppendFlag(text, Fields.Readonly, " readonly=\"readonly\"");
    AppendFlag(text, Fields.Disabled, " disabled=\"disabled\"");
    AppendCommonAttributes(text, Fields.Common);
    text += QLatin1Char('>');
    // The contents belong to the opening string, so they stand before the selection. Lines "a" and
    // "b" are each followed by CR LF, the last one too; with no lines nothing is added after the
    // tag.
    for (const QString &line : Fields.Contents)
        text += line + kCrLf;
    return {text, QStringLiteral("</textarea>")};
}

TInsertion BuildRadioButton(const TRadioFields &Fields)
{
    return Input("<input type=\"radio\"", Fields.Common, [&](QString &text) {
        AppendAttribute(text, "value", Fields.Value);
        AppendAttribute(text, "align", Fields.Alignment);
        // The attribute is passed as a whole with its leading blank, and the flag decides whether
        // it is wanted.
        AppendFlag(text, Fields.Checked, " checked=\"checked\"");
    });
}

TInsertion BuildCheckBox(const TCheckBoxFields &Fields)
{
    return Input("<input type=\"checkbox\"", Fields.Common, [&](QString &text) {
        AppendAttribute(text, "value", Fields.Value);
        AppendAttribute(text, "align", Fields.Alignment);
        AppendFlag(text, Fields.Checked, " checked=\"checked\"");
    });
}

TInsertion BuildFileUpload(const TFileUploadFields &Fields)
{
    return Input("<input type=\"file\"", Fields.Common, [&](QString &text) {
        AppendAttribute(text, "accept", Fields.Accept);
        // The number is converted first because attributes are appended as text; it is therefore
        // never empty.
        AppendAttribute(text, "size", QString::number(Fields.Size));
        AppendAttribute(text, "value", Fields.InitialValue);
    });
}

TInsertion BuildDropDown(const TDropDownFields &Fields)
{
    QString text = QStringLiteral("<select");
    // Size and height come from spin boxes in the wizard, so both always have a number to write.
    AppendAttribute(text, "size", QString::number(Fields.Size));
    AppendAttribute(text, "height", QString::number(Fields.Height));
    AppendFlag(text, Fields.Disabled, " disabled=\"disabled\"");
    AppendCommonAttributes(text, Fields.Common);
    // The line break puts the first option on its own line. Each option ends with one as well, so
    // the end tag starts a new line when nothing is selected.
    text += QLatin1Char('>') + kCrLf;
    // The value is what the form submits, the choice what the page shows.
    for (const TDropDownChoice &choice : Fields.Choices)
        text += QLatin1String("<option value=\"") + choice.Value + QLatin1String("\">") + choice.Choice +
                QLatin1String("</option>") + kCrLf;
    return {text, QStringLiteral("</select>")};
}
