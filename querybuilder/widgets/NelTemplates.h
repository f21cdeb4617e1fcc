#pragma once
// The code templates of the builder's SQL page: 19 templates, in the order the template list
// shows them. In a template's code "|" marks where the caret goes.

#include <QString>
#include <QStringList>

#include <span>

class TCodeTemplates;

namespace nelsql {

struct TTemplateText {
    const char *Name;
    const char *Description;
    // The code lines, joined by "\n".
    const char *Code;
};

std::span<const TTemplateText> TemplateTexts();

// Replaces the templates of Templates with the 19 above.
void FillTemplates(TCodeTemplates &Templates);

} // namespace nelsql
