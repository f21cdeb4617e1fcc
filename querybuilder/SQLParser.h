#pragma once
// Reading one SELECT statement into the query model and writing a model back as laid-out SQL: the
// tokenizer, the reader and the writer, for the code that uses them together.

#include "SQLReader.h"
#include "SQLTokenizer.h"
#include "SQLWriter.h"
