#pragma once
// Named colours of the log views, kept in section [LOGCOLORS] of the settings file: one key per
// name, the colour as a decimal integer. The main form owns one TApplicationConfig; the item
// stores load and save it with the FTP sites.

#include "TColor.h"

#include <QList>
#include <QPair>
#include <QString>

class TCustomIniFile;

class TLogColors {
public:
    // The colour of a name; 0 when the name is absent.
    TColor GetColor(const QString &Name) const;
    // Adds the name with its colour, or gives an existing name the colour.
    void SetColor(const QString &Name, TColor Color);
    int Count() const { return int(FColors.size()); }

private:
    friend class TApplicationConfig;
    QList<QPair<QString, TColor>> FColors; // in the order the names were added
};

class TApplicationConfig {
public:
    TLogColors LogColors;

    // Reads every key of [LOGCOLORS]; a value that is not an integer keeps the name's colour.
    void LoadFromIni(const TCustomIniFile &Ini);
    // Writes every name with its colour.
    void SaveToIni(TCustomIniFile &Ini) const;
};
