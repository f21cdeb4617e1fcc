#pragma once
// A row of tabs over a stack of pages whose owner may refuse a change of page. Every change, a
// click or key on a tab as much as a call from code, goes through SetActivePageIndex: OnChanging
// runs before the change and can stop it, OnChange runs after it. The tab bar only asks for a
// change; the page shown is the control's own state.

#include <QWidget>

#include <functional>

class QStackedWidget;
class QTabBar;

class TPageControl : public QWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);

    // Appends a page (the control takes it) with its tab caption; the first page becomes active
    // without any handler being asked.
    void AddPage(QWidget *page, const QString &caption);
    int PageCount() const;
    QWidget *Page(int index) const;
    int IndexOf(const QWidget *page) const;

    QWidget *ActivePage() const;
    int ActivePageIndex() const;
    // Makes a page active: false when it already is, when OnChanging refused or when OnChanging
    // failed (the failure goes on to the caller). OnChange runs after a change.
    bool SetActivePageIndex(int index);
    bool SetActivePage(QWidget *page) { return SetActivePageIndex(IndexOf(page)); }
    // The next page (or the previous one), wrapping around.
    bool SelectNextPage(bool forward);

    QTabBar *TabBar() const { return FTabBar; }

    // (the page about to become active, allow): clear allow to keep the current page.
    std::function<void(QWidget *newPage, bool &allow)> OnChanging;
    std::function<void()> OnChange;

private:
    void TabRequested(int index);

    QTabBar *FTabBar;
    QStackedWidget *FStack;
    bool FChanging = false;
};
