#pragma once
// The two small dialog routines of the kit's system utilities that need widgets, and the integer
// reading the small dialogs share.
//
// ShowFrameDialog hosts a frame in a modal dialog with OK and Cancel; SetEditEnabled greys a
// field that cannot be used and empties it; CaptionBand heads an editor with an opaque caption.

#include "Prompts.h"

#include <QString>

#include <functional>

class QLabel;
class QWidget;

// Asked when the host dialog is about to close with Result; false keeps it open.
using TFrameCloseQuery = std::function<bool(TModalResult Result)>;

// Shows Frame above an OK and a Cancel button in a modal dialog titled Caption (through the
// prompts service; the dialog's object name is "FrameDialog") and answers its modal result.
// With Detach the frame is taken off the dialog before it is freed and survives it; otherwise it
// is freed with it. HelpContext is kept on the dialog as its "HelpContext" property.
TModalResult ShowFrameDialog(QWidget *Frame, const QString &Caption, int HelpContext, bool Detach,
                             const TFrameCloseQuery &CloseQuery = {});

// Enables or disables Control; a disabled one gets the button-face colour as its background and
// loses its text (a list its current row), an enabled one the window colour.
void SetEditEnabled(QWidget *Control, bool Enabled);

// A caption drawn opaque as a band in the caption colours above its control, Buddy.
QLabel *CaptionBand(const QString &Caption, QWidget *Buddy, QWidget *Parent);

// Reads a decimal integer (spaces around it allowed), as the dialogs take numbers.
bool TryStrToInt(const QString &Text, int &Value);
// The message of a text that is no integer: "'x' is not a valid integer value".
QString InvalidIntegerMessage(const QString &Text);
