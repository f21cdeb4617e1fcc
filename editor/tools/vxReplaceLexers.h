#pragma once
// The small lexers that highlight the editors of the replace tools' dialogs: the auto-replace
// items ("word=replacement" lines), regular expressions, and replacement templates.
// Each is built from its component text and owned by Owner.

class QObject;
class TSyntAnalyzer;

// Token types: 0 the word, 1 the separator (rule "Delimiter", the first), 2 the replacement.
TSyntAnalyzer *CreateAutoReplaceLexer(QObject *Owner);
// "Regular expressions": modifiers, blocks, repeaters, key characters, comments and text.
TSyntAnalyzer *CreateRegExprLexer(QObject *Owner);
// Templates: "\0" to "\9" marked as sub-expressions.
TSyntAnalyzer *CreateTemplateLexer(QObject *Owner);
