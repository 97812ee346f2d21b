#pragma once

// The side bar's file explorer: a folder tree over the whole file system above the files of
// the chosen folder, with the file list's menu (open, open in a new window, name filters,
// delete, rename, properties). SQL files go to the window by signals; other files open with
// the desktop's program. Both views watch the file system on their own, only while the pane
// is shown; the pane loads nothing before a folder is set.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QFileSystemModel;
class QMenu;
class QSplitter;
class QTreeView;

namespace vx {

class TPPreferences;

class TExplorerPane : public QWidget {
    Q_OBJECT
public:
    explicit TExplorerPane(QWidget *parent);

    QSplitter *Splitter() const { return splitter_; }
    QTreeView *Folders() const { return folders_; }
    QTreeView *Files() const { return files_; }
    QFileSystemModel *FolderModel() const { return folderModel_; }
    QFileSystemModel *FileModel() const { return fileModel_; }
    // The file list's menu "MFiles".
    QMenu *FilesMenu() const { return menu_; }

    // The folder the tree has chosen; empty before one is set.
    QString Folder() const { return folder_; }
    // Chooses the folder in the tree and lists its files; a folder that is not there changes
    // nothing.
    void SetFolder(const QString &folder);
    // Patterns separated by ";" ("*" lists every file).
    QString Filter() const { return filter_; }
    void SetFilter(const QString &filter);
    // The name filters of a filter text: one per pattern, each letter matching either case,
    // as the patterns are meant for the names the user sees.
    static QStringList NameFilters(const QString &filter);
    // The path of the list's only selected item; empty when none or several are selected.
    QString SelectedFile() const;

    void ApplyTexts(TPPreferences &preferences);
    // Shows and hides the menu's items for the list's selection (before the menu opens).
    void MFilesPopup();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

Q_SIGNALS:
    // The tree's folder changed, whoever changed it.
    void FolderChanged(const QString &folder);
    // An SQL file (".sql" in any case) is to open in the window's editor.
    void OpenSQLFileRequested(const QString &fileName);
    // An SQL file is to open in a new window of the session.
    void OpenInNewWindowRequested(const QString &fileName);

private:
    void FoldersChange();
    void FolderRowsRemoved();
    void FilesContextMenu(const QPoint &position);
    void mfOpenClick();
    void mfOpenInNewWindowClick();
    void mfDeleteClick();
    void mfRenameClick();
    void mfPropertiesClick();

    QSplitter *splitter_;
    QTreeView *folders_;
    QTreeView *files_;
    QFileSystemModel *folderModel_;
    QFileSystemModel *fileModel_;
    QMenu *menu_;
    QMenu *filterMenu_;
    QAction *mfOpen_, *mfOpenInNewWindow_, *mfDelete_, *mfRename_, *mfProperties_;
    QList<QAction *> filterItems_;
    QString folder_;
    // The model is taking rows away: the tree's current moves to a neighbour, not the user.
    bool removing_ = false;
    // Hidden since the last look: the list is read again when shown.
    bool stale_ = false;
    // Started when a folder is chosen: the tree keeps it in view a moment.
    QElapsedTimer scrollClock_;
    QString filter_ = QStringLiteral("*");
    TPPreferences *preferences_ = nullptr;
};

} // namespace vx
