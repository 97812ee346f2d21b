#pragma once

// Runs a dialog the way a window does: the caller hands it a working copy and calls its
// Execute; the test fills the open dialog as a user would and presses OK or Cancel; then it
// checks the working copy and, through a SideConnection, what reached the server.

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QScopedValueRollback>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vx::test {

enum class Press { Ok, Cancel };

// Presses the dialog's FBOk or FBCancel button, else accepts or rejects it.
void PressButton(QDialog *dialog, Press press);

// Sets the input field name of the form as typing or choosing would: the text of a line edit,
// the number of a spin box, checked for a check or radio button, the item of that text in a
// combo box. A field that is missing or of another kind fails the test.
void SetField(QWidget *form, const QString &name, const QVariant &value);

// The fatal failures the running test has recorded so far.
int FatalFailureCount();

// Calls execute, which opens a modal Dialog; once it is open, fill sees it, then press ends
// it. Answers what execute answered. When fill itself fails fatally the dialog is cancelled,
// so that a half-filled form is not stored; a dialog that never opens fails the test.
template <class Dialog, class Execute>
bool RunDialog(Execute execute, const std::function<void(Dialog *)> &fill, Press press = Press::Ok)
{
    bool shown = false;
    QTimer poll; // stops with the call, whatever happens
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        shown = true;
        const int fatalBefore = FatalFailureCount();
        fill(dialog);
        PressButton(dialog, FatalFailureCount() > fatalBefore ? Press::Cancel : press);
    });
    poll.start();
    const bool result = execute();
    EXPECT_TRUE(shown) << "the dialog did not open";
    return result;
}

// Starts what opens the dialog, then plays the turns on it as it opens, in order: each fills the
// open dialog and answers the button to press. A failure stays where it happened: only a turn
// that itself fails fatally has its dialog cancelled, and the turns after it run as written.
// An opening beyond them fails the test and is cancelled. Answers how often the dialog opened.
template <class Dialog>
int PlayDialogs(const std::function<void()> &start, std::vector<std::function<Press(Dialog *)>> turns)
{
    size_t next = 0;
    int opened = 0;
    // A turn that waits (a statement, a nested dialog) lets the timer in again: no new opening.
    bool inTurn = false;
    QTimer poll; // stops with the call, whatever happens
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (inTurn || !dialog || !dialog->isVisible())
            return;
        const QScopedValueRollback guard(inTurn, true);
        ++opened;
        Press press = Press::Cancel;
        const int fatalBefore = FatalFailureCount();
        if (next < turns.size())
            press = turns[next++](dialog);
        else
            ADD_FAILURE() << "the dialog opened once more";
        PressButton(dialog, FatalFailureCount() > fatalBefore ? Press::Cancel : press);
    });
    poll.start();
    start();
    return opened;
}

} // namespace vx::test
