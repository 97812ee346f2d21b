/*
 * A Scintilla text pane for the log, wrapped in a few calls to append, clear and read it.
 */
#pragma once

// Placeholder until the log pane lands.

#include <Qsci/qsciscintilla.h>

namespace vx {

class TPPreferences;

class TLogMemo : public QsciScintilla {
public:
    // Read-only stops typing, while QScintilla's own append() and clear() still change the text.
    explicit TLogMemo(QWidget *parent = nullptr) : QsciScintilla(parent) { setReadOnly(true); }
    void ApplyPreferences(const TPPreferences &) {}
    int LineLimit = 200;
    void Append(const QString &text) { append(text); }
    void Flush() {}
    void Clear() { clear(); }
    // A selection wins; without one the whole text is returned.
    QString SelectedOrAllText() { return hasSelectedText() ? selectedText() : text(); }
};

} // namespace vx
