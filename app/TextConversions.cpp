// The two UTF-8 conversions of the current editor's text.
#include "TextConversions.h"

#include "OrvishMain.h"

#include "vxSyntMemo.h"

#include "CodePage.h"

#include <QAction>
#include <QMenu>

QString TextToUtf8(const QString &Text, int CodePage)
{
    // Through the page first: a character it cannot hold is what the 8-bit text would have.
    const QString text = platform::DecodeCodePage(platform::EncodeCodePage(Text, CodePage), CodePage);
    // Each byte of the UTF-8 form becomes a character of its own: in page 1252 the euro sign,
    // bytes E2 82 AC, comes out as three characters.
    return platform::DecodeCodePage(platform::EncodeUtf8Lossless(text), CodePage);
}

QString Utf8ToText(const QString &Text, int CodePage)
{
    // The way back: the characters become page bytes again, and those bytes are read as UTF-8.
    const QString wide = platform::DecodeUtf8Lossless(platform::EncodeCodePage(Text, CodePage));
    // The result passes through the page too, so both directions leave only what the 8-bit text
    // could give.
    return platform::DecodeCodePage(platform::EncodeCodePage(wide, CodePage), CodePage);
}

void exttoUTF1Click(TOrvishMain &Main, int Tag)
{
    TCustomSyntaxMemo *memo = Main.CurrentMemo();
    if (!memo)
        return;
    const QString text = memo->GetText();
    const int page = platform::AnsiCodePage();
    const QString converted = Tag == 1 ? TextToUtf8(text, page) : Utf8ToText(text, page);
    // Text that converts to itself, such as plain ASCII, is not replaced and so adds no undo step.
    if (converted != text)
        memo->ReplaceText(0, int(text.size()), converted);
}

void InstallTextConversions(TOrvishMain &Main)
{
    const auto current = [&Main] { return Main.CurrentMemo() != nullptr; };
    struct TItem {
        const char *Name;
        int Tag;
    };
    for (const TItem item : {TItem{"exttoUTF1", 1}, TItem{"UTF8toText1", 0}}) {
        if (QAction *action = Main.Action(QLatin1String(item.Name)))
            action->setData(item.Tag);
        // Captured by value, because item ends with its turn of the loop.
        const int tag = item.Tag;
        Main.BindAction(QLatin1String(item.Name), [&Main, tag] { exttoUTF1Click(Main, tag); }, current);
    }
    Main.BindAction(QStringLiteral("ConvertText1"), nullptr);
}
