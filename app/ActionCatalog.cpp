/*
 * Holds the menu structure as constant tables and gives read-only views of them. Rows refer to
 * each other by object name: a row's Menu is the Name of a top menu or of a submenu row further
 * up, so the tables together describe a tree. Rows of the editor kind also carry a function that
 * creates their action, while the other kinds leave that pointer null. A third list picks out
 * names that depend on an open document. Nothing here changes at run time, so the functions can be
 * called in any order and as often as needed.
 */
#include "ActionCatalog.h"

#include "vxActns.h"

#include <iterator>

namespace {

// Turns a constructor into a plain function, since a table row can hold a function pointer but not
// the address of a constructor. Each instantiation has the same signature, whatever T is, so
// Make<TvxCut> and Make<TvxPaste> fit the same Make field. T must derive from TvxBaseAction and be
// constructible from a QObject pointer; a class that does not meet this fails to compile at its
// row. The class must also be fully defined here, not just declared, which is why vxActns.h is
// included above.
template <class T>
TvxBaseAction *Make(QObject *Owner)
{
    // Each call creates a new action, so calling a row's Make twice gives two independent objects.
    // Owner goes straight to the constructor, and the result is converted to the base class
    // pointer on return.
    return new T(Owner);
}

// Redo cannot use Make<T>, because its action is the general TvxCommandAction, which has to be
// told its command after construction. Make only runs a constructor, so Make<TvxCommandAction>
// would return an action on which no command had been set. Another command without an action class
// of its own would need a small function like this one, with the same signature so that its
// address fits the Make field. The row vxCommandRedo uses it.
TvxBaseAction *MakeRedo(QObject *Owner)
{
    auto *action = new TvxCommandAction(Owner);
    // Set before the action is handed out, so the code that walks the table can treat it like the
    // other editor actions and needs no special case for Redo.
    action->SetCommand(305);
    return action;
}

// Short names for the Kind column, so that most rows fit on one line. The fields of a row are
// filled by position and Kind comes before Make, so an editor row has to state E before it can
// name its function. A row that stopped after Owner would count as Shell, the default in
// TActionEntry; the rows below state their kind all the same.
constexpr TActionKind S = TActionKind::Shell;
constexpr TActionKind E = TActionKind::Editor;
constexpr TActionKind M = TActionKind::Submenu;
// Separator rows have "-" as caption and no shortcut, but they still carry a name of their own, N1
// to N13, so a lookup by name finds them too.
constexpr TActionKind Sep = TActionKind::Separator;

// The order here is the order of the menu bar. The first field is the key that rows of kCatalog
// use in their Menu column, so renaming one means changing each row that refers to it; the
// compiler does not notice a mismatch between two strings. "N24", for example, is the Help menu
// and not a separator, although the separators in kCatalog have similar names. SelLexMenu1 and
// WindowMenu1 have no rows in kCatalog, so a menu built from the tables alone would leave these
// two empty. An ampersand in a caption marks the letter that follows it as the access key.
const TTopMenu kTopMenus[] = {
    {"File1", "File"},      {"Edit1", "&Edit"},     {"Search1", "Search"}, {"Format1", "Format"},
    {"HTML1", "HTML"},      {"CSS3", "CSS"},        {"Run1", "Run"},       {"SelLexMenu1", "&Syntax-Highlighting"},
    {"View1", "View"},      {"tools1", "Tools"},    {"Options1", "Options"}, {"WindowMenu1", "Window"},
    {"N24", "Help"},
};

// Columns are name, caption, shortcut, menu, owner, kind and, for editor rows, the creating
// function. Order matters twice: it is the order within a menu, and a submenu stands above the
// rows that name it, so one pass from the top finds each parent already known. For example, New1
// sits in File1 and is followed by templPHPHTML, whose menu is New1. Keep names unique, because a
// lookup stops at the first match, and keep shortcuts unique, because Qt triggers neither of two
// enabled actions that share one in the same context. Editor rows leave the shortcut empty.
const TActionEntry kCatalog[] = {
    // ---- File ----------------------------------------------------------------------------------
    {"New1", "&New", "", "File1", "3.107", M},
    {"templPHPHTML", "PHP in HTML", "Ctrl+N", "New1", "3.107", S},
    {"templPHP", "PHP", "", "New1", "3.107", S},
    {"templHTML", "HTML", "", "New1", "3.107", S},
    {"templTEXT", "Plain Text", "", "New1", "3.107", S},
    {"templXML", "XML", "", "New1", "3.107", S},
    {"templSQL", "SQL", "", "New1", "3.107", S},
    {"templCSS", "CSS", "", "New1", "3.107", S},
    {"templJS", "JavaScript", "", "New1", "3.107", S},
    {"templperl", "Perl", "", "New1", "3.107", S},
    {"templruby", "Ruby", "", "New1", "3.107", S},
    {"templpython", "Python", "", "New1", "3.107", S},
    {"templtcl", "TCL", "", "New1", "3.107", S},
    {"templcoldfusion", "Cold Fusion", "", "New1", "3.107", S},
    {"N1", "-", "", "New1", "3.107", Sep},
    {"Customizefiletemplates1", "Customize file templates...", "", "New1", "3.107 dialog", S},
    {"actOpen", "&Open ...", "Ctrl+O", "File1", "3.102", S},
    {"Reopen1", "Reopen", "", "File1", "3.111", M},
    {"Clearlist1", "Clear list", "", "Reopen1", "3.111", S},
    {"actSave", "&Save", "Ctrl+S", "File1", "3.102", S},
    {"actSaveAs", "S&ave as ...", "", "File1", "3.102", S},
    {"actClose", "Close", "Ctrl+F4", "File1", "3.102 closing", S},
    {"actSaveAll", "Save All", "Shift+Ctrl+S", "File1", "3.102", S},
    {"actCloseAll", "Close All", "", "File1", "3.102 closing", S},
    {"N2", "-", "", "File1", "3.101", Sep},
    {"ftpOpenfrom", "Open from FTP...", "", "File1", "4.103", S},
    {"ftpSaveto", "Save to FTP...", "", "File1", "4.103", S},
    {"N3", "-", "", "File1", "3.101", Sep},
    {"EncodingMenu1", "File Encoding", "", "File1", "3.104", M},
    {"ANSI1", "ANSI", "", "EncodingMenu1", "3.104", S},
    {"Unicode2", "Unicode", "", "EncodingMenu1", "3.104", S},
    {"SwappedUnicode1", "Swapped Unicode", "", "EncodingMenu1", "3.104", S},
    {"UTF1", "UTF-8", "", "EncodingMenu1", "3.104", S},
    {"FormatMenu1", "File Format", "", "File1", "3.104", M},
    {"Default1", "Default", "", "FormatMenu1", "3.104", S},
    {"Windows1", "Windows (CR/NL)", "", "FormatMenu1", "3.104", S},
    {"Unix1", "Unix (LF)", "", "FormatMenu1", "3.104", S},
    {"Macintosh1", "Macintosh (CR)", "", "FormatMenu1", "3.104", S},
    {"CharacterSet1", "Character Set", "", "File1", "3.104", M},
    {"ConvertText1", "Convert Text", "", "File1", "3.104", M},
    {"exttoUTF1", "Text to UTF8", "", "ConvertText1", "3.104", S},
    {"UTF8toText1", "UTF8 to Text", "", "ConvertText1", "3.104", S},
    {"N4", "-", "", "File1", "3.101", Sep},
    {"vxExportRTFAction1", "Export to RTF...", "", "File1", "editor", E, Make<TvxExportRTFAction>},
    {"vxExportHTMLAction1", "Export to HTML...", "", "File1", "editor", E, Make<TvxExportHTMLAction>},
    {"vxPageSetupAction1", "Page Setup...", "", "File1", "editor", E, Make<TvxPageSetupAction>},
    {"PrintSetupAction", "Print Setup...", "", "File1", "3.102 printing", S},
    {"vxPreviewAction1", "Print Preview", "", "File1", "editor", E, Make<TvxPreviewAction>},
    {"vxPrintAction1", "&Print...", "", "File1", "editor", E, Make<TvxPrintAction>},
    {"N5", "-", "", "File1", "3.101", Sep},
    {"FileExitAction", "&Exit", "", "File1", "3.101", S},

    // ---- Edit ----------------------------------------------------------------------------------
    {"vxUndo1", "&Undo", "", "Edit1", "editor", E, Make<TvxUndo>},
    {"vxCommandRedo", "&Redo", "", "Edit1", "editor", E, MakeRedo},
    {"N6", "-", "", "Edit1", "editor", Sep},
    {"vxCut1", "Cu&t", "", "Edit1", "editor", E, Make<TvxCut>},
    {"vxCopy1", "&Copy", "", "Edit1", "editor", E, Make<TvxCopy>},
    {"vxCopyAsRTF1", "Copy as RTF", "", "Edit1", "editor", E, Make<TvxCopyAsRTF>},
    {"vxPaste1", "&Paste", "", "Edit1", "editor", E, Make<TvxPaste>},
    {"vxClear1", "&Delete", "", "Edit1", "editor", E, Make<TvxClear>},
    {"vxSelectAll1", "Select &All", "", "Edit1", "editor", E, Make<TvxSelectAll>},
    {"N7", "-", "", "Edit1", "editor", Sep},
    {"vxLowerCase1", "Lower Case", "", "Edit1", "editor", E, Make<TvxLowerCase>},
    {"vxUpperCase1", "Upper Case", "", "Edit1", "editor", E, Make<TvxUpperCase>},
    {"vxToggleCase1", "Toggle Case", "", "Edit1", "editor", E, Make<TvxToggleCase>},
    {"vxCommentLines1", "Comment Lines", "", "Edit1", "editor", E, Make<TvxCommentLines>},
    {"vxUnCommentLines1", "Uncomment Lines", "", "Edit1", "editor", E, Make<TvxUnCommentLines>},
    {"vxSortAscending1", "Sort Ascending", "", "Edit1", "editor", E, Make<TvxSortAscending>},
    {"vxSortDescending1", "Sort Descending", "", "Edit1", "editor", E, Make<TvxSortDescending>},
    {"N8", "-", "", "Edit1", "editor", Sep},
    {"Macros1", "Macros", "", "Edit1", "editor", M},
    {"vxMacroRecord1", "Record", "", "Macros1", "editor", E, Make<TvxMacroRecord>},
    {"vxMacroStop1", "Stop", "", "Macros1", "editor", E, Make<TvxMacroStop>},
    {"vxMacroCancel1", "Cancel", "", "Macros1", "editor", E, Make<TvxMacroCancel>},
    {"vxMacroPlay1", "Play", "", "Macros1", "editor", E, Make<TvxMacroPlay>},
    {"actEditMacros", "Customize...", "", "Macros1", "3.104", S},
    {"actMultiReplConfig", "Multi-Replace Tool", "", "Edit1", "3.104", S},
    {"vxMultiReplaceSelectExecuteAction1", "Multi-Replace...", "", "Edit1", "editor", E,
     Make<TvxMultiReplaceSelectExecuteAction>},
    {"savesnippet", "Save as snippet...", "", "Edit1", "3.108", S},

    // ---- Search --------------------------------------------------------------------------------
    {"vxSearch1", "&Find...", "", "Search1", "editor", E, Make<TvxSearch>},
    {"vxReplace1", "&Replace...", "", "Search1", "editor", E, Make<TvxReplace>},
    {"vxSearchAgain1", "Find &Next", "", "Search1", "editor", E, Make<TvxSearchAgain>},
    {"vxFindCurrentWordNextAction1", "Find Word Forward", "", "Search1", "editor", E,
     Make<TvxFindCurrentWordNextAction>},
    {"vxFindCurrentWordPriorAction1", "Find Word Backward", "", "Search1", "editor", E,
     Make<TvxFindCurrentWordPriorAction>},
    {"vxIncrementalSearch1", "Incremental Search", "", "Search1", "editor", E, Make<TvxIncrementalSearch>},
    {"vxGotoLine1", "&Go to Line...", "", "Search1", "editor", E, Make<TvxGotoLine>},
    {"N9", "-", "", "Search1", "3.109", Sep},
    {"Findinfiles1", "Find in Files", "", "Search1", "3.109", S},
    {"ReplaceInFiles", "Replace in Files", "", "Search1", "3.109", S},

    // ---- Format --------------------------------------------------------------------------------
    {"vxToggleWordWrap1", "Word Wrap", "", "Format1", "editor", E, Make<TvxToggleWordWrap>},
    {"vxToggleNonPrinted1", "Show Non-Printed", "", "Format1", "editor", E, Make<TvxToggleNonPrinted>},
    {"vxToggleFolding1", "Folding", "", "Format1", "editor", E, Make<TvxToggleFolding>},
    {"N10", "-", "", "Format1", "editor", Sep},
    {"vxToggleCollapse1", "Toggle Collapse", "", "Format1", "editor", E, Make<TvxToggleCollapse>},
    {"vxFullCollapse1", "Collapse All", "", "Format1", "editor", E, Make<TvxFullCollapse>},
    {"vxFullExpand1", "Expand All", "", "Format1", "editor", E, Make<TvxFullExpand>},
    {"vxInSelCollapse1", "Collapse in Selection", "", "Format1", "editor", E, Make<TvxInSelCollapse>},
    {"vxInSelExpand1", "Expand in Selection", "", "Format1", "editor", E, Make<TvxInSelExpand>},
    {"vxSyncEditMode1", "Synchronized Editing", "", "Format1", "editor", E, Make<TvxSyncEditMode>},
    {"N11", "-", "", "Format1", "3.104", Sep},
    {"actShowHyperlinks", "Show URLs", "", "Format1", "3.104", S},

    // ---- HTML, PHP and CSS insertion -----------------------------------------------------------
    {"aHTMLform", "Form...", "", "HTML1", "6.102", S},
    {"aHTMLpicture", "Image...", "", "HTML1", "6.103", S},
    {"aHTMLlink", "Link...", "", "HTML1", "6.103", S},
    {"aHTMLmail", "E-mail link", "", "HTML1", "6.101", S},
    {"aHTMLflash", "Flash...", "", "HTML1", "6.103", S},
    {"aHTMLembed", "Embed...", "", "HTML1", "6.103", S},
    {"aHTMLlist", "List...", "", "HTML1", "6.104", S},
    {"aHTMLnumbered", "Numbered list", "", "HTML1", "6.101", S},
    {"aHTMLbulleted", "Bulleted list", "", "HTML1", "6.101", S},
    {"aHTMLtable", "Table...", "", "HTML1", "6.104", S},
    {"aHTMLfont", "Font...", "", "HTML1", "6.104", S},
    {"aHTMLcolor", "Color...", "", "HTML1", "6.104", S},
    {"aHTMLmeta", "Meta...", "", "HTML1", "6.104", S},
    {"Encoding1", "Encoding", "", "HTML1", "6.101", M},
    {"Doctype1", "Doctype", "", "HTML1", "6.101", M},
    {"aHTMLdoc20", "HTML 2.0", "", "Doctype1", "6.101", S},
    {"aHTMLdoc32", "HTML 3.2", "", "Doctype1", "6.101", S},
    {"aHTMLdoc401s", "HTML 4.01 Strict", "", "Doctype1", "6.101", S},
    {"aHTMLdoc401t", "HTML 4.01 Transitional", "", "Doctype1", "6.101", S},
    {"aHTMLdoc401f", "HTML 4.01 Frameset", "", "Doctype1", "6.101", S},
    {"aHTMLdocXs", "XHTML 1.0 Strict", "", "Doctype1", "6.101", S},
    {"aHTMLdocXt", "XHTML 1.0 Transitional", "", "Doctype1", "6.101", S},
    {"aHTMLdocXf", "XHTML 1.0 Frameset", "", "Doctype1", "6.101", S},
    {"aHTMLdocX11", "XHTML 1.1", "", "Doctype1", "6.101", S},
    {"aHTMLdocX20", "XHTML 2.0", "", "Doctype1", "6.101", S},
    {"Text1", "Text", "", "HTML1", "6.101", M},
    {"aHTMLbold", "Bold", "Ctrl+B", "Text1", "6.101", S},
    {"aHTMLitalic", "Italic", "Ctrl+I", "Text1", "6.101", S},
    {"aHTMLunderln", "Underline", "Ctrl+U", "Text1", "6.101", S},
    {"aHTMLbig", "Big", "", "Text1", "6.101", S},
    {"aHTMLsmall", "Small", "", "Text1", "6.101", S},
    {"aHTMLsubscript", "Subscript", "", "Text1", "6.101", S},
    {"aHTMLsuperscript", "Superscript", "", "Text1", "6.101", S},
    {"aHTMLparagraph", "Paragraph", "", "Text1", "6.101", S},
    {"aHTMLbr", "Line break", "", "Text1", "6.101", S},
    {"aHTMLhorrule", "Horizontal rule", "", "Text1", "6.101", S},
    {"aHTMLalleft", "Align left", "", "Text1", "6.101", S},
    {"aHTMLalcenter", "Align center", "", "Text1", "6.101", S},
    {"aHTMLalright", "Align right", "", "Text1", "6.101", S},
    {"aHTMLaljustify", "Justify", "", "Text1", "6.101", S},
    {"aHTMLcomments", "Comment", "", "Text1", "6.101", S},
    {"aHTMLscript", "Script", "", "Text1", "6.101", S},
    {"aHTMLheading", "Heading", "", "HTML1", "6.101", M},
    {"aHTMLh1", "H1", "", "aHTMLheading", "6.101", S},
    {"aHTMLh2", "H2", "", "aHTMLheading", "6.101", S},
    {"aHTMLh3", "H3", "", "aHTMLheading", "6.101", S},
    {"aHTMLh4", "H4", "", "aHTMLheading", "6.101", S},
    {"aHTMLh5", "H5", "", "aHTMLheading", "6.101", S},
    {"aHTMLh6", "H6", "", "aHTMLheading", "6.101", S},
    {"FormFields1", "Form fields", "", "HTML1", "6.102", M},
    {"aHTMLbtton", "Button", "", "FormFields1", "6.102", S},
    {"aHTMLimgbutton", "Image button", "", "FormFields1", "6.102", S},
    {"aHTMLtextfield", "Text field", "", "FormFields1", "6.102", S},
    {"aHTMLhidden", "Hidden field", "", "FormFields1", "6.102", S},
    {"aHTMLpassword", "Password field", "", "FormFields1", "6.102", S},
    {"AhtmlTextarea", "Text area", "", "FormFields1", "6.102", S},
    {"aHTMLradio", "Radio button", "", "FormFields1", "6.102", S},
    {"aHTMLchecbox", "Check box", "", "FormFields1", "6.102", S},
    {"aHTMLselectmenu", "Select menu", "", "FormFields1", "6.102", S},
    {"aHTMLfileupload", "File upload", "", "FormFields1", "6.102", S},
    {"aHTMLspecchar", "Special characters", "", "HTML1", "6.101", M},
    {"aHTMLspace", "Space", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLquote", "Quote", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLcopy", "Copyright", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLregister", "Registered", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLtmark", "Trade mark", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLeuro", "Euro", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLpound", "Pound", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLkav1", "Left double quote", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLkav2", "Right double quote", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLkav3", "Left single quote", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLkav4", "Right single quote", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLbolshe", "Greater than", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLmenshe", "Less than", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLbolravno", "Greater or equal", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLmenravno", "Less or equal", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLprimerno", "Approximately", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLneravno", "Not equal", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLtriravno", "Identical", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLparafraf", "Paragraph sign", "", "aHTMLspecchar", "6.101", S},
    {"aHTMLapmersand", "Ampersand", "", "aHTMLspecchar", "6.101", S},
    {"PHP1", "PHP", "", "HTML1", "6.101", M},
    {"aPHPtagsst", "<?php ?>", "", "PHP1", "6.101", S},
    {"aPHPtagsnophp", "<? ?>", "", "PHP1", "6.101", S},
    {"aPHPtagsASP", "<% %>", "", "PHP1", "6.101", S},
    {"aPHPtagsLang", "<script language=\"php\">", "", "PHP1", "6.101", S},
    {"apPHPif", "if", "", "PHP1", "6.101", S},
    {"aPHPifelse", "if else", "", "PHP1", "6.101", S},
    {"aPHPelseif", "elseif", "", "PHP1", "6.101", S},
    {"aPHPwhile", "while", "", "PHP1", "6.101", S},
    {"aPHPdowhile", "do while", "", "PHP1", "6.101", S},
    {"aPHPfor", "for", "", "PHP1", "6.101", S},
    {"aPHPforeach", "foreach", "", "PHP1", "6.101", S},
    {"aPHPswitch", "switch", "", "PHP1", "6.101", S},
    {"aPHPbreak", "break", "", "PHP1", "6.101", S},
    {"aPHPcontinue", "continue", "", "PHP1", "6.101", S},
    {"aPHPreturn", "return", "", "PHP1", "6.101", S},
    {"aPHPclass", "class", "", "PHP1", "6.101", S},
    {"aPHPfunction", "function", "", "PHP1", "6.101", S},
    {"aPHPcomments", "Comment block", "", "PHP1", "6.101", S},
    {"aPHPcommSingle", "Comment line", "", "PHP1", "6.101", S},
    {"aPHPinclude", "include", "", "PHP1", "6.101", S},
    {"aPHPinconce", "include_once", "", "PHP1", "6.101", S},
    {"aPHPrequire", "require", "", "PHP1", "6.101", S},
    {"aPHPrequireonce", "require_once", "", "PHP1", "6.101", S},
    {"aPHPdeclfull", "Declaration", "", "PHP1", "6.101", S},
    {"aPHPdeclsingle", "Single declaration", "", "PHP1", "6.101", S},
    {"aPHPHTMLtoPHPecho", "HTML to PHP echo", "", "PHP1", "6.101", S},
    {"aPHPechoeach", "Echo each line", "", "PHP1", "6.101", S},
    {"aPHPprint", "HTML to PHP print", "", "PHP1", "6.101", S},
    {"aPHPprintEachLN", "Print each line", "", "PHP1", "6.101", S},
    {"aCSSdefine", "Define style", "", "CSS3", "6.105", S},
    {"aCSSimport", "Import style sheet", "", "CSS3", "6.105", S},
    {"aCSSselector", "Selector", "", "CSS3", "6.105", S},
    {"aCSSwizSimple", "Simple style...", "", "CSS3", "6.105", S},
    {"aCSSwizClassId", "Class or id style...", "", "CSS3", "6.105", S},
    {"aCSSwizContext", "Contextual style...", "", "CSS3", "6.105", S},
    {"aCSSimportRule", "@import rule...", "", "CSS3", "6.105", S},
    {"aCSSmediaRule", "@media rule...", "", "CSS3", "6.105", S},
    {"aCSSLayer", "Layer...", "", "CSS3", "6.105", S},

    // ---- Run -----------------------------------------------------------------------------------
    {"Run", "Run", "F9", "Run1", "5.101", S},
    {"runinternal", "Run in internal browser", "", "Run1", "5.101", S},
    {"RunIE", "Run in Internet Explorer", "", "Run1", "5.101", S},
    {"RunFF", "Run in Firefox", "", "Run1", "5.101", S},
    {"RunOP", "Run in Opera", "", "Run1", "5.101", S},
    {"syntaxcheck", "Syntax check", "Ctrl+F9", "Run1", "5.104", S},
    {"Debug", "Debug", "", "Run1", "5.104", S},

    // ---- View ----------------------------------------------------------------------------------
    {"Toolbars1", "Toolbars", "", "View1", "3.111", M},
    {"Common1", "Common", "", "Toolbars1", "3.111", S},
    {"PHP4", "PHP", "", "Toolbars1", "3.111", S},
    {"HTML4", "HTML", "", "Toolbars1", "3.111", S},
    {"Statusbar1", "Status bar", "", "Toolbars1", "3.111", S},
    {"Toolpanels1", "Tool panels", "", "View1", "3.111", M},
    {"Projects1", "Projects", "", "Toolpanels1", "3.111", S},
    {"Code1", "Code Explorer", "", "Toolpanels1", "3.111", S},
    {"MySQLExplorer1", "MySQL Explorer", "", "Toolpanels1", "3.111", S},
    {"FileBrowser1", "File Browser", "", "Toolpanels1", "3.111", S},
    {"CodeTemplates2", "Code Templates", "", "Toolpanels1", "3.111", S},
    {"Clipboard1", "Clipboard", "", "Toolpanels1", "3.111", S},
    {"CodeCompletion1", "Code Completion", "Ctrl+Space", "View1", "3.108", S},
    {"Codetemplates1", "Code Templates", "Ctrl+J", "View1", "3.108", S},

    // ---- Tools ---------------------------------------------------------------------------------
    {"vxCustomizeSyntaxHighlightingAction1", "Syntax-Highlighting...", "", "tools1", "editor", E,
     Make<TvxCustomizeSyntaxHighlightingAction>},
    {"vxCustomizeLexerPropertiesAction1", "Lexer Properties...", "", "tools1", "editor", E,
     Make<TvxCustomizeLexerPropertiesAction>},
    {"vxCustomizeKeyMappingAction1", "Key Mapping...", "", "tools1", "editor", E, Make<TvxCustomizeKeyMappingAction>},
    {"vxCustomizeUserStylesAction1", "User Styles...", "", "tools1", "editor", E, Make<TvxCustomizeUserStylesAction>},
    {"vxCustomizeEditorOptionsAction1", "Editor Options...", "", "tools1", "editor", E,
     Make<TvxCustomizeEditorOptionsAction>},
    {"N12", "-", "", "tools1", "4.101", Sep},
    {"actConnectDisconnect", "Connect", "", "tools1", "4.101", S},
    {"ftpOpen", "Open", "", "tools1", "4.101", S},
    {"ftpDelete", "Delete", "", "tools1", "4.101", S},
    {"ftpRename", "Rename", "", "tools1", "4.101", S},
    {"ftpNewFolder", "New Folder", "", "tools1", "4.101", S},
    {"ftpDisconect", "Disconnect", "", "tools1", "4.101", S},
    {"actCreateFolder", "Create Folder", "", "tools1", "4.104", S},
    {"actDeleteFileFolder", "Delete File or Folder", "", "tools1", "4.104", S},
    {"prNew1", "New Project...", "", "tools1", "4.104", S},
    {"prEdit", "Edit Project...", "", "tools1", "4.104", S},
    {"prPublish", "Publish Project...", "", "tools1", "4.105", S},
    {"prUploadSel", "Upload Selected Files...", "", "tools1", "4.104", S},
    {"N13", "-", "", "tools1", "7.101", Sep},
    {"sqlnew", "New Connection...", "", "tools1", "7.101", S},
    {"sqledit", "Edit Connection...", "", "tools1", "7.101", S},
    {"sqlinsert", "Insert Name", "", "tools1", "7.101", S},
    {"sqlexecute", "Query Window...", "", "tools1", "7.102", S},
    {"sqlbuild", "Query Builder...", "", "tools1", "7.103", S},
    {"actmyadmin", "phpMyAdmin", "", "tools1", "7.101", S},

    // ---- Options and Help ----------------------------------------------------------------------
    {"RunOptions1", "Options...", "", "Options1", "3.106", S},
    {"help", "PHP help", "F1", "N24", "3.111", S},
    {"Contents1", "PHP help ", "", "N24", "3.111", S},
    {"yjbHelp", "YJB PHP Editor Help", "Ctrl+F1", "N24", "3.111", S},
    {"HTMLReference1", "HTML Reference", "", "N24", "3.111", S},
    {"CSSReference1", "CSS Reference", "", "N24", "3.111", S},
    {"Order1", "Donate", "", "N24", "3.111", S},
    {"About1", "About ...", "", "N24", "3.111", S},
};

// These strings must match the object names exactly, including case and unusual spellings such as
// "AhtmlTextarea", "apPHPif" or "aHTMLchecbox". Not each name is a catalog row: "treesql",
// "lvtodo", "SyntaxTreeView1" and "MFtpListView1" are not in kCatalog, so FindCatalogEntry returns
// null for them and a caller has to expect that. Others are submenus, not commands: "Encoding1",
// "Doctype1", "aHTMLheading" and "aHTMLspecchar". The editor's own actions are left out, and so is
// "savesnippet", which UpdateActiveEditorCommands turns on when text is selected. A new command
// that needs a document has to be added here as well as to kCatalog.
const char *const kDocumentActions[] = {
    "treesql", "lvtodo", "runinternal", "Debug", "SyntaxTreeView1", "MFtpListView1", "Findinfiles1",
    "ReplaceInFiles", "CodeCompletion1", "Codetemplates1", "Run", "syntaxcheck", "aPHPtagsst", "apPHPif",
    "aPHPtagsnophp", "aPHPtagsASP", "aPHPtagsLang", "aPHPclass", "aPHPfunction", "aPHPcomments",
    "aPHPcommSingle", "aPHPifelse", "aPHPelseif", "aPHPwhile", "aPHPdowhile", "aPHPfor", "aPHPforeach",
    "aPHPswitch", "aPHPinclude", "aPHPinconce", "aPHPrequire", "aPHPrequireonce", "aPHPbreak", "aPHPcontinue",
    "aPHPdeclfull", "aPHPdeclsingle", "aPHPreturn", "aPHPHTMLtoPHPecho", "aPHPechoeach", "aPHPprint",
    "aPHPprintEachLN", "aHTMLform", "aHTMLpicture", "aHTMLlink", "aHTMLmail", "aHTMLbold", "aHTMLitalic",
    "aHTMLunderln", "aHTMLbig", "aHTMLsmall", "aHTMLsubscript", "aHTMLsuperscript", "aHTMLparagraph", "aHTMLbr",
    "aHTMLalleft", "aHTMLalcenter", "aHTMLalright", "aHTMLaljustify", "aHTMLspecchar", "aHTMLheading",
    "aHTMLcolor", "aHTMLh1", "aHTMLh2", "aHTMLh3", "aHTMLh4", "aHTMLbtton", "aHTMLimgbutton", "aHTMLtextfield",
    "aHTMLhidden", "aHTMLpassword", "AhtmlTextarea", "aHTMLradio", "aHTMLchecbox", "aHTMLselectmenu",
    "aHTMLspace", "aHTMLquote", "aHTMLcopy", "aHTMLregister", "aHTMLtmark", "aHTMLeuro", "aHTMLpound",
    "aHTMLkav1", "aHTMLkav2", "aHTMLkav3", "aHTMLkav4", "aHTMLbolshe", "aHTMLmenshe", "aHTMLbolravno",
    "aHTMLmenravno", "aHTMLprimerno", "aHTMLneravno", "aHTMLtriravno", "aHTMLparafraf", "aHTMLapmersand",
    "aHTMLfileupload", "aHTMLflash", "aHTMLembed", "aHTMLlist", "aHTMLnumbered", "aHTMLbulleted", "aHTMLtable",
    "aHTMLfont", "aHTMLh5", "aHTMLh6", "RunIE", "RunFF", "RunOP", "Encoding1", "Doctype1", "aHTMLmeta",
    "aCSSdefine", "aCSSimport", "aCSSselector", "aCSSwizSimple", "aCSSwizClassId", "aCSSwizContext",
    "aCSSimportRule", "aCSSmediaRule", "aCSSLayer", "aHTMLcomments", "aHTMLscript",
};

} // namespace

// The span covers the 13 rows of kTopMenus and copies nothing. These menus are kept apart from the
// catalog because they have no parent, shortcut or kind, so code that builds the menu bar needs
// this list first and the catalog second: the catalog's Menu fields refer to names from here.
std::span<const TTopMenu> TopMenus()
{
    // The array converts to a span that takes its length from the array type, so adding a row
    // needs no change here.
    return kTopMenus;
}

// Gives the rows in table order, with separators and submenus among the commands, so a caller has
// to look at Kind before it treats a row as an action. Make may be called only when Kind is
// Editor; in the other rows it is null. The span points to static data and stays valid for the
// whole run of the program.
std::span<const TActionEntry> ActionCatalog()
{
    // The table consists of string literals, enum values and function addresses, so it is set up
    // at compile time and can be read even while other global objects are still being constructed.
    return kCatalog;
}

// Searches row by row from the top and compares the full name, with case. For "templPHP" it passes
// New1 and templPHPHTML, which only begins the same way, and returns the third row. For
// "vxCommandRedo" it returns the row whose Make is MakeRedo. Top menus are not part of the
// catalog, so "File1" gives null while "New1" is found. The cost grows with the table, which is
// fine for single lookups; code that needs many rows does better to walk ActionCatalog once.
const TActionEntry *FindCatalogEntry(const QString &Name)
{
    // The loop variable has to be a reference. With a copy, the address returned below would point
    // to a local object that is gone once the function returns. As it is, the pointer leads into
    // the static table, stays valid, and must not be deleted by the caller.
    for (const TActionEntry &entry : kCatalog)
        if (Name == QLatin1String(entry.Name))
            return &entry;
    // Reached for an unknown name, for a known one in different case, and for an empty string,
    // since no row has an empty name. Callers must test the result before they read a field from
    // it.
    return nullptr;
}

// Returns bare names instead of catalog rows because the list also covers views that have no row.
// A caller therefore has to look up the object behind each name itself, and should allow for a
// name that leads to nothing.
std::span<const char *const> DocumentActionNames()
{
    return kDocumentActions;
}
