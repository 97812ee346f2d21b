/*
 * Runs the search actions against one Scintilla editor. ExecuteAction puts this object's handlers
 * into the action's dialog and opens it; the dialog's buttons then call Find, Replace or
 * ReplaceAll, and closing it restores the former handlers. Find records the search and the byte
 * range it hit, and HitSelected compares that record with the editor's selection to decide whether
 * the next step continues or starts afresh. Find next works without an open dialog, as
 * searchedWith_ outlasts the borrowing.
 */
#include "app/editor/EditorSearch.h"

#include "app/base/FindDialog.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>

namespace vx {

TEditorSearch::TEditorSearch(QsciScintilla &editor, bool replaces) : editor_(editor), replaces_(replaces) {}

// The borrowed dialog's handlers capture this object, so they must be taken out before it goes.
TEditorSearch::~TEditorSearch() { GiveBack(); }

// Asks the editor at each call, because its read-only state can change after construction.
bool TEditorSearch::Writable() const { return replaces_ && !editor_.isReadOnly(); }

bool TEditorSearch::ExecuteAction(QAction *action)
{
    if (!action)
        return false;
    const QString name = action->objectName();
    auto *main = qobject_cast<TMainAction *>(action);
    if (name == QLatin1String("aSSearchFind") || name == QLatin1String("aSSearchReplace")) {
        // A replace that is not allowed still counts as taken, so the caller does not offer the
        // action elsewhere.
        if (name == QLatin1String("aSSearchReplace") && !Writable())
            return true;
        if (main && main->Dialog) {
            // The handlers have to be in place before the dialog runs, since its buttons call
            // them.
            Borrow(*main->Dialog);
            main->Dialog->Execute();
        }
        return true;
    }
    if (name == QLatin1String("aSSearchNext")) {
        const TFindDialog *dialog = NextDialog(main);
        if (!dialog)
            return true;
        const TSearch search{dialog->FindText(), dialog->Options()};
        if (!search.text.isEmpty() && !Find(search))
            NotFound(search.text);
        return true;
    }
    return false;
}

bool TEditorSearch::UpdateAction(QAction *action)
{
    if (!action)
        return false;
    const QString name = action->objectName();
    const bool text = editor_.length() > 0;
    if (name == QLatin1String("aSSearchFind")) {
        action->setEnabled(text);
        return true;
    }
    if (name == QLatin1String("aSSearchReplace")) {
        action->setEnabled(text && Writable());
        return true;
    }
    if (name == QLatin1String("aSSearchNext")) {
        const TFindDialog *dialog = NextDialog(qobject_cast<TMainAction *>(action));
        action->setEnabled(text && dialog && !dialog->FindText().isEmpty());
        return true;
    }
    return false;
}

const TFindDialog *TEditorSearch::NextDialog(const TMainAction *next) const
{
    // This pointer clears itself when the dialog is destroyed, and then the find action's dialog
    // is used.
    if (searchedWith_)
        return searchedWith_;
    return next && next->SearchFind ? next->SearchFind->Dialog : nullptr;
}

void TEditorSearch::Borrow(TFindDialog &dialog)
{
    // Handlers are saved only when the dialog changes. Saving them again from a dialog already
    // borrowed would store this object's own lambdas, and GiveBack would then leave them in the
    // dialog.
    if (dialog_ != &dialog) {
        GiveBack();
        savedOnFind_ = dialog.OnFind;
        savedOnClose_ = dialog.OnClose;
        savedOnShow_ = dialog.OnShow;
        savedOnReplace_ = dialog.OnReplace;
        savedOnReplaceAll_ = dialog.OnReplaceAll;
        dialog_ = &dialog;
    }
    searchedWith_ = &dialog;
    dialog.OnShow = nullptr;
    dialog.OnFind = [this](TFindDialog &d) {
        const TSearch search{d.FindText(), d.Options()};
        if (!Find(search))
            NotFound(search.text);
    };
    dialog.OnReplace = [this](TFindDialog &d) { Replace(d); };
    dialog.OnReplaceAll = [this](TFindDialog &d) { ReplaceAll(d); };
    dialog.OnClose = [this](TFindDialog &) { GiveBack(); };
}

// Safe to call twice: the second call finds dialog_ null. It is also null when the dialog was
// destroyed first, and then there is nothing to restore.
void TEditorSearch::GiveBack()
{
    if (TFindDialog *dialog = dialog_) {
        dialog->OnFind = std::move(savedOnFind_);
        dialog->OnClose = std::move(savedOnClose_);
        dialog->OnShow = std::move(savedOnShow_);
        dialog->OnReplace = std::move(savedOnReplace_);
        dialog->OnReplaceAll = std::move(savedOnReplaceAll_);
    }
    dialog_ = nullptr;
}

// Text, options and both ends of the selection must match, so moving the caret or changing an
// option makes the next search a new one.
bool TEditorSearch::HitSelected(const TSearch &search) const
{
    return searched_ && last_ == search && editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART) == hitStart_
        && editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND) == hitEnd_;
}

bool TEditorSearch::Find(const TSearch &search)
{
    if (search.text.isEmpty())
        return false;
    const bool re = search.options & frRegularExpression, cs = search.options & frMatchCase,
               wo = search.options & frWholeWord, forward = search.options & frDown;
    // Must be asked before searching, because the search moves the selection.
    const bool continued = HitSelected(search);
    bool found = false;
    if (search.options & frSelection) {
        // Within the selection: the editor keeps the range while the hits follow each other.
        found = continued ? editor_.findNext()
                          : editor_.findFirstInSelection(search.text, re, cs, wo, forward, true, false, re);
    } else {
        // From the caret: after the selection going down, before it going up.
        long from = editor_.SendScintilla(forward ? QsciScintilla::SCI_GETSELECTIONEND : QsciScintilla::SCI_GETSELECTIONSTART);
        // Anchor and caret are kept apart, so that restoring them also restores the direction in
        // which the user selected.
        const long anchor = editor_.SendScintilla(QsciScintilla::SCI_GETANCHOR);
        const long caret = editor_.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        for (int attempt = 0; attempt < 2; ++attempt) {
            int line = 0, index = 0;
            // findFirst wants a line and a character index, while the Scintilla messages give byte
            // positions.
            editor_.lineIndexFromPosition(int(from), &line, &index);
            found = editor_.findFirst(search.text, re, cs, wo, false, forward, line, index, true, false, re);
            const long start = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
            const long end = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
            // An empty match where the search starts (the caret, or the last hit) would show
            // nothing and be found for ever: step over it.
            if (!found || start != end || start != from)
                break;
            // With the caret at 5 and an empty match at 5..5, the second attempt starts at 6 in
            // plain ASCII text. An empty match at 6..6 is then accepted, as the loop ends with
            // found still true.
            const long next = editor_.SendScintilla(forward ? QsciScintilla::SCI_POSITIONAFTER : QsciScintilla::SCI_POSITIONBEFORE,
                                                    static_cast<unsigned long>(from));
            // No further character in this direction: the start or end of the text is reached, and
            // the search counts as a miss.
            if (next == from) {
                found = false;
                break;
            }
            from = next;
        }
        // A miss leaves the selection as it was, also after an empty match was stepped over.
        if (!found)
            editor_.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    }
    last_ = search;
    searched_ = true;
    if (found) {
        hitStart_ = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        hitEnd_ = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    } else {
        // No selection has these positions, so after a miss HitSelected is false and a repeated
        // search starts anew.
        hitStart_ = hitEnd_ = -1;
    }
    return found;
}

// When the selection is not the current hit, nothing is replaced and the call just finds, so the
// user sees a hit before it is changed.
void TEditorSearch::Replace(TFindDialog &dialog)
{
    const TSearch search{dialog.FindText(), dialog.Options()};
    if (!Writable() || search.text.isEmpty())
        return;
    // The hit shown is replaced; then the next one is shown.
    if (HitSelected(search)) {
        editor_.replace(dialog.ReplaceText());
        // The selection now covers the inserted text: "cat" at 10..13 replaced by "mouse" gives
        // 10..15. Recording this as the hit lets Find continue from there; in a selection search
        // it would otherwise take the replacement as the whole range.
        hitStart_ = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        hitEnd_ = editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
    }
    if (!Find(search))
        NotFound(search.text);
}

// Covers the whole text or the selection, whatever the caret and the chosen direction. It works on
// Scintilla's target range, so the selection does not jump from match to match.
void TEditorSearch::ReplaceAll(TFindDialog &dialog)
{
    const TSearch search{dialog.FindText(), dialog.Options()};
    if (!Writable() || search.text.isEmpty())
        return;
    const bool re = search.options & frRegularExpression;
    int flags = 0;
    if (search.options & frMatchCase)
        flags |= QsciScintilla::SCFIND_MATCHCASE;
    if (search.options & frWholeWord)
        flags |= QsciScintilla::SCFIND_WHOLEWORD;
    if (re)
        flags |= QsciScintilla::SCFIND_REGEXP | QsciScintilla::SCFIND_CXX11REGEX;
    const bool inSelection = search.options & frSelection;
    const long first = inSelection ? editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART) : 0;
    long to = inSelection ? editor_.SendScintilla(QsciScintilla::SCI_GETSELECTIONEND)
                          : editor_.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    // The messages below take lengths in bytes, so they are measured on the UTF-8 form and not on
    // the QString.
    const QByteArray find = search.text.toUtf8(), replacement = dialog.ReplaceText().toUtf8();
    editor_.SendScintilla(QsciScintilla::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
    int count = 0;
    long from = first;
    // One undo step for all of them.
    editor_.beginUndoAction();
    while (from <= to) {
        editor_.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        const long at = editor_.SendScintilla(QsciScintilla::SCI_SEARCHINTARGET,
                                              static_cast<unsigned long>(find.size()), find.constData());
        if (at < 0)
            break;
        const long matchEnd = editor_.SendScintilla(QsciScintilla::SCI_GETTARGETEND);
        // The regular expression form also fills in group references such as \1 in the
        // replacement.
        const long length = editor_.SendScintilla(re ? QsciScintilla::SCI_REPLACETARGETRE : QsciScintilla::SCI_REPLACETARGET,
                                                  static_cast<unsigned long>(replacement.size()), replacement.constData());
        ++count;
        // The end of the range moves with the text. Replacing 3..4 by three bytes gives length 3,
        // so to grows by 2 and from becomes 6; the inserted text is not searched again.
        to += length - (matchEnd - at);
        from = at + length;
        if (matchEnd == at) {
            // An empty match: the next search starts one character on.
            if (from >= to)
                break;
            // Without this step an empty match would be found at the same place for ever. With
            // from 0, to 2 and a one-byte replacement, to becomes 3 and from 1, then 2 after the
            // step.
            from = editor_.SendScintilla(QsciScintilla::SCI_POSITIONAFTER, static_cast<unsigned long>(from));
        }
    }
    editor_.endUndoAction();
    // The text has changed under the recorded positions, so the next search must not continue from
    // them.
    searched_ = false;
    hitStart_ = hitEnd_ = -1;
    // The same stretch is selected again at its new length, ready for another replacement within
    // it.
    if (inSelection)
        editor_.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(first), to);
    if (count == 0)
        NotFound(search.text);
}

void TEditorSearch::NotFound(const QString &text)
{
    if (OnSearchNotFound) {
        OnSearchNotFound(text);
        return;
    }
    // The translated texts come from the preferences; without program services a fixed English
    // message is used.
    if (TProgramServices *main = ProgramServices()) {
        TPPreferences &prefs = main->Preferences();
        MsgBox(prefs.LoadStr(533, text), prefs.LoadStr(43), MB_OK | MB_ICONINFORMATION);
    } else {
        MsgBox(QStringLiteral("Cannot find \"%1\"").arg(text), QString(), MB_OK | MB_ICONINFORMATION);
    }
}

} // namespace vx
