// The object list: the children of the navigator's selected node in a
// report or a list. One table model is shown by both views, which share one selection.

#include "app/panes/NavigatorPane.h"

#include "access/MySQLConnection.h"
#include "app/base/ActionBinder.h"
#include "app/base/ClientLayout.h"
#include "app/base/EventHook.h"
#include "app/base/MainAction.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/Window.h"
#include "settings/forms/ListDelegate.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QSignalBlocker>
#include <QTimer>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <set>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The row of the layout's widths for lists of that kind; -1 for a kind without one.
int WidthRow(int k)
{
    switch (k) {
    case kind::Server:
    case kind::Database:
    case kind::Table:
    case kind::View:
    case kind::SystemView:
    case kind::Hosts:
    case kind::Users:
    case kind::Processes:
    case kind::Stati:
    case kind::Variables:
        return ContentWidthIndex(k);
    default:
        return -1;
    }
}

// The stored widths below this are "fit to content".
constexpr int MinStoredWidth = 10;

} // namespace

void TNavigatorPane::CreateList()
{
    if (TPPreferences *prefs = actions_.Preferences(); connection_ && prefs)
        listModel_ = new TObjectListModel(connection_, prefs, window_);

    // The report: every cell made on demand; the rows all have the height of one line.
    fList_->setModel(listModel_);
    fList_->setUniformRowHeights(true);
    TListDelegate::Install(fList_);
    fList_->setAllColumnsShowFocus(true);
    fList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fList_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    fList_->setSortingEnabled(false);
    QHeaderView *header = fList_->header();
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    // A right click on the column header opens no menu.
    header->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (listModel_)
            listModel_->Sort(column, Qt::AscendingOrder);
    });

    // The list: captions in columns from top to bottom.
    fListIcons_ = new QListView(pList_);
    fListIcons_->setObjectName(u"FListIcons"_s);
    fListIcons_->setViewMode(QListView::ListMode);
    fListIcons_->setFlow(QListView::TopToBottom);
    fListIcons_->setWrapping(true);
    fListIcons_->setResizeMode(QListView::Adjust);
    // Each column of the list as wide as its longest caption, not as the first one.
    fListIcons_->setUniformItemSizes(false);
    fListIcons_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fListIcons_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    fListIcons_->setModel(listModel_);
    if (listModel_)
        fListIcons_->setSelectionModel(fList_->selectionModel());
    fListIcons_->hide();
    pList_->layout()->addWidget(fListIcons_);

    auto *keys = new TEventHook(this, [this](QObject *watched, QEvent *event) {
        // A key the caption's editor passed on is the editor's: it commits on its own.
        return event->type() == QEvent::KeyPress && QApplication::focusWidget() == watched
               && ListKeyPress(static_cast<QKeyEvent *>(event));
    });
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(fList_), static_cast<QAbstractItemView *>(fListIcons_)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { ListPopup(view, pos); });
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { ListDblClick(); });
        view->installEventFilter(keys);
    }
    if (QItemSelectionModel *selection = fList_->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                [this, selection](const QItemSelection &selected, const QItemSelection &deselected) {
                    // The item the change is about: the current one when it changed, else the
                    // first one the change names.
                    const QModelIndex current = selection->currentIndex();
                    QModelIndex reported;
                    if (current.isValid()
                        && (selected.contains(current) || deselected.contains(current)
                            || selected.contains(current.siblingAtColumn(0))
                            || deselected.contains(current.siblingAtColumn(0))))
                        reported = current;
                    else if (!selected.isEmpty())
                        reported = selected.indexes().value(0);
                    else if (!deselected.isEmpty())
                        reported = deselected.indexes().value(0);
                    ListSelectionChanged(reported);
                });
}

QAbstractItemView *TNavigatorPane::ListView() const
{
    if (!listReport_ && fListIcons_)
        return fListIcons_;
    return fList_;
}

bool TNavigatorPane::IsObjectList(const QWidget *control) const
{
    return control && (control == fList_ || control == fListIcons_);
}

void TNavigatorPane::ShowListView(bool report)
{
    const bool hadFocus = IsObjectList(FocusWidget());
    listReport_ = report;
    fList_->setProperty("ViewStyle", report ? u"report"_s : u"list"_s);
    fList_->setHeaderHidden(!report);
    if (fListIcons_) {
        fList_->setVisible(report);
        fListIcons_->setVisible(!report);
    }
    // Fitting reads report cells: only for the object browser's report.
    if (report && listWidthsPending_ && sight_.View() == vwObjectBrowser)
        ApplyListWidths();
    if (hadFocus && ListView()->isVisible())
        ListView()->setFocus();
}

void TNavigatorPane::SetListStyle(bool report)
{
    actions_.Client(report ? u"aVReport"_s : u"aVList"_s)->setChecked(true);
    if (connection_)
        connection_->DetailsShown = report;
    ShowListView(report);
}

void TNavigatorPane::ListViewRefresh(QObject *)
{
    if (!listModel_)
        return;
    // Never a refill inside another request (it would give that one up): once it has ended.
    if (connection_->GetExecuting()) {
        if (!listRefreshQueued_) {
            listRefreshQueued_ = true;
            QTimer::singleShot(100, this, [this] {
                listRefreshQueued_ = false;
                if (!closing_ && sight_.View() == vwObjectBrowser && !pList_->isHidden())
                    ListViewRefresh(nullptr);
            });
        }
        return;
    }
    const int k = SelectedImageIndex();
    const bool sameKind = k == listKind_;
    // Columns of the same kind keep the widths the user gave them; a new kind gets stored ones.
    std::vector<int> widths;
    if (sameKind)
        for (int column = 0; column < listModel_->columnCount(); ++column)
            widths.push_back(fList_->header()->sectionSize(column));
    else if (listKind_ != kind::None)
        StoreListWidths();

    listFilling_ = true;
    struct Filled {
        TNavigatorPane &pane;
        ~Filled() { pane.listFilling_ = false; }
    } filled{*this};
    {
        // Every statement of the refill runs here and now, without the wait loop.
        TMySQLConnection &connection = *connection_;
        connection.BeginSynchron();
        struct End {
            TMySQLConnection &connection;
            ~End() { connection.EndSynchron(); }
        } end{connection};
        TPPreferences *prefs = actions_.Preferences();
        listModel_->ToolsInNavigator = prefs && prefs->ToolsInNavigator;
        listKind_ = k;
        listModel_->Fill(k, SelectedDatabase(), SelectedTable());
    }

    {
        // The refilled list is painted whole anyway: told of each column's new width, the view
        // would paint it a second time a moment after the first.
        QHeaderView *header = fList_->header();
        const QSignalBlocker quiet(header);
        if (sameKind && !widths.empty()) {
            for (int column = 0; column < int(widths.size()) && column < listModel_->columnCount(); ++column)
                header->resizeSection(column, widths[size_t(column)]);
        } else {
            listWidthsPending_ = true;
            if (listReport_)
                ApplyListWidths();
        }
    }
    // Its scroll range for the new widths.
    emit fList_->header()->geometriesChanged();

    // The first item is the current one, but not selected.
    QItemSelectionModel *selection = fList_->selectionModel();
    if (listModel_->rowCount() > 0)
        selection->setCurrentIndex(listModel_->index(0, 0), QItemSelectionModel::NoUpdate);
    listFilling_ = false;
    emit ListItemChanged(selection->currentIndex().isValid() ? selection->currentIndex().row() : -1, false, false);
    emit StatusChanged();
}

void TNavigatorPane::ApplyListWidths()
{
    listWidthsPending_ = false;
    if (!listModel_)
        return;
    const int row = WidthRow(listKind_);
    TSSession *session = Session();
    for (int column = 0; column < listModel_->columnCount(); ++column) {
        const int stored = row >= 0 && session && session->Window && column < TSWindow::ContentColumns
                               ? session->Window->ContentWidths[row][column]
                               : -1;
        if (stored < MinStoredWidth) {
            fList_->resizeColumnToContents(column);
            // Thread ids grow while the list stays: room for seven digits from the start.
            if (listKind_ == kind::Processes && column == 0) {
                const int digits = fList_->fontMetrics().horizontalAdvance(u"0000000"_s)
                                   + 2 * (fList_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, fList_) + 1);
                fList_->header()->resizeSection(column, qMax(fList_->header()->sectionSize(column), digits));
            }
        } else
            fList_->header()->resizeSection(column, stored);
    }
}

void TNavigatorPane::StoreListWidths()
{
    const int row = WidthRow(listKind_);
    TSSession *session = Session();
    if (row < 0 || !session || !session->Window || !listModel_)
        return;
    // Widths never fitted while the list style was shown are not the user's.
    if (listWidthsPending_)
        return;
    for (int column = 0; column < 8; ++column)
        session->Window->ContentWidths[row][column] =
            column < listModel_->columnCount() ? fList_->header()->sectionSize(column) : 0;
}

QList<int> TNavigatorPane::SelectedListRows() const
{
    QList<int> rows;
    if (!listModel_ || !fList_->selectionModel())
        return rows;
    std::set<int> unique;
    for (const QModelIndex &index : fList_->selectionModel()->selectedIndexes())
        unique.insert(index.row());
    for (int row : unique)
        rows.append(row);
    return rows;
}

QString TNavigatorPane::SelectedListItemName() const
{
    if (sight_.View() != vwObjectBrowser || !listModel_ || !fList_->selectionModel())
        return {};
    const QModelIndex current = fList_->selectionModel()->currentIndex();
    if (!current.isValid() || !fList_->selectionModel()->isRowSelected(current.row(), {}))
        return {};
    return listModel_->Caption(current.row());
}

void TNavigatorPane::SelectListItem(const QString &name)
{
    if (sight_.View() != vwObjectBrowser || !listModel_ || !fList_->selectionModel())
        return;
    QItemSelectionModel *selection = fList_->selectionModel();
    for (int row = 0; row < listModel_->rowCount(); ++row)
        if (listModel_->Caption(row) == name) {
            selection->setCurrentIndex(listModel_->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
            ListView()->scrollTo(listModel_->index(row, 0));
        }
}

void TNavigatorPane::ListSelectionChanged(const QModelIndex &reported)
{
    if (listFilling_ || !fList_->selectionModel())
        return;
    const int row = reported.isValid() ? reported.row() : -1;
    emit ListItemChanged(row, row >= 0 && fList_->selectionModel()->isRowSelected(row, {}), false);
}

void TNavigatorPane::ListPopup(QAbstractItemView *view, const QPoint &pos)
{
    // Only on the items' area: the header is no part of it.
    if (!view->viewport()->rect().contains(pos))
        return;
    QItemSelectionModel *selection = fList_->selectionModel();
    const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
    emit ListItemChanged(current.isValid() ? current.row() : -1,
                    current.isValid() && selection->isRowSelected(current.row(), {}), true);
    if (QMenu *menu = sight_.PopupMenu(u"MList"_s))
        menu->popup(view->viewport()->mapToGlobal(pos));
}

bool TNavigatorPane::ClickListDefaultItem()
{
    QMenu *menu = sight_.PopupMenu(u"MList"_s);
    if (!menu)
        return false;
    const QList<QAction *> items = menu->actions();
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (*it == menu->defaultAction() && (*it)->isVisible() && (*it)->isEnabled()) {
            (*it)->trigger();
            return true;
        }
    return false;
}

void TNavigatorPane::ListDblClick()
{
    QItemSelectionModel *selection = fList_->selectionModel();
    const QModelIndex current = selection ? selection->currentIndex() : QModelIndex();
    emit ListItemChanged(current.isValid() ? current.row() : -1,
                    current.isValid() && selection->isRowSelected(current.row(), {}), true);
    ClickListDefaultItem();
}

void TNavigatorPane::mlOpenClick()
{
    if (!listModel_ || !fList_->selectionModel())
        return;
    // The selected item: the current one when selected, else the first selected.
    QItemSelectionModel *selection = fList_->selectionModel();
    int row = selection->currentIndex().isValid() && selection->isRowSelected(selection->currentIndex().row(), {})
                  ? selection->currentIndex().row()
                  : -1;
    if (row < 0) {
        const QList<int> rows = SelectedListRows();
        if (rows.isEmpty())
            return;
        row = rows.first();
    }
    const int k = listModel_->ItemKind(row);
    // The item is the very object the node stands for: its kind and its exact caption (a
    // case-insensitive look-up would open "shop" for "Shop").
    const QString caption = listModel_->Caption(row);
    const QString database = SelectedDatabase();
    if (!(k == kind::Database || kind::IsTableLike(k) || kind::IsServerList(k)))
        return;
    if (!NavigatorChanging())
        return;
    if (k == kind::Database)
        SelectNode(kind::Database, caption);
    else if (kind::IsTableLike(k))
        SelectNode(k, database, caption);
    else
        SelectNode(k);
    emit ViewChangeNeeded(fNavigator_);
}

void TNavigatorPane::SelectParentNode()
{
    const int k = SelectedImageIndex();
    if (k == kind::None || k == kind::Server)
        return;
    if (!NavigatorChanging())
        return;
    if (k == kind::Database || kind::IsServerList(k))
        SelectNode(kind::Server);
    else if (kind::IsTableLike(k))
        SelectNode(kind::Database, SelectedDatabase());
    else if (kind::IsTablePart(k) || k == kind::Trigger)
        SelectNode(kind::Table, SelectedDatabase(), SelectedTable());
    else
        SelectNode(kind::Database, SelectedDatabase());
    emit ViewChangeNeeded(fNavigator_);
}

bool TNavigatorPane::ListKeyPress(QKeyEvent *event)
{
    // While a caption is edited the editor has the keys; these reach only the views.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QMenu *menu = sight_.PopupMenu(u"MList"_s);
        if (QAction *open = menu ? FindMenuItem(menu, u"mlOpen"_s) : nullptr; open && open->isEnabled()) {
            mlOpenClick();
            return true;
        }
        if (!SelectedListRows().isEmpty()) {
            ClickListDefaultItem();
            return true;
        }
        return false;
    }
    case Qt::Key_Backspace:
        SelectParentNode();
        return true;
    default:
        return false;
    }
}

} // namespace vx
