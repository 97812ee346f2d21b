/*
 * Routes the standard edit actions to whichever control has the focus. An action is recognised by
 * its object name; the two free functions look up the focused widget and hand it the action if it
 * is a TEditActionTarget. A false result means that nobody took the action, so the caller can deal
 * with it otherwise. Executing and updating are separate paths: the first changes text or
 * clipboard, the second only sets the action's enabled state.
 */
#include "settings/forms/StdCtrls_Ext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>

namespace vx {

using namespace Qt::StringLiterals;

TEditAction StandardEditAction(const QAction *action)
{
    if (!action)
        return TEditAction::None;
    static const struct {
        QStringView name;
        TEditAction kind;
    } names[] = {
        {u"aEUndo", TEditAction::Undo},     {u"aECut", TEditAction::Cut},
        {u"aECopy", TEditAction::Copy},     {u"aEPaste", TEditAction::Paste},
        {u"aEDelete", TEditAction::Delete}, {u"aESelectAll", TEditAction::SelectAll},
    };
    // The match is exact and case-sensitive, so renaming an action object disconnects it from
    // these controls.
    const QString name = action->objectName();
    for (const auto &entry : names) {
        if (name == entry.name)
            return entry.kind;
    }
    return TEditAction::None;
}

bool ExecuteEditAction(QAction *action)
{
    // A cross-cast from QWidget to an unrelated base, hence dynamic_cast; it gives null both when
    // no widget has the focus and when the focused one is of another kind.
    auto *target = dynamic_cast<TEditActionTarget *>(QApplication::focusWidget());
    return target && target->ExecuteAction(action);
}

bool UpdateEditAction(QAction *action)
{
    auto *target = dynamic_cast<TEditActionTarget *>(QApplication::focusWidget());
    return target && target->UpdateAction(action);
}

namespace {
bool ClipboardHasText()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}
} // namespace

QString TComboBox_Ext::SelectedText() const
{
    // A combo box that is not editable has no line edit and so counts as having no selection.
    return lineEdit() ? lineEdit()->selectedText() : QString();
}

void TComboBox_Ext::DeleteSelection()
{
    // Without a selection del() would remove the character after the cursor, so the check is
    // needed.
    if (lineEdit() && lineEdit()->hasSelectedText())
        lineEdit()->del();
}

void TComboBox_Ext::CopyToClipboard() { QApplication::clipboard()->setText(SelectedText()); }

void TComboBox_Ext::PasteFromClipboard()
{
    if (lineEdit() && ClipboardHasText())
        lineEdit()->insert(QApplication::clipboard()->text());
}

bool TComboBox_Ext::ExecuteAction(QAction *action)
{
    switch (StandardEditAction(action)) {
    case TEditAction::Cut:
        // Copying comes first, since the selection is gone after the deletion. The call is
        // virtual, so an override of CopyToClipboard also changes what Cut does.
        CopyToClipboard();
        DeleteSelection();
        return true;
    case TEditAction::Copy:
        CopyToClipboard();
        return true;
    case TEditAction::Paste:
        PasteFromClipboard();
        return true;
    case TEditAction::Delete:
        DeleteSelection();
        return true;
    // Undo, Select All and unknown actions are left to the caller.
    default:
        return false;
    }
}

bool TComboBox_Ext::UpdateAction(QAction *action)
{
    const TEditAction kind = StandardEditAction(action);
    // Returning false leaves the action's enabled state untouched.
    if (kind == TEditAction::None || !hasFocus())
        return false;
    switch (kind) {
    case TEditAction::Cut:
    case TEditAction::Copy:
    case TEditAction::Delete:
        action->setEnabled(!SelectedText().isEmpty());
        return true;
    case TEditAction::Paste:
        action->setEnabled(isEditable() && ClipboardHasText());
        return true;
    default:
        return false;
    }
}

bool TMemo_Ext::ExecuteAction(QAction *action)
{
    switch (StandardEditAction(action)) {
    case TEditAction::Cut:
        cut();
        return true;
    case TEditAction::Copy:
        copy();
        return true;
    case TEditAction::Paste:
        paste();
        return true;
    case TEditAction::Delete:
        // An edit through the text cursor is not stopped by the read-only state, so it is checked
        // here. The action counts as handled either way.
        if (!isReadOnly())
            textCursor().removeSelectedText();
        return true;
    case TEditAction::SelectAll:
        selectAll();
        return true;
    default:
        return false;
    }
}

bool TMemo_Ext::UpdateAction(QAction *action)
{
    const TEditAction kind = StandardEditAction(action);
    // Undo is turned down here just as ExecuteAction does, so its state is for the caller to set.
    if (kind == TEditAction::None || kind == TEditAction::Undo || !hasFocus())
        return false;
    const bool selection = textCursor().hasSelection();
    switch (kind) {
    case TEditAction::Cut:
    case TEditAction::Delete:
        action->setEnabled(selection && !isReadOnly());
        return true;
    case TEditAction::Copy:
        // Copy changes nothing in the memo, so unlike Cut it stays enabled when read-only.
        action->setEnabled(selection);
        return true;
    case TEditAction::Paste:
        action->setEnabled(!isReadOnly() && ClipboardHasText());
        return true;
    case TEditAction::SelectAll:
        action->setEnabled(!document()->isEmpty());
        return true;
    default:
        return false;
    }
}

} // namespace vx
