#pragma once
// File > "File Encoding" and "File Format": the encoding and the line breaks the active document
// is saved with. An item's data is the value it sets (the text storage's numbers: encodings
// 0 ANSI, 1 UTF-16 LE, 2 UTF-16 BE, 3 UTF-8; line breaks 1 CR LF, 2 CR alone, 3 LF alone).
// Choosing one converts nothing now: the document is marked modified and the next save writes
// the new form. The item already in force does nothing.

class TOrvishMain;

// Binds the items of both menus and gives each its value.
void InstallEncodingActions(TOrvishMain &Main);
// Enables both menus with a document and checks the items of its encoding and line breaks.
void UpdateEncodingMenus(TOrvishMain &Main);

// The handlers of the items (Value: the item's data).
void SetEncoding(TOrvishMain &Main, int Value);
void SetFormat(TOrvishMain &Main, int Value);
