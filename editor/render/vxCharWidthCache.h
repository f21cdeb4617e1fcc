#pragma once
// Measured character widths and text heights, kept per font: a few fonts take turns run by run
// (plain, bold keywords, italic comments), and measuring every character again would cost more
// than the rest of a layout. Widths are whole pixels as the canvas measures one character (or one
// cluster of several code points) alone.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TCanvas;

class TCharWidthCache {
public:
    // Owner tells canvases apart that share a font but may measure it differently: 0 for the
    // canvases of one control (they share their tables), else the canvas's serial.
    int CharWidth(TCanvas &Canvas, std::uint64_t Owner, char32_t Code);
    // A cluster of several code points, measured whole as the font draws it.
    int ClusterWidth(TCanvas &Canvas, std::uint64_t Owner, QStringView Cluster);
    int TextHeight(TCanvas &Canvas, std::uint64_t Owner);
    // Forgets every table (another canvas factory, another screen).
    void Clear() { FFonts.clear(); }

private:
    struct TFontWidths {
        std::uint64_t Owner = 0;
        QString Name;
        int Height = 0;
        int Style = 0;
        int Ppi = 0;
        int TextHeight = -1;
        int Ascii[128];
        std::vector<std::pair<char32_t, int>> Other;
        std::vector<std::pair<QString, int>> Clusters;
    };
    // The table of the canvas's font, the last one used first; at most 16 are kept.
    TFontWidths &For(TCanvas &Canvas, std::uint64_t Owner);

    std::vector<std::unique_ptr<TFontWidths>> FFonts;
};
