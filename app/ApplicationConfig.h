#pragma once
// Log colours by name, kept in the section "LOGCOLORS" of the settings file. Nothing in the
// program sets or reads them yet; the section keeps whatever it holds from one run to the next.

#include <QString>
#include <QStringList>

#include <vector>

class TCustomIniFile;

class TLogColors {
public:
    // The colour of the name (names compare ignoring case); 0 when it has none.
    int GetColor(const QString &Name) const;
    // Adds the name with the colour, or gives an existing name the colour.
    void SetColor(const QString &Name, int Color);
    int Count() const { return int(FColors.size()); }
    QString Name(int Index) const { return FColors[size_t(Index)].Name; }

private:
    struct TEntry {
        QString Name;
        int Color = 0;
    };
    int IndexOf(const QString &Name) const;
    std::vector<TEntry> FColors;
};

class TApplicationConfig {
public:
    static constexpr const char *kLogColorsSection = "LOGCOLORS";

    TLogColors LogColors;

    // Reads every key of the section; a value that is not an integer keeps the current colour.
    void LoadFromIni(const TCustomIniFile &Ini);
    // Writes every name with its colour as a decimal integer.
    void SaveToIni(TCustomIniFile &Ini) const;
};
