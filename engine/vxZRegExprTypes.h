#pragma once
// The error and the modifier bits shared by the regular-expression engine and its pattern reader:
// the reader raises the error and reads the bits, the engine stores the bits and hands the error
// on to its callers.

#include "Exception.h"

#include <cstdint>

// A pattern that does not compile. The message is one of these fixed texts:
//   "Unexpected modifier", "Invalid escape char", "Invalid HEX char",
//   "Unexpected end of expression", "Number is expected", "There is no closing "}"",
//   "Invalid loop specifier", "Loop minimum must be less then loop maximum", "Invalid set range",
//   "Invalid reference", "Do not closed sub expression", "Expression is nested too deeply",
//   or "'<digits>' is not a valid integer value" for a number that cannot be read.
class EvxRegExprError : public Exception {
public:
    using Exception::Exception;
};

// The modifier bits. A new expression has i, r, g, m and x on and s off (59).
enum TRegExprModifier : std::uint16_t {
    // i: letters compare ignoring case (a character, its upper and its lower form against the
    // pattern as written; back-references compare all letters ignoring case).
    rmIgnoreCase = 1,
    // r: \d \D \w \W \l \L use the Unicode classes; off they are the ASCII \k \K \c \C \g \G.
    rmLocaleClasses = 2,
    // s: "." matches every character; off it skips carriage return and line feed.
    rmDotAll = 4,
    // g: quantifiers are greedy; off they are lazy.
    rmGreedy = 8,
    // m: "^" and "$" match at every line start and end; off only at the text's start and end.
    rmMultiLine = 16,
    // x: white space in the pattern is ignored and "#" comments to the end of the line.
    rmExtended = 32,
};
