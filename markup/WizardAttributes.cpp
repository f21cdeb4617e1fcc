/*
 * Writes attributes by appending to the caller's string, so the order of the calls is the order in
 * the markup; text already there is kept.
 */
#include "WizardAttributes.h"

void AppendAttribute(QString &Text, const char *Name, const QString &Value)
{
    // True for a null QString as well, so a field never set writes nothing, not even name="".
    if (Value.isEmpty())
        return;
    Text += QLatin1Char(' ') + QLatin1String(Name) + QLatin1String("=\"") + Value + QLatin1Char('"');
}

void AppendFlag(QString &Text, bool Set, const char *Fixed)
{
    if (Set)
        Text += QLatin1String(Fixed);
}

void AppendCommonAttributes(QString &Text, const TCommonAttributes &Common)
{
    AppendAttribute(Text, "style", Common.Style);
    AppendAttribute(Text, "class", Common.Class);
    AppendAttribute(Text, "name", Common.Name);
    AppendAttribute(Text, "id", Common.ID);
    AppendAttribute(Text, "lang", Common.Language);
    AppendAttribute(Text, "accesskey", Common.Accesskey);
    AppendAttribute(Text, "tabindex", Common.Tab);
    AppendAttribute(Text, "dir", Common.Direction);
    AppendAttribute(Text, "title", Common.Title);
}
