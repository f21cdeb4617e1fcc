#pragma once
// What a document's editor takes when something is dropped on it besides text:
// - a colour from a colour picker (our MIME type below: 4 bytes, a little-endian TColor; or Qt's
//   colour data), applied to what lies under the drop point; Ctrl picks the text colour;
// - a node of the schema tree or a block of the snippet lists, inserted at the caret; files from
//   the shell lists are accepted and insert nothing.

#include "TColor.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QObject;
class TCustomSyntaxMemo;

// The MIME type of a dragged colour: exactly 4 bytes, a little-endian TColor.
inline constexpr const char *kDragColorMime = "application/x-yjb-drag-color";

// The colour the data carries: our 4-byte form (any other length carries none) or Qt's valid
// colour data.
std::optional<TColor> DroppedColour(const QMimeData *Data);
bool OffersColour(const QMimeData *Data);

// Applies Colour at Pt of the editor's viewport. A token style that changed is a style of the
// lexer, shared by every document on it: StyleChanged is called then.
void ApplyDroppedColour(TCustomSyntaxMemo &Memo, QPoint Pt, bool Ctrl, TColor Colour,
                        const std::function<void()> &StyleChanged);

// Whether a drag from Source (a panel of the main window, by object name) is taken.
bool AcceptsPanelDrag(const QObject *Source);
// Inserts at the caret what a drop from Source carries: the schema tree's selected node text, the
// snippet lists' selected block (the item's Qt::UserRole text, else its text). True when Source is
// a panel the editor takes drops from (the shell lists insert nothing).
bool DropFromPanel(TCustomSyntaxMemo &Memo, const QObject *Source);

// Hooks both into the editor (its colour drag events and a filter on its viewport for panels).
// StyleChanged as for ApplyDroppedColour.
void InstallFrameDrops(TCustomSyntaxMemo &Memo, std::function<void()> StyleChanged);
