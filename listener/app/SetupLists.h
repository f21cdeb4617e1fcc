#pragma once
// The choices of the Setup dialog: this machine's addresses to bind to, the IDE classes that can
// receive debug sessions, and the code pages text can be converted in.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

namespace listener {

// The component category every IDE class that receives sessions implements.
inline constexpr char kIdeCategory[] = "{5FB17280-9D56-11D4-BB79-C5E0247B842E}";
// The longest class name and code-page text kept.
inline constexpr int kLongestListText = 127;

struct IdeClass {
    QUuid ClassId;
    QString Name;
};

struct CodePageEntry {
    int CodePage = 0;
    QString Description;
    QString Charset;
};

// This machine's IPv4 addresses from its interfaces that are up, without loopback and
// duplicates, joined with ",".
QString GetLocalAddresses();

// The registered classes of the IDE category, in registry order, with their names (the class
// key's default value, cut to 127 characters). A class without a name is left out.
QList<IdeClass> LoadIdeClasses();

// The code pages the conversions support, each with its description and charset name, sorted
// by description.
QList<CodePageEntry> LoadCodePages();

} // namespace listener
