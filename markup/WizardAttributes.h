#pragma once
// How the markup wizards write an element's attributes. A field becomes ` name="text"`: the text
// goes in exactly as typed, neither trimmed nor escaped, because wizard fields often hold PHP
// such as `<?= $x ?>` that must reach the page untouched. An empty field writes nothing; a lone
// blank is text and is written. Every wizard ends its element's own attributes with the common
// ones of its "Advanced" and "CSS" tabs.

#include <QString>

// What a wizard inserts: Before goes in front of the selection, After behind it.
struct TInsertion {
    QString Before;
    QString After;
    friend bool operator==(const TInsertion &, const TInsertion &) = default;
};

// The fields every wizard shares: the "Advanced" tab and the "CSS" tab.
struct TCommonAttributes {
    QString Name;
    QString ID;
    QString Tab;
    QString Language;
    QString Accesskey;
    QString Title;
    QString Direction;
    QString Style;
    QString Class;
};

// Appends ` Name="Value"` to Text when Value is not empty.
void AppendAttribute(QString &Text, const char *Name, const QString &Value);
// Appends Fixed (which carries its own leading blank) when Set.
void AppendFlag(QString &Text, bool Set, const char *Fixed);
// Appends the common attributes in their fixed order: style, class, name, id, lang, accesskey,
// tabindex, dir, title.
void AppendCommonAttributes(QString &Text, const TCommonAttributes &Common);
