#pragma once

// The SQL editor's macro menus: macros are ".sql" files in four folders (database, global,
// user and session macros) and their sub-folders. The paste menus (the main menu's and the
// editor tool button's) offer the macros the server's version allows, one folder level at a
// time as it opens; the copy menu offers the folders a selection is saved into. Every item
// keeps the full path it stands for, so names never have to be read back from captions.

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vx {

// The first line of a macro file, when it is a hint line: the lowest server version the macro
// is meant for (0: any) and the text shown for it.
struct TMacroHint {
    int Version = 0;
    QString Hint;
};

class TMacroMenus : public QObject {
    Q_OBJECT
public:
    // The database, global, user and session folders, each ending in "/" (empty: none).
    using TFolders = std::array<QString, 4>;
    // Read each time a level is built: the folders, the server's version (major * 10000 +
    // minor * 100 + patch) and the language texts.
    TMacroMenus(QWidget *owner, std::function<TFolders()> folders, std::function<int()> serverVersion,
                std::function<QString(int)> text);

    // The main menu's paste sub-menu, the editor tool button's drop-down and the main menu's
    // copy sub-menu.
    QMenu *PasteMenu() const { return pasteMenu_; }
    QMenu *DropDownMenu() const { return dropDownMenu_; }
    QMenu *CopyMenu() const { return copyMenu_; }
    // Every menu back to one placeholder: folders and files are read again when they open.
    void Reset();
    // Builds a menu's level when it holds only its placeholder.
    void BuildPasteLevel(QMenu *menu);
    void BuildCopyMenu();

    static TMacroHint ParseHint(const QString &firstLine);
    // A macro file's text: by its byte-order mark, else UTF-8.
    static QString ReadFile(const QString &fileName);
    // What a macro inserts: its text without a first "#!HINT:" line, trimmed.
    static QString PasteText(const QString &fileText);

Q_SIGNALS:
    // A macro chosen: its text goes to the editor's caret.
    void PasteRequested(const QString &text);
    // A folder chosen to save the editor's selection in.
    void CopyRequested(const QString &folder);

private:
    QMenu *AddFolderMenu(QMenu *parent, const QString &caption, const QString &folder);
    static void AddPlaceholder(QMenu *menu);
    static bool Unbuilt(const QMenu *menu);
    static void Clear(QMenu *menu);

    std::function<TFolders()> folders_;
    std::function<int()> serverVersion_;
    std::function<QString(int)> text_;
    QMenu *pasteMenu_;
    QMenu *dropDownMenu_;
    QMenu *copyMenu_;
};

} // namespace vx
