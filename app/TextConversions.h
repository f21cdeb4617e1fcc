#pragma once
// File > "Convert Text": the whole text of the current editor between its own characters and
// the bytes of its UTF-8 form, both read as 8-bit characters of the ANSI code page
// (platform::AnsiCodePage()). "Text to UTF8" turns "café" into "cafÃ©"; "UTF8 to Text" turns it
// back. Bytes the page has no character for stay as themselves, so the pair gives back the text
// it started from whenever the page can hold that text. Each replaces the text as one undo step.

#include <QString>

class TOrvishMain;

// The conversions themselves, in the code page CodePage.
QString TextToUtf8(const QString &Text, int CodePage);
QString Utf8ToText(const QString &Text, int CodePage);

void InstallTextConversions(TOrvishMain &Main);
// The handler of both items: Tag 1 "Text to UTF8", 0 "UTF8 to Text".
void exttoUTF1Click(TOrvishMain &Main, int Tag);
