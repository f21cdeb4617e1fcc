/*
 * Joins the two grid objects to the builder window: each asks the host for the current model and
 * reports edits back through callbacks that update the table windows, the connectors or the WHERE
 * tree.
 */
#include "BuilderGrids.h"

#include "JoinsGrid.h"
#include "SelectionGrid.h"

namespace {

// The Selection and Joins grids of one window, wired to the window.
class TWindowGrids : public TBuilderGrids {
public:
    explicit TWindowGrids(IBuilderGridHost &host) : Selection(host.SelectionGrid()), Joins(host.JoinsGrid())
    {
        // This and the callbacks below hold the host by reference, so the host must outlive this
        // object.
        const auto model = [&host] { return host.GetSelect(); };
        Selection.SetSelectSource(model);
        Selection.OnColumnsChanged = [&host] { host.SyncTableWindows(); };
        Joins.SetSelectSource(model);
        Joins.OnJoinsChanged = [&host] { host.SyncConnectors(); };
        Joins.OnNewWhereRoot = [&host] { return host.WhereRoot(); };
        Joins.OnRemoveJoin = [&host](TCriterion *join) { host.RemoveJoin(join); };
    }

    void FitHeaders() override
    {
        Selection.FitHeaders();
        Joins.FitHeaders();
    }
    void FitJoinFields() override { Joins.FitCellTexts(); }

    TSelectionGrid Selection;
    TJoinsGrid Joins;
};

} // namespace

std::unique_ptr<TBuilderGrids> CreateBuilderGrids(IBuilderGridHost &host)
{
    return std::make_unique<TWindowGrids>(host);
}
