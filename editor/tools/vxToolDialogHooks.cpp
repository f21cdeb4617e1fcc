/*
 * Hands out one function-local static, so the hooks exist from the first call on.
 */
#include "vxToolDialogHooks.h"

TToolDialogHooks &ToolDialogHooks()
{
    static TToolDialogHooks hooks;
    return hooks;
}
