#pragma once
// Where a document's text may read differently since the last look, for work that re-reads only
// what changed (the completion lists re-walk the tokens from there on). Attached to one editor as
// a plug-in; it forgets its editor when either goes.

#include "vxSyntAnalViews.h"

#include <QObject>

#include <climits>

class TCustomSyntaxMemo;

class TEditedSpan : public QObject, public IvxTextClient, public IvxSyntClient {
public:
    static constexpr int Untouched = INT_MAX;

    // Parent: the owner of the work that reads the text (the span dies with it).
    TEditedSpan(TCustomSyntaxMemo *Memo, QObject *Parent);

    // The lowest offset, in the current text, that an edit touched or a format change
    // invalidated since the last Reset; Untouched when none.
    int First() const { return FFirst; }
    void Reset() { FFirst = Untouched; }

    void TextChanged(TSyntMemoStrings *Sender, int Pos, int Count, int LineChange) override;
    // The lexer's description changed: every token may read differently.
    void FormatChanged() override;
    void Finished() override {}

private:
    int FFirst = 0; // a new span has seen nothing yet
};
