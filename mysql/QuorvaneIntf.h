#pragma once
// The query builder add-in's interface: the add-in's own declaration serves this side too, so the
// two can never drift apart.
#include "../querybuilder/addin/IQuorvane.h"
