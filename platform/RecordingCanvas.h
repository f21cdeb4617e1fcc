#pragma once
// A canvas that draws nothing and writes down what it was asked to do, for tests of painters
// and of style application. Each entry is one line of text:
//   "Font.Color=clRed", "Font.Style=[fsBold,fsItalic]", "Font.Name=Arial", "Font.Height=-16",
//   "Font.Charset=204", "Brush.Color=$00E0FFFF", "Brush.Style=bsClear", "Pen.Color=clBlack",
//   "Pen.Style=psDot", "Pen.Width=2", "TextOut(10,0,'abc')", "TextRect(0,0,50,16;10,0,'abc')",
//   "FillRect(0,0,50,16)", "MoveTo(1,2)", "LineTo(9,2)", "Polyline(1,2;9,2;9,5)",
//   "Polygon(5,0;10,5;5,10;0,5)", "ClipRect(0,0,50,16)", "ResetClip".
// Colours are written by their cl name when they have one, else as $00BBGGRR; rectangles as
// left,top,right,bottom (right and bottom exclusive). A change of several values of the font at
// once (Assign) writes one line per changed value. Text is measured with fixed metrics, so the
// results do not depend on the fonts installed: every character is CharWidth wide and a line is
// LineHeight high.

#include "TCanvas.h"

#include <QStringList>

class TRecordingCanvas : public TCanvas {
public:
    TRecordingCanvas();

    const QStringList &Log() const { return FLog; }
    void ClearLog() { FLog.clear(); }
    // Only the drawing lines ("TextOut", "FillRect", ...), without the state changes.
    QStringList Drawing() const;

    void SetCharWidth(int width) { FCharWidth = width; }
    void SetLineHeight(int height) { FLineHeight = height; }

    void TextOut(int x, int y, const QString &text) override;
    void TextRect(const QRect &clip, int x, int y, const QString &text) override;
    QSize TextExtent(const QString &text) const override;
    int AverageCharWidth() const override { return FCharWidth; }
    // Fixed metrics: every font is fixed-pitch.
    bool FixedPitch() const override { return true; }
    void FillRect(const QRect &rect) override;
    // "Draw(x,y,w,h)" and "StretchDraw(l,t,r,b;w,h)" with the picture's size.
    void Draw(int x, int y, const QImage &image) override;
    void StretchDraw(const QRect &rect, const QImage &image) override;
    // "TileDraw(l,t,r,b;w,h)", "InvertRect(l,t,r,b)", "FocusRect(l,t,r,b)".
    void TileDraw(const QRect &rect, const QImage &image) override;
    void InvertRect(const QRect &rect) override;
    void DrawFocusRect(const QRect &rect) override;
    // "InvertRectangle(l,t,r,b)", "InvertRoundRect(l,t,r,b;corner)", "InvertEllipse(l,t,r,b)".
    void InvertRectangle(const QRect &rect) override;
    void InvertRoundRect(const QRect &rect, int cornerSize) override;
    void InvertEllipse(const QRect &rect) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const QVector<QPoint> &points) override;
    void Polygon(const QVector<QPoint> &points) override;
    void SetClipRect(const QRect &rect) override;
    void ResetClip() override;

    static QString ColorText(TColor color);
    static QString StyleText(TFontStyles style);

protected:
    void FontChanged() override;
    void PenChanged() override;
    void BrushChanged() override;

private:
    struct FontState {
        TFontCharset Charset;
        TColor Color;
        int Height;
        QString Name;
        TFontStyles Style;
    };
    FontState FFontSeen;
    TPen FPenSeen;
    TBrush FBrushSeen;
    QStringList FLog;
    int FCharWidth = 8;
    int FLineHeight = 16;
};
