/*
 * Builds the frame of a wizard dialog and steers a tool run inside it. The option pages join the
 * stack first; AddRunPage then adds the run page, the buttons and the navigation, which the later
 * methods reach through Panel, Nav and the button pointers. A run goes through BeginRun, Attach,
 * Run and EndRun, and Run keeps its own flag and the panel's in step.
 */
#include "tools/dialogs/WizardFrame.h"

#include "access/Errors.h"
#include "settings/Preferences.h"
#include "tools/Tools.h"
#include "tools/dialogs/ToolsRunPanel.h"
#include "tools/dialogs/WizardNav.h"

#include <QDialog>
#include <QEvent>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vx {

// Widget is a child of the stack, so the page outlives this object, which may be a local as in
// AddFieldsPage. Pages get their index in the order they are constructed.
TWizardPage::TWizardPage(QStackedWidget &stack, const char *name)
    : Widget(Named<QWidget>(&stack, name)), Layout(new QVBoxLayout(Widget))
{
    stack.addWidget(Widget);
}

QGroupBox *TWizardPage::Group(const char *name, int stretch)
{
    auto *group = Named<QGroupBox>(Widget, name);
    new QVBoxLayout(group);
    Layout->addWidget(group, stretch);
    return group;
}

QGroupBox *TWizardPage::Checks(const char *group, std::initializer_list<std::pair<QCheckBox **, const char *>> boxes)
{
    QGroupBox *box = Group(group);
    for (auto [check, name] : boxes)
        *check = Add<QCheckBox>(box, name);
    return box;
}

void TWizardPage::End() { Layout->addStretch(); }

void TWizardPage::AddToGroup(QGroupBox *group, QWidget *control) { group->layout()->addWidget(control); }

QGridLayout *AddFieldsPage(QStackedWidget &stack, const char *leftCaption, const char *rightCaption)
{
    TWizardPage page(stack, "TSFields");
    QGroupBox *group = page.Group("GFields");
    auto *scroll = new QScrollArea(group);
    scroll->setWidgetResizable(true);
    auto *area = new QWidget(scroll);
    auto *layout = new QGridLayout(area);
    layout->addWidget(Named<QLabel>(area, leftCaption), 0, 0);
    layout->addWidget(Named<QLabel>(area, rightCaption), 0, 2);
    // Spare height goes to the far row 1000, which keeps the field rows packed at the top as long
    // as they stay below that number. Column 1 is left free between the captions.
    layout->setRowStretch(1000, 1);
    scroll->setWidget(area);
    group->layout()->addWidget(scroll);
    return layout;
}

using namespace Qt::StringLiterals;

TWizardFrame::TWizardFrame(QDialog &dialog, TPPreferences &preferences)
    : QObject(&dialog), dialog_(dialog), preferences_(preferences), layout_(new QVBoxLayout(&dialog))
{
    Stack = new QStackedWidget(&dialog);
    Stack->setObjectName(u"PageControl"_s);
    layout_->addWidget(Stack, 1);
    dialog.installEventFilter(this);
}

bool TWizardFrame::eventFilter(QObject *watched, QEvent *event)
{
    // reject() takes the dialog's cancel path, and ignoring the event keeps the window open while
    // the tool still runs. A close with no run passes on.
    if (watched == &dialog_ && event->type() == QEvent::Close && running_) {
        dialog_.reject();
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TWizardFrame::AddRunPage(int executePage)
{
    executePage_ = executePage;
    Panel = new TToolsRunPanel(preferences_, Stack);
    Panel->setObjectName(u"TSExecute"_s);
    Stack->addWidget(Panel);

    auto *buttons = new QHBoxLayout;
    const auto button = [this](const QString &name) {
        auto *b = new QPushButton(&dialog_);
        b->setObjectName(name);
        return b;
    };
    BackButton = button(u"FBBack"_s);
    ForwardButton = button(u"FBForward"_s);
    CancelButton = button(u"FBCancel"_s);
    BackButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BackButton);
    buttons->addWidget(ForwardButton);
    buttons->addWidget(CancelButton);
    layout_->addLayout(buttons);
    // Nav counts the stack's pages in its constructor, so Panel and all the option pages must be
    // in the stack by now.
    Nav = new TWizardNav(*Stack, *BackButton, *ForwardButton, *CancelButton, executePage, &dialog_);
    connect(CancelButton, &QPushButton::clicked, &dialog_, &QDialog::reject);
}

void TWizardFrame::LoadTexts()
{
    TPPreferences &p = preferences_;
    BackButton->setText(u"< "_s + p.LoadStr(228));
    Nav->ForwardText = p.LoadStr(229) + u" >"_s;
    Nav->FinishText = p.LoadStr(230);
    Nav->CancelText = p.LoadStr(30);
    ForwardButton->setText(Nav->ForwardText);
    CancelButton->setText(Nav->CancelText);
    Panel->LoadTexts();
}

void TWizardFrame::Attach(TTools &tool)
{
    tool.WaitLoop = true;
    tool.OnUpdate = Panel->UpdateHandler();
    tool.OnError = Panel->ErrorHandler();
}

void TWizardFrame::BeginRun()
{
    Panel->Reset();
    // This undoes the Cancel text an earlier EndRun set, but it also sets Back by the enabled
    // pages and makes Forward the default, so the lines that reverse those two must come after it.
    Nav->CheckActivePageChange(executePage_);
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    CancelButton->setDefault(true);
    CancelButton->setFocus();
}

bool TWizardFrame::Run(const std::function<void()> &execute)
{
    running_ = Panel->Running = true;
    try {
        execute();
    } catch (const EMySQLCancel &) {
        // The statement Cancel ended on the server: the run is over, its work undone.
    } catch (...) {
        // Other exceptions go on to the caller, but both flags are cleared first, or a later close
        // would still count as one during a run.
        running_ = Panel->Running = false;
        throw;
    }
    running_ = Panel->Running = false;
    return Panel->CancelRequested;
}

void TWizardFrame::EndRun()
{
    BackButton->setEnabled(true);
    ForwardButton->setEnabled(false);
    CancelButton->setText(preferences_.LoadStr(231));
    CloseAfterRun = true;
}

bool TWizardFrame::Reject(TCConnection *connection)
{
    // The running tool is asked first: CloseAfterRun stays set after a finished run, so testing it
    // first would close the dialog under a second run.
    if (Panel->CancelRun(connection))
        return true;
    if (!CloseAfterRun)
        return false;
    dialog_.accept();
    return true;
}

} // namespace vx
