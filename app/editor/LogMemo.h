#pragma once

// The read-only SQL log of a client window: the text the connection's monitor writes, bounded
// to a number of lines.
//
// The log holds lines joined by "\n" with no line break after the last one; a text that ends
// with a line break adds no empty line. Text arrives in bursts (a script sends thousands of
// statements), so appends are queued and shown at most every 100 ms, trimming once per flush.
// The selection signal is QsciScintilla::selectionChanged.

#include "app/editor/EditorSearch.h"
#include "settings/forms/StdCtrls_Ext.h"

#include <Qsci/qsciscintilla.h>

#include <QStringList>
#include <QTimer>

namespace vx {

class TPPreferences;

class TLogMemo : public QsciScintilla, public TEditActionTarget {
    Q_OBJECT
public:
    static constexpr int FlushInterval = 100; // ms

    explicit TLogMemo(QWidget *parent = nullptr);

    // Font (the gutter's too), tab width, the shared highlighter and the line numbers.
    void ApplyPreferences(const TPPreferences &preferences);

    // Lines kept at most; 0 or less keeps all.
    int LineLimit = 200;

    // Queues the text's lines (broken at CR LF, CR or LF, trailing blanks dropped).
    void Append(const QString &text);
    // Shows what is queued now, drops the first lines beyond the limit and, while visible,
    // scrolls to the last line.
    void Flush();
    // Every line gone, the queued ones too.
    void Clear();
    // The lines shown (queued ones not counted).
    int LineCount() const { return lineCount_; }
    // The selection, or the whole log without one; after a flush.
    QString SelectedOrAllText();

    // Find and Find Next while the log has the focus; it is read-only: never Replace. The
    // other edit actions go to the editor's own slots.
    bool ExecuteAction(QAction *action) override { return search_.ExecuteAction(action); }
    bool UpdateAction(QAction *action) override { return search_.UpdateAction(action); }

signals:
    // After each flush that changed the text.
    void Flushed();

private:
    // Runs a change on the read-only document.
    template <class Change> void Modify(Change &&change);

    QStringList pending_;
    int lineCount_ = 0;
    QTimer flushTimer_;
    TEditorSearch search_{*this, false};
};

} // namespace vx
