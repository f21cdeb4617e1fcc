#pragma once
// Grapheme clusters: the characters a reader sees as one (a letter with its accents, an emoji
// joined from several with U+200D, a flag of two regional indicators). Layout, hit tests, caret
// moves and deletions step over a cluster whole; none of them splits a surrogate pair.
//
// Text below U+0300 stands alone character by character and is answered without the Unicode
// tables; only a cluster that involves other characters is looked up, in a window around it.

#include <QStringView>

namespace graphemes {

// The end of the cluster that starts at I (0 <= I < Text.size()).
int ClusterEnd(QStringView Text, int I);
// The start of the cluster that ends at I (0 < I <= Text.size()).
int ClusterStart(QStringView Text, int I);
// Whether I lies between two clusters (the ends of the text do).
bool IsBoundary(QStringView Text, int I);
// The nearest boundary at or after I, and at or before I.
int BoundaryAtOrAfter(QStringView Text, int I);
int BoundaryAtOrBefore(QStringView Text, int I);
// The end of a run from Start to End kept off the inside of a cluster: before the cluster when
// the run keeps some text, else after it.
int SafeEnd(QStringView Text, int Start, int End);

} // namespace graphemes
