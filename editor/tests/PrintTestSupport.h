#pragma once
// Test support for printing: a printer without a system printer, a content area of a chosen size
// on the built-in page, and the text a recording shows.

#include "PaintTestSupport.h"

#include "vxPrint.h"

#include <QPrinter>
#include <QRegularExpression>

namespace printtest {

// Whatever printers the machine has, this one has none (until it is given an output file).
inline void NoSystemPrinter(TvxCustomPrinter &Printer)
{
    Printer.SystemPrinter()->setOutputFileName(QString());
    Printer.SystemPrinter()->setPrinterName(QString());
}

// Margins that give the built-in portrait page (600 dpi, printable area 130, 150 .. 4806, 6894 on
// a 4960 x 7015 sheet) a print area of Width x Height dots at the printable area's top left.
inline void ContentArea(TvxCustomPrinter &Printer, int Width, int Height)
{
    Printer.SetUnits(TvxCustomPrinter::puInch);
    Printer.SetMarginLeft(130.0 / 600);
    Printer.SetMarginTop(150.0 / 600);
    Printer.SetMarginRight((4676 + 154 - Width) / 600.0);
    Printer.SetMarginBottom((6744 + 121 - Height) / 600.0);
}

// "x,y:text" for every TextOut of a recording, in order.
inline QStringList TextOuts(const QStringList &Log)
{
    static const QRegularExpression textOut(QStringLiteral("^TextOut\\((-?\\d+),(-?\\d+),'(.*)'\\)$"));
    QStringList outs;
    for (const QString &line : Log) {
        const QRegularExpressionMatch m = textOut.match(line);
        if (m.hasMatch())
            outs << m.captured(1) + QLatin1Char(',') + m.captured(2) + QLatin1Char(':') + m.captured(3);
    }
    return outs;
}

// The value of the last line starting with Prefix before line Index of a recording.
inline QString LastBefore(const QStringList &Log, int Index, const QString &Prefix)
{
    for (int i = std::min(Index, int(Log.size())) - 1; i >= 0; --i)
        if (Log[i].startsWith(Prefix))
            return Log[i].mid(Prefix.size());
    return QString();
}

} // namespace printtest
