// What the list, table, meta, font and CSS wizards build from their fields, without any dialog.
#include "ColorWizard.h"
#include "ContentWizards.h"
#include "CssWizards.h"

#include "WizardBuildCases.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wizardtest;

namespace {

// Sets one flag per listed tag or style, using the enum value as index. The order of the lists is
// lost that way, which the cases below use to show that the builder alone decides the nesting.
TFontFields Font(std::initializer_list<TFontTag> Tags, std::initializer_list<TFontStyle> Styles = {})
{
    TFontFields fields;
    for (TFontTag tag : Tags)
        fields.Tags[int(tag)] = true;
    for (TFontStyle style : Styles)
        fields.Styles[int(style)] = true;
    return fields;
}

} // namespace

TEST(ContentBuilders, ListsTablesMetaAndFont)
{
    // Each row holds a label, a captureless builder and the two expected texts, Before and After.
    // They are compared as whole strings, so blanks, CR LF breaks and attribute order are all part
    // of what is fixed here.
    ExpectBuilds({
        {"list as opened", [] { return BuildList({}); }, "<ol start=\"1\">\r\n<li></li>\r\n</ol>", ""},
        {"unordered list with picture and items",
         [] {
             // With Ordered and PositionEnabled off, the start="1" of the case above disappears.
             // Both items land inside Before, each on its own line, and the common class attribute
             // follows the list's own attributes.
             TListFields f;
             f.Ordered = false;
             f.PositionEnabled = false;
             f.Type = S("square");
             f.Picture = S("dot.gif");
             f.Items = {S("one"), S("two")};
             f.Common.Class = S("k");
             return BuildList(f);
         },
         "<ul type=\"square\" imagesrc=\"dot.gif\" class=\"k\">\r\n<li>one</li>\r\n<li>two</li>\r\n</ul>", ""},
        {"table as opened", [] { return BuildTable({}); }, "<table>\r\n<tr>\r\n  <td></td>\r\n</tr>\r\n", "</table>"},
        {"table width in percent, height in pixels",
         [] {
             // The percent flags work separately: 100 with its flag becomes "100%", while 40
             // without one stays "40".
             TTableFields f;
             f.Width = S("100");
             f.WidthPercent = true;
             f.Height = S("40");
             return BuildTable(f);
         },
         "<table width=\"100%\" height=\"40\">\r\n<tr>\r\n  <td></td>\r\n</tr>\r\n", "</table>"},
        {"table: an empty width stays out even with %",
         [] {
             // The flag alone must not produce width="%"; without a number the attribute is left
             // out.
             TTableFields f;
             f.WidthPercent = true;
             return BuildTable(f);
         },
         "<table>\r\n<tr>\r\n  <td></td>\r\n</tr>\r\n", "</table>"},
        {"table with every attribute",
         [] {
             // The values differ from field to field, so two attributes that trade places or
             // contents show up in the comparison. Only the height has its percent flag set, hence
             // "1" beside "2%".
             TTableFields f;
             f.Width = S("1");
             f.Height = S("2");
             f.HeightPercent = true;
             f.Alignment = S("ABSMIDDLE");
             f.Cellpadding = S("3");
             f.Cellspacing = S("4");
             f.BGColor = S("#000001");
             f.BackgroundImage = S("b.gif");
             f.Border = S("5");
             f.BorderColor = S("#000002");
             f.BorderDark = S("#000003");
             f.BorderLight = S("#000004");
             f.Pagesize = S("6");
             f.Summary = S("s");
             f.Common.Style = S("x:y");
             f.Common.Title = S("t");
             return BuildTable(f);
         },
         "<table width=\"1\" height=\"2%\" align=\"ABSMIDDLE\" cellpadding=\"3\" cellspacing=\"4\" "
         "bgcolor=\"#000001\" background=\"b.gif\" border=\"5\" bordercolor=\"#000002\" "
         "bordercolordark=\"#000003\" bordercolorlight=\"#000004\" datapagesize=\"6\" summary=\"s\" "
         "style=\"x:y\" title=\"t\">\r\n<tr>\r\n  <td></td>\r\n</tr>\r\n",
         "</table>"},
        {"meta description over two lines",
         [] { return BuildMeta({S("Description"), {S("one"), S("two")}}); },
         "<meta http-equiv=\"Description\" content=\"one\r\ntwo\"/>", ""},
        {"meta without a type", [] { return BuildMeta({QString(), {S("x")}}); }, "<meta content=\"x\"/>", ""},
        {"meta without content", [] { return BuildMeta({S("Author"), {}}); },
         "<meta http-equiv=\"Author\" content=\"\"/>", ""},
        {"font with nothing set", [] { return BuildFont({}); }, "<font>", "</font>"},
        {"font bold and code in Arial",
         [] {
             // Code is listed first, yet <b> opens outside <code>: the order is the builder's, not
             // the caller's. After closes the tags in reverse, with </font> first because <font>
             // is innermost.
             TFontFields f = Font({TFontTag::Code, TFontTag::Bold});
             f.Face = S("Arial");
             return BuildFont(f);
         },
         "<b><code><font face=\"Arial\">", "</font></code></b>"},
        {"italic right after bold", [] { return BuildFont(Font({TFontTag::Italic, TFontTag::Bold, TFontTag::Underline})); },
         "<u><b><i><font>", "</font></i></b></u>"},
        {"every tag in order",
         [] {
             // Switches on all sixteen tags at once to fix the complete nesting order, and its
             // exact mirror image in After.
             TFontFields f;
             for (bool &tag : f.Tags)
                 tag = true;
             return BuildFont(f);
         },
         "<u><b><i><strike><blink><strong><em><samp><dfn><cite><var><kbd><code><tt><sup><sub><font>",
         "</font></sub></sup></tt></code></kbd></var></cite></dfn></samp></em></strong></blink></strike></i></b></u>"},
        {"style group and Style field share one attribute",
         [] {
             // The chosen declarations come first, each ending in "; ", and the typed Style text
             // follows them, so the element gets a single style attribute. Size and color stand
             // before the common attributes, point-size after them.
             TFontFields f = Font({}, {TFontStyle::Hidden, TFontStyle::Underline});
             f.Size = S("+1");
             f.Color = S("#ff0000");
             f.Common.Style = S("color: red");
             f.Common.Class = S("k");
             f.Pointsize = S("12");
             return BuildFont(f);
         },
         "<font size=\"+1\" color=\"#ff0000\" style=\"text-decoration: underline; visibility: hidden; color: red\" "
         "class=\"k\" point-size=\"12\">",
         "</font>"},
        {"every style declaration in order",
         [] {
             // All eight declarations, with an empty Style field: the last one keeps its trailing
             // "; " before the closing quote.
             TFontFields f;
             for (bool &style : f.Styles)
                 style = true;
             return BuildFont(f);
         },
         "<font style=\"text-decoration: underline; text-decoration: overline; text-decoration: line-through; "
         "text-decoration: blink; font-variant: small-caps; text-transform: uppercase; text-transform: capitalize; "
         "visibility: hidden; \">",
         "</font>"},
    });
}

// Three rows of four columns must give twelve cells. The counts come first because they tell more
// quickly what is wrong than the comparison of the whole text at the end.
TEST(ContentBuilders, TableRowsAndColumns)
{
    TTableFields f;
    f.Rows = 3;
    f.Cols = 4;
    // Only Before is needed: the rows are all in it, and After holds just the closing </table>.
    const QString before = BuildTable(f).Before;
    EXPECT_EQ(before.count(S("<tr>\r\n")), 3);
    EXPECT_EQ(before.count(S("</tr>\r\n")), 3);
    EXPECT_EQ(before.count(S("  <td></td>\r\n")), 12);
    // One row is put together from its parts, the cell line repeated four times, and then repeated
    // three times behind the opening tag.
    const QString row = S("<tr>\r\n") + S("  <td></td>\r\n").repeated(4) + S("</tr>\r\n");
    EXPECT_EQ(before, S("<table>\r\n") + row.repeated(3));
}

// Channels below 16 need a leading zero: 10, 171 and 12 become 0a, ab and 0c. The colour given as
// HSV checks that the result comes from its red, green and blue values, however the QColor was
// specified.
TEST(ContentBuilders, ColorToHtmlWritesSixLowerCaseDigits)
{
    const struct {
        QColor Color;
        const char *Html;
    } cases[] = {{Qt::white, "#ffffff"},          {Qt::red, "#ff0000"},
                 {Qt::black, "#000000"},          {QColor(10, 171, 12), "#0aab0c"},
                 {QColor::fromHsv(0, 255, 255), "#ff0000"}};
    // The expected text is added to the failure message, since the line number is the same for all
    // cases.
    for (const auto &c : cases)
        EXPECT_EQ(ColorToHtml(c.Color), S(c.Html)) << c.Html;
}

TEST(CssBuilders, RulesLinksAndLayers)
{
    // Empty input is covered beside the normal cases: an empty file name still writes href="", a
    // missing second selector leaves no stray blank, and an empty media list leaves none before
    // the semicolon or the brace.
    ExpectBuilds({
        {"link with empty file", [] { return BuildStyleSheetLink(QString()); },
         "<link href=\"\" rel=\"stylesheet\" type=\"text/css\" />", ""},
        {"simple rule", [] { return BuildRuleBlock(S("a")); }, "a {\r\n", "\r\n}"},
        {"contextual rule", [] { return BuildRuleBlock(S("ul"), S("li")); }, "ul li {\r\n", "\r\n}"},
        {"contextual rule without second", [] { return BuildRuleBlock(S("ul"), QString()); }, "ul {\r\n", "\r\n}"},
        {"import rule with two media", [] { return BuildImportRule(S("style.css"), {S("print"), S("screen")}); },
         "@import url(\"style.css\") print, screen;", ""},
        {"import rule without media", [] { return BuildImportRule(S("style.css"), {}); },
         "@import url(\"style.css\");", ""},
        {"media rule with print", [] { return BuildMediaRule({S("print")}); }, "@media print{\r\n\r\n}", ""},
        {"media rule without media", [] { return BuildMediaRule({}); }, "@media{\r\n\r\n}", ""},
        {"layer as opened", [] { return BuildLayer({}); }, "<div id=\"\" style=\"position: absolute;\">", "</div>"},
        {"layer with top and z-index", [] {
             // Fields left empty write no declaration, so left, width and height are missing,
             // while position is absolute without being set.
             TLayerFields f;
             f.Top = S("10px");
             f.ZIndex = S("2");
             return BuildLayer(f);
         },
         "<div id=\"\" style=\"position: absolute; top:10px; z-index:2;\">", "</div>"},
        {"layer with every place, top first", [] {
             // Filled by position: the third value is the left edge and the fourth the top, as
             // "top:2; left:1" shows. The markup names top first all the same.
             return BuildLayer({S("L"), S("fixed"), S("1"), S("2"), S("3"), S("4"), S("5")});
         },
         "<div id=\"L\" style=\"position: fixed; top:2; left:1; width:3; height:4; z-index:5;\">", "</div>"},
    });
}

TEST(CssBuilders, ElementAndMediaLists)
{
    // The sizes and end entries guard the list against lost or added elements without repeating
    // all 41 names.
    EXPECT_EQ(CssElements().size(), 41);
    EXPECT_EQ(CssElements().first(), S("a"));
    EXPECT_EQ(CssElements().last(), S("var"));
    EXPECT_EQ(CssMediaTypes().size(), 10);
    // An empty list gives an empty text, but a filled one starts with a blank, so the rule
    // builders can append it directly: "@media" and " print" make "@media print".
    EXPECT_EQ(MediaList({}), QString());
    EXPECT_EQ(MediaList({S("tv")}), S(" tv"));
    EXPECT_EQ(MediaList(CssMediaTypes()),
              S(" all, aural, braille, embossed, handheld, print, projection, screen, tty, tv"));
    // The flag picks the separator: false writes a class selector with a dot, true an id selector
    // with a hash sign.
    EXPECT_EQ(ClassSelector(S("a"), false, S("menu")), S("a.menu"));
    EXPECT_EQ(ClassSelector(S("p"), true, S("menu")), S("p#menu"));
}
