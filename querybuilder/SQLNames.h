#pragma once
// The words of SQL that the tokenizer, reader and writer know, and the names our code splices into
// SQL text.
//
// A plain name (letters, digits, "_" and "$", not
// starting with a digit) that is no reserved word of MariaDB stays bare; any other name is
// back-quoted with inner back-quotes doubled, so a table called `order details` or a column called
// `left` still reads back as that name.

#include "SQLDialect.h"

#include <QString>
#include <QStringView>

// ---- Names
bool SQLIsReservedWord(const QString &word); // ignores case
bool SQLIsPlainName(const QString &name);
QString SQLQuoteName(const QString &name);

// ---- Keywords and symbols
// Token codes: symbols 1..13, keywords 14..45 and, for MySQL's own words, 46 on. "IN" and
// "INNER" share one code.
enum TSQLCode : int {
    scStar = 1, scEqual, scColon, scComma, scDot, scSlash, scOpen, scClose, scLess, scGreater,
    scExclamation, scCaret, scPlus,
    kwALL = 14, kwAND, kwAS, kwASC, kwBETWEEN, kwBY, kwCONNECT, kwDESC, kwDISTINCT, kwFROM, kwGROUP,
    kwHAVING, kwIN, kwINTERSECT, kwIS, kwJOIN, kwLEFT, kwLIKE, kwMINUS, kwNOT, kwNULL, kwON, kwOR,
    kwORDER, kwOUTER, kwRIGHT, kwSELECT, kwSTART, kwTABLE, kwUNION, kwUNIQUE, kwWHERE,
    kwCROSS, kwNATURAL, kwSTRAIGHT_JOIN, kwUSING, kwLIMIT, kwEXCEPT,
    kwINNER = kwIN,
};

// The text of a keyword or symbol code, upper case ("INNER" for code 26).
QString SQLKeywordText(int code);
// The keyword code of a word in any case, 0 for any other word.
int SQLKeywordCode(QStringView word);
// Whether a dialect takes a keyword code as a keyword.
bool SQLDialectKnows(const TSQLDialect &dialect, int code);
