/*
 * Hands out the shared, writable hook set.
 */
#include "vxSyntAnalDialogHooks.h"

TLexerDialogHooks &LexerDialogHooks()
{
    // Constructed on first call, so static initialisation order cannot matter.
    static TLexerDialogHooks hooks;
    return hooks;
}
