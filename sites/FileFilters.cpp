/*
 * Holds the captions and masks behind the file-type boxes and tests names against them. A local
 * choice is one string that SplitMasks cuts into a list, while a remote choice is a span over a
 * static array of masks. MatchesAnyMask tries a list mask by mask through MatchesMask and stops at
 * the first hit.
 */
#include "FileFilters.h"

namespace {

// Captions are display text only, so a change to the masks has to be made in both strings. The
// first entry must stay first, because kLocalStartChoice is 0.
constexpr TLocalFileChoice kLocal[] = {
    {"All supported files (*.php,*.php2,*.php3,*.php4,*.php5,*.phtml,*.inc,*.pimg,*.sql,*.html,*.htm,*.css,*.js,"
     "*.xml,*.xsl,*.txt,*.pl, *.pm, *.cgi, *.pod,*.py,*.rb,*.tcl)",
     "*.php;*.php2;*.php3;*.php4;*.php5;*.phtml;*.inc;*.pimg;*.sql;*.html;*.htm;*.css;*.js;*.xml;*.xsl;*.txt;*.pl;"
     "*.pm;*.cgi;*.pod;*.py;*.rb;*.tcl"},
    {"PHP files (*.php,*.php2,*.php3,*.php4,*.php5,*.phtml,*.inc,*.pimg)",
     "*.php;*.php2;*.php3;*.php4;*.php5;*.phtml;*.inc;*.pimg"},
    {"HTML files (*.html,*.htm)", "*.html;*.htm"},
    {"Java script files (*.js)", "*.js"},
    {"XML files (*.xml,*.xsl)", "*.xml;*.xsl"},
    {"CSS files (*.css)", "*.css"},
    {"Text files (*.txt)", "*.txt"},
    {"Perl files (*.pl, *.pm, *.cgi, *.pod)", "*.pl;*.pm;*.cgi;*.pod"},
    {"Python files (*.py)", "*.py"},
    {"Ruby files (*.rb)", "*.rb"},
    {"Tcl files (*.tcl)", "*.tcl"},
    {"Bak files (*.bak)", "*.bak"},
    {"All files (*.*)", "*.*"},
};

// The first choice's caption names "*.sql" but its masks never held it.
constexpr const char *kRemoteSupported[] = {"*.php", "*.php2", "*.php3", "*.php4", "*.php5",
                                            "*.phtml", "*.inc", "*.pimg", "*.html", "*.htm",
                                            "*.js", "*.xml", "*.xsl", "*.txt", "*.css"};
constexpr const char *kRemotePhp[] = {"*.php", "*.php2", "*.php3", "*.php4", "*.php5", "*.phtml", "*.inc", "*.pimg"};
constexpr const char *kRemoteHtml[] = {"*.html", "*.htm"};
constexpr const char *kRemoteJs[] = {"*.js"};
constexpr const char *kRemoteXml[] = {"*.xml", "*.xsl"};
constexpr const char *kRemoteCss[] = {"*.css"};
constexpr const char *kRemoteText[] = {"*.txt"};
constexpr const char *kRemoteBak[] = {"*.bak"};
constexpr const char *kRemoteAll[] = {"*.*"};

// kRemoteStartChoice is 8, the position of "All files"; a row added before that entry needs the
// constant raised too.
const TRemoteFileChoice kRemote[] = {
    {"All supported files (*.php,*.php2,*.php3,*.php4,*.php5,*.phtml,*.inc,*.pimg,*.sql,*.html,*.htm,*.css,*.js,"
     "*.xml,*.xsl,*.txt)",
     kRemoteSupported},
    {"PHP files (*.php,*.php2,*.php3,*.php4,*.php5,*.phtml,*.inc,*.pimg)", kRemotePhp},
    {"HTML files (*.html,*.htm)", kRemoteHtml},
    {"Java script files (*.js)", kRemoteJs},
    {"XML files (*.xml,*.xsl)", kRemoteXml},
    {"CSS files (*.css)", kRemoteCss},
    {"Text files (*.txt)", kRemoteText},
    {"Bak files (*.bak)", kRemoteBak},
    {"All files (*.*)", kRemoteAll},
};

// Folding works on single UTF-16 units, so a letter whose folded form is longer, such as "ß" for
// "ss", does not match that form.
bool SameChar(QChar A, QChar B, Qt::CaseSensitivity Case)
{
    return A == B || (Case == Qt::CaseInsensitive && A.toCaseFolded() == B.toCaseFolded());
}

} // namespace

std::span<const TLocalFileChoice> LocalFileChoices()
{
    return kLocal;
}

std::span<const TRemoteFileChoice> RemoteFileChoices()
{
    return kRemote;
}

bool MatchesMask(QStringView Name, QStringView Mask, Qt::CaseSensitivity Case)
{
    // "All files" means all files: a name without an extension is a file too.
    if (Mask == u"*.*")
        return true;
    // Greedy match with one back-track point: the last "*" seen and where the name stood then.
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starName = 0;
    while (n < Name.size()) {
        // The star is tested first; otherwise a name containing a literal "*" would use up the
        // mask's star as an ordinary character.
        if (m < Mask.size() && Mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < Mask.size() && (Mask[m] == u'?' || SameChar(Mask[m], Name[n], Case))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            // On a mismatch the last star takes one more character and the rest of the mask is
            // tried again. With "*.pm" and "a.b.pm" the star first takes "a", fails at "b" against
            // "p", then grows to "a.b" and the rest fits.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over can stand for nothing, so "a*" matches "a". Anything else left over is a
    // failure: "a.ph" ends with the last "p" of "*.php" unused.
    while (m < Mask.size() && Mask[m] == u'*')
        ++m;
    return m == Mask.size();
}

bool MatchesAnyMask(QStringView Name, const QStringList &Masks, Qt::CaseSensitivity Case)
{
    // Without this test the loop would find no match, and an unset filter would hide every name.
    if (Masks.isEmpty())
        return true;
    for (const QString &mask : Masks)
        if (MatchesMask(Name, mask, Case))
            return true;
    return false;
}

QStringList SplitMasks(const QString &Filter)
{
    QStringList masks;
    // A filter of nothing but blanks and semicolons gives an empty list, which MatchesAnyMask
    // takes as no filter.
    for (const QString &part : Filter.split(QLatin1Char(';'))) {
        const QString mask = part.trimmed();
        if (!mask.isEmpty())
            masks << mask;
    }
    return masks;
}

