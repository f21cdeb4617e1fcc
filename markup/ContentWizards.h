#pragma once
// The list, table, meta tag and font markup the content wizards build: the fields each dialog
// collects and the pure function that turns them into the text put around the selection. The
// dialogs (ContentWizardDialogs.h) only map their widgets to these structs.

#include "WizardAttributes.h"

#include <QStringList>

struct TListFields {
    bool Ordered = true;
    QString Type;
    bool PositionEnabled = true; // "Position:" is written only while it applies (ordered lists)
    int Position = 1;
    QString Picture;
    QStringList Items;
    TCommonAttributes Common;
};
// The whole list goes in front of the selection.
TInsertion BuildList(const TListFields &Fields);

struct TTableFields {
    int Rows = 1;
    int Cols = 1;
    QString Width;
    bool WidthPercent = false;
    QString Height;
    bool HeightPercent = false;
    QString Alignment;
    QString Cellpadding;
    QString Cellspacing;
    QString BackgroundImage;
    QString Border;
    QString BGColor;
    QString BorderColor;
    QString BorderDark;
    QString BorderLight;
    QString Pagesize;
    QString Summary;
    TCommonAttributes Common;
};
// The rows go in front of the selection, "</table>" behind it.
TInsertion BuildTable(const TTableFields &Fields);

struct TMetaFields {
    QString Type;
    QStringList Content; // the memo's lines
};
TInsertion BuildMeta(const TMetaFields &Fields);

// The check boxes of the font wizard's group "Style", in the order their declarations are written.
enum class TFontStyle { Underline, Overline, Strikethrough, Blink, SmallCaps, AllCaps, Capitalize, Hidden, Count };
// The check boxes of its group "Formatting tags", in the order their tags open.
enum class TFontTag {
    Underline,
    Bold,
    Italic,
    Strikethrough,
    Blink,
    Strong,
    Emphasis,
    Sample,
    Definition,
    Citation,
    Variable,
    Keyboard,
    Code,
    Typed,
    Superscript,
    Subscript,
    Count
};

struct TFontFields {
    QString Face;
    QString Size;
    QString Color;
    bool Styles[int(TFontStyle::Count)] = {};
    bool Tags[int(TFontTag::Count)] = {};
    QString Pointsize;
    TCommonAttributes Common;
};
// The formatting tags open in front of the font element and close behind it in reverse order.
// The Style group and the "Style:" field share one style attribute, the group's declarations
// first, since a second style attribute would be dropped by browsers.
TInsertion BuildFont(const TFontFields &Fields);
