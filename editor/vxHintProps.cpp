/*
 * Keeps the hint's font and colour in one place: while the hint window exists, both are read from
 * it and written to it, and the settings' own copies serve only when there is none. The window is
 * held by a QPointer, which turns null once the window is destroyed.
 */
#include "vxHintProps.h"

#include "Graphics.h"
#include "vxSyntAnalStyles.h"

#include <QPalette>

TSyntHintWindow::TSyntHintWindow(QWidget *Owner)
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint), FFont(new TFont(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    SetColor(FColor);
}

void TSyntHintWindow::SetColor(TColor Value)
{
    FColor = Value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, platform::ColorToQColor(Value));
    setPalette(palette);
}

THintProps::THintProps(TSyntHintWindow *Window, QObject *Owner) : TPersistent(Owner), FWindow(Window), FFont(new TFont(this)) {}

void THintProps::SetFont(TFont *Value)
{
    if (Value && Value != Font())
        Font()->Assign(*Value);
}

void THintProps::SetColor(TColor Value)
{
    if (FWindow)
        FWindow->SetColor(Value);
    else
        FColor = Value;
}

void THintProps::SetTime(int &Field, int Value)
{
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
    SetFont(other->Font());
    SetColor(other->Color());
    // The times are copied straight to the fields, because the source's own setters have already
    // refused values below 1.
    FShowHints = other->FShowHints;
    FDelayBefore = other->FDelayBefore;
    FTimeCollapsed = other->FTimeCollapsed;
    FTimeGutter = other->FTimeGutter;
    FTimeTokens = other->FTimeTokens;
}
