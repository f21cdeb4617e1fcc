// What the wizards build from their fields, without any dialog: each element's start tag with
// its own attributes in order, the common attributes behind them, flags, placeholders and the
// text that goes behind the selection.
#include "FormWizards.h"
#include "MediaWizards.h"

#include "WizardBuildCases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wizardtest;

namespace {

// Gives nine common fields values that all differ, so a swapped or lost attribute shows up in the
// expected text. The assignments here do not follow the output order: the expected tags run style,
// class, name, id, lang, accesskey, tabindex, dir, title. That order must therefore come from the
// builders.
TCommonAttributes AllCommon()
{
    TCommonAttributes common;
    common.Name = S("n");
    common.ID = S("i");
    common.Tab = S("3");
    common.Language = S("de");
    common.Accesskey = S("k");
    common.Title = S("t");
    common.Direction = S("RTL");
    common.Style = S("color:red");
    common.Class = S("c");
    return common;
}

} // namespace

// The braces fill the field structs by position, with the common attributes as the last entry, so
// a field inserted into such a struct shifts the values in these rows. An empty field normally
// leaves its attribute out, but the rows built from {} show what is written anyway: method GET,
// button type "button", wrap OFF, file size 20, drop-down size 20 with height 1, and "myimage.jpg"
// as the picture source.
TEST(WizardBuilders, FormElementsWriteTheirOwnAttributesInOrderAndTheirClosingText)
{
    // Before and After are compared separately because the selection goes between them. The input
    // elements close themselves and have an empty After, so the selection stays behind them; form,
    // textarea and select put their end tag in After and so enclose it.
    ExpectBuilds({
        {"form as opened", [] { return BuildForm({}); }, "<form method=\"GET\">", "</form>"},
        {"form filled",
         [] {
             // The positions are action, method, target and enctype, the same order in which the
             // attributes are written.
             return BuildForm({S("send.php"), S("POST"), S("_blank"), S("multipart/form-data"), {}});
         },
         "<form action=\"send.php\" method=\"POST\" target=\"_blank\" enctype=\"multipart/form-data\">", "</form>"},
        {"push button as opened", [] { return BuildButton({}); }, "<input type=\"button\"/>", ""},
        {"submit button",
         [] { return BuildButton({TButtonType::Submit, S("Go"), S("go.gif"), {}}); },
         "<input type=\"submit\" value=\"Go\" src=\"go.gif\"/>", ""},
        {"reset button", [] { return BuildButton({TButtonType::Reset, S("Clear"), {}, {}}); },
         "<input type=\"reset\" value=\"Clear\"/>", ""},
        {"picture button without picture", [] { return BuildImageButton({}); },
         "<input type=\"image\" src=\"myimage.jpg\"/>", ""},
        {"picture button filled",
         [] { return BuildImageButton({S("b.gif"), S("ABSMIDDLE"), S("0"), S("37"), S("21"), {}}); },
         "<input type=\"image\" src=\"b.gif\" align=\"ABSMIDDLE\" border=\"0\" width=\"37\" height=\"21\"/>", ""},
        {"text field empty", [] { return BuildTextField({}); }, "<input type=\"text\"/>", ""},
        {"text field filled",
         [] { return BuildTextField({S("<?= $x ?>"), S("LEFT"), S("10"), S("40"), true, {}}); },
         "<input type=\"text\" value=\"<?= $x ?>\" align=\"LEFT\" size=\"10\" maxlength=\"40\" readonly=\"readonly\"/>",
         ""},
        {"password field",
         [] { return BuildPasswordField({{}, {}, S("8"), {}, false, {}}); },
         "<input type=\"password\" size=\"8\"/>", ""},
        {"hidden field empty", [] { return BuildHiddenField({}); }, "<input type=\"hidden\"/>", ""},
        {"hidden field", [] { return BuildHiddenField({S("a&b"), {}}); }, "<input type=\"hidden\" value=\"a&b\"/>",
         ""},
        {"text area as opened", [] { return BuildTextArea({}); }, "<textarea wrap=\"OFF\">", "</textarea>"},
        {"text area filled",
         [] {
             // Each content line gets its own "\r\n", the last one too, and an empty line is kept:
             // "one", "" and "three" become "one\r\n\r\nthree\r\n". This text belongs to Before,
             // so the selection lands behind the typed lines but still inside the element.
             return BuildTextArea({S("40"), S("5"), S("VIRTUAL"), S("200"), true, true, {S("one"), S(""), S("three")}, {}});
         },
         "<textarea cols=\"40\" rows=\"5\" wrap=\"VIRTUAL\" maxlength=\"200\" readonly=\"readonly\" "
         "disabled=\"disabled\">one\r\n\r\nthree\r\n",
         "</textarea>"},
        {"radio button", [] { return BuildRadioButton({S("yes"), S("TOP"), true, {}}); },
         "<input type=\"radio\" value=\"yes\" align=\"TOP\" checked=\"checked\"/>", ""},
        {"radio button unchecked", [] { return BuildRadioButton({}); }, "<input type=\"radio\"/>", ""},
        {"check box checked", [] { return BuildCheckBox({S("1"), {}, true, {}}); },
         "<input type=\"checkbox\" value=\"1\" checked=\"checked\"/>", ""},
        {"check box as opened", [] { return BuildCheckBox({}); }, "<input type=\"checkbox\"/>", ""},
        {"file upload as opened", [] { return BuildFileUpload({}); }, "<input type=\"file\" size=\"20\"/>", ""},
        {"file upload filled", [] { return BuildFileUpload({S("image/*"), 5, S("a.txt"), {}}); },
         "<input type=\"file\" accept=\"image/*\" size=\"5\" value=\"a.txt\"/>", ""},
        {"drop-down as opened", [] { return BuildDropDown({}); }, "<select size=\"20\" height=\"1\">\r\n", "</select>"},
        {"drop-down with choices",
         [] {
             // The fields are set by name here, so the size that is not mentioned keeps its 20
             // while the height goes from 1 to 3.
             TDropDownFields fields;
             fields.Height = 3;
             fields.Disabled = true;
             // The first string of a pair becomes the option's value and the second its visible
             // text. Both options go into Before, each on its own line, and the list order is
             // kept.
             fields.Choices = {{S("nl"), S("Netherlands")}, {S("be"), S("Belgium")}};
             return BuildDropDown(fields);
         },
         "<select size=\"20\" height=\"3\" disabled=\"disabled\">\r\n"
         "<option value=\"nl\">Netherlands</option>\r\n<option value=\"be\">Belgium</option>\r\n",
         "</select>"},
    });
}

// The same block of common attributes is checked on a self-closing element and on one with an end
// tag. In both it comes after the element's own attributes and before the start tag closes, and
// "</form>" in After is not affected by it.
TEST(WizardBuilders, CommonAttributesFollowTheElementsOwnInTheirFixedOrder)
{
    // AllCommon sets language and accesskey together, so it could not reveal one being written
    // only when the other is present. These two sets fill just one of them each.
    TCommonAttributes langOnly;
    langOnly.Language = S("en");
    TCommonAttributes accesskeyOnly;
    accesskeyOnly.Accesskey = S("x");
    TCommonAttributes blank;
    // A single blank counts as content, since it is neither trimmed nor taken for an empty field:
    // the expected tag carries title=" ", and value=" " from the text field's own blank.
    blank.Title = S(" ");
    TCommonAttributes quoted;
    quoted.Class = S("a\"b");
    // The lambdas with [&] refer to the local attribute sets above. That works because
    // ExpectBuilds runs them before this function returns; a table kept longer than these locals
    // would hold dangling references.
    ExpectBuilds({
        {"every field",
         [] { return BuildHiddenField({S("v"), AllCommon()}); },
         "<input type=\"hidden\" value=\"v\" style=\"color:red\" class=\"c\" name=\"n\" id=\"i\" lang=\"de\" "
         "accesskey=\"k\" tabindex=\"3\" dir=\"RTL\" title=\"t\"/>",
         ""},
        {"language without accesskey", [&] { return BuildHiddenField({{}, langOnly}); },
         "<input type=\"hidden\" lang=\"en\"/>", ""},
        {"accesskey without language", [&] { return BuildHiddenField({{}, accesskeyOnly}); },
         "<input type=\"hidden\" accesskey=\"x\"/>", ""},
        {"a lone blank is text", [&] { return BuildTextField({S(" "), {}, {}, {}, false, blank}); },
         "<input type=\"text\" value=\" \" title=\" \"/>", ""},
        // Nothing is escaped: a quote typed into a field ends the attribute there.
        {"a double quote goes in as typed", [&] { return BuildForm({{}, S("GET"), {}, {}, quoted}); },
         "<form method=\"GET\" class=\"a\"b\">", "</form>"},
        {"closing tags after the common attributes",
         [] { return BuildForm({S("x.php"), S("GET"), {}, {}, AllCommon()}); },
         "<form action=\"x.php\" method=\"GET\" style=\"color:red\" class=\"c\" name=\"n\" id=\"i\" lang=\"de\" "
         "accesskey=\"k\" tabindex=\"3\" dir=\"RTL\" title=\"t\">",
         "</form>"},
    });
}

// These elements differ in where the selection ends up. An image and a flash object are complete
// in Before, so it follows them, while a link and an embed enclose it between their start and end
// tags.
TEST(WizardBuilders, ImageLinkAndMediaElements)
{
    // For embed, autostart, loop and hidden are written as "true" when set and left out when not.
    // The loop-only row passes false, true, false, which shows that the middle flag alone produces
    // loop="true".
    ExpectBuilds({
        {"image empty", [] { return BuildImage({}); }, "<img src=\"myimage.jpg\"/>", ""},
        {"image attribute order",
         [] {
             // The field order differs from the attribute order. The fields are source, align,
             // width, height, border, alternate text, hspace and vspace, yet border and alt are
             // written right after src, and align comes last before the common attributes.
             return BuildImage({S("a.png"), S("absmiddle"), S("37"), S("21"), S("0"), S("A"), S("2"), S("4"),
                                AllCommon()});
         },
         "<img src=\"a.png\" border=\"0\" alt=\"A\" width=\"37\" height=\"21\" hspace=\"2\" vspace=\"4\" "
         "align=\"absmiddle\" style=\"color:red\" class=\"c\" name=\"n\" id=\"i\" lang=\"de\" accesskey=\"k\" "
         "tabindex=\"3\" dir=\"RTL\" title=\"t\"/>",
         ""},
        {"link with description only", [] { return BuildLink({S("Home"), {}, {}, {}, {}}); }, "<a>Home", "</a>"},
        {"link prefix without address", [] { return BuildLink({{}, {}, S("http://"), {}, {}}); },
         "<a href=\"http://\">", "</a>"},
        {"link address without prefix", [] { return BuildLink({{}, {}, {}, S("page.html"), {}}); },
         "<a href=\"page.html\">", "</a>"},
        {"link filled",
         [] {
             // Prefix and address are joined without anything between them into one href, and the
             // rows above show that either alone is enough for an href. The description follows
             // the start tag in Before, so the linked text reads "Mail" and then the selection.
             TCommonAttributes common;
             common.Title = S("T");
             return BuildLink({S("Mail"), S("_top"), S("mailto:"), S("a@b.c"), common});
         },
         "<a href=\"mailto:a@b.c\" target=\"_top\" title=\"T\">Mail", "</a>"},
        {"flash with only a URL", [] { return BuildFlash({S("m.swf"), {}, {}, {}}); },
         "<object>\r\n<param value=\"m.swf\"/>\r\n<embed src=\"m.swf\"></embed>\r\n</object>", ""},
        {"flash sized with common attributes on the param",
         [] {
             // Width and height are written twice, on the object and on the embed inside it, but
             // the common attributes go on the param alone: id="f" appears once.
             TCommonAttributes common;
             common.ID = S("f");
             return BuildFlash({S("m.swf"), S("300"), S("200"), common});
         },
         "<object width=\"300\" height=\"200\">\r\n<param value=\"m.swf\" id=\"f\"/>\r\n"
         "<embed src=\"m.swf\" width=\"300\" height=\"200\"></embed>\r\n</object>",
         ""},
        {"embed with every box", [] { return BuildEmbed({S("s.mid"), {}, {}, true, true, true, {}}); },
         "<embed src=\"s.mid\" autostart=\"true\" loop=\"true\" hidden=\"true\">", "</embed>"},
        {"embed loop only", [] { return BuildEmbed({{}, S("1"), S("2"), false, true, false, {}}); },
         "<embed width=\"1\" height=\"2\" loop=\"true\">", "</embed>"},
    });
}
