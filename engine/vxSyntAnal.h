#pragma once
// The lexer model in one include: loadable components, styles and style sets, token rules and the
// tokenizer step, block rules, sub-lexer rules, code templates, the lexer, the analysis results
// with the change fixer, the client analyzer with its range names, and the lexer library.

#include "vxSyntAnalLoadable.h"
#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"
#include "vxSyntAnalBlockRules.h"
#include "vxSyntAnalBlockPass.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalSubLexerSteps.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
#include "vxSyntAnalRangeNames.h"
#include "vxSyntAnalClient.h"
#include "vxSyntAnalLibrary.h"
