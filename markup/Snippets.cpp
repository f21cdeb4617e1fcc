/*
 * Holds the insertion texts as one constant table and gives two ways into it: Snippets hands out
 * all rows in table order, for building or binding the commands, and FindSnippet picks a single
 * row by its action name. Both return views of the same static rows and copy no text, so what they
 * return stays valid for the whole run and must not be freed. Nothing changes the table, so the
 * two functions can be called in any order.
 */
#include "Snippets.h"

namespace {

// The one charset declaration all rows share, with the label behind "charset=" changed.
#define PENDREL_META_CHARSET(label) "<meta http-equiv=\"content-type\" content=\"text/html; charset=" label "\" />"

// The five strings of a row share one type, so the compiler can't notice two that are swapped, and
// one left out at the end becomes a null pointer; write "" for an empty text. With "word"
// selected, aHTMLbold yields <b>word</b>. Rows with an empty After put their whole text in front
// of the selection, while aCSSselector has an empty Before, so that the selected text itself
// becomes the selector ahead of the braces. The charset rows are joined by the compiler from
// adjacent literals, so the macro's argument has to be a string literal, not a variable.
const TSnippet kSnippets[] = {
    // ---- PHP -----------------------------------------------------------------------------------
    {"aPHPtagsst", "<?", "PHP tags", "<?php ", " ?>"},
    {"aPHPtagsnophp", "<? .. ?>", "", "<? ", " ?>"},
    {"aPHPtagsASP", "<% .. %>", "", "<% ", " %>"},
    {"aPHPtagsLang", "<script language=\"php\">...</script>", "", "<script language=\"php\">", "</script>"},
    {"aPHPclass", "Class", "", "class ", "\r{\r\r}"},
    {"aPHPfunction", "Function", "", "function ", "\r{\r\r}"},
    {"aPHPcomments", "/*..*/", "Comment block", "/*\r", "\r*/"},
    {"aPHPcommSingle", "//", "Line comment", "//", ""},
    {"apPHPif", "if", "", "if (", ") {\r\r}"},
    {"aPHPifelse", "if..else", "", "if (", ") {\r\r} else {\r\r}"},
    {"aPHPelseif", "elseif", "", "if (", ") {\r\r} elseif () {\r\r} else {\r\r}"},
    {"aPHPwhile", "while", "", "while (", ") {\r\r}"},
    {"aPHPdowhile", "do...while", "", "do {\r", "\r} while ()"},
    {"aPHPfor", "for", "", "for (", ") {\r\r}"},
    {"aPHPforeach", "foreach", "", "foreach (", ") {\r\r}"},
    {"aPHPswitch", "switch", "", "switch (",
     "):\rcase :\r\rbreak;\rcase :\r\rbreak;\rcase :\r\rbreak;\rdefault: \r\rendswitch;"},
    {"aPHPinclude", "include", "", "include ('", "')"},
    {"aPHPinconce", "include_once", "", "include_once ('", "')"},
    {"aPHPrequire", "require", "", "require ('", "')"},
    {"aPHPrequireonce", "require_once", "", "require_once ('", "')"},
    {"aPHPbreak", "break", "", "break;", ""},
    {"aPHPcontinue", "continue", "", "continue;", ""},
    {"aPHPdeclfull", "declare full", "", "declare (", ") {\r\r}"},
    {"aPHPdeclsingle", "declare single", "", "declare (", ")"},
    {"aPHPreturn", "return", "", "return (", ")"},

    // ---- HTML tags and blocks ------------------------------------------------------------------
    {"aHTMLmail", "E-mail link", "Insert mailto link", "<a href=\"mailto:\">", "</a>"},
    {"aHTMLbold", "Bold", "", "<b>", "</b>"},
    {"aHTMLitalic", "Italic", "", "<i>", "</i>"},
    {"aHTMLunderln", "Underline", "", "<u>", "</u>"},
    {"aHTMLbig", "Big Text", "", "<big>", "</big>"},
    {"aHTMLsmall", "Small Text", "", "<small>", "</small>"},
    {"aHTMLsubscript", "Subscript", "", "<sub>", "</sub>"},
    {"aHTMLsuperscript", "Superscript", "", "<sup>", "</sup>"},
    {"aHTMLparagraph", "Paragraph", "", "<p>", "</p>"},
    {"aHTMLbr", "Break line", "", "<br>", ""},
    {"aHTMLalleft", "Left", "", "<div align=\"left\">", "</div>"},
    {"aHTMLalcenter", "Center", "", "<div align=\"center\">", "</div>"},
    {"aHTMLalright", "Right", "", "<div align=\"right\">", "</div>"},
    {"aHTMLaljustify", "Justify", "", "<div align=\"justify\">", "</div>"},
    {"aHTMLheading", "Heading", "Headings", "<h1>", "</h1>"},
    {"aHTMLh1", "Heading 1", "", "<h1>", "</h1>"},
    {"aHTMLh2", "Heading 2", "", "<h2>", "</h2>"},
    {"aHTMLh3", "Heading 3", "", "<h3>", "</h3>"},
    {"aHTMLh4", "Heading 4", "", "<h4>", "</h4>"},
    {"aHTMLh5", "Heading 5", "", "<h5>", "</h5>"},
    {"aHTMLh6", "Heading 6", "", "<h6>", "</h6>"},
    {"aHTMLnumbered", "Numbered list", "", "<ol>", "</ol>"},
    {"aHTMLbulleted", "Bulleted List", "", "<ul>", "</ul>"},
    {"aHTMLhorrule", "Horizontal Rule", "", "<hr />", ""},
    {"aHTMLcomments", "HTML Comments", "", "<!-- ", " -->"},
    {"aHTMLscript", "Insert Java Script", "", "<script language=\"JavaScript\" type=\"text/javascript\">\r\n",
     "\r\n</script>"},
    {"aCSSdefine", "Define CSS", "", "<style type=\"text/css\">\r\n", "\r\n</style>"},
    {"aCSSselector", "Selector", "", "", " {\r\n\r\n}"},

    // ---- Character entities --------------------------------------------------------------------
    {"aHTMLspace", "Non-breaking space", "", "&nbsp;", ""},
    {"aHTMLquote", "&quot;", "", "&quot;", ""},
    {"aHTMLcopy", "&copy;", "", "&copy;", ""},
    {"aHTMLregister", "&reg;", "", "&reg;", ""},
    {"aHTMLtmark", "&trade;", "", "&trade;", ""},
    {"aHTMLeuro", "&euro;", "", "&euro;", ""},
    {"aHTMLpound", "&pound;", "", "&pound;", ""},
    {"aHTMLkav1", "&bdquo;", "", "&bdquo;", ""},
    {"aHTMLkav2", "&ldquo;", "", "&ldquo;", ""},
    {"aHTMLkav3", "&laquo;", "", "&laquo;", ""},
    {"aHTMLkav4", "&raquo;", "", "&raquo;", ""},
    {"aHTMLbolshe", "&gt;", "", "&gt;", ""},
    {"aHTMLmenshe", "&lt;", "", "&lt;", ""},
    {"aHTMLbolravno", "&ge;", "", "&ge;", ""},
    {"aHTMLmenravno", "&le;", "", "&le;", ""},
    {"aHTMLprimerno", "&asymp;", "", "&asymp;", ""},
    {"aHTMLneravno", "&ne;", "", "&ne;", ""},
    {"aHTMLtriravno", "&equiv;", "", "&equiv;", ""},
    {"aHTMLparafraf", "&sect;", "", "&sect;", ""},
    {"aHTMLapmersand", "&amp;", "", "&amp;", ""},

    // ---- Document type declarations ------------------------------------------------------------
    {"aHTMLdoc401s", "HTML 4.01 Strict", "",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", ""},
    {"aHTMLdoc401t", "HTML 4.01 Transitional", "",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
     ""},
    {"aHTMLdoc401f", "HTML 4.01 Frameset", "",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">",
     ""},
    {"aHTMLdocX20", "XHTML 2.0", "",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 2.0//EN\" \"http://www.w3.org/MarkUp/DTD/xhtml2.dtd\">", ""},
    {"aHTMLdocX11", "XHTML 1.1", "",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">", ""},
    {"aHTMLdocXs", "XHTML 1.0 Strict", "",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
     ""},
    {"aHTMLdocXt", "XHTML 1.0 Transitional", "",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
     ""},
    {"aHTMLdocXf", "XHTML 1.0 Frameset", "",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" "
     "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd\">",
     ""},
    {"aHTMLdoc32", "HTML 3.2", "", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">", ""},
    {"aHTMLdoc20", "HTML 2.0", "", "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">", ""},

    // ---- Charset declarations ------------------------------------------------------------------
    {"encArabicW", "Arabic (windows)", "", PENDREL_META_CHARSET("windows-1256"), ""},
    {"encBalticW", "Baltic (Windows)", "", PENDREL_META_CHARSET("windows-1257"), ""},
    {"encCentralEuropISO", "Central European (ISO)", "", PENDREL_META_CHARSET("iso-8859-2"), ""},
    {"encCentralEuropW", "Central European (Windows)", "", PENDREL_META_CHARSET("windows-1250"), ""},
    {"encChineseSimplified", "Chinese Simplified (GB2312)", "", PENDREL_META_CHARSET("gb2312"), ""},
    {"encChineseTraditional", "Chinese Traditional (Big5)", "", PENDREL_META_CHARSET("big5"), ""},
    {"encCyrillicKOI8", "Cyrillic (KOI8-R)", "", PENDREL_META_CHARSET("koi8-r"), ""},
    {"encCyrillicW", "Cyrillic (Windows)", "", PENDREL_META_CHARSET("windows-1251"), ""},
    {"encGreekW", "Greek (Windows)", "", PENDREL_META_CHARSET("windows-1253"), ""},
    {"encHebrewW", "Hebrew (Windows)", "", PENDREL_META_CHARSET("windows-1255"), ""},
    {"encJapaneseEUC", "Japanese (EUC)", "", PENDREL_META_CHARSET("euc-jp"), ""},
    {"encJapaneseJIS", "Japanese (JIS)", "", PENDREL_META_CHARSET("iso-2022-jp"), ""},
    {"encJapaneseSHIFT", "Japanese (SHIFT-JIS)", "", PENDREL_META_CHARSET("shift_jis"), ""},
    {"encKorean", "Korean", "", PENDREL_META_CHARSET("ks_c_5601-1987"), ""},
    {"encKoreanEUC", "Korean (EUC)", "", PENDREL_META_CHARSET("euc-kr"), ""},
    {"encThaiW", "Thai (Windows)", "", PENDREL_META_CHARSET("windows-874"), ""},
    {"encTurkishW", "Turkish (Windows)", "", PENDREL_META_CHARSET("windows-1254"), ""},
    {"encUnicode", "Unicode", "", PENDREL_META_CHARSET("unicode"), ""},
    {"encUnicodeBigEndian", "Unicode (Big-Endian)", "", PENDREL_META_CHARSET("unicodeFFFE"), ""},
    {"encUnicodeUTF8", "Unicode (UTF-8)", "", PENDREL_META_CHARSET("utf-8"), ""},
    {"encVietnameseW", "Vietnamese (Windows)", "", PENDREL_META_CHARSET("windows-1258"), ""},
    {"encWesternEuropW", "Western European (Windows)", "", PENDREL_META_CHARSET("windows-1252"), ""},
};

#undef PENDREL_META_CHARSET

} // namespace

// Gives the rows in the order they are written in the table, so a caller that walks the span sees
// the groups one after another: PHP, HTML tags, entities, document types, charsets. Moving a row
// changes that order for the caller.
std::span<const TSnippet> Snippets()
{
    // The span takes its length from the array's type, so a row added to the table is included
    // here without a count to keep in step.
    return kSnippets;
}

// Walks the table from the top and returns the first row whose Name is exactly equal, with upper
// and lower case kept apart. Names therefore have to be unique, since a second row of the same
// name would never be reached. The spelling in the table is what counts: "apPHPif" finds the "if"
// row, while "aPHPif" matches nothing and gives null. The pointer leads into the static table, so
// the caller may keep it but doesn't own it.
const TSnippet *FindSnippet(const QString &Name)
{
    // The loop variable has to be a reference, because its address is what the function returns;
    // with a copy, the pointer would dangle as soon as the loop ended. QLatin1String wraps the
    // literal without converting it to a QString for each row, which is enough as long as the
    // names stay plain ASCII. The scan is linear, at most one comparison per row.
    for (const TSnippet &snippet : kSnippets)
        if (Name == QLatin1String(snippet.Name))
            return &snippet;
    // Reached for an unknown name and also for an empty one, since no row has an empty Name.
    // Callers have to test the result before they read Before or After from it.
    return nullptr;
}
