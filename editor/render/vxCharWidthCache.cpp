/*
 * Remembers measured text widths and heights so that the canvas measures a given text once per
 * font while its entry is kept. Each public lookup first gets the font's record from For, then
 * fills in what is missing there. Lists are capped, so a dropped value is simply measured again.
 */
#include "vxCharWidthCache.h"

#include "TCanvas.h"

#include <algorithm>
#include <iterator>

TCharWidthCache::TFontWidths &TCharWidthCache::For(TCanvas &Canvas, std::uint64_t Owner)
{
    const TFont &font = Canvas.Font();
    const auto matches = [&](const TFontWidths &W) {
        return W.Owner == Owner && W.Height == font.Height() && W.Style == int(font.Style())
            && W.Ppi == Canvas.PixelsPerInch() && W.Name == font.Name();
    };
    // A hit is swapped into slot 0, so a run of lookups in one font matches at the first
    // comparison.
    for (std::size_t i = 0; i < FFonts.size(); ++i) {
        if (matches(*FFonts[i])) {
            if (i > 0)
                std::swap(FFonts[0], FFonts[i]);
            return *FFonts[0];
        }
    }
    // At most 16 fonts are kept; the new one takes the front and the last slot is dropped.
    if (FFonts.size() >= 16)
        FFonts.pop_back();
    auto w = std::make_unique<TFontWidths>();
    w->Owner = Owner;
    w->Height = font.Height();
    w->Style = int(font.Style());
    w->Ppi = Canvas.PixelsPerInch();
    w->Name = font.Name();
    // -1 marks a width not measured yet, since 0 can be a real width.
    std::fill(std::begin(w->Ascii), std::end(w->Ascii), -1);
    FFonts.insert(FFonts.begin(), std::move(w));
    return *FFonts[0];
}

int TCharWidthCache::CharWidth(TCanvas &Canvas, std::uint64_t Owner, char32_t Code)
{
    TFontWidths &w = For(Canvas, Owner);
    if (Code < 128) {
        int &cached = w.Ascii[Code];
        if (cached < 0)
            cached = Canvas.TextWidth(QString(QChar(char16_t(Code))));
        return cached;
    }
    for (const auto &[code, width] : w.Other)
        if (code == Code)
            return width;
    // Going through UCS-4 lets a code above 0xFFFF become a surrogate pair.
    const char32_t one[1] = {Code};
    const int width = Canvas.TextWidth(QString::fromUcs4(one, 1));
    // The list is searched linearly, so it is emptied once it holds more than 4096 codes.
    if (w.Other.size() > 4096)
        w.Other.clear();
    w.Other.emplace_back(Code, width);
    return width;
}

int TCharWidthCache::ClusterWidth(TCanvas &Canvas, std::uint64_t Owner, QStringView Cluster)
{
    TFontWidths &w = For(Canvas, Owner);
    for (const auto &[text, width] : w.Clusters)
        if (text == Cluster)
            return width;
    const QString text = Cluster.toString();
    const int width = Canvas.TextWidth(text);
    if (w.Clusters.size() > 1024)
        w.Clusters.clear();
    w.Clusters.emplace_back(text, width);
    return width;
}

int TCharWidthCache::TextHeight(TCanvas &Canvas, std::uint64_t Owner)
{
    // Measured once per font: runs switch fonts far more often than fonts change.
    TFontWidths &w = For(Canvas, Owner);
    if (w.TextHeight < 0)
        w.TextHeight = Canvas.TextHeight(QStringLiteral("W"));
    return w.TextHeight;
}
