#pragma once

// An SQL text field with the SQL editor's settings and the shared highlighter: the session
// editor's Autostart and, later, every memo that holds SQL.

#include <Qsci/qsciscintilla.h>

namespace vx {

class TPPreferences;

class TSQLMemo : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSQLMemo(QWidget *parent = nullptr);

    // Font, gutter, indentation, tabs, right edge and current-line colour from the preferences.
    void ApplyPreferences(const TPPreferences &preferences);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool tabAccepted_ = true;
};

} // namespace vx
