// The named log colours of section [LOGCOLORS]: kept from one run to the next, whatever keys the
// section holds.
#include "ApplicationConfig.h"

#include "IniFile.h"
#include "TColor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Loads a hand-written file over a colour set in code, then saves and loads into a second object,
// so both the reading and the written form are checked.
TEST(ApplicationConfig, ColoursRoundTripAndBadValuesKeepTheColour)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Pendrel.ini"));
    {
        TMemIniFile ini(file);
        ini.WriteString("LOGCOLORS", "Error", "255");
        ini.WriteString("LOGCOLORS", "Sent", "not a colour");
        // -2147483640 is 0x80000008, the form of a system colour with index 8, which is
        // clWindowText.
        ini.WriteString("LOGCOLORS", "Received", "-2147483640");
        ini.UpdateFile();
    }
    TApplicationConfig config;
    // Set before loading, so that a kept colour can be told from the 0 an unknown name gives.
    config.LogColors.SetColor("Sent", TColor(0x00FF00));
    TMemIniFile ini(file);
    config.LoadFromIni(ini);
    EXPECT_EQ(config.LogColors.GetColor("Error"), TColor(255));
    EXPECT_EQ(config.LogColors.GetColor("error"), TColor(255));
    EXPECT_EQ(config.LogColors.GetColor("Sent"), TColor(0x00FF00)) << "a bad value keeps the colour";
    EXPECT_EQ(config.LogColors.GetColor("Received"), clWindowText);
    EXPECT_EQ(config.LogColors.GetColor("Missing"), TColor(0));
    // Error, Sent and Received: looking up "error" and "Missing" added no entries.
    EXPECT_EQ(config.LogColors.Count(), 3);

    config.LogColors.SetColor("Error", TColor(0x0000FF));
    config.SaveToIni(ini);
    ini.UpdateFile();
    TApplicationConfig again;
    again.LoadFromIni(TMemIniFile(file));
    EXPECT_EQ(again.LogColors.GetColor("Error"), TColor(0x0000FF));
    EXPECT_EQ(again.LogColors.GetColor("Sent"), TColor(0x00FF00));
    EXPECT_EQ(again.LogColors.GetColor("Received"), clWindowText);
}
