#pragma once
// The lexer model in one include: styles and style sets, token rules and the tokenizer step,
// sub-lexer rules, code templates, the lexer, and the analysis results with the change fixer.

#include "vxSyntAnalStyles.h"
#include "vxSyntAnalTokenRules.h"
#include "vxSyntAnalSubLexers.h"
#include "vxSyntAnalTemplates.h"
#include "vxSyntAnalLexer.h"
#include "vxSyntAnalResults.h"
