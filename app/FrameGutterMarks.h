#pragma once
// The marks a document's editor shows in its gutter: the error-line mark (gutter object 1, hidden
// on line -1, set by the syntax check), the numbered bookmarks (picture 13 + number, hint
// "Bookmark n") and the synchronised-editing marks: picture 58 "Create sync range" on the last
// line of the selection, picture 59 "Remove sync range" on a line that ends a sync range. A click
// on either mark makes the range from the selection or removes the range ending on that line.

class QObject;
class TCustomSyntaxMemo;
class TImageList;

namespace gutterimages {

enum : int {
    ErrorLine = 2,
    FirstBookmark = 13, // bookmark n: FirstBookmark + n
    CreateSyncRange = 58,
    RemoveSyncRange = 59,
};

} // namespace gutterimages

// The gutter's image list of every document (16 x 16, our own pictures at the indices above).
TImageList *CreateGutterImages(QObject *Owner);

// Gives the editor its two gutter objects and bands, its images and the mark handlers.
void SetUpGutterMarks(TCustomSyntaxMemo &Memo, TImageList *Images);

// The error-line mark: gutter object 1.
inline constexpr int ErrorLineObject = 1;
