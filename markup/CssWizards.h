#pragma once
// The style-sheet text the CSS wizards build: a link to a style sheet, the rule blocks of the
// selector builders, an @import rule, an @media rule and a positioned layer. The dialogs
// (CssWizardDialogs.h) only map their widgets to these fields.

#include "WizardAttributes.h"

#include <QStringList>

// The elements the selector builders offer, in their list order.
const QStringList &CssElements();
// The media types of the @import and @media rules, in their check box order.
const QStringList &CssMediaTypes();

// " print, screen": a blank before each checked type, commas between them; empty with none.
QString MediaList(const QStringList &Checked);

// <link ...> to the style sheet File, written even when File is empty.
TInsertion BuildStyleSheetLink(const QString &File);
// A rule block around the selection. Second (the contextual selector's) is left out when empty.
TInsertion BuildRuleBlock(const QString &Selector, const QString &Second = QString());
TInsertion BuildImportRule(const QString &File, const QStringList &Media);
TInsertion BuildMediaRule(const QStringList &Media);

struct TLayerFields {
    QString ID;
    QString Position = QStringLiteral("absolute");
    QString Left;
    QString Top;
    QString Width;
    QString Height;
    QString ZIndex;
};
// A div positioned by its style, around the selection.
TInsertion BuildLayer(const TLayerFields &Fields);

// The class or ID builder's selector: the element, then "." or "#" and the name.
QString ClassSelector(const QString &Element, bool IsID, const QString &Name);
