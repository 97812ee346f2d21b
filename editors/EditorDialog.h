#pragma once

// The base of the object editors: one order for every show (load under a guard, modal loop,
// the focused control's leave handler, checks, store, size), the OK rule after each change the
// user makes, and a record of which controls the user changed, so that an existing object is
// written back only where it was edited.

#include "settings/forms/Forms_Ext.h"

#include <QHash>
#include <QSet>

#include <functional>

class QBoxLayout;
class QDialogButtonBox;
class QPushButton;

namespace vx {

class TPPreferences;
class TPWindow;

class TEditorDialog : public TDialogForm_Ext {
    Q_OBJECT
public:
    // Shows the dialog modally; true on OK.
    bool RunModal();
    void done(int result) override;

    QPushButton *FBHelp;
    QPushButton *FBOk;
    QPushButton *FBCancel;
    QDialogButtonBox *Buttons;

    // Whether the user changed the control since the show.
    bool Touched(const QWidget *control) const { return touched_.contains(control); }

protected:
    // sizeSection: where a sizeable dialog keeps its size; none for a fixed one.
    TEditorDialog(TPPreferences &preferences, QWidget *parent, TPWindow *sizeSection);

    TPPreferences &Preferences() const { return preferences_; }
    // The Help, OK and Cancel buttons under the content.
    void AddButtons(QBoxLayout *layout);
    // The designed size, which is also the least; a stored size at least as large wins.
    void SetDesignSize(int width, int height);

    // The show: the working copy into the controls. Runs under the loading guard.
    virtual void Load() = 0;
    // The editor's OK rule over its controls.
    virtual bool OkAllowed() = 0;
    // After each run of the OK rule (pages that depend on the input).
    virtual void AfterCheck() {}
    // On OK, after the leave handlers: false keeps the dialog open.
    virtual bool Validate() { return true; }
    // On OK: the controls into the working copy.
    virtual void Store() = 0;
    // After every close, once hidden.
    virtual void Finish(bool accepted) { Q_UNUSED(accepted); }

    // The control's changes outside loading mark it touched and run the OK rule.
    void Watch(QWidget *control);
    // A change the user made without a control (a list edited through its actions).
    void Touch(QWidget *control);
    // Runs when the control loses the focus, and on OK when it has the focus.
    void OnLeave(QWidget *control, std::function<void()> handler);
    void CheckOk();
    bool Loading() const { return loading_; }
    // While it lives, changes made by code count as loading.
    class TQuiet {
    public:
        explicit TQuiet(TEditorDialog &dialog) : dialog_(dialog), was_(dialog.loading_) { dialog_.loading_ = true; }
        ~TQuiet() { dialog_.loading_ = was_; }
        TQuiet(const TQuiet &) = delete;
        TQuiet &operator=(const TQuiet &) = delete;

    private:
        TEditorDialog &dialog_;
        bool was_;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    void CMChangePreferences() override;

private:
    void Changed(QWidget *control);

    TPPreferences &preferences_;
    TPWindow *sizeSection_;
    int designWidth_ = 0, designHeight_ = 0;
    bool loading_ = false;
    QSet<const QWidget *> touched_;
    QHash<QWidget *, std::function<void()>> leave_;
};

} // namespace vx
