#pragma once
// Reading one SELECT statement into the query model.
//
// The reader keeps every expression as the text the user wrote and only recognises plain column
// references, which it resolves through the metadata cache; conditions become trees of AND, OR
// and XOR groups. It reads in the dialect the statement carries (TSelect::Dialect).

#include "QueryStruct.h"
#include "SQLTokenizer.h"

#include <QString>

// Reads text into the given empty statement, in the statement's dialect. Throws ESQLError; the
// model then keeps what was read. A statement that is read is one the writer gives back with the
// same meaning; what the model cannot hold is refused with a positioned error.
void ReadSelect(const QString &text, TSelect &select);

// Each run of blanks and control characters becomes one blank; the last character is kept as is.
QString CollapseBlanks(const QString &text);
