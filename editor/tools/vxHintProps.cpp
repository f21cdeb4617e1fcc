/*
 * Shows the editor control's hints in a tool-tip window and holds their settings. CalcHintRect
 * measures the content in one of three modes and keeps what it built: line layouts, or a markup
 * renderer with its measuring canvas. ActivateHint then places and shows the window, and
 * paintEvent draws the background, the content through PaintContent, and the frame. Measuring has
 * to come first, because lines and formatted mode paint from what it left behind, while plain mode
 * wraps the text again. THintProps passes font and colour through to its window when it has one,
 * so both read the same values.
 */
#include "vxHintProps.h"

#include "Graphics.h"
#include "TCanvas.h"
#include "vxComplRend.h"
#include "vxLineInfo.h"
#include "vxSyntAnalStyles.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

// Pixels the content leaves for the frame and the margins.
constexpr int HintFrame = 6;

// Text broken into the lines drawn within Width: at line breaks, then between words; a word
// wider than Width keeps a line of its own. Tabs stand for blanks up to the next multiple of 8.
QStringList WrapText(const TCanvas &Canvas, const QString &Text, int Width)
{
    QStringList lines;
    QString normal = Text;
    // CR LF goes first; replacing the lone CR before it would turn one break into two and add an
    // empty line.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QString &paragraph : normal.split(u'\n')) {
        QString expanded;
        for (const QChar c : paragraph) {
            // Counted from the paragraph start: after "ab" a tab adds 8 - 2 = 6 blanks, after 8
            // characters it adds a full 8.
            if (c == u'\t')
                expanded += QString(8 - expanded.size() % 8, u' ');
            else
                expanded += c;
        }
        QString line;
        qsizetype i = 0;
        while (i < expanded.size()) {
            // A word takes the blank that follows it, so joining words restores the spacing.
            qsizetype end = expanded.indexOf(u' ', i);
            end = end < 0 ? expanded.size() : end + 1;
            const QString word = expanded.mid(i, end - i);
            // The word is measured without its own blank, so a blank at the edge never forces a
            // break.
            if (!line.isEmpty() && Canvas.TextWidth(line + word.trimmed()) > Width) {
                lines << line;
                line.clear();
            }
            line += word;
            i = end;
        }
        // Also runs for an empty paragraph, which keeps blank lines, and gives an empty text one
        // line of height.
        lines << line;
    }
    for (QString &line : lines) {
        // Trailing blanks would widen the measured hint; a line of nothing but blanks is left as
        // it is.
        while (line.endsWith(u' ') && !line.trimmed().isEmpty())
            line.chop(1);
    }
    return lines;
}

} // namespace

TSyntHintWindow::TSyntHintWindow(QWidget *Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), FFont(new TFont(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    SetColor(FColor);
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TSyntHintWindow::~TSyntHintWindow() = default;

void TSyntHintWindow::SetColor(TColor Value)
{
    FColor = Value;
    QPalette palette = this->palette();
    // The palette fills the window background, so the colour has to reach it as well as FColor,
    // which painting uses.
    palette.setColor(QPalette::Window, platform::ColorToQColor(Value));
    setPalette(palette);
}

void TSyntHintWindow::SetLines(int First, int Last)
{
    // Must precede the flag, since ClearContent switches lines mode off. The layouts come only
    // with the next CalcHintRect.
    ClearContent();
    FLinesMode = true;
    FFirstLine = First;
    FLastLine = Last;
}

void TSyntHintWindow::ClearContent()
{
    FText.clear();
    FLinesMode = false;
    FLayouts.clear();
    FRender.reset();
    FMeasure.reset();
}

bool TSyntHintWindow::FormattedMode() const
{
    return !FLinesMode && FSite && FSite->Props()->Formated();
}

QRect TSyntHintWindow::CalcHintRect(int MaxWidth, const QString &Hint)
{
    if (MaxWidth <= 0 && FSite)
        MaxWidth = FSite->TextWidth();
    // The frame is taken off here and added back in the result: a MaxWidth of 300 wraps at 294 and
    // returns at most 300.
    const int limit = std::max(MaxWidth - HintFrame, 1);
    int width = 0;
    int height = 0;
    FLayouts.clear();
    FRender.reset();
    FMeasure.reset();
    if (FLinesMode && FSite) {
        std::unique_ptr<TCanvas> canvas = FSite->CreateCanvas();
        for (int line = std::max(FFirstLine, 0); line <= FLastLine && line < FSite->LineCount(); ++line) {
            auto info = std::make_unique<TLineInfo>();
            FSite->LayoutLine(*canvas, info.get(), line, QRect(0, 0, limit, 0));
            width = std::max(width, std::min(info->Widest, limit));
            height += info->GetSubLineHeight(0);
            FLayouts.push_back(std::move(info));
        }
    } else if (FormattedMode()) {
        // The renderer points to this canvas without owning it, so FMeasure has to live as long as
        // FRender; that is why it is a member.
        FMeasure = FSite->CreateCanvas();
        FRender = std::make_unique<TComplexRender>();
        FRender->SetCanvas(FMeasure.get());
        const THintProps *props = FSite->Props();
        FRender->SetImages(props->Images());
        FRender->SetStyles(props->Styles() ? props->Styles()->Styles() : nullptr);
        FRender->SetFont(FSite->Font());
        FRender->SetColumnSpace(8);
        QStringList lines = Hint.split(u'\n');
        for (QString &line : lines) {
            // Splitting at LF leaves the CR of a CR LF pair at the line end.
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        FRender->SetLines(lines);
        width = std::min(limit, FRender->GetWidth());
        height = FRender->GetHeight();
    } else {
        std::unique_ptr<TCanvas> canvas = FSite ? FSite->CreateCanvas() : std::make_unique<TCanvas>();
        canvas->Font().Assign(*FFont);
        const int lineHeight = canvas->TextHeight(QStringLiteral("W"));
        for (const QString &line : WrapText(*canvas, Hint, limit)) {
            width = std::max(width, std::min(canvas->TextWidth(line), limit));
            height += lineHeight;
        }
    }
    return QRect(0, 0, width + HintFrame, height);
}

void TSyntHintWindow::ActivateHint(const QRect &Rect, const QString &Text)
{
    FText = Text;
    setGeometry(Rect);
    if (!isVisible())
        show();
    raise();
    // Paints at once, so a window already visible at the same place shows the new text too.
    repaint();
}

// The mode is taken from what CalcHintRect left: FRender decides on formatted drawing, not the
// current setting, and only plain mode reads FText.
void TSyntHintWindow::PaintContent(TCanvas &Canvas)
{
    QRect client = rect();
    client.setLeft(client.left() + 1);
    if (FLinesMode && FSite) {
        int top = client.top();
        for (std::size_t i = 0; i < FLayouts.size(); ++i) {
            const int line = FFirstLine + int(i);
            const int height = FLayouts[i]->GetSubLineHeight(0);
            FSite->PaintLine(Canvas, FLayouts[i].get(), line, QRect(client.left(), top, client.width(), height));
            top += height;
        }
    } else if (FRender) {
        FRender->SetCanvas(&Canvas);
        Canvas.Brush().SetColor(FColor);
        int top = client.top();
        for (int i = 0; i < FRender->GetCount(); ++i) {
            const int height = FRender->GetLineHeight(i);
            FRender->DrawLine(i, QRect(client.left(), top, client.width(), height), false);
            top += height;
        }
        // The paint canvas is local to paintEvent, so the renderer goes back to the canvas that
        // lives with it.
        FRender->SetCanvas(FMeasure.get());
    } else {
        Canvas.Font().Assign(*FFont);
        Canvas.Brush().SetStyle(bsClear);
        const int lineHeight = Canvas.TextHeight(QStringLiteral("W"));
        int top = client.top();
        // Gives the width the text was measured for: for a widest line of 200 the window is 206,
        // the client rectangle less one pixel on the left is 205, and 205 - 6 + 1 = 200. Another
        // width could break lines differently from the measured height.
        for (const QString &line : WrapText(Canvas, FText, std::max(client.width() - HintFrame + 1, 1))) {
            Canvas.TextOut(client.left() + 2, top, line);
            top += lineHeight;
        }
    }
}

void TSyntHintWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TCanvas canvas(&painter);
    // Qt does not support exceptions leaving an event handler, so a drawing error is logged and
    // ends this paint.
    try {
        canvas.Pen().SetColor(clBlack);
        canvas.Brush().SetColor(FColor);
        canvas.FillRect(rect());
        PaintContent(canvas);
        // The frame: one pixel around the window in the default pen.
        canvas.Brush().SetStyle(bsClear);
        // Set again because drawing the content can change the pen; the frame comes last so that
        // the content cannot cover it.
        canvas.Pen().SetColor(clBlack);
        canvas.Polyline({QPoint(0, 0), QPoint(width() - 1, 0), QPoint(width() - 1, height() - 1),
                         QPoint(0, height() - 1), QPoint(0, 0)});
    } catch (const std::exception &error) {
        qWarning("hint painting: %s", error.what());
    }
}

// FFont is created even with a window: FWindow is a QPointer, so once the window is destroyed
// Font() falls back to it.
THintProps::THintProps(TSyntHintWindow *Window, QObject *Owner) : TPersistent(Owner), FWindow(Window), FFont(new TFont(this)) {}

void THintProps::SetFont(TFont *Value)
{
    // Copies the contents into the current font object, so pointers to it stay valid; null and the
    // font itself are ignored.
    if (Value && Value != Font())
        Font()->Assign(*Value);
}

void THintProps::SetColor(TColor Value)
{
    // With a window only the window stores the colour, and FColor keeps its own earlier value.
    if (FWindow)
        FWindow->SetColor(Value);
    else
        FColor = Value;
}

void THintProps::SetTime(int &Field, int Value)
{
    // Checked before the field is written: 0 throws and leaves it unchanged, 1 is the smallest
    // value taken.
    if (Value <= 0)
        throw Exception(QStringLiteral("Time must be greater 0"));
    Field = Value;
}

void THintProps::Assign(const TPersistent *Source)
{
    const auto *other = qobject_cast<const THintProps *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Font and colour go through the setters to reach the window; the times were checked when the
    // source got them, so they are copied directly.
    SetFont(other->Font());
    SetColor(other->Color());
    FShowHints = other->FShowHints;
    FDelayBefore = other->FDelayBefore;
    FTimeCollapsed = other->FTimeCollapsed;
    FTimeGutter = other->FTimeGutter;
    FTimeTokens = other->FTimeTokens;
}
