#pragma once
// The word lists of the SQL page's lexer: reserved words, procedural-language words and SQL
// function names, in the order the add-in has always kept them. Words are upper case; the lexer
// compares them ignoring case, and a word found in an earlier list is never looked up in a later one.

#include <span>

namespace nelsql {

std::span<const char *const> ReservedWords();
std::span<const char *const> ProceduralWords();
std::span<const char *const> FunctionNames();

} // namespace nelsql
