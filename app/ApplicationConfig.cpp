/*
 * Keeps the colours in a list that is searched by name without regard to case, so a name is held
 * once. Loading merges the section into the list: names missing from the file keep their colours.
 */
#include "ApplicationConfig.h"

#include "IniFile.h"

namespace {

const QString kSection = QStringLiteral("LOGCOLORS");

} // namespace

TColor TLogColors::GetColor(const QString &Name) const
{
    for (const auto &entry : FColors)
        if (entry.first.compare(Name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return TColor(0);
}

void TLogColors::SetColor(const QString &Name, TColor Color)
{
    for (auto &entry : FColors)
        if (entry.first.compare(Name, Qt::CaseInsensitive) == 0) {
            // The spelling stored first stays, and SaveToIni writes that one.
            entry.second = Color;
            return;
        }
    FColors.append({Name, Color});
}

void TApplicationConfig::LoadFromIni(const TCustomIniFile &Ini)
{
    for (const QString &name : Ini.ReadSection(kSection))
        LogColors.SetColor(name, TColor(Ini.ReadInteger(kSection, name, LogColors.GetColor(name))));
}

void TApplicationConfig::SaveToIni(TCustomIniFile &Ini) const
{
    for (const auto &entry : LogColors.FColors)
        Ini.WriteInteger(kSection, entry.first, entry.second);
}
