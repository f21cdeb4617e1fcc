/*
 * Builds a highlighter that shows web and mail addresses in one editor as blue underlined Courier
 * New, with four pattern rules whose commands turn the matched text into a link.
 */
#include "FrameLinks.h"

#include "vxExtHighlight.h"
#include "vxSyntMemo.h"

THyperlinkHighlighter *CreateHyperlinkHighlighter(TCustomSyntaxMemo *Memo, QObject *Owner)
{
    auto *links = new THyperlinkHighlighter(Owner);
    links->setObjectName(QStringLiteral("HyperlinkHighlighter1"));
    TSyntaxFormat *style = links->Style();
    style->SetFormatType(TSyntaxFormat::ftCustomFont);
    style->Font()->SetName(QStringLiteral("Courier New"));
    style->Font()->SetColor(clBlue);
    style->Font()->SetStyle(TFont::TFontStyles(TFont::fsUnderline));
    THyperlinkRuleCollection *rules = links->Rules();
    // Rules the new object may already hold are dropped, so that just the four below apply.
    rules->Clear();
    // A backslash and 0 in the command stand for the whole match.
    rules->AddRule(QStringLiteral("http & ftp"),
                   QStringLiteral("(http|ftp)://[\\w\\d\\-]+(\\.[\\w\\d\\-]+)+(:\\d\\d?\\d?\\d?\\d?)?(((/[%+\\w\\d\\-\\\\\\.]*)+)*)"
                                  "(\\?[^\\s=&\"]+=[^\\s=&\"]+(&[^\\s=&\"]+=[^\\s=&\"]+)*)?(\\#[\\w\\d\\-%+]+)?"),
                   QStringLiteral("\\0"));
    // The match has no scheme here, so the command puts one in front of it. The optional port
    // takes one to five digits.
    rules->AddRule(QStringLiteral("http (www)"),
                   QStringLiteral("www(\\.[\\w\\d\\-]+)+(:\\d\\d?\\d?\\d?\\d?)?(((/[%+\\w\\d\\-\\\\\\.]*)+)*)"
                                  "(\\?[^\\s=&\"]+=[^\\s=&\"]+(&[^\\s=&\"]+=[^\\s=&\"]+)*)?(\\#[\\w\\d\\-%+]+)?"),
                   QStringLiteral("http://\\0"));
    // The scheme is already part of this match, so the command adds nothing, unlike that of the
    // bare address rule below.
    rules->AddRule(QStringLiteral("e-mail (mailto)"),
                   QStringLiteral("mailto:\\s*[_a-z\\d\\-\\.]+@[_a-z\\d\\-]+(\\.[_a-z\\d\\-]+)+"), QStringLiteral("\\0"));
    rules->AddRule(QStringLiteral("e-mail"), QStringLiteral("\\b[_a-z\\d\\-\\.]+@[_a-z\\d\\-]+(\\.[_a-z\\d\\-]+)+"),
                   QStringLiteral("mailto:\\0"));
    links->SetEditor(Memo);
    return links;
}
