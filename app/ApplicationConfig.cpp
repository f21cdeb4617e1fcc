#include "ApplicationConfig.h"

#include "IniFile.h"

int TLogColors::IndexOf(const QString &Name) const
{
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TLogColors::GetColor(const QString &Name) const
{
    const int index = IndexOf(Name);
    return index < 0 ? 0 : FColors[size_t(index)].Color;
}

void TLogColors::SetColor(const QString &Name, int Color)
{
    const int index = IndexOf(Name);
    if (index < 0)
        FColors.push_back({Name, Color});
    else
        FColors[size_t(index)].Color = Color;
}

void TApplicationConfig::LoadFromIni(const TCustomIniFile &Ini)
{
    const QString section = QLatin1String(kLogColorsSection);
    for (const QString &name : Ini.ReadSection(section))
        LogColors.SetColor(name, Ini.ReadInteger(section, name, LogColors.GetColor(name)));
}

void TApplicationConfig::SaveToIni(TCustomIniFile &Ini) const
{
    const QString section = QLatin1String(kLogColorsSection);
    for (int i = 0; i < LogColors.Count(); ++i)
        Ini.WriteInteger(section, LogColors.Name(i), LogColors.GetColor(LogColors.Name(i)));
}
