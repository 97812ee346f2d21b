/*
 * Works out what to offer while SQL is typed. SQLCompletionContext takes a bounded piece of text
 * before the caret from the editor, with the highlighter's style at the word. SQLCompletionItems
 * uses only that snapshot and the connection's model, never the editor: it finds the statement and
 * any qualifier before the word, collects names and filters them by the typed prefix. TModelReader
 * stands between it and the model, so that a cached-only request uses just what is already loaded.
 */
#include "app/editor/SQLCompletion.h"

#include "access/Errors.h"
#include "access/SQLUtils.h"
#include "app/editor/MainHighlighter.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Field.h"
#include "model/ForeignKey.h"
#include "model/Index.h"
#include "model/Routines.h"
#include "model/Tables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace vx {

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The word's style decides, because quotes and comment marks may lie before the text window.
// Variables count as well: no list here holds their names.
bool IsNoCompletionStyle(int style)
{
    switch (style) {
    case TMainHighlighter::Comment:
    case TMainHighlighter::CommentLine:
    case TMainHighlighter::String:
    case TMainHighlighter::SqString:
    case TMainHighlighter::DqString:
    case TMainHighlighter::Variable:
    case TMainHighlighter::SystemVariable:
    case TMainHighlighter::KnownSystemVariable:
        return true;
    default:
        return false;
    }
}

// The name that ends at end: a back-quoted one (doubled quotes inside) or a plain word; start
// receives where it begins.
QString NameBefore(const QString &text, int end, int &start)
{
    // The quotes stay in the result, for the caller to unescape. For "`a``b`" the search from the
    // end meets the quote at 3, sees another at 2, takes the two as one escaped quote and goes on
    // to the opening one at 0.
    if (end > 0 && text[end - 1] == u'`') {
        qsizetype quote = end - 1;
        for (;;) {
            // The test for 0 is needed because lastIndexOf reads a start of -1 as the last
            // character and would search the whole text again.
            const qsizetype open = quote > 0 ? text.lastIndexOf(u'`', quote - 1) : -1;
            if (open < 0) {
                // No opening quote within reach: the name is what the window holds.
                start = 0;
                return text.left(end);
            }
            if (open > 0 && text[open - 1] == u'`') {
                quote = open - 1;
                continue;
            }
            start = int(open);
            return text.mid(open, end - open);
        }
    }
    start = SQLWordStart(text, end);
    return text.mid(start, end - start);
}

// Model look-ups that send a statement only when that is allowed.
class TModelReader {
public:
    TModelReader(TCConnection *connection, bool cachedOnly) : connection_(connection), cachedOnly_(cachedOnly) {}

    // Null for an unknown or empty name, without a connection, or when the list would have to be
    // loaded in cached-only mode; callers treat these cases alike.
    TCDatabase *Database(const QString &name) const
    {
        if (!connection_ || !connection_->Databases || name.isEmpty()
            || (cachedOnly_ && !connection_->Databases->Loaded()))
            return nullptr;
        return connection_->DatabaseByName(name);
    }

    void AddDatabaseNames(QStringList &items) const
    {
        if (!connection_ || !connection_->Databases || (cachedOnly_ && !connection_->Databases->Loaded()))
            return;
        const int count = connection_->Databases->Count();
        for (int i = 0; i < count; ++i)
            items.append(connection_->Databases->GetDatabase(i)->Name);
    }

    bool HasTables(TCDatabase *database) const
    {
        return database->Tables && (!cachedOnly_ || database->Tables->Loaded());
    }

    void AddTableNames(TCDatabase *database, QStringList &items) const
    {
        if (!HasTables(database))
            return;
        const int count = database->Tables->GetCount();
        for (int i = 0; i < count; ++i)
            items.append(database->Tables->GetTable(i)->Name);
    }

    void AddRoutineAndTriggerNames(TCDatabase *database, QStringList &items) const
    {
        if (database->Routines && (!cachedOnly_ || database->Routines->Loaded())) {
            const int count = database->Routines->Count();
            for (int i = 0; i < count; ++i)
                items.append(database->Routines->GetRoutine(i)->Name);
        }
        if (database->Triggers && (!cachedOnly_ || database->Triggers->Loaded())) {
            const int count = database->Triggers->Count();
            for (int i = 0; i < count; ++i)
                items.append(database->Triggers->GetTrigger(i)->Name);
        }
    }

    TCBaseTable *BaseTable(TCDatabase *database, const QString &name) const
    {
        return database && !name.isEmpty() && HasTables(database) ? database->BaseTableByName(name) : nullptr;
    }

    // The named keys, the fields and the foreign keys; nothing when the definition cannot be
    // read (or, without statements, is not at hand).
    void AddTableParts(TCBaseTable *table, QStringList &items) const
    {
        // A definition already parsed, or whose source is at hand, needs no statement.
        if (cachedOnly_ && !table->Parsed && table->SourceText.isEmpty())
            return;
        // Collected apart from items, so that a failure halfway adds no partial list of names.
        QStringList parts;
        // Has to be paired with EndSilent; the catch lies between them, so a database error still
        // reaches it. The connection needs no null test, since a table can only come from a
        // database found through it.
        connection_->BeginSilent(false);
        try {
            const TCFields *fields = table->GetFields();
            if (fields && fields->GetCount() > 0) {
                for (int i = 0; i < table->Indices->GetCount(); ++i) {
                    const TCIndex *index = table->Indices->GetIndex(i);
                    if (!index->Primary && !index->Name.isEmpty())
                        parts.append(index->Name);
                }
                for (int i = 0; i < fields->GetCount(); ++i)
                    parts.append(fields->GetField(i)->Name);
                if (const TCForeignKeys *keys = table->GetForeignKeys())
                    for (int i = 0; i < keys->GetCount(); ++i)
                        parts.append(keys->GetForeignKey(i)->Name);
            }
        } catch (const EDatabaseError &) {
            // A definition that cannot be read or parsed only leaves its names out of the list.
            parts.clear();
        }
        connection_->EndSilent();
        items += parts;
    }

private:
    TCConnection *connection_;
    bool cachedOnly_;
};

} // namespace

// Index where the word ending at position begins: 7 for "SELECT na" at 9. Without a word character
// before it, position itself is returned, clamped to the text.
int SQLWordStart(const QString &text, int position)
{
    int start = std::clamp(position, 0, int(text.size()));
    while (start > 0 && IsWordChar(text[start - 1]))
        --start;
    return start;
}

TSQLCompletionContext SQLCompletionContext(QsciScintilla &editor)
{
    TSQLCompletionContext context;
    const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    context.AtDocumentStart = caret == 0;

    // From a line start at most the window before the caret; inside a longer line, from the
    // first whole character.
    long start = std::max(0L, caret - SQLCompletionWindow);
    const long line = editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
    if (editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line) < start) {
        // On the last line caret + 1 stands for "no next line", so that the test below fails and
        // start stays inside the line.
        const long next = line + 1 < editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)
                              ? editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1)
                              : caret + 1;
        if (next <= caret)
            start = next;
        // Bytes of the form 10xxxxxx continue a character; for "é" (C3 A9) a start on A9 moves on
        // by one.
        while (start < caret && (editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, start) & 0xC0) == 0x80)
            ++start;
    }
    const QByteArray bytes = editor.bytes(int(start), int(caret));
    // bytes() hands back the range with a terminating zero.
    context.Text = QString::fromUtf8(bytes.constData(), qstrnlen(bytes.constData(), size_t(bytes.size())));
    context.Caret = int(context.Text.size());

    // The style of the word's first character, or of the character before the caret.
    const int wordStart = SQLWordStart(context.Text, context.Caret);
    // Turns the index back into a byte position: in "é.na" the word starts at index 2, but at byte
    // 3.
    long stylePosition = start + long(QStringView(context.Text).left(wordStart).toUtf8().size());
    // With no word begun there is no first character to ask about, so the one before the caret
    // counts; at the start of the document there is none, and WordStyle keeps its initial value.
    if (wordStart == context.Caret)
        stylePosition = stylePosition > 0
                            ? editor.SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, stylePosition)
                            : -1;
    if (stylePosition >= 0) {
        // Styling runs late: the change arrives before the text is painted.
        const long styled = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
        if (styled <= stylePosition)
            editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, styled, stylePosition + 1);
        context.WordStyle = int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, stylePosition));
    }
    return context;
}

// WordStart and Prefix are filled in even when no items are returned. The result is empty inside
// comments, strings and variables, at the document's start and where no statement is found.
TSQLCompletion SQLCompletionItems(TCConnection *connection, const TSQLCompletionContext &context)
{
    TSQLCompletion result;
    const QString &text = context.Text;
    const int caret = std::clamp(context.Caret, 0, int(text.size()));
    result.WordStart = SQLWordStart(text, caret);
    result.Prefix = text.mid(result.WordStart, caret - result.WordStart);

    if (IsNoCompletionStyle(context.WordStyle) || context.AtDocumentStart)
        return result;
    int statementStart = 0;
    QString statement;
    SQLFindStmt(text, caret, statementStart, statement, false,
                connection ? connection->SessionQuoting() : TSQLQuoting());
    if (statement.isEmpty())
        return result;
    // A dot or back quote before this index is not taken as part of the name at the caret.
    const int lowest = std::max(0, statementStart - 1);

    const TModelReader model(connection, context.CachedOnly);
    const bool inQuotedName = context.WordStyle == TMainHighlighter::QuotedIdentifier;
    int tokenStart = result.WordStart;
    // Steps over the opening quote so that the dot before it is seen: in "`db`.`na" the word
    // starts at 6, the token at 5 and the dot is at 4.
    if (inQuotedName && tokenStart > lowest && text[tokenStart - 1] == u'`')
        --tokenStart;
    QStringList items;
    TCDatabase *selected = model.Database(context.SelectedDatabase);
    TCBaseTable *table = nullptr;

    // Inside back quotes or after a dot only names make sense, so this branch adds no keywords.
    if ((tokenStart > lowest && text[tokenStart - 1] == u'.') || inQuotedName) {
        QString qualifier, outer;
        int qualifierStart = tokenStart;
        if (tokenStart > lowest && text[tokenStart - 1] == u'.') {
            qualifier = NameBefore(text, tokenStart - 1, qualifierStart);
            if (qualifierStart > lowest && text[qualifierStart - 1] == u'.') {
                int outerStart = 0;
                outer = NameBefore(text, qualifierStart - 1, outerStart);
            }
        }
        if (connection) {
            qualifier = connection->UnescapeIdentifier(qualifier);
            outer = connection->UnescapeIdentifier(outer);
        }
        // For "a.b." the database is a and the table b. For "x." alone, x is tried as a database
        // first, whose tables are then listed; if there is none, it is looked up as a table of the
        // selected database.
        TCDatabase *database = model.Database(outer.isEmpty() ? qualifier : outer);
        if (!database)
            database = selected;
        else if (outer.isEmpty())
            model.AddTableNames(database, items);
        table = model.BaseTable(database, qualifier);
    } else {
        items = TMainHighlighter::CompletionWords();
        if (selected) {
            model.AddTableNames(selected, items);
            model.AddRoutineAndTriggerNames(selected, items);
        }
        model.AddDatabaseNames(items);
    }

    // With no table named before the dot, the context's last table supplies the field and key
    // names.
    if (!table)
        table = model.BaseTable(selected, context.LastTable);
    if (table)
        model.AddTableParts(table, items);

    items.removeIf([&result](const QString &item) { return !item.startsWith(result.Prefix, Qt::CaseInsensitive); });
    // A word that is already complete closes the list, even if longer ones match: after "in"
    // nothing is offered, although "INDEX" would fit.
    if (std::any_of(items.cbegin(), items.cend(), [&result](const QString &item) {
            return item.compare(result.Prefix, Qt::CaseInsensitive) == 0;
        }))
        items.clear();
    items.sort(Qt::CaseInsensitive);
    // Only identical spellings are merged, such as "CHAR" from two word lists; "Name" and "NAME"
    // both stay.
    items.removeDuplicates();
    result.Items = items;
    return result;
}

} // namespace vx
