#pragma once
// The steps that the tokenizer step takes for sub-lexer ranges (vxSyntAnalSubLexers.h) at the
// current position: closing ranges (which decides the active lexer), opening a range, and cutting
// a token of the enclosing lexer where a range begins inside it; and what the ranges tell once
// the text is read: where they end at the text end or a restart, and which lexer is active at a
// position.

#include <QString>
#include <vector>

class TParserResults;
class TSyntAnalyzer;
class TSyntToken;

// ---- Sub-lexer steps of the tokenizer (Pos is the 1-based current position) -------------------
//
// A document may hold thousands of sub-lexer ranges, and the steps look at them from the newest
// back. Ranges that closed behind the position can never matter again while tokenizing goes
// forward, so the steps walk only the live ones: the indexes in Live, kept up to date by
// UpdateLiveSubLexerRanges at the start of every step.

// Brings Live up to date for a step starting at Pos: adds new ranges and drops those that closed
// behind Pos. Starts again from all ranges when Pos did not move forward since the last call
// (LivePos), or the ranges were cut back below LiveCount, or LiveCount is negative.
void UpdateLiveSubLexerRanges(TParserResults &Results, std::vector<int> &Live, int &LivePos, int &LiveCount, int Pos);
// Closes the open ranges whose end expression matches at Pos and returns the lexer active at Pos:
// the sub-lexer of the innermost range that goes on there, else the main lexer.
TSyntAnalyzer *CheckSubLexerEnds(TParserResults &Results, const std::vector<int> &Live, const QString &Text, int Pos);
// Opens a range at Pos when a sub-lexer rule of the active lexer (or an AlwaysEnabled one of the
// main lexer) starts there, and adds it to Live. True when a rule counted as opening one. A range
// whose text begins at Pos, or one that opened since Active was decided (ranges from index
// FirstNew on) and whose text has begun, makes its lexer the one whose rules are tried, so that
// ranges nest from one character on.
bool CheckSubLexerStarts(TParserResults &Results, std::vector<int> &Live, TSyntAnalyzer *Active, const QString &Text, int Pos,
                         int FirstNew);
// Cuts Token to end where a live sub-lexer range starts strictly inside it.
void CutTokenAtSubLexerStart(const TParserResults &Results, const std::vector<int> &Live, TSyntToken &Token);
// When the analysis of the whole text ends: ranges still open whose rule has ToTextEnd end at
// the text length; other open ranges stay open.
void CloseSubLexerRangesAtTextEnd(TParserResults &Results, int TextLength);
// The lexer active at 0-based P: the main lexer unless P lies in a sub-lexer range (an open one,
// or a closed one before its EndPos); nested ranges give the innermost one. A range whose rule
// lost its sub-lexer counts as the enclosing lexer's text.
TSyntAnalyzer *AnalyzerAtPos(const TParserResults &Results, int P);
// When the analysis restarts at 0-based Pos: ranges whose start match begins at or after Pos are
// dropped (the tokenizer opens them again), and ranges whose end match reaches past Pos are open
// again. A restart inside an end match that was found before Pos cannot redo that decision (the
// end is then looked for again only from Pos on): restart before such a match.
void RestartSubLexerRanges(TParserResults &Results, int Pos);
