#pragma once
// A font as styles, canvases and settings hold it. A published property of its holder: it is
// created as the holder's child, so the stream writer writes it as a sub-object ("Font.Name = ...").
// Height is what is stored (negative: the character height in pixels); Size in points is derived
// from it at 96 dpi and not stored. Charset is kept and written back but does not change drawing.
// Every change raises Changed once (Assign too, however many values it copies).

#include "TColor.h"

#include <QFont>
#include <QObject>
#include <QString>

class TFont : public QObject {
    Q_OBJECT

public:
    enum TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    // Kept and written back; drawing does not use it.
    enum TFontPitch { fpDefault, fpVariable, fpFixed };
    Q_ENUM(TFontPitch)

private:
    Q_PROPERTY(TFontCharset Charset READ Charset WRITE SetCharset NOTIFY Changed)
    Q_PROPERTY(TColor Color READ Color WRITE SetColor NOTIFY Changed)
    Q_PROPERTY(int Height READ Height WRITE SetHeight NOTIFY Changed)
    Q_PROPERTY(QString Name READ Name WRITE SetName NOTIFY Changed)
    Q_PROPERTY(TFontPitch Pitch READ Pitch WRITE SetPitch NOTIFY Changed)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle NOTIFY Changed)
    Q_PROPERTY(int Size READ Size WRITE SetSize NOTIFY Changed STORED false)
    Q_CLASSINFO("default:Pitch", "fpDefault")

public:
    // "Courier New", 10 points, clWindowText, DEFAULT_CHARSET, no style: the font of a new style.
    explicit TFont(QObject *owner = nullptr);

    TFontCharset Charset() const { return FCharset; }
    TColor Color() const { return FColor; }
    int Height() const { return FHeight; }
    const QString &Name() const { return FName; }
    TFontPitch Pitch() const { return FPitch; }
    TFontStyles Style() const { return FStyle; }
    // Points at 96 dpi: -Height * 72 / 96, rounded.
    int Size() const;

    void SetCharset(TFontCharset charset);
    void SetColor(TColor color);
    void SetHeight(int height);
    void SetName(const QString &name);
    void SetPitch(TFontPitch pitch);
    void SetStyle(TFontStyles style);
    // Sets Height to -Size * 96 / 72, rounded.
    void SetSize(int size);

    // Copies every value; one Changed when anything differed.
    void Assign(const TFont &source);
    bool SameAs(const TFont &other) const;

    // The font to draw with: family, pixel size |Height|, bold, italic, underline, strike-out.
    QFont ToQFont() const;

signals:
    void Changed();

private:
    TFontCharset FCharset = DEFAULT_CHARSET;
    TColor FColor = clWindowText;
    int FHeight = -13;
    QString FName = QStringLiteral("Courier New");
    TFontPitch FPitch = fpDefault;
    TFontStyles FStyle;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFont::TFontStyles)

using TFontStyles = TFont::TFontStyles;
inline constexpr TFont::TFontStyle fsBold = TFont::fsBold;
inline constexpr TFont::TFontStyle fsItalic = TFont::fsItalic;
inline constexpr TFont::TFontStyle fsUnderline = TFont::fsUnderline;
inline constexpr TFont::TFontStyle fsStrikeOut = TFont::fsStrikeOut;
