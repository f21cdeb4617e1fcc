#pragma once
// Synchronous editing of one editor control: groups of equal words that change together. The
// control tells it of every edit and caret move; the editing itself arrives with its own work.

#include "Components.h"

class TStyleEntries;

class TSyntSyncEdit : public TPersistent {
    Q_OBJECT
public:
    explicit TSyntSyncEdit(QObject *Owner = nullptr) : TPersistent(Owner) {}

    // The text changed: Count characters inserted (> 0) or deleted (< 0) at Pos.
    void TextChanged(int Pos, int Count) { Q_UNUSED(Pos); Q_UNUSED(Count); }
    // The caret moved; true when it left or entered a synchronised range (repaint all).
    bool CaretPosChanged() { return false; }
    // The end of an update bracket: the ranges are brought up to date.
    void Refresh() {}
    // Style entries of the synchronised words at Pos and the next offset where they change
    // (-1 none); asked after the plug-ins and the text source. No words are synchronised yet.
    int GetStyleEntries(int Pos, TStyleEntries &List) const
    {
        Q_UNUSED(Pos);
        Q_UNUSED(List);
        return -1;
    }

    void Assign(const TPersistent *Source) override
    {
        if (!qobject_cast<const TSyntSyncEdit *>(Source))
            TPersistent::Assign(Source);
    }
};
