#pragma once
// Automatic letter case (soAutoFormat): run when an analysis pass has finished.

class TCustomSyntaxMemo;

// Rewrites one span of styled text in the letter case its style asks for (the last span that
// still differs). True when the text changed: the analysis restarts, and its next pass goes on.
// With soAutoFormat off or without a client analyzer nothing happens.
bool ApplyChangeCase(TCustomSyntaxMemo &Memo);
