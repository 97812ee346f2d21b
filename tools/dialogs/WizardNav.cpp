/*
 * Keeps one enabled flag per page and moves the wizard by them. Check works out the button state
 * from the flags, Forward, Back and PostShow search them for a page, and Activate switches the
 * stack and signals the change. Start leaves the blank page showing until the queued PostShow
 * picks a page.
 */
#include "tools/dialogs/WizardNav.h"

#include <QPushButton>
#include <QStackedWidget>

#include <utility>

namespace vx {

TWizardNav::TState TWizardNav::Check(std::vector<bool> &enabled, int page, int executePage)
{
    TState state;
    const int count = int(enabled.size());
    for (int i = 0; i < page && i < count; ++i)
        if (enabled[size_t(i)])
            state.Back = true;
    for (int i = page + 1; i < count; ++i)
        if (enabled[size_t(i)]) {
            state.Next = i;
            break;
        }
    // Pages past the next one stay off until they are enabled again. With flags 1,0,1,1, page 0
    // and executePage 3, Next is 2 and flag 3 is cleared, so Finish is false.
    if (state.Next >= 0)
        for (int i = state.Next + 1; i < count; ++i)
            enabled[size_t(i)] = false;
    state.Finish = state.Next == executePage;
    return state;
}

TWizardNav::TWizardNav(QStackedWidget &stack, QPushButton &back, QPushButton &forward, QPushButton &cancel,
                       int executePage, QObject *parent)
    : QObject(parent), stack_(stack), back_(back), forward_(forward), cancel_(cancel), blank_(new QWidget),
      executePage_(executePage), enabled_(size_t(stack.count()), false)
{
    // enabled_ was sized before blank_ joins the stack, so the blank page has no flag and no
    // search finds it.
    stack_.addWidget(blank_);
    connect(&forward_, &QPushButton::clicked, this, &TWizardNav::Forward);
    connect(&back_, &QPushButton::clicked, this, &TWizardNav::Back);
}

void TWizardNav::SetPageEnabled(int page, bool enabled)
{
    if (page >= 0 && page < PageCount())
        enabled_[size_t(page)] = enabled;
}

void TWizardNav::CheckActivePageChange(int page)
{
    const TState state = Check(enabled_, page, executePage_);
    back_.setEnabled(state.Back);
    forward_.setEnabled(state.Next >= 0);
    if (state.Next > 0)
        forward_.setText(state.Finish ? FinishText : ForwardText);
    forward_.setDefault(true);
    cancel_.setText(CancelText);
    cancel_.setDefault(false);
}

void TWizardNav::Forward()
{
    for (int i = active_ + 1; i < PageCount(); ++i)
        if (enabled_[size_t(i)])
            return Activate(i);
}

void TWizardNav::Back()
{
    for (int i = active_ - 1; i >= 0; --i)
        if (enabled_[size_t(i)])
            return Activate(i);
}

void TWizardNav::Start()
{
    // active_ is already -1 when slots of PageHidden run from here; in Activate it still names the
    // old page.
    if (active_ >= 0)
        emit PageHidden(std::exchange(active_, -1));
    stack_.setCurrentWidget(blank_);
    QMetaObject::invokeMethod(this, &TWizardNav::PostShow, Qt::QueuedConnection);
}

void TWizardNav::PostShow()
{
    for (int i = 0; i < PageCount(); ++i)
        if (enabled_[size_t(i)]) {
            Activate(i);
            break;
        }
    // Tested after Activate, because slots of PageShown may have changed the buttons.
    if (forward_.isEnabled())
        forward_.setFocus();
    else
        cancel_.setFocus();
}

void TWizardNav::Activate(int page)
{
    if (active_ >= 0)
        emit PageHidden(active_);
    active_ = page;
    stack_.setCurrentIndex(page);
    emit PageShown(page);
}

} // namespace vx
