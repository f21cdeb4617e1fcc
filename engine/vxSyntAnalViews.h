#pragma once
// What a view of a document hears from the document and its analysis.
//
// IvxSyntClient  - told by an analysis of the document (and passed on by a shared text source)
//                  that the lexer's description changed or that a complete analysis is in place.
// IvxTextClient  - told of every change of the document text.
//
// A view implements them next to its QObject base; whoever notifies finds them with dynamic_cast.

class TSyntMemoStrings;

class IvxSyntClient {
public:
    virtual ~IvxSyntClient() = default;
    // The lexer's description changed: lay out and repaint.
    virtual void FormatChanged() = 0;
    // The whole text is analysed and the new range collections are in place: repaint.
    virtual void Finished() = 0;
    // Tokens now reach the place the view asked for while painting, which the analysis could
    // not reach in time then: repaint with them.
    virtual void ViewReached() {}
};

class IvxTextClient {
public:
    virtual ~IvxTextClient() = default;
    // Sender's text changed: Pos -1 when the whole text was replaced; otherwise Count characters
    // were inserted (Count > 0) or deleted (Count < 0) at the 0-based Pos, and LineChange lines
    // were added (> 0) or removed (< 0).
    virtual void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) = 0;
};
