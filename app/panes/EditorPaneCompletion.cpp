// The SQL editor's completion box: names from the model, opened a while after the last change
// or at once with Ctrl+Space, completed with Tab, Enter or an end character.

#include "app/panes/EditorPane.h"

#include "app/base/ActionBinder.h"
#include "app/editor/SQLCompletion.h"
#include "app/editor/SQLMemo.h"
#include "model/Connection.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QGuiApplication>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace vx {

namespace {

// Separators no name holds: Scintilla's defaults (blank and "?") are legal in quoted names.
constexpr char ListSeparator = '\x1e';
constexpr char TypeSeparator = '\x1f';

const TPEditor *EditorSettings(const TActionBinder &actions)
{
    TPPreferences *prefs = actions.Preferences();
    return prefs ? prefs->Editor.get() : nullptr;
}

// The word typed before the caret on its line.
QString TypedPrefix(TSQLMemo &editor)
{
    const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long line = editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
    const long start =
        std::max(editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line), caret - SQLCompletionWindow);
    const QByteArray bytes = editor.bytes(int(start), int(caret));
    const QString text = QString::fromUtf8(bytes.constData(), qstrnlen(bytes.constData(), size_t(bytes.size())));
    return text.mid(SQLWordStart(text, int(text.size())));
}

} // namespace

void TEditorPane::SetupCompletion()
{
    completionTimer_ = new QTimer(this);
    completionTimer_->setSingleShot(true);
    connect(completionTimer_, &QTimer::timeout, this, [this] {
        // Text set by a file or a drop is no typing.
        if (fQuery_->hasFocus())
            FQueryCompletionExecute();
    });
    // The pane goes before the editor, which cancels an open box as it is destroyed.
    connect(fQuery_, &QsciScintilla::textChanged, this, [this] { FQueryChange(); });
    connect(fQuery_, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) { FQueryCharAdded(character); });
    connect(fQuery_, &QsciScintillaBase::SCN_AUTOCCANCELLED, this, [this] { FQueryCompletionClose(); });
    connect(fQuery_, &QsciScintillaBase::SCN_AUTOCCOMPLETED, this, [this] { FQueryCompletionClose(); });

    // Ctrl+Space is the box's, not the editor's own word completion.
    const int key = QKeyCombination(Qt::CTRL | Qt::Key_Space).toCombined();
    if (QsciCommand *command = fQuery_->standardCommands()->boundTo(key))
        command->setKey(0);
    auto *shortcut = new QShortcut(QKeySequence(key), fQuery_);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &TEditorPane::FQueryCompletionExecute);
}

void TEditorPane::FQueryChange()
{
    const TPEditor *editor = EditorSettings(actions_);
    if (!editor || !editor->CodeCompletition) {
        completionTimer_->stop();
        completionItems_.clear();
        return;
    }
    if (fQuery_->isListActive()) {
        // The box matches only what was typed since it opened: narrow it to the whole word once
        // the editor is done with the key.
        QTimer::singleShot(0, this, [this] {
            if (fQuery_->isListActive())
                ShowCompletionList(TypedPrefix(*fQuery_));
        });
        return;
    }
    // Only an opening that typing started waits again: a paste, a drop or a file opens nothing.
    if (completionTimer_->isActive() && editor->CodeCompletitionTime > 0)
        completionTimer_->start(editor->CodeCompletitionTime);
}

void TEditorPane::FQueryCharAdded(int character)
{
    const TPEditor *editor = EditorSettings(actions_);
    // Letters count in either case: keywords are typed in capitals as often as not.
    const bool trigger =
        character > 0 && character < 0x80 && (std::isalnum(character) || character == '_' || character == '.');
    // No time means no automatic opening.
    if (!editor || !editor->CodeCompletition || editor->CodeCompletitionTime <= 0 || !trigger)
        completionTimer_->stop();
    else if (!fQuery_->isListActive())
        completionTimer_->start(editor->CodeCompletitionTime);
}

void TEditorPane::FQueryCompletionExecute()
{
    completionTimer_->stop();
    const TPEditor *editor = EditorSettings(actions_);
    if (!editor || !editor->CodeCompletition || fQuery_->isReadOnly())
        return;
    TSQLCompletionContext context = SQLCompletionContext(*fQuery_);
    context.SelectedDatabase = sight_.SelectedDatabase();
    context.LastTable = sight_.LastTable();
    // While a statement runs, asking for a list would abandon it.
    context.CachedOnly = !connection_ || connection_->GetExecuting();
    const TSQLCompletion completion = SQLCompletionItems(connection_, context);
    completionItems_ = completion.Items;
    ShowCompletionList(completion.Prefix);
}

void TEditorPane::ShowCompletionList(const QString &prefix)
{
    QStringList items;
    for (const QString &item : std::as_const(completionItems_))
        if (item.startsWith(prefix, Qt::CaseInsensitive)) {
            if (item.size() == prefix.size()) {
                items.clear();
                break;
            }
            items.append(item);
        }
    // The editor component places its list by the screen at the word's start and fails on a
    // point outside every screen (a window pushed past the screen's edge).
    const long wordStart = long(fQuery_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) - prefix.toUtf8().size();
    const QPoint word(int(fQuery_->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, wordStart)),
                      int(fQuery_->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, wordStart)));
    if (items.isEmpty() || !QGuiApplication::screenAt(fQuery_->viewport()->mapToGlobal(word))) {
        if (fQuery_->isListActive())
            fQuery_->cancelList();
        return;
    }
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, long(ListSeparator));
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETTYPESEPARATOR, long(TypeSeparator));
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1L);
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, long(QsciScintillaBase::SC_ORDER_PERFORMSORT));
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETAUTOHIDE, 1L);
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSETFILLUPS, 0UL, "()[]. ");
    fQuery_->SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(prefix.toUtf8().size()),
                           items.join(QChar(ListSeparator)).toUtf8().constData());
}

void TEditorPane::FQueryCompletionClose()
{
    if (Active() && fQuery_->hasFocus()) {
        FQueryEnter();
        Q_EMIT StatusChanged();
    }
}

} // namespace vx
