#pragma once

// What the tool wizards share around their own pages: the page stack, Back, Forward and Cancel
// under it, the run page last, and a run that Cancel, Esc and closing only ask to stop.

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QCheckBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace vx {

class TCConnection;
class TPPreferences;
class TTools;
class TToolsRunPanel;
class TWizardNav;

// A control of a wizard's page, named as the program names it.
template <class T> T *Named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// An options page of a wizard, added to the stack: named groups one under the other, each a
// column of named controls, and the space left below them once End is called.
class TWizardPage {
public:
    TWizardPage(QStackedWidget &stack, const char *name);

    // A named group under the ones before; its controls stand in a column.
    QGroupBox *Group(const char *name, int stretch = 0);
    // A named control at the foot of the group's column.
    template <class T> T *Add(QGroupBox *group, const char *name)
    {
        auto *control = Named<T>(group, name);
        AddToGroup(group, control);
        return control;
    }
    // A group of named check boxes, one under the other.
    QGroupBox *Checks(const char *group, std::initializer_list<std::pair<QCheckBox **, const char *>> boxes);
    void End();

    QWidget *const Widget;
    QVBoxLayout *const Layout;

private:
    static void AddToGroup(QGroupBox *group, QWidget *control);
};

// The fields page of a mapping ("TSFields", group "GFields"), added to the stack: a scroll box
// whose grid holds the two captions (named left and right) in its first row above the rows.
QGridLayout *AddFieldsPage(QStackedWidget &stack, const char *leftCaption, const char *rightCaption);

class TWizardFrame : public QObject {
    Q_OBJECT
public:
    // Lays the stack out in the dialog; the dialog adds its pages, then calls AddRunPage.
    TWizardFrame(QDialog &dialog, TPPreferences &preferences);

    // The run page after the dialog's pages, the buttons under the stack, and the navigation.
    void AddRunPage(int executePage);
    void LoadTexts();

    // The tool reports to the run page and waits through the wait loop.
    void Attach(TTools &tool);
    // Before the tool is made: progress cleared, Back and Forward off, Cancel the default.
    void BeginRun();
    // Runs execute, which a Cancel that ended its statement stops quietly; true when a cancel
    // was asked.
    bool Run(const std::function<void()> &execute);
    // Back on, Forward off, Cancel reads Close: a later Cancel closes the dialog.
    void EndRun();

    // Cancel or Esc: true when it asked the running tool to stop or closed a finished run.
    bool Reject(TCConnection *connection);
    bool Running() const { return running_; }

    QStackedWidget *Stack = nullptr;
    QPushButton *BackButton = nullptr, *ForwardButton = nullptr, *CancelButton = nullptr;
    TWizardNav *Nav = nullptr;
    TToolsRunPanel *Panel = nullptr;
    bool CloseAfterRun = false;

protected:
    // Closing the dialog while a tool runs asks the tool to stop, as Cancel does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog &dialog_;
    TPPreferences &preferences_;
    QVBoxLayout *layout_;
    int executePage_ = -1;
    bool running_ = false;
};

} // namespace vx
