#pragma once
// The Selection and Joins grids of the builder window (dgSelection on the Selection page, dgJoins
// on the Joins page) and what they need of the window.
//
// The window makes both grids as plain TDrawGridEx with their shape (columns, widths, options,
// row height) and keeps their row counts in step with the model (UpdateSelectionRows,
// UpdateJoinRows). What the grids show and how they are edited lives in one object made by
// CreateBuilderGrids at the window's construction: it sets the grids' owner callbacks
// (OnDrawCell, OnGetEditText, OnSetEditText, OnGetPickListitems, OnGetListValue, OnGetEditStyle,
// OnSelectCell, OnDblClick, OnDragOver, OnDragDrop) and handles their keys (an event filter),
// and reaches the model and the rest of the window only through IBuilderGridHost. The window
// frees that object before the grids.

#include "QueryStruct.h"

#include <memory>

class TDrawGridEx;

class IBuilderGridHost {
public:
    virtual ~IBuilderGridHost() = default;

    // The current model; it is replaced as a whole when a text is read or New is chosen, so it is
    // asked for again on every use, never kept.
    virtual TSelect *GetSelect() const = 0;
    virtual TDrawGridEx *SelectionGrid() const = 0; // 6 columns, no fixed column, rows of 16
    virtual TDrawGridEx *JoinsGrid() const = 0;     // 5 columns, no fixed column, rows of 16
    // The columns the last column pick list was built from; a list entry's object is its index
    // here (-100 marks the "*" entry).
    virtual TAvailableColumns &AvailableColumns() = 0;

    // Rebuilds the table windows from the FROM list (after a column of the select list changed).
    virtual void SyncTableWindows() = 0;
    // The Joins grid's row count, the join lines from JoinCriteria, and a repaint of the grid.
    virtual void SyncConnectors() = 0;
    // The Selection grid's row count (entries + 2), after closing its editor; repaints it.
    virtual void UpdateSelectionRows() = 0;
    // The Joins grid's row count (join conditions + 2).
    virtual void UpdateJoinRows() = 0;
    // The WHERE root; when there is none it is made (an AND group, hidden) and the Criteria page's
    // grid is re-rooted at it.
    virtual TCriterion *WhereRoot() = 0;
    // Takes a join condition out of the WHERE tree (and out of a FROM entry's ON criterion whose
    // first child it is), freeing it. The caller has taken it out of JoinCriteria first.
    virtual void RemoveJoin(TCriterion *condition) = 0;
};

// The grids' behaviour for one window; freed by the window before the grids themselves.
class TBuilderGrids {
public:
    virtual ~TBuilderGrids() = default;
    // Widens the columns of both grids whose headers would be cut off (once, before the stored
    // widths are applied), and the Joins grid's field columns to show the names they hold (each
    // time its rows follow the model).
    virtual void FitHeaders() = 0;
    virtual void FitJoinFields() = 0;
};

// Made once by the window after both grids exist. The unit that implements the grids defines it.
std::unique_ptr<TBuilderGrids> CreateBuilderGrids(IBuilderGridHost &host);
