#pragma once

// The names the SQL editor's completion box offers at the caret: keywords, the databases and
// their tables, views, routines and triggers, and a table's keys, fields and foreign keys, as the
// model holds them.

#include <QString>
#include <QStringList>

class QsciScintilla;

namespace vx {

class TCConnection;

// The editor around the caret, in UTF-16 units.
struct TSQLCompletionContext {
    // The text before the caret, at most SQLCompletionWindow bytes of it from a line start.
    QString Text;
    // The caret's offset in Text (its end when taken from an editor).
    int Caret = 0;
    // The caret is at the very start of the document.
    bool AtDocumentStart = false;
    // The highlighter's style at the word start (of the character before the caret when no word
    // is typed yet).
    int WordStyle = 0;
    // The navigator's selected database and the table most recently selected there.
    QString SelectedDatabase;
    QString LastTable;
    // Only what the model holds already: the connection runs a statement, and asking the server
    // for a list now would abandon it.
    bool CachedOnly = false;
};

struct TSQLCompletion {
    // Sorted without regard to case; empty when nothing is to be offered.
    QStringList Items;
    // The word the items replace: its start in the context's Text and the part typed so far.
    int WordStart = 0;
    QString Prefix;
};

// How far before the caret completion looks, in UTF-8 bytes of the editor.
inline constexpr int SQLCompletionWindow = 64 * 1024;

// The start of the word that ends at position in text (back over letters, digits, "_" and "$").
int SQLWordStart(const QString &text, int position);

// The caret's surroundings in the editor; the databases are left for the caller.
TSQLCompletionContext SQLCompletionContext(QsciScintilla &editor);

// The items for that context. Failures to read a table's definition leave its names out.
TSQLCompletion SQLCompletionItems(TCConnection *connection, const TSQLCompletionContext &context);

} // namespace vx
