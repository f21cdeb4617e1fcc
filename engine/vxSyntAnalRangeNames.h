#pragma once
// Texts of block ranges built from the %-macros of their rule's formats: the range's name
// (NameFmt), its group in the code tree (GroupFmt), the text shown while it is folded
// (CollapseFmt) and the text the editor inserts to close it (AutoCloseText).
//
// A macro picks tokens of the analysed text relative to the range. It reads, after a percent
// sign (letters in either case):
//
//   %[:name:][P...](S|E)[L|Z][[search]][number][~second][~count]
//
//   :name:    ignored, documents the macro
//   P         one level up the parent chain per P (past the outermost range: the expansion fails)
//   S / E     the start / end reference token of that range, searching forward / backward
//   L / Z     the line up to the token / the token up to the end of its line
//   [search]  moves to the first token whose text equals the search text (backslash escapes;
//             characters below 32 trimmed at both ends)
//   number    moves that many tokens back (negative: forward); required unless a search was given
//   ~second   a second token: ~digit means the range's end reference token, otherwise
//             ~[P...](S|E)[[search]][number] or ~[search][number] searching on from the first
//             token; the macro then gives the run of tokens between the two, blank-separated
//   ~count    at most count tokens of a run, then " ..."
//
// The reference tokens of a range Q: start = StartIdx + Q's rule BlockOffset; end = EndIdx +
// the BlockOffset of the rule named by BlockEnd. E uses 1000000000 when Q is open or has no
// BlockEnd, so it names no token.
//
// Formats are expanded from right to left: text inserted by a macro is never scanned again, but
// a percent sign just before a macro reads the inserted text as the rest of its own macro. A
// malformed macro stays as literal text; a failed expansion (a P past the outermost range, a
// search that reaches past the token list, a missing BlockEnd where one is needed, a sign
// without digits, a number beyond 32 bits) gives an empty result.
//
// The expansion only reads the results' tokens and the document text as they stand.

#include <QString>

class TParserResults;
class TTextRange;

namespace rangenames {

// Format with its macros expanded for Range; empty on failure or without a range.
QString FormatRangeName(const TParserResults &Results, const QString &Format, const TTextRange *Range);

// The rule's NameFmt expanded; when there is none or it expands to nothing, the text of the
// identifying token (empty when that index names no token).
QString GetRangeName(const TParserResults &Results, const TTextRange *Range);
// The rule's GroupFmt expanded (empty when none).
QString GetRangeGroup(const TParserResults &Results, const TTextRange *Range);
// The rule's CollapseFmt expanded (empty when none).
QString GetCollapsedText(const TParserResults &Results, const TTextRange *Range);
// The rule's AutoCloseText expanded and indented (IndentLines).
QString GetAutoCloseText(const TParserResults &Results, const TTextRange *Range, const QString &Indent);

// Cuts Text into lines (at CR LF, a lone CR or a lone LF; a final line break starts no further
// line), puts Indent before each and ends each with CR LF. A result longer than two characters
// loses its final CR LF: the editor inserts that line break itself.
QString IndentLines(const QString &Text, const QString &Indent);

} // namespace rangenames
