/*
 * Decides how names are written in SQL text and which words count as keywords. For writing,
 * SQLQuoteName leaves a name bare when its characters are plain and it is no reserved word or
 * general keyword, and puts backticks around it otherwise. For reading, SQLKeywordCode turns a
 * word into a code, SQLDialectKnows tells whether a dialect treats that code as a keyword, and
 * SQLKeywordText goes back from code to text. The word tables are function-local statics, built on
 * first use and then just read.
 */
#include "SQLNames.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace {

// The words MariaDB reserves: they are never a bare table, column or alias name. (WINDOW is free as
// a table or column name, but never as a table's alias, where it starts the WINDOW clause.)
const QSet<QString> &ReservedWords()
{
    // SQLIsReservedWord builds its byte set from this one, so a word added here takes effect there
    // too. Words must be upper case and ASCII, and one of more than 29 characters also needs the
    // limit there raised.
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
            "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE",
            "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT",
            "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
            "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASES", "DAY_HOUR",
            "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE", "DEFAULT",
            "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT",
            "DISTINCTROW", "DIV", "DO_DOMAIN_IDS", "DOUBLE", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF",
            "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT",
            "FLOAT4", "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM", "FULLTEXT", "GRANT",
            "GROUP", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF",
            "IGNORE", "IGNORE_DOMAIN_IDS", "IN", "INDEX", "INFILE", "INNER",
            "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3", "INT4", "INT8", "INTEGER",
            "INTERSECT", "INTERVAL", "INTO", "IS", "ITERATE", "JOIN", "KEY", "KEYS", "KILL", "LEADING",
            "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD", "LOCALTIME", "LOCALTIMESTAMP",
            "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY", 
            "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT",
            "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD",
            "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC", "OFFSET", "ON",
            "OPTIMIZE", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER",
            "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PRECISION", "PRIMARY",
            "PROCEDURE", "PURGE", "RANGE", "READ", "READS", "READ_WRITE", "REAL", "RECURSIVE",
            "REF_SYSTEM_ID", "REFERENCES", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE",
            "RESIGNAL", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW_NUMBER",
            "ROWS", "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET",
            "SHOW", "SIGNAL", "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION",
            "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL",
            "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT", "STATS_SAMPLE_PAGES",
            "STRAIGHT_JOIN", "TABLE", "TERMINATED", "THEN", "TINYBLOB", "TINYINT", "TINYTEXT", "TO",
            "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE",
            "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP", "VALUES", "VARBINARY",
            "VARCHAR", "VARCHARACTER", "VARYING", "WHEN", "WHERE", "WHILE", "WINDOW", "WITH", "WRITE",
            "XOR", "YEAR_MONTH", "ZEROFILL"};
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

// isLetter() accepts letters beyond ASCII, so a name such as größe can stay unquoted.
bool IsNameStart(QChar c) { return c == QLatin1Char('_') || c.isLetter(); }

bool IsNamePart(QChar c)
{
    // Digits and $ are allowed after the first character: a1 and a$b are plain, 1a is not.
    return IsNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

} // namespace

bool SQLIsReservedWord(const QString &word)
{
    // Every name the writer quotes or the reader meets passes here: the reserved words are short
    // and plain, so the word is upper-cased into a small buffer, never into a new string.
    constexpr qsizetype longest = 29; // MASTER_SSL_VERIFY_SERVER_CERT
    // This also protects the buffer below, which has room for exactly the longest word.
    if (word.size() > longest)
        return false;
    char upper[longest];
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        // The reserved words are all ASCII, so one character beyond it settles the answer, and the
        // cast to char below loses nothing.
        if (c > 0x7f)
            return false;
        // For s this is 0x73 - 0x61 + 0x41 = 0x53, which is S. Digits, underscores and capitals
        // pass unchanged.
        upper[i] = static_cast<char>(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    static const QSet<QByteArray> words = [] {
        QSet<QByteArray> set;
        for (const QString &word : ReservedWords())
            set.insert(word.toLatin1());
        return set;
    }();
    // fromRawData wraps the buffer without copying it. The buffer has no terminating zero, so the
    // size must be given, and the wrapper must not outlive this call.
    return words.contains(QByteArray::fromRawData(upper, word.size()));
}

bool SQLIsPlainName(const QString &name)
{
    // The test for an empty name comes first because name[0] needs at least one character.
    if (name.isEmpty() || !IsNameStart(name[0]))
        return false;
    for (QChar c : name)
        if (!IsNamePart(c))
            return false;
    // A word like select passes the character tests, so it has to be ruled out here.
    return !SQLIsReservedWord(name);
}

QString SQLQuoteName(const QString &name)
{
    // The reader's keywords of the general dialect are quoted as well, so that a text written for
    // MariaDB reads back in either dialect.
    static const QLatin1String generalKeywords[] = {QLatin1String("CONNECT"), QLatin1String("START"),
                                                    QLatin1String("MINUS")};
    // These three are not in ReservedWords, so SQLIsPlainName alone would leave a column called
    // start bare.
    const bool keyword = std::any_of(std::begin(generalKeywords), std::end(generalKeywords),
                                     [&](const QLatin1String &word) { return name.compare(word, Qt::CaseInsensitive) == 0; });
    // The star needs its own test: it is not a plain name, but in backticks it would mean a column
    // literally called *.
    if (name == QLatin1String("*") || (SQLIsPlainName(name) && !keyword))
        return name;
    QString quoted = name;
    // A backtick inside the name is doubled before the outer pair is added, so a`b becomes `a``b`.
    // Doing it afterwards would double the delimiters as well.
    quoted.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// ---------------------------------------------------------------------------------------------
// The words the reader knows

namespace {

// The keys serve both directions: SQLKeywordCode looks words up by them and SQLKeywordText returns
// them as text. A key must be made of A to Z and underscores and have at most 13 characters,
// because SQLKeywordCode turns away everything else before it searches.
const QHash<QString, int> &KeywordCodes()
{
    static const QHash<QString, int> table = {
        {"ALL", kwALL}, {"AND", kwAND}, {"AS", kwAS}, {"ASC", kwASC}, {"BETWEEN", kwBETWEEN},
        {"BY", kwBY}, {"CONNECT", kwCONNECT}, {"DESC", kwDESC}, {"DISTINCT", kwDISTINCT},
        {"FROM", kwFROM}, {"GROUP", kwGROUP}, {"HAVING", kwHAVING}, {"IN", kwIN}, {"INNER", kwINNER},
        {"INTERSECT", kwINTERSECT}, {"IS", kwIS}, {"JOIN", kwJOIN}, {"LEFT", kwLEFT}, {"LIKE", kwLIKE},
        {"MINUS", kwMINUS}, {"NOT", kwNOT}, {"NULL", kwNULL}, {"ON", kwON}, {"OR", kwOR},
        {"ORDER", kwORDER}, {"OUTER", kwOUTER}, {"RIGHT", kwRIGHT}, {"SELECT", kwSELECT},
        {"START", kwSTART}, {"TABLE", kwTABLE}, {"UNION", kwUNION}, {"UNIQUE", kwUNIQUE},
        {"WHERE", kwWHERE},
        // MySQL's own reserved words that the reader needs (never bare names there)
        {"CROSS", kwCROSS}, {"NATURAL", kwNATURAL}, {"STRAIGHT_JOIN", kwSTRAIGHT_JOIN}, {"USING", kwUSING},
        {"LIMIT", kwLIMIT}, {"EXCEPT", kwEXCEPT}};
    return table;
}

} // namespace

// Every name passes here: it is looked up without making an upper-case copy.
int SQLKeywordCode(QStringView word)
{
    constexpr qsizetype longest = 13; // STRAIGHT_JOIN
    // The result 0 stands for "not a keyword", so no keyword may have that code. The check also
    // keeps the loop within the buffer.
    if (word.size() > longest)
        return 0;
    char upper[longest];
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        // Stricter than SQLIsReservedWord: a digit or any other character ends the search at once,
        // so t1 returns 0 without a hash lookup.
        if (c >= u'a' && c <= u'z')
            upper[i] = static_cast<char>(c - u'a' + u'A');
        else if ((c >= u'A' && c <= u'Z') || c == u'_')
            upper[i] = static_cast<char>(c);
        else
            return 0;
    }
    // The same words keyed by bytes, so that the buffer can be looked up without building a
    // QString.
    static const QHash<QByteArray, int> codes = [] {
        QHash<QByteArray, int> table;
        for (auto it = KeywordCodes().begin(); it != KeywordCodes().end(); ++it)
            table.insert(it.key().toLatin1(), it.value());
        return table;
    }();
    // The word was upper-cased above, so select, Select and SELECT all give kwSELECT.
    return codes.value(QByteArray::fromRawData(upper, word.size()), 0);
}

// MySQL does not reserve CONNECT, START and MINUS (a column may be called start there); the general
// dialect knows only the first table.
bool SQLDialectKnows(const TSQLDialect &dialect, int code)
{
    // Depends on the numbering of the codes: those that belong to MySQL alone must lie at kwCROSS
    // or above, and the shared ones below it.
    if (code >= kwCROSS)
        return dialect.MySql;
    if (dialect.MySql)
        return code != kwCONNECT && code != kwSTART && code != kwMINUS;
    return true;
}

TSQLDialect TSQLDialect::MySQL()
{
    TSQLDialect dialect;
    dialect.MySql = true;
    // The default dialect starts with "(+)" as its marker, so it has to be emptied here.
    dialect.OuterJoinMark.clear();
    dialect.JoinKeywords = {kwINNER, kwJOIN, kwLEFT, kwOUTER, kwRIGHT, kwCROSS, kwNATURAL, kwSTRAIGHT_JOIN};
    return dialect;
}

QString SQLKeywordText(int code)
{
    if (code == kwINNER)
        return QStringLiteral("INNER");
    const auto &table = KeywordCodes();
    // The hash is keyed by word, so finding a word by its code means walking through it; the
    // result is the upper-case spelling.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it.value() == code)
            return it.key();
    // The characters stand in the order of the symbol codes, which must run without gaps from
    // scStar to scPlus: scStar + 2 picks the colon. Adding or moving a symbol means changing the
    // codes and this string together.
    static const char symbols[] = "*=:,./()<>!^+";
    if (code >= scStar && code <= scPlus)
        return QString(QLatin1Char(symbols[code - scStar]));
    // A code that is neither a keyword nor a symbol has no fixed text.
    return QString();
}
