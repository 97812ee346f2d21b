#pragma once

// Moves a wizard between the pages of a stack whose pages are enabled and disabled as the user
// goes on: Forward to the first enabled page after the active one, Back to the nearest enabled
// one before it, and the buttons' state after a page changed its rules. Shared by the wizards.

#include <QObject>
#include <QString>

#include <vector>

class QDialog;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace vx {

class TWizardNav : public QObject {
    Q_OBJECT
public:
    // The rule after a change of page's rules, on the enabled flags (which it changes: every
    // page after the next one is disabled). Next: -1 when there is none.
    struct TState {
        bool Back = false;
        int Next = -1;
        bool Finish = false;
    };
    static TState Check(std::vector<bool> &enabled, int page, int executePage);

    // The pages are the stack's widgets in order; the nav adds an empty page of its own last,
    // shown while no page is active.
    TWizardNav(QStackedWidget &stack, QPushButton &back, QPushButton &forward, QPushButton &cancel,
               int executePage, QObject *parent = nullptr);

    QString ForwardText, FinishText, CancelText;

    int ActivePage() const { return active_; }
    int PageCount() const { return int(enabled_.size()); }
    bool PageEnabled(int page) const { return page >= 0 && page < PageCount() && enabled_[size_t(page)]; }
    void SetPageEnabled(int page, bool enabled);
    // Updates the buttons and the later pages after page changed its rules.
    void CheckActivePageChange(int page);
    void Forward();
    void Back();
    // No page active; the first enabled page becomes active once the event loop runs (queued,
    // as the show handler posts it), and Forward or else Cancel gets the focus.
    void Start();
    void Activate(int page);

signals:
    void PageHidden(int page);
    void PageShown(int page);

private:
    void PostShow();

    QStackedWidget &stack_;
    QPushButton &back_, &forward_, &cancel_;
    QWidget *blank_;
    const int executePage_;
    std::vector<bool> enabled_;
    int active_ = -1;
};

} // namespace vx
