#pragma once
// The code page of every 8-bit text the listener handles: what the extension sends and receives,
// what the IDE is given, what is logged. One value for the whole process, set from the settings
// whenever they are read and by the Setup dialog; safe to read from any thread.

namespace listener {

int ConversionCodePage();
void SetConversionCodePage(int codePage);

// What an absent "codepage" setting means: UTF-8 (65001) when the character set of the user's
// locale is UTF-8, else the platform's ANSI code page setting.
int DefaultConversionCodePage();

} // namespace listener
