#pragma once
// Wrapping the selection in a pair of texts: the common step of every snippet command and of the
// wizards that build markup. The main form's TOrvishMain::InsertAround (declared with the form)
// runs this on the active document's editor; its body lives in InsertAround.cpp.

#include <QString>

class TCustomSyntaxMemo;

// Inserts Before, a copy of the selection and After at the caret (replacing the selection when
// the memo overwrites blocks) as one undo step, puts the caret in front of After and gives the
// memo the focus. When the memo refuses the text (a read-only document), nothing changes and the
// caret stays. Answers whether the text went in.
bool InsertAround(TCustomSyntaxMemo &Memo, const QString &Before, const QString &After);
