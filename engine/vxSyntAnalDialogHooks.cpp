#include "vxSyntAnalDialogHooks.h"

#include "vxSyntAnalLexer.h"

TLexerDialogHooks &LexerDialogHooks()
{
    static TLexerDialogHooks hooks;
    return hooks;
}

bool CustomizeOnCopy(TSyntAnalyzer &Lexer, const std::function<bool(TSyntAnalyzer &Copy)> &Dialog)
{
    if (!Dialog)
        return false;
    // Ownerless, so that the copy's name never clashes with the lexer's.
    TSyntAnalyzer copy;
    copy.Assign(&Lexer);
    if (!Dialog(copy))
        return false;
    Lexer.Assign(&copy);
    return true;
}
