#pragma once

// Edit controls that answer the program's standard edit actions (Cut, Copy, Paste, Delete,
// Select All) while they have the focus, and a memo with an overwrite mode.

#include <QComboBox>
#include <QPlainTextEdit>

class QAction;

namespace vx {

enum class TEditAction { None, Undo, Cut, Copy, Paste, Delete, SelectAll };

// Which standard edit action an action is, by its component name ("aECut" ...).
TEditAction StandardEditAction(const QAction *action);

// A control that serves standard edit actions itself.
class TEditActionTarget {
public:
    virtual ~TEditActionTarget() = default;
    // True when the control carried the action out.
    virtual bool ExecuteAction(QAction *action) = 0;
    // True when the control decided the action's enabled state.
    virtual bool UpdateAction(QAction *action) = 0;
};

// Offer the action to the control that has the focus; false when it did not take it.
bool ExecuteEditAction(QAction *action);
bool UpdateEditAction(QAction *action);

class TComboBox_Ext : public QComboBox, public TEditActionTarget {
public:
    explicit TComboBox_Ext(QWidget *parent = nullptr) : QComboBox(parent) {}

    virtual void CopyToClipboard();
    virtual void PasteFromClipboard();

    bool ExecuteAction(QAction *action) override;
    bool UpdateAction(QAction *action) override;

private:
    QString SelectedText() const;
    void DeleteSelection();
};

class TMemo_Ext : public QPlainTextEdit, public TEditActionTarget {
public:
    explicit TMemo_Ext(QWidget *parent = nullptr) : QPlainTextEdit(parent) {}

    // False: typing replaces the character at the caret.
    bool InsertMode() const { return !overwriteMode(); }
    void SetInsertMode(bool insert) { setOverwriteMode(!insert); }

    // Cut, Copy, Paste, Delete and Select All on the selection, enabled as it allows.
    bool ExecuteAction(QAction *action) override;
    bool UpdateAction(QAction *action) override;
};

} // namespace vx
