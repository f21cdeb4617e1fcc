#pragma once
// The PHP function data of the main form, read at start-up from the profile (where the shipped
// files are copied at the first start): "phphints.dat" into FPhpHints, "phpdescr.dat" into
// FPhpDescriptions. A missing file leaves its list empty and says so once in the status bar;
// hints and descriptions are then simply not offered.

class TOrvishMain;

void LoadPhpFunctionData(TOrvishMain &Main);
