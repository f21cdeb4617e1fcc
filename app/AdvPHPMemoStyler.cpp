/*
 * Splits PHP source into styled runs one line at a time, using the colours, word lists and markers
 * that the constructor sets up. One table of functions feeds the second keyword group, the
 * parameter hints and the completion list. Highlight walks a line from left to right, tries
 * comment, quote, blank, symbol and word in that order, and moves past whatever matched. The only
 * state kept between lines is the caller's InComment flag, so the lines of a block must be passed
 * from top to bottom.
 */
#include "AdvPHPMemoStyler.h"

namespace {

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kFuchsia(0xFF, 0x00, 0xFF);
// Qt::green is the bright 00FF00, so the darker shade is spelled out here.
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kOlive(0x80, 0x80, 0x00);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);

// The functions of the content management system the second keyword group names: the keyword
// (as the group writes it), its parameter list, and whether completion shows it with image 6.
struct TCmsFunction {
    // Matched without regard to case, so AVATAR also finds Avatar in the source; the spelling the
    // user sees in hints comes from Call.
    const char *Keyword;
    const char *Call; // name and parameters as the hint shows them
    bool Image6;
};

// The row order carries over to the keywords, the hints and the completion list. A row may repeat,
// as editparse does; only the completion list drops the second one. The texts are read as Latin-1,
// so keep them to that range.
const TCmsFunction kCmsFunctions[] = {
    {"AVATAR", "Avatar($user_image)", true},
    {"BAN", "ban()", true},
    {"check_class", "check_class($var, $userclass=USERCLASS, $debug=FALSE)", true},
    {"convert_date", "convert_date($datestamp, $mode=\"long\")", false},
    {"dbError", "dbError($from)", false},
    {"db_Close", "db_Close()", true},
    {"db_Connect", "db_Connect($mySQLserver, $mySQLuser, $mySQLpassword, $mySQLdefaultdb)", false},
    {"db_Count", "db_Count($table, $fields=\"(*)\", $arg=\"\")", false},
    {"db_Delete", "db_Delete($table, $arg=\"\")", true},
    {"db_Fetch", "db_Fetch($mode=\"strip\")", false},
    {"db_Fieldname", "db_Fieldname($offset)", false},
    {"db_Insert", "db_Insert($table, $arg)", true},
    {"db_Rows", "db_Rows()", false},
    {"db_Select", "db_Select($table, $fields=\"*\", $arg=\"\", $mode=\"default\")", false},
    {"db_Select_gen", "db_Select_gen($arg)", false},
    {"db_Update", "db_Update($table, $arg)", true},
    {"delete_item", "delete_item($id)", true},
    {"delete_poll", "delete_poll($existing)", true},
    {"editparse", "editparse($text, $mode=\"off\")", false},
    {"edit_item", "edit_item($id)", true},
    {"enter_comment", "enter_comment($author_name, $comment, $table, $id, $pid, $subject)", true},
    {"flood", "flood($table, $orderfield)", false},
    {"form_button", "form_button($form_type, $form_name, $form_value, $form_js=\"\")", true},
    {"form_checkbox", "form_checkbox($form_name, $form_value, $form_checked=0)", true},
    {"form_comment", "form_comment($action, $table, $id, $subject, $content_type)", false},
    {"form_file", "form_file($form_name, $form_size)", false},
    {"form_hidden", "form_hidden($form_name, $form_value)", false},
    {"form_open", "form_open($form_method, $form_action, $form_name=\"\", $form_target=\"\")", false},
    {"form_option", "form_option($form_option, $form_selected=\"\", $form_value=\"\")", false},
    {"form_password", "form_password($form_name, $form_size, $form_value, $form_maxlength)", false},
    {"form_radio", "form_radio($form_name, $form_value, $form_checked=0)", false},
    {"form_select_close", "form_select_close()", false},
    {"form_select_open", "form_select_open($form_name)", false},
    {"form_text", "form_text($form_name, $form_size, $form_value, $form_maxlength)", false},
    {"form_textarea", "form_textarea($form_name, $form_columns, $form_rows, $form_value)", false},
    {"getip", "getip()", false},
    {"getperms", "getperms($arg, $ap=ADMINPERMS)", false},
    {"gettime", "gettime()", false},
    {"init_session", "init_session()", false},
    {"online", "online()", true},
    {"preview", "preview($author_name, $comment_subject, $comment_body)", false},
    {"render_comment", "render_comment($row)", false},
    {"render_newsitem", "render_newsitem($news)", false},
    {"render_poll", "render_poll($poll_id, $poll_title, $poll_option, $votes, $mode)", false},
    {"r_emote", "r_emote()", false},
    {"save_prefs", "save_prefs($table=\"core\", $uid=USERID)", true},
    {"sendemail", "sendemail($send_to, $subject, $message)", true},
    {"set_error_handler", "set_error_handler($error_handler)", true},
    {"submit_item", "submit_item($mode)", false},
    {"submit_poll", "submit_poll($mode)", false},
    {"tablerender", "tablerender($caption, $text, $mode=\"default\")", false},
    {"cache_fname", "cache_fname($query)", false},
    {"tp", "tp($text)", false},
    {"tpa", "tpa($text)", false},
    {"update_cache", "update_cache($query)", true},
    {"userlogin", "userlogin($username, $userpass, $autologin)", false},
    {"e107cache_page_md5", "e107cache_page_md5()", false},
    {"set", "set($query, $text)", false},
    {"set_cache", "set_cache($query, $text)", false},
    {"retrieve_cache", "retrieve_cache($query)", false},
    {"clear", "clear($query)", false},
    {"delete", "delete($query)", false},
    {"checkvalidtheme", "checkvalidtheme($theme_check)", false},
    {"e107_parse", "e107_parse($text)", false},
    {"textparse", "textparse($text)", false},
    {"editparse", "editparse($text, $mode=\"off\")", false},
    {"tpj", "tpj($text)", false},
};

// The dollar sign counts as part of a name, so $class is read as one word and does not match the
// keyword CLASS.
bool IsPhpNameChar(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('$');
}

} // namespace

// Each style in braces gives text colour, background, bold and italic in that order. Highlight
// reads these fields on every call, so a later change to them shows in the next line it splits.
TAdvPHPMemoStyler::TAdvPHPMemoStyler()
{
    Description = StylerName = QStringLiteral("PHP and E107");
    Extensions = QStringLiteral("php");
    BlockStart = QStringLiteral("{");
    BlockEnd = QStringLiteral("}");
    LineComment = QStringLiteral("//");
    MultiCommentLeft = QStringLiteral("/*");
    MultiCommentRight = QStringLiteral("*/");
    CommentStyle = {kNavy, Qt::white, false, true};
    NumberStyle = {kFuchsia, Qt::white, true, false};

    QStringList cms;
    for (const TCmsFunction &f : kCmsFunctions)
        cms << QLatin1String(f.Keyword);
    // Highlight stops at the first group that holds a word, so a word listed in both groups would
    // get the colour of the upper one.
    KeywordGroups = {
        {QStringLiteral("PHP Standard"), {kGreen, Qt::white, true, false},
         {"BREAK", "CLASS", "CONTINUE", "DECLARE", "DEFINE", "DO", "ECHO", "ELSE", "ELSEIF", "FOR", "FOREACH",
          "FUNCTION", "IF", "INCLUDE", "INCLUDE_ONCE", "PRINT", "REQUIRE", "REQUIRE_ONCE", "RETURN", "SWITCH", "WHILE"}},
        {QStringLiteral("E107"), {kOlive, Qt::white, true, false}, cms},
    };
    Brackets = {
        {QStringLiteral("Simple Quote"), {kBlue, Qt::white, false, false}, QLatin1Char('\''), QLatin1Char('\'')},
        {QStringLiteral("Double Quote"), {kBlue, Qt::white, false, false}, QLatin1Char('"'), QLatin1Char('"')},
    };
    // The slash and the star are listed here too, which is why Highlight has to look for comment
    // markers before symbols. The blank and the line ends never get into a symbol run, as
    // Highlight tests for space first.
    Symbols = {QStringLiteral("Symbols Delimiters"), {kRed, Qt::white, false, false},
               QStringLiteral(" ,;:.()&{}[]=-*/^%<>#\r\n")};

    HintParameter = {QStringLiteral("print( string arg ) : int;"), QStringLiteral("printf ( string format [, mixed args]);")};
    AutoCompletion = {{QStringLiteral("int Print(string arg);"), 5}, {QStringLiteral("Printf"), 6}};
    QStringList completed;
    // The row db_Insert gives the hint "db_Insert($table, $arg);" and the completion
    // "db_Insert($table,$arg);" with image 6. The check for repeats compares the whole call with
    // its parameters, so the same name with other parameters would get an entry of its own.
    for (const TCmsFunction &f : kCmsFunctions) {
        const QString call = QLatin1String(f.Call);
        HintParameter << call + QLatin1Char(';');
        // The completion list names each function once and writes no blank after a comma.
        if (completed.contains(call))
            continue;
        completed << call;
        // The replacement works in place, so it is done on a copy and the hint keeps its blanks.
        AutoCompletion.append({QString(call).replace(QStringLiteral(", "), QStringLiteral(",")) + QLatin1Char(';'),
                               f.Image6 ? 6 : 5});
    }
}

QList<TStylerRun> TAdvPHPMemoStyler::Highlight(QStringView Line, bool &InComment) const
{
    QList<TStylerRun> runs;
    const int n = int(Line.size());
    int i = 0;
    const auto add = [&runs](int Start, int Length, const TStylerFormat &Format) {
        if (Length > 0)
            runs.append({Start, Length, Format});
    };
    // An empty line skips the loop and leaves InComment as it was, so a blank line inside a
    // comment does not end it.
    while (i < n) {
        if (InComment) {
            const qsizetype end = Line.indexOf(MultiCommentRight, i);
            const int stop = end < 0 ? n : int(end + MultiCommentRight.size());
            add(i, stop - i, CommentStyle);
            InComment = end < 0;
            i = stop;
            continue;
        }
        const QStringView rest = Line.mid(i);
        if (rest.startsWith(LineComment)) {
            add(i, n - i, CommentStyle);
            break;
        }
        if (rest.startsWith(MultiCommentLeft)) {
            // Only the marker is consumed here; the next pass paints the rest. When the marker
            // ends the line, the flag alone carries the comment to the next one.
            InComment = true;
            add(i, int(MultiCommentLeft.size()), CommentStyle);
            i += int(MultiCommentLeft.size());
            continue;
        }
        const QChar c = Line[i];
        bool bracket = false;
        for (const TStylerBracket &b : Brackets) {
            if (c != b.Open)
                continue;
            const qsizetype close = Line.indexOf(b.Close, i + 1);
            const int stop = close < 0 ? n : int(close + 1);
            add(i, stop - i, b.Format);
            i = stop;
            bracket = true;
            break;
        }
        if (bracket)
            continue;
        // Blanks and line ends delimit words but paint nothing, so no run holds them.
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (Symbols.Symbols.contains(c)) {
            int stop = i + 1;
            // Neighbouring symbols share one run, which must stop before a comment marker or it
            // would swallow it: in ");// x" the run covers two characters and the comment starts
            // at 2.
            while (stop < n && !Line[stop].isSpace() && Symbols.Symbols.contains(Line[stop])
                   && !Line.mid(stop).startsWith(LineComment) && !Line.mid(stop).startsWith(MultiCommentLeft))
                ++stop;
            add(i, stop - i, Symbols.Format);
            i = stop;
            continue;
        }
        // Characters such as + or ! are neither symbols nor parts of a name; they stay plain, and
        // the step forward keeps the loop from standing still.
        if (!IsPhpNameChar(c)) {
            ++i;
            continue;
        }
        int stop = i + 1;
        while (stop < n && IsPhpNameChar(Line[stop]))
            ++stop;
        const QStringView word = Line.mid(i, stop - i);
        // The first character decides for the whole word, so 12ab is painted as one number, while
        // a1 is looked up as a name.
        if (c.isDigit()) {
            add(i, stop - i, NumberStyle);
        } else {
            // A word found in no group gets no run and so stays plain.
            for (const TStylerKeywordGroup &group : KeywordGroups) {
                if (group.Keywords.contains(word, Qt::CaseInsensitive)) {
                    add(i, stop - i, group.Format);
                    break;
                }
            }
        }
        i = stop;
    }
    return runs;
}
