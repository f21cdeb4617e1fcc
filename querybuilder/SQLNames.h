#pragma once
// Names that our code splices into SQL text. A plain name (letters, digits, "_" and "$", not
// starting with a digit) that is no reserved word of MariaDB stays bare; any other name is
// back-quoted with inner back-quotes doubled, so a table called `order details` or a column called
// `left` still reads back as that name.

#include <QString>

bool SQLIsReservedWord(const QString &word); // ignores case
bool SQLIsPlainName(const QString &name);
QString SQLQuoteName(const QString &name);
