#pragma once
// The two code lists of the tool box, "Clipboard" (AdvCodeList1) and "Code templates"
// (AdvCodeList2): their blocks are painted by the PHP styler AdvPHPMemoStyler1 with the main
// image list's pictures, drags start from them (the editor takes the block), and each list takes
// a drag only when it started in that list, so nothing from elsewhere lands in a list.

class QListWidget;
class QObject;
class QWidget;
class TAdvPHPMemoStyler;
class TImageList;
class TOrvishMain;

void InstallCodeLists(TOrvishMain &Main);
// Makes List a code list: blocks painted by Styler with pictures of Images (both outlive it), drags.
void SetUpCodeList(QListWidget &List, const TAdvPHPMemoStyler &Styler, const TImageList *Images);

// Whether List takes a drag that started at Source (null for a drag from another program).
bool CodeListAcceptsDrag(const QWidget &List, const QObject *Source);
