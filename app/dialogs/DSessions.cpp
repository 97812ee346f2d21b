/*
 * Shows the list of stored sessions in a dialog that either picks one to open or manages the list,
 * depending on OpenMode. Execute clears the result and runs the dialog; showing it sorts and
 * refills the model and preselects the default session, and done hands back the choice and stores
 * the window state. The row selection drives everything else: SelectionChanged derives the enabled
 * state of actions and buttons from it, and the handlers read it again through Selected. Adding
 * and editing go through the shared DSession editor, whose working copy is written to the session
 * list only after OK.
 */
#include "app/dialogs/DSessions.h"
#include "app/base/ProgramServices.h"
#include "app/dialogs/DSession.h"
#include "app/dialogs/SessionListModel.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace vx {

namespace {
// Drops every ampersand, so "&Open" becomes "Open"; used for texts that are to show no mnemonic.
QString WithoutAmpersand(QString text)
{
    return text.remove(QLatin1Char('&'));
}
} // namespace

TDSessions::TDSessions(TPPreferences &preferences, TSSessions &sessions, QWidget *parent)
    : TDialogForm_Ext(parent), preferences_(preferences), sessions_(sessions), model_(new TSessionListModel(this))
{
    setObjectName(QStringLiteral("DSessions"));
    GSessions = new QGroupBox(this);
    FSessions = new QTreeView(GSessions);
    FSessions->setObjectName(QStringLiteral("FSessions"));
    FSessions->setModel(model_);
    FSessions->setRootIsDecorated(false);
    FSessions->setItemsExpandable(false);
    FSessions->setUniformRowHeights(true);
    FSessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FSessions->setSelectionMode(QAbstractItemView::SingleSelection);
    FSessions->setSelectionBehavior(QAbstractItemView::SelectRows);
    FSessions->setContextMenuPolicy(Qt::CustomContextMenu);
    FSessions->header()->setSectionsClickable(true);
    // The last column must not stretch, or it would override the width that ColumnWidths sets;
    // column 0 takes the remaining space instead.
    FSessions->header()->setStretchLastSection(false);
    FSessions->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FSessions->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    auto *listLayout = new QVBoxLayout(GSessions);
    listLayout->addWidget(FSessions);

    const auto makeAction = [this](const char *name, QList<QKeySequence> keys, void (TDSessions::*handler)()) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        // The shortcuts work while the focus is on the dialog or any widget in it, which is why
        // each action is also added to the dialog itself.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        return action;
    };
    aOpen = makeAction("aOpen", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, &TDSessions::OpenSelected);
    aNew = makeAction("aNew", {QKeySequence(Qt::Key_Insert)}, &TDSessions::NewSession);
    aEdit = makeAction("aEdit", {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
                       &TDSessions::EditSession);
    aDelete = makeAction("aDelete", {QKeySequence(Qt::Key_Delete)}, &TDSessions::DeleteSession);

    MSessions = new QMenu(this);
    MSessions->addAction(aOpen);
    MSessions->addSeparator();
    MSessions->addAction(aNew);
    MSessions->addAction(aDelete);
    MSessions->addAction(aEdit);

    const auto makeButton = [this](const char *name, QAction *action) {
        auto *button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        // Without this a button would become the default as soon as it gets the focus;
        // SelectionChanged alone decides which one is the default.
        button->setAutoDefault(false);
        if (action) {
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            // Keeps the button in step with its action: disabling aEdit, for example, also greys
            // FBEdit.
            connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        }
        return button;
    };
    FBNew = makeButton("FBNew", aNew);
    FBEdit = makeButton("FBEdit", aEdit);
    FBDelete = makeButton("FBDelete", aDelete);
    FBOk = makeButton("FBOk", nullptr);
    FBCancel = makeButton("FBCancel", nullptr);
    connect(FBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *side = new QVBoxLayout;
    side->addWidget(FBNew);
    side->addWidget(FBEdit);
    side->addWidget(FBDelete);
    side->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(GSessions, 1);
    top->addLayout(side);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(FBOk);
    bottom->addWidget(FBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    connect(FSessions->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDSessions::SelectionChanged);
    connect(FSessions->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDSessions::SelectionChanged);
    // A model reset empties the selection without a selectionChanged signal, so the buttons would
    // keep their old state without this connection.
    connect(model_, &QAbstractItemModel::modelReset, this, &TDSessions::SelectionChanged);
    connect(FSessions, &QTreeView::doubleClicked, this, &TDSessions::DoubleClicked);
    connect(FSessions, &QWidget::customContextMenuRequested, this, &TDSessions::PopupMenu);
    // Sorting moves the rows, so the session is remembered by pointer before it and looked up
    // again at its new row afterwards.
    connect(FSessions->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        const TSSession *selected = Selected();
        model_->SortBy(column);
        Select(selected);
    });

    // The stored size counts only when it is at least the design size both ways.
    setMinimumSize(DesignWidth, DesignHeight);
    resize(DesignWidth, DesignHeight);
    if (sessions_.Width >= DesignWidth && sessions_.Height >= DesignHeight)
        resize(sessions_.Width, sessions_.Height);
    // Comes last because it sets texts on widgets and actions that must all exist by now.
    CMChangePreferences();
}

void TDSessions::CMChangePreferences()
{
    setWindowIcon(SmallImages().Icon(39));
    GSessions->setTitle(WithoutAmpersand(preferences_.LoadStr(25)));
    model_->SetHeaders(WithoutAmpersand(preferences_.LoadStr(35)), WithoutAmpersand(preferences_.LoadStr(693)));
    aOpen->setText(WithoutAmpersand(preferences_.LoadStr(115)));
    aNew->setText(preferences_.LoadStr(26) + QStringLiteral("..."));
    aEdit->setText(preferences_.LoadStr(27) + QStringLiteral("..."));
    aDelete->setText(preferences_.LoadStr(28));
    FBNew->setText(aNew->text());
    FBEdit->setText(aEdit->text());
    FBDelete->setText(aDelete->text());
    FBOk->setText(preferences_.LoadStr(29));
    FBCancel->setText(preferences_.LoadStr(OpenMode ? 30 : 231));
}

void TDSessions::CMSysFontChanged()
{
    TDialogForm_Ext::CMSysFontChanged();
    ColumnWidths();
}

// Session stays null unless the dialog is accepted, since done sets it only then.
bool TDSessions::Execute()
{
    Session = nullptr;
    return exec() == QDialog::Accepted;
}

TSSession *TDSessions::Selected() const
{
    const QModelIndexList rows = FSessions->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->SessionAt(rows.first().row());
}

// Null or a session that is not in the list clears both the selection and the current row.
void TDSessions::Select(const TSSession *session)
{
    const int row = session ? model_->RowOf(session) : -1;
    if (row < 0) {
        FSessions->selectionModel()->clear();
        return;
    }
    const QModelIndex index = model_->index(row, 0);
    // The index names column 0 only; the Rows flag extends the selection to the whole row, which
    // Selected needs because selectedRows reports only fully selected rows.
    FSessions->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FSessions->scrollTo(index);
}

void TDSessions::showEvent(QShowEvent *event)
{
    const int order = sessions_.SelectOrder;
    // Columns 0 and 1 are the valid stored sort orders; any other value, such as 5, becomes -1.
    model_->SortBy(order == 0 || order == 1 ? order : -1);
    FillList(sessions_.GetDefaultSession());
    FBOk->setVisible(OpenMode);
    // Set again at each show, because the dialog is reused, OpenMode may differ from the last
    // time, and ListChanged may have replaced the caption.
    FBCancel->setText(preferences_.LoadStr(OpenMode ? 30 : 231));
    SelectionChanged();
    TDialogForm_Ext::showEvent(event);
    FSessions->setFocus();
    // Nothing to choose from: straight to a new session, once per showing (a cancelled
    // editor would otherwise come back for ever).
    if (model_->rowCount() == 0)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && model_->rowCount() == 0)
                NewSession();
        });
}

void TDSessions::keyPressEvent(QKeyEvent *event)
{
    // Enter is aOpen, also when the key arrives without the shortcut (the dialog's default
    // button would be Close in manage mode).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The Enter key of the numeric pad carries KeypadModifier, which is masked out so that both
    // Enter keys act alike. Returning here keeps QDialog from clicking its default button; other
    // combinations, such as Ctrl+Enter, go on to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        aOpen->trigger();
        return;
    }
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        aEdit->trigger();
        return;
    }
    TDialogForm_Ext::keyPressEvent(event);
}

// Refills the model and then picks the row: the given session if it is listed, the first row if
// null was passed, and no row if a session was passed that the list does not hold.
void TDSessions::FillList(const TSSession *select)
{
    model_->Fill(sessions_);
    if (!select || model_->RowOf(select) < 0)
        select = select ? nullptr : model_->SessionAt(0);
    Select(select);
    ColumnWidths();
}

// Fits column 1 to its widest text plus 20 pixels, or to half the viewport when the list is empty.
// With a widest text of 90 and a heading that needs 120, the sum of 110 is raised to 120.
void TDSessions::ColumnWidths()
{
    int width = 0;
    const QFontMetrics metrics(FSessions->font());
    for (int row = 0; row < model_->rowCount(); ++row)
        width = std::max(width, metrics.horizontalAdvance(model_->index(row, 1).data().toString()));
    width = model_->rowCount() == 0 ? FSessions->viewport()->width() / 2 : width + 20;
    // Never narrower than its own heading.
    width = std::max(width, FSessions->header()->sectionSizeHint(1));
    FSessions->header()->resizeSection(1, width);
}

void TDSessions::SelectionChanged()
{
    const TSSession *selected = Selected();
    // A session with open connections can be neither edited nor deleted, but it can still be
    // opened.
    const bool editable = selected && selected->OpenConnections == 0;
    aEdit->setEnabled(editable);
    aDelete->setEnabled(editable);
    FBEdit->setEnabled(editable);
    FBDelete->setEnabled(editable);
    // In manage mode the button is hidden, yet its enabled state still counts: OpenSelected and
    // PopupMenu read it as the sign that a session is selected.
    FBOk->setEnabled(selected != nullptr);
    // Enter goes through aOpen; the default button only shows which button that is.
    FBOk->setDefault(OpenMode && FBOk->isEnabled());
    FBCancel->setDefault(!FBOk->isDefault());
    aOpen->setEnabled(FBOk->isEnabled());
}

void TDSessions::PopupMenu(const QPoint &position)
{
    aOpen->setEnabled(FBOk->isEnabled() && Selected());
    MSessions->setDefaultAction(aOpen->isEnabled() ? aOpen : nullptr);
    // The position arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the tree, whose header would shift the menu.
    MSessions->popup(FSessions->viewport()->mapToGlobal(position));
}

// A double click opens the session in open mode and edits it in manage mode, by way of the buttons
// so that their enabled state applies.
void TDSessions::DoubleClicked()
{
    if (OpenMode) {
        if (FBOk->isEnabled())
            FBOk->click();
    } else if (FBEdit->isEnabled())
        FBEdit->click();
}

void TDSessions::OpenSelected()
{
    // Also in manage mode, where OK is hidden: the dialog closes as with OK.
    if (FBOk->isEnabled())
        accept();
}

// After a change is stored, leaving the dialog no longer cancels it, so the button takes the
// caption of manage mode until the next show.
void TDSessions::ListChanged()
{
    FBCancel->setText(preferences_.LoadStr(231));
    FSessions->setFocus();
}

void TDSessions::NewSession()
{
    TDSession *editor = DSession();
    if (!editor)
        return;
    editor->IsNew = true;
    if (editor->Execute()) {
        // A null result means that nothing was added; the list and the caption then stay as they
        // are.
        if (TSSession *added = sessions_.AddSession(*editor->Session())) {
            sessions_.SaveToRegistry();
            FillList(added);
            ListChanged();
        }
    }
    FSessions->setFocus();
}

void TDSessions::EditSession()
{
    TSSession *selected = Selected();
    TDSession *editor = DSession();
    if (!selected || !editor || selected->OpenConnections > 0)
        return;
    // The editor is shared and may still have IsNew set from NewSession; left true, the values
    // assigned next would be reset when it shows.
    editor->IsNew = false;
    editor->Session()->Assign(*selected);
    // The stored session is touched only after OK, and a refused update skips both the saving and
    // the refill.
    if (editor->Execute() && sessions_.UpdateSession(selected, *editor->Session())) {
        sessions_.SaveToRegistry();
        FillList(selected);
        ListChanged();
    }
    FSessions->setFocus();
}

void TDSessions::DeleteSession()
{
    TSSession *selected = Selected();
    if (!selected || selected->OpenConnections > 0)
        return;
    // Only Yes deletes; No and Cancel both leave the list alone. The refill with null then selects
    // the first remaining row.
    if (MsgBox(preferences_.LoadStr(46, selected->Name), preferences_.LoadStr(47), MB_YESNOCANCEL | MB_ICONQUESTION) ==
            IDYES &&
        sessions_.DeleteSession(selected)) {
        FillList(nullptr);
        ListChanged();
    }
    FSessions->setFocus();
}

// Accepting, cancelling and closing the window all pass through here. Size and sort column are
// therefore kept even after a cancel, while the result and the default session, which the next
// show preselects, change only when the dialog was not rejected.
void TDSessions::done(int result)
{
    if (result != QDialog::Rejected) {
        Session = Selected();
        sessions_.SetDefaultSession(Session);
    }
    sessions_.Width = width();
    sessions_.Height = height();
    sessions_.SelectOrder = model_->SortColumn();
    sessions_.SaveToRegistry();
    sessions_.SaveToXML();
    TDialogForm_Ext::done(result);
}

// Creates the dialog on first use and returns null while there are no program services. The frame
// owns it as its parent; the QPointer turns null if the frame deletes it, so a later call builds a
// new one instead of returning a dangling pointer.
TDSessions *DSessions()
{
    static QPointer<TDSessions> instance;
    if (!instance && ProgramServices())
        instance = new TDSessions(ProgramServices()->Preferences(), ProgramServices()->Sessions(), ProgramServices()->Frame());
    return instance;
}

} // namespace vx
