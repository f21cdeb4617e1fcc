#pragma once
// The main window's image list "files": the small pictures of document tabs, the code browser's
// buttons, the schema tree, the to-do list, the code lists and the message lists, each at the
// index those views ask for. The pictures are drawn here; an index no view uses yet holds a clear
// cell, so a feature that needs a picture draws it into its own index.

#include <span>

class QObject;
class TImageList;

namespace mainimages {

enum : int {
    SavedDocument = 0,
    ModifiedDocument = 1,
    SchemaField = 196,
    SchemaTable = 308,
    FindFirst = 486,
    FindNext = 487,
    TodoItem = 628,
    ClipboardBlock = 647,
    SnippetBlock = 648,
    ErrorMessage = 650,
    WarningMessage = 651,
    NoticeMessage = 652,
};

// The indices that hold a picture, ascending.
std::span<const int> DrawnIndices();

} // namespace mainimages

// A new 16 x 16 image list named "files", owned by Owner, with every picture in place.
TImageList *CreateMainImages(QObject *Owner);
