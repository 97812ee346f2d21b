#pragma once

// An editor dialog whose Execute runs the test's script: each call fills the working copy as
// the test says and answers OK (true) or Cancel (false). Registered under its form name for
// the test's life.

#include "app/base/DialogRegistry.h"

#include <QDialog>

#include <functional>
#include <utility>

namespace vx::test {

template <class Interface> class ScriptedDialog : public QDialog, public Interface {
public:
    // call: 1 for the first Execute of the test.
    using Step = std::function<bool(Interface &dialog, int call)>;

    bool Execute() override
    {
        ++Calls;
        return Script ? Script(*this, Calls) : false;
    }

    Step Script;
    int Calls = 0;
};

// Registers the dialog under name; the registry frees it when the guard goes.
template <class Interface> class ScriptedDialogGuard {
public:
    ScriptedDialogGuard(const QString &name, typename ScriptedDialog<Interface>::Step script) : name_(name)
    {
        RegisterDialog(name_, [this, script = std::move(script)]() -> QDialog * {
            dialog_ = new ScriptedDialog<Interface>;
            dialog_->Script = script;
            return dialog_;
        });
    }
    ~ScriptedDialogGuard() { UnregisterDialog(name_); }
    ScriptedDialogGuard(const ScriptedDialogGuard &) = delete;
    ScriptedDialogGuard &operator=(const ScriptedDialogGuard &) = delete;

    // How often the window ran it.
    int Calls() const { return dialog_ ? dialog_->Calls : 0; }

private:
    QString name_;
    ScriptedDialog<Interface> *dialog_ = nullptr;
};

} // namespace vx::test
