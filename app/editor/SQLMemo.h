#pragma once

// An SQL text field with the SQL editor's settings and the shared highlighter: the session
// editor's Autostart and, later, every memo that holds SQL.

#include "app/editor/EditorSearch.h"
#include "settings/forms/StdCtrls_Ext.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>

class QMimeData;

#include <functional>
#include <optional>

namespace vx {

class TPPreferences;

class TSQLMemo : public QsciScintilla, public TEditActionTarget {
    Q_OBJECT
public:
    explicit TSQLMemo(QWidget *parent = nullptr);

    // Font, gutter, indentation, tabs, right edge and current-line colour from the preferences.
    void ApplyPreferences(const TPPreferences &preferences);

    // The text counts UTF-16 units, the editor bytes of UTF-8: 0-based positions both ways.
    qsizetype Utf16Position(qsizetype bytePosition) const;
    qsizetype BytePosition(qsizetype utf16Position) const;
    // Selects length UTF-16 units from start (0-based) and shows them.
    void SelectUtf16(qsizetype start, qsizetype length);
    qsizetype SelectionStartUtf16() const;
    qsizetype CaretUtf16() const;
    // Whether the editor holds no text (without copying it).
    bool Empty() const { return length() == 0; }

    // Replaces the text with bytes in that code page: no undo step, not modified, the caret at
    // the start. UTF-8 goes in as it is, so a big file is copied once.
    void LoadBytes(QByteArrayView bytes, unsigned codePage);

    // The program's Cut, Copy, Paste, Delete, Select All, Undo, Find, Replace and Find Next while
    // the memo has the focus.
    bool ExecuteAction(QAction *action) override;
    bool UpdateAction(QAction *action) override;

    // Drags from other controls: whether one is taken, and its drop.
    std::function<bool(QObject *source)> OnDragOver;
    std::function<void(QObject *source)> OnDragDrop;
    // Drags told by their data (objects dragged from the program's trees and lists, before the
    // source is asked): whether the data is taken, nullopt when it is no such data; its drop.
    std::function<std::optional<bool>(const QMimeData &data, const QObject *source)> OnDataDragOver;
    std::function<void(const QMimeData &data, const QObject *source)> OnDataDrop;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // A drag from another control: the window's handler decides; false leaves it to the editor.
    bool HandleForeignDrag(QDragMoveEvent *event);

    bool tabAccepted_ = true;
    TEditorSearch search_{*this, true};
};

} // namespace vx
