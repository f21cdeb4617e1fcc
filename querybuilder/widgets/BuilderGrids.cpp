#include "BuilderGrids.h"

// Until the grids' own unit takes this file's place, the two grids only keep their row counts,
// which the window sets.
std::unique_ptr<TBuilderGrids> CreateBuilderGrids(IBuilderGridHost &)
{
    return std::make_unique<TBuilderGrids>();
}
