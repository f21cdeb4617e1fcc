#include "PageControl.h"

#include "EventGuard.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

TPageControl::TPageControl(QWidget *parent) : QWidget(parent)
{
    FTabBar = new QTabBar(this);
    FTabBar->setDrawBase(true);
    FTabBar->setExpanding(false);
    // The tabs are the user's only way to the other pages: when the control is squeezed below what
    // its pages ask for, the page gives up the room, never the tab row (which would otherwise shrink
    // to nothing, its smallest size being 0).
    FTabBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FStack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTabBar);
    layout->addWidget(FStack, 1);
    connect(FTabBar, &QTabBar::currentChanged, this,
            [this](int index) { RunGuarded("TPageControl", [&] { TabRequested(index); }); });
}

void TPageControl::AddPage(QWidget *page, const QString &caption)
{
    FStack->addWidget(page);
    const QSignalBlocker blocker(FTabBar);
    FTabBar->addTab(caption);
    FTabBar->setCurrentIndex(FStack->currentIndex());
    // A bar that is not shown yet does not tell the layout that it has grown, and the layout would
    // keep the height it measured when the bar had no tabs: 0.
    FTabBar->updateGeometry();
}

int TPageControl::PageCount() const
{
    return FStack->count();
}

QWidget *TPageControl::Page(int index) const
{
    return FStack->widget(index);
}

int TPageControl::IndexOf(const QWidget *page) const
{
    return FStack->indexOf(page);
}

QWidget *TPageControl::ActivePage() const
{
    return FStack->currentWidget();
}

int TPageControl::ActivePageIndex() const
{
    return FStack->currentIndex();
}

bool TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= PageCount() || index == ActivePageIndex() || FChanging)
        return false;
    bool allow = true;
    FChanging = true;
    try {
        if (OnChanging)
            OnChanging(Page(index), allow);
    } catch (...) {
        FChanging = false;
        const QSignalBlocker blocker(FTabBar);
        FTabBar->setCurrentIndex(ActivePageIndex());
        throw;
    }
    FChanging = false;
    {
        const QSignalBlocker blocker(FTabBar);
        if (allow)
            FStack->setCurrentIndex(index);
        FTabBar->setCurrentIndex(ActivePageIndex());
    }
    if (!allow)
        return false;
    if (OnChange)
        OnChange();
    return true;
}

bool TPageControl::SelectNextPage(bool forward)
{
    const int count = PageCount();
    if (count < 2)
        return false;
    return SetActivePageIndex((ActivePageIndex() + (forward ? 1 : count - 1)) % count);
}

void TPageControl::TabRequested(int index)
{
    if (index == ActivePageIndex())
        return;
    SetActivePageIndex(index);
}
