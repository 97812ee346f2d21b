#pragma once

// The base of the program's forms: every form starts with the system's message font, its
// status bars with the status font, and each reloads its texts and looks when the preferences
// change (CM_CHANGEPREFERENCES).

#include "settings/Messages.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace vx {

// The font of the form from the system's font description: family, size, fixed pitch when the
// description has it, italic, underline and strike-out; the weight is not taken, so a bold
// description gives a plain font.
void LogFontToFont(QFont &font, const QFont &description);
// A status bar gets the font and becomes 8 pixels taller than its characters; any other
// control passes it on to its child controls.
void SetStatusBarFont(QWidget *control, const QFont &description);

// What every form shares, whatever Qt widget class it is built on.
class TForm_ExtBase {
public:
    TForm_ExtBase(const TForm_ExtBase &) = delete;
    TForm_ExtBase &operator=(const TForm_ExtBase &) = delete;

    QWidget *FormWidget() const { return widget_; }

    // Called when the form's window is activated or deactivated; the main window calls them
    // as well around modal dialogs.
    virtual void Activate() {}
    virtual void Deactivate() {}
    // Whether the form may close now; asked before it closes, and by the main window of every
    // client window before any of them closes.
    virtual bool CloseQuery() { return true; }

protected:
    explicit TForm_ExtBase(QWidget *widget);
    virtual ~TForm_ExtBase();

    // Reload every text from the language and apply fonts, colours and options.
    virtual void CMChangePreferences() {}
    // The system fonts changed (or the form is new): apply the message and status fonts.
    virtual void CMSysFontChanged();

    // Routes the form messages; true when the event was one of them.
    bool HandleFormEvent(QEvent *event);

private:
    QWidget *widget_;
};

// Every live form in creation order.
QList<QWidget *> AllForms();
// Sends CM_CHANGEPREFERENCES to first (when it is a form), then to every other form.
void BroadcastChangePreferences(QWidget *first = nullptr);

template <class Base> class TForm_ExtOf : public Base, public TForm_ExtBase {
public:
    explicit TForm_ExtOf(QWidget *parent = nullptr, Qt::WindowFlags flags = {})
        : Base(parent, flags), TForm_ExtBase(this)
    {
        // Posted, so it arrives once the derived form is complete.
        PostMessage(this, CM_SYSFONTCHANGED);
    }

protected:
    bool event(QEvent *event) override
    {
        if (HandleFormEvent(event))
            return true;
        return Base::event(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
        Base::closeEvent(event);
    }
};

using TForm_Ext = TForm_ExtOf<QWidget>;
using TDialogForm_Ext = TForm_ExtOf<QDialog>;
using TMainForm_Ext = TForm_ExtOf<QMainWindow>;

} // namespace vx
