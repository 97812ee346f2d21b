#pragma once

// Find, replace and find next of the main window's search actions in one editor, with the
// editor's own search. The editor borrows the actions' dialogs while it searches and gives
// them back when they close or the editor goes.

#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QsciScintilla;

namespace vx {

class TFindDialog;
class TMainAction;

class TEditorSearch {
public:
    // A read-only editor (the log) finds but never replaces.
    TEditorSearch(QsciScintilla &editor, bool replaces);
    ~TEditorSearch();
    TEditorSearch(const TEditorSearch &) = delete;
    TEditorSearch &operator=(const TEditorSearch &) = delete;

    // For aSSearchFind, aSSearchReplace and aSSearchNext: true when it took the action.
    bool ExecuteAction(QAction *action);
    bool UpdateAction(QAction *action);

    // Raised when a search finds nothing; without it a message box says so.
    std::function<void(const QString &text)> OnSearchNotFound;

private:
    struct TSearch {
        QString text;
        int options = 0;
        bool operator==(const TSearch &) const = default;
    };

    void Borrow(TFindDialog &dialog);
    void GiveBack();
    bool Find(const TSearch &search);
    void Replace(TFindDialog &dialog);
    void ReplaceAll(TFindDialog &dialog);
    void NotFound(const QString &text);
    // Whether the editor's selection is the last hit of this search.
    bool HitSelected(const TSearch &search) const;
    // The dialog find next reads: the one searched with last, else the find action's.
    const TFindDialog *NextDialog(const TMainAction *next) const;
    bool Writable() const;

    QsciScintilla &editor_;
    const bool replaces_;
    QPointer<TFindDialog> dialog_;
    // The dialog of the last search here: find next repeats what it holds now.
    QPointer<TFindDialog> searchedWith_;
    std::function<void(TFindDialog &)> savedOnFind_, savedOnClose_, savedOnShow_, savedOnReplace_, savedOnReplaceAll_;
    // The last search and its hit (byte positions), for find next and replace.
    TSearch last_;
    bool searched_ = false;
    long hitStart_ = -1, hitEnd_ = -1;
};

} // namespace vx
