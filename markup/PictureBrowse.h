#pragma once
// The "..." buttons of the picture, link, Flash and embed wizards: ask for a file through the
// prompts service and write it into the wizard's address field, as a full path or as the file
// name alone. The picture wizards also read the picture: its size goes into "Width:" and
// "Height:" and the picture onto the "Preview" tab. A file that is no readable picture changes
// nothing in the dialog, the address included, and shows no message.

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

inline constexpr const char *kPictureFilter = "Images (*.gif;*.jpg;*.jpeg)|*.gif;*.jpg;*.jpeg|All Files|*.*";

// The name written for a chosen file: Path itself, or its file name alone.
QString ChosenFileName(const QString &Path, bool FullPath);

// Asks for one file with Filter (empty: all files) and writes it into Address following
// FullPath. False, with nothing changed, when the user cancels.
bool BrowseAddress(const QString &Filter, QLineEdit &Address, const QCheckBox &FullPath);

// The widgets a picture browse fills.
struct TPictureTargets {
    QLineEdit *Address;
    const QCheckBox *FullPath;
    QLineEdit *Width;
    QLineEdit *Height;
    QLabel *Preview;
};
// Asks for a picture and fills the targets; false, with nothing changed, when the user cancels or
// the file is no readable picture.
bool BrowsePicture(const TPictureTargets &Targets);
