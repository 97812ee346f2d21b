/*
 * Shows a folder tree above a list of the chosen folder's files, with a popup menu to open,
 * filter, delete and rename them. SetFolder only moves the tree's current node; the tree's signal
 * then leads to FoldersChange, which points the file list at the folder and emits FolderChanged.
 * The first valid SetFolder attaches the models, so code that may run earlier tests for a missing
 * model or selection model. The menu's file commands need exactly one selected file. SQL files are
 * handed out through signals, other files go to the desktop. ApplyTexts supplies the captions and
 * the preferences that the message boxes need.
 */
#include "app/panes/ExplorerPane.h"

#include "settings/Preferences.h"
#include "settings/forms/UIFunctions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// As the splitter may not collapse its children, these are the least heights a user can drag the
// two views to.
constexpr int FilesMinHeight = 40;
constexpr int FoldersMinHeight = 40;

// The list's menu item, its filter and the extension whose description it shows.
struct TFilterItem {
    const char *Name;
    // Patterns separated by semicolons. The same string is the action's data and is compared with
    // filter_ to find the checked item.
    const char16_t *Filter;
    // Chooses the description only: the text filter lists csv files too but is described as txt.
    const char16_t *Extension;
};
// The order counts: the first entry gets a separator after it, and ApplyTexts reads this table by
// the index of filterItems_.
constexpr TFilterItem FilterItems[] = {
    {"mfFilterClear", u"*", u"*"},
    {"mfFilterSQL", u"*.sql", u"sql"},
    {"mfFilterText", u"*.txt;*.csv", u"txt"},
    {"mfFilterHTML", u"*.html;*.htm", u"html"},
    {"mfFilterXML", u"*.xml", u"xml"},
    {"mfFilterAccess", u"*.mdb", u"mdb"},
    {"mfFilterExcel", u"*.xls", u"xls"},
};

// The file list's in-place rename: a name the file system refuses is said, not dropped.
class TRenameDelegate : public QStyledItemDelegate {
public:
    // The callback is called without a test, so it must not be empty.
    TRenameDelegate(QObject *parent, std::function<void(const QString &)> refused)
        : QStyledItemDelegate(parent), refused_(std::move(refused))
    {}

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return QStyledItemDelegate::setModelData(editor, model, index);
        const QString name = line->text();
        // Closing the editor on an unchanged name renames nothing and so cannot be reported as
        // refused.
        if (name == index.data(Qt::EditRole).toString())
            return;
        // The base class ignores the result of setData; here false reaches the callback along with
        // the name that was typed.
        if (!model->setData(index, name, Qt::EditRole))
            refused_(name);
    }

private:
    std::function<void(const QString &)> refused_;
};

} // namespace

TExplorerPane::TExplorerPane(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"PExplorer"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(u"SExplorer"_s);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);

    folders_ = new QTreeView(splitter_);
    folders_->setObjectName(u"FFolders"_s);
    folders_->setMinimumHeight(FoldersMinHeight);
    folders_->setHeaderHidden(true);
    folderModel_ = new QFileSystemModel(this);
    folderModel_->setObjectName(u"FoldersModel"_s);
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folderModel_->setReadOnly(true);
    // A chosen folder's siblings come in and are sorted later and push it away: for a moment
    // it is shown again each time.
    const auto showCurrent = [this] {
        // SetFolder starts the clock, which is invalid before that. For two seconds late listings
        // pull the chosen folder back into view; after that the user's own scrolling is left
        // alone.
        if (scrollClock_.isValid() && scrollClock_.elapsed() < 2000)
            folders_->scrollTo(folders_->currentIndex());
    };
    connect(folderModel_, &QFileSystemModel::directoryLoaded, this, showCurrent);
    connect(folderModel_, &QAbstractItemModel::layoutChanged, this, showCurrent);
    // A listing read before a folder was made may drop it again for a moment: the folder stays
    // chosen while it is there.
    connect(folderModel_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removing_ = true; });
    connect(folderModel_, &QAbstractItemModel::rowsRemoved, this, [this] {
        removing_ = false;
        // Queued so that model and tree are done with the removal before the current folder is
        // looked at.
        QTimer::singleShot(0, this, &TExplorerPane::FolderRowsRemoved);
    });

    files_ = new QTreeView(splitter_);
    files_->setObjectName(u"FFiles"_s);
    files_->setMinimumHeight(FilesMinHeight);
    files_->setRootIsDecorated(false);
    files_->setItemsExpandable(false);
    files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the edit key starts a rename from the list, which leaves the double-click free for
    // opening.
    files_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    files_->setDragEnabled(true);
    files_->setDragDropMode(QAbstractItemView::DragOnly);
    files_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The message below is queued and runs later, so pane and preferences are both tested again at
    // that time.
    QPointer<TExplorerPane> self(this);
    files_->setItemDelegate(new TRenameDelegate(files_, [self](const QString &name) {
        // Said once the editor has closed.
        QMetaObject::invokeMethod(
            self.data(),
            [self, name] {
                if (self && self->preferences_)
                    MsgBox(self->preferences_->LoadStr(522, name), self->preferences_->LoadStr(45),
                           MB_OK | MB_ICONERROR);
            },
            Qt::QueuedConnection);
    }));
    fileModel_ = new QFileSystemModel(this);
    fileModel_->setObjectName(u"FilesModel"_s);
    fileModel_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Files that do not match the filter are hidden instead of greyed out.
    fileModel_->setNameFilterDisables(false);
    fileModel_->setNameFilters(NameFilters(filter_));
    // The in-place rename goes through this model, which refuses it when read-only.
    fileModel_->setReadOnly(false);
    connect(files_, &QWidget::customContextMenuRequested, this, &TExplorerPane::FilesContextMenu);
    connect(files_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // Brings the menu's visibility up to date without showing it. Open is then visible just
        // when exactly one file is selected, which decides whether the double-click opens
        // anything.
        MFilesPopup();
        if (mfOpen_->isVisible())
            mfOpenClick();
    });

    menu_ = new QMenu(this);
    menu_->setObjectName(u"MFiles"_s);
    // Captions stay empty until ApplyTexts. The filter items pass no handler because each is
    // connected to a lambda that carries its own pattern.
    const auto item = [this](QMenu *menu, const char *name, void (TExplorerPane::*handler)()) {
        QAction *action = menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mfOpen_ = item(menu_, "mfOpen", &TExplorerPane::mfOpenClick);
    menu_->setDefaultAction(mfOpen_);
    mfOpenInNewWindow_ = item(menu_, "mfOpenInNewWindow", &TExplorerPane::mfOpenInNewWindowClick);
    menu_->addSeparator();
    filterMenu_ = new QMenu(menu_);
    filterMenu_->setObjectName(u"mfFilterMenu"_s);
    filterMenu_->menuAction()->setObjectName(u"mfFilter"_s);
    menu_->addMenu(filterMenu_);
    for (const TFilterItem &entry : FilterItems) {
        QAction *action = item(filterMenu_, entry.Name, nullptr);
        const QString filter = QString::fromUtf16(entry.Filter);
        action->setCheckable(true);
        action->setData(filter);
        connect(action, &QAction::triggered, this, [this, filter] { SetFilter(filter); });
        filterItems_.append(action);
        // The size is 1 right after the first entry, the one for all files: a line sets it apart
        // from the rest.
        if (filterItems_.size() == 1)
            filterMenu_->addSeparator();
    }
    menu_->addSeparator();
    mfDelete_ = item(menu_, "mfDelete", &TExplorerPane::mfDeleteClick);
    mfRename_ = item(menu_, "mfRename", &TExplorerPane::mfRenameClick);
    menu_->addSeparator();
    mfProperties_ = item(menu_, "mfProperties", &TExplorerPane::mfPropertiesClick);
}

void TExplorerPane::SetFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // An empty path, a missing folder or a file leaves the pane where it is.
    if (folder.isEmpty() || !info.isDir())
        return;
    if (!folders_->model()) {
        // The file system is read and watched from the first folder on.
        folderModel_->setRootPath(u"/"_s);
        folders_->setModel(folderModel_);
        for (int column = 1; column < folderModel_->columnCount(); ++column)
            folders_->hideColumn(column);
        // The selection model comes into being with setModel above, so this cannot be connected in
        // the constructor.
        connect(folders_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TExplorerPane::FoldersChange);
        files_->setModel(fileModel_);
        files_->setSortingEnabled(true);
        files_->sortByColumn(0, Qt::AscendingOrder);
    }
    // The path is made absolute and cleaned first: /home/a/../b is looked up as /home/b.
    const QModelIndex index = folderModel_->index(QDir::cleanPath(info.absoluteFilePath()));
    if (!index.isValid())
        return;
    // Fires FoldersChange through the signal if the current node changes; choosing the same folder
    // again only scrolls to it.
    folders_->setCurrentIndex(index);
    folders_->scrollTo(index);
    scrollClock_.start();
}

void TExplorerPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden pane leaves the file system alone.
    folderModel_->setOption(QFileSystemModel::DontWatchForChanges, true);
    fileModel_->setOption(QFileSystemModel::DontWatchForChanges, true);
    // Changes made from now on go unseen, so showEvent has to read the folder again.
    stale_ = true;
}

void TExplorerPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Watching is turned on before the folder is read again, so that the new listing is watched.
    folderModel_->setOption(QFileSystemModel::DontWatchForChanges, false);
    fileModel_->setOption(QFileSystemModel::DontWatchForChanges, false);
    if (!stale_ || folder_.isEmpty())
        return;
    stale_ = false;
    // Another root for a moment marks the folder's listing as old: setting it again reads it
    // anew and watches it again.
    fileModel_->setRootPath(QFileInfo(folder_).absolutePath());
    // The list's root index was left behind by the change of root above and is set again from the
    // index returned here.
    files_->setRootIndex(fileModel_->setRootPath(folder_));
}

void TExplorerPane::FolderRowsRemoved()
{
    if (folder_.isEmpty())
        return;
    const QModelIndex current = folders_->currentIndex();
    // The chosen folder is still current, so the rows that went were others.
    if (current.isValid() && folderModel_->filePath(current) == folder_)
        return;
    // Gone for good: its nearest folder still there takes its place.
    QString folder = folder_;
    // Climbs to the nearest folder that exists: with b and c gone, /home/a/b/c ends at /home/a.
    // The test for the root ends the loop in any case. A folder that is still on disk is not left
    // at all, only chosen again.
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    const QModelIndex index = folderModel_->index(folder);
    if (index.isValid())
        folders_->setCurrentIndex(index);
    // The model may have moved the current there already, without a signal now.
    FoldersChange();
}

void TExplorerPane::FoldersChange()
{
    // The current node is unsettled during a removal; FolderRowsRemoved calls this again
    // afterwards.
    if (removing_)
        return;
    const QModelIndex current = folders_->currentIndex();
    const QString folder = current.isValid() ? folderModel_->filePath(current) : QString();
    // Keeps FolderChanged to real changes, even when this is called directly without a signal.
    if (folder.isEmpty() || folder == folder_)
        return;
    // Stored before the signal goes out, so a receiver that sets the same folder again causes no
    // second round.
    folder_ = folder;
    files_->setRootIndex(fileModel_->setRootPath(folder));
    Q_EMIT FolderChanged(folder);
}

void TExplorerPane::SetFilter(const QString &filter)
{
    // The filter is kept as given, since the menu compares it with the actions' data; only the
    // model gets the expanded patterns.
    filter_ = filter;
    fileModel_->setNameFilters(NameFilters(filter));
}

// Makes patterns match in either case by turning each letter into a class: *.sql becomes
// *.[sS][qQ][lL]. Empty parts between semicolons are dropped.
QStringList TExplorerPane::NameFilters(const QString &filter)
{
    QStringList filters;
    for (const QString &pattern : filter.split(u';', Qt::SkipEmptyParts)) {
        QString either;
        bool inClass = false;
        for (const QChar c : pattern.trimmed()) {
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            // Only characters with two cases are expanded, so dots, stars and digits stay. Letters
            // inside brackets the pattern already has are kept, since classes cannot nest: [ab]c
            // becomes [ab][cC].
            if (!inClass && c.toLower() != c.toUpper()) {
                either += u'[';
                either += c.toLower();
                either += c.toUpper();
                either += u']';
            } else {
                either += c;
            }
        }
        if (!either.isEmpty())
            filters.append(either);
    }
    return filters;
}

QString TExplorerPane::SelectedFile() const
{
    if (!files_->selectionModel())
        return {};
    const QModelIndexList rows = files_->selectionModel()->selectedRows(0);
    // Empty for no selection and for several files alike; callers take an empty string as nothing
    // to do.
    return rows.size() == 1 ? fileModel_->filePath(rows.first()) : QString();
}

void TExplorerPane::ApplyTexts(TPPreferences &preferences)
{
    // Only the address is kept, so the preferences must live as long as the pane uses them.
    preferences_ = &preferences;
    mfOpen_->setText(preferences.LoadStr(115));
    mfOpenInNewWindow_->setText(preferences.LoadStr(760));
    filterMenu_->setTitle(preferences.LoadStr(209));
    for (qsizetype i = 0; i < filterItems_.size(); ++i) {
        const QString extension = QString::fromUtf16(FilterItems[i].Extension);
        // Changes the caption only, not the action's data: *.txt;*.csv is shown as *.txt,*.csv and
        // the entry for all files as *.*.
        const QString patterns =
            extension == u"*"_s ? u"*.*"_s : filterItems_[i]->data().toString().replace(u';', u',');
        filterItems_[i]->setText(GetFileTypeDescription(extension, &preferences) + u" ("_s + patterns + u')');
    }
    mfDelete_->setText(preferences.LoadStr(177));
    mfRename_->setText(preferences.LoadStr(98));
    mfProperties_->setText(preferences.LoadStr(97));
}

void TExplorerPane::MFilesPopup()
{
    // A filter that is not in the table leaves no item checked.
    for (QAction *item : filterItems_)
        item->setChecked(item->data().toString() == filter_);
    const qsizetype selected = files_->selectionModel() ? files_->selectionModel()->selectedRows(0).size() : 0;
    const QString file = SelectedFile();
    const bool one = !file.isEmpty();
    for (QAction *item : {mfOpen_, mfDelete_, mfRename_, mfProperties_})
        item->setVisible(one);
    // Only the exact lower-case extension: the new window's address carries the file.
    mfOpenInNewWindow_->setVisible(one && QFileInfo(file).suffix() == u"sql"_s);
    // The filter is offered only with nothing selected. With two files selected, both the file
    // commands and the filter are hidden.
    filterMenu_->menuAction()->setVisible(selected == 0);
}

void TExplorerPane::FilesContextMenu(const QPoint &position)
{
    if (!files_->model())
        return;
    // As in the desktop's lists: a click beside the items drops the selection, one on an
    // item not selected selects only it.
    const QModelIndex at = files_->indexAt(position);
    if (!at.isValid())
        files_->clearSelection();
    else if (!files_->selectionModel()->isRowSelected(at.row(), at.parent()))
        files_->setCurrentIndex(at);
    // Reads the selection, so it must come after the click has settled it.
    MFilesPopup();
    menu_->popup(files_->viewport()->mapToGlobal(position));
}

void TExplorerPane::mfOpenClick()
{
    const QString file = SelectedFile();
    if (file.isEmpty())
        return;
    // The last extension counts, in any case: A.SQL is opened as SQL, a.sql.txt goes to the
    // desktop.
    if (QFileInfo(file).suffix().toLower() == u"sql"_s) {
        Q_EMIT OpenSQLFileRequested(file);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)) && preferences_)
        MsgBox(preferences_->LoadStr(523, file), preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
}

void TExplorerPane::mfOpenInNewWindowClick()
{
    const QString file = SelectedFile();
    // Checked again here, so that the signal carries nothing but SQL files.
    if (!file.isEmpty() && QFileInfo(file).suffix().toLower() == u"sql"_s)
        Q_EMIT OpenInNewWindowRequested(file);
}

void TExplorerPane::mfDeleteClick()
{
    const QString file = SelectedFile();
    // Without preferences the question below cannot be asked, and nothing is deleted unasked.
    if (file.isEmpty() || !preferences_)
        return;
    if (MsgBox(preferences_->LoadStr(413), preferences_->LoadStr(101), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QFile target(file);
    // The file goes to the trash and is not erased. If that fails, the box shows the path and the
    // system's reason.
    if (!target.moveToTrash())
        MsgBox(file + u":\n"_s + target.errorString(), preferences_->LoadStr(45), MB_OK | MB_ICONERROR);
}

void TExplorerPane::mfRenameClick()
{
    const QModelIndexList rows =
        files_->selectionModel() ? files_->selectionModel()->selectedRows(0) : QModelIndexList();
    if (rows.size() != 1)
        return;
    files_->setCurrentIndex(rows.first());
    // Opens the editor whose result passes through TRenameDelegate, so a refused name is reported
    // here too.
    files_->edit(rows.first());
}

void TExplorerPane::mfPropertiesClick()
{
    const QString file = SelectedFile();
    if (file.isEmpty() || !preferences_)
        return;
    const QFileInfo info(file);
    const QLocale locale;
    // The strings may carry a mnemonic ampersand, which a message box would show as it is.
    const auto line = [this](int label, const QString &value) {
        return preferences_->LoadStr(label).remove(u'&') + u": "_s + value + u'\n';
    };
    // The size appears rounded and exact: 1536 bytes read 1.50 KiB (1,536) in an English locale.
    const QString text =
        line(35, info.fileName()) + line(730, QDir::toNativeSeparators(info.absolutePath())) +
        line(69, QMimeDatabase().mimeTypeForFile(info).comment()) +
        line(67, locale.formattedDataSize(info.size()) + u" ("_s + locale.toString(info.size()) + u')') +
        line(68, locale.toString(info.lastModified(), QLocale::LongFormat));
    // Trimming removes the line break that the last line leaves behind.
    MsgBox(text.trimmed(), preferences_->LoadStr(97).remove(u'&'), MB_OK | MB_ICONINFORMATION);
}

} // namespace vx
