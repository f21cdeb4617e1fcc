#pragma once
// The links of a document's editor: web and mail addresses are underlined in blue and open on
// Ctrl+click. Only http, https, ftp and mailto addresses reach the desktop's opener; a rule's
// command is never run as a program.

class QObject;
class TCustomSyntaxMemo;
class THyperlinkHighlighter;

// The highlighter "HyperlinkHighlighter1" of Memo, owned by Owner, with the four link rules.
THyperlinkHighlighter *CreateHyperlinkHighlighter(TCustomSyntaxMemo *Memo, QObject *Owner);
