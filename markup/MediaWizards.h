#pragma once
// The image, hyperlink, Flash movie and embedded object the media wizards build: the fields each
// dialog collects and the pure function that turns them into the text put around the selection.
// The dialogs (MediaWizardDialogs.h) only map their widgets to these structs.

#include "WizardAttributes.h"

struct TImageFields {
    QString Picture; // empty writes the placeholder picture
    QString Alignment;
    QString Width;
    QString Height;
    QString Border;
    QString Alternate;
    QString HSpace;
    QString VSpace;
    TCommonAttributes Common;
};
TInsertion BuildImage(const TImageFields &Fields);

struct TLinkFields {
    QString Description;
    QString Target;
    QString Prefix;  // "http://", "mailto:" ... or empty
    QString Address; // the rest of the address
    TCommonAttributes Common;
};
TInsertion BuildLink(const TLinkFields &Fields);

struct TFlashFields {
    QString URL;
    QString Width;
    QString Height;
    TCommonAttributes Common;
};
TInsertion BuildFlash(const TFlashFields &Fields);

struct TEmbedFields {
    QString URL;
    QString Width;
    QString Height;
    bool Autostart = false;
    bool Loop = false;
    bool Hidden = false;
    TCommonAttributes Common;
};
TInsertion BuildEmbed(const TEmbedFields &Fields);
