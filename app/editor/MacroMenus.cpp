/*
 * Builds the macro menus level by level, so opening one reads a single folder from disk instead of
 * the whole tree. Each menu starts with one disabled placeholder, and that placeholder alone tells
 * the builders that the level still has to be filled; Reset puts it back to force a fresh read.
 * Folder paths travel in the data of the menu actions, from AddFolderMenu to the next
 * BuildPasteLevel. A chosen item ends in a signal carrying the text to paste or the folder to copy
 * into.
 */
#include "app/editor/MacroMenus.h"

#include "settings/PrivateFolder.h"
#include "settings/forms/UIFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The roots' captions, in the order of the folders.
constexpr int RootCaptions[] = {38, 418, 561, 346};
constexpr int UserRoot = 2;
const char *const PlaceholderName = "MacroPlaceholder";

// A single "&" in a menu caption marks a shortcut letter and is not drawn, so "R&D" has to be
// passed as "R&&D".
QString MenuCaption(QString name)
{
    return name.replace(u'&', u"&&"_s);
}

bool IsFolder(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// Stops at whichever of CR or LF comes first, so CR LF, CR and LF files all work; text without a
// break is returned whole.
QString FirstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QRegularExpression(u"[\r\n]"_s));
    return end < 0 ? text : text.left(end);
}

// Sub-folders shown in a menu: not the hidden ones.
QStringList SubFolders(const QDir &folder)
{
    QStringList names;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort))
        if (!name.startsWith(u'.'))
            names.append(name);
    // The order is by character code, so "Zeta" comes before "alpha"; the files below are sorted
    // the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// The name filter ignores case, so "a.SQL" is found too; both spellings have the four characters
// that BuildPasteLevel cuts off for the caption.
QFileInfoList MacroFiles(const QDir &folder)
{
    return folder.entryInfoList({u"*.sql"_s}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
}

} // namespace

TMacroMenus::TMacroMenus(QWidget *owner, std::function<TFolders()> folders, std::function<int()> serverVersion,
                         std::function<QString(int)> text)
    : QObject(owner), folders_(std::move(folders)), serverVersion_(std::move(serverVersion)), text_(std::move(text))
{
    pasteMenu_ = new QMenu(owner);
    pasteMenu_->setObjectName(u"PasteMacroMenu"_s);
    dropDownMenu_ = new QMenu(owner);
    dropDownMenu_->setObjectName(u"MacroMenu"_s);
    copyMenu_ = new QMenu(owner);
    copyMenu_->setObjectName(u"CopyMacroMenu"_s);
    for (QMenu *menu : {pasteMenu_, dropDownMenu_})
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildPasteLevel(menu); });
    connect(copyMenu_, &QMenu::aboutToShow, this, [this] { BuildCopyMenu(); });
    Reset();
}

void TMacroMenus::AddPlaceholder(QMenu *menu)
{
    QAction *placeholder = menu->addAction(u" "_s);
    placeholder->setObjectName(QString::fromLatin1(PlaceholderName));
    placeholder->setEnabled(false);
}

// A built level with one macro is not mistaken for an unbuilt one, because its item does not bear
// the placeholder's object name. An empty folder's level ends with no items and also counts as
// built, until Reset.
bool TMacroMenus::Unbuilt(const QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    return items.size() == 1 && items.first()->objectName() == QLatin1String(PlaceholderName);
}

void TMacroMenus::Clear(QMenu *menu)
{
    // The sub-menus go with their items; one still shown goes once it has closed.
    for (QMenu *sub : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        menu->removeAction(sub->menuAction());
        sub->deleteLater();
    }
    // This deletes the actions the menu owns; a sub-menu's action belongs to the sub-menu, which
    // is why those were handled first.
    menu->clear();
}

void TMacroMenus::Reset()
{
    for (QMenu *menu : {pasteMenu_, dropDownMenu_, copyMenu_}) {
        Clear(menu);
        AddPlaceholder(menu);
    }
}

QMenu *TMacroMenus::AddFolderMenu(QMenu *parent, const QString &caption, const QString &folder)
{
    auto *menu = new QMenu(caption, parent);
    // BuildPasteLevel reads this path back when the sub-menu opens; without it the level would
    // stay empty.
    menu->menuAction()->setData(folder);
    AddPlaceholder(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { BuildPasteLevel(menu); });
    parent->addMenu(menu);
    return menu;
}

void TMacroMenus::BuildPasteLevel(QMenu *menu)
{
    if (!Unbuilt(menu))
        return;
    // Taken before anything is added, while it is still the only item. It is removed last, and
    // deleted by hand because removeAction only detaches it.
    QAction *placeholder = menu->actions().first();
    if (menu == pasteMenu_ || menu == dropDownMenu_) {
        const TFolders folders = folders_();
        for (size_t i = 0; i < folders.size(); ++i) {
            // cleanPath drops a trailing slash, so exactly one is left: "/m/user//" becomes
            // "/m/user/". An empty path stays empty instead of turning into "/".
            const QString folder = folders[i].isEmpty() ? QString() : QDir::cleanPath(folders[i]) + u'/';
            QMenu *root = AddFolderMenu(menu, text_(RootCaptions[i]), folder);
            root->menuAction()->setEnabled(IsFolder(folder));
        }
        menu->removeAction(placeholder);
        delete placeholder;
        return;
    }

    const QString path = menu->menuAction()->data().toString();
    if (IsFolder(path)) {
        const QDir folder(path);
        for (const QString &name : SubFolders(folder)) {
            const QString sub = folder.filePath(name) + u'/';
            QMenu *child = AddFolderMenu(menu, MenuCaption(name), sub);
            // A folder without anything to offer is not worth opening.
            child->menuAction()->setEnabled(!SubFolders(QDir(sub)).isEmpty() || !MacroFiles(QDir(sub)).isEmpty());
        }
        QFileInfoList files = MacroFiles(folder);
        std::sort(files.begin(), files.end(),
                  [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
        const int version = serverVersion_();
        for (const QFileInfo &file : files) {
            const TMacroHint hint = ParseHint(FirstLine(ReadFile(file.filePath())));
            // A hint of 80000 hides the macro from server 50736; a file without a hint has version
            // 0 and stays.
            if (version < hint.Version)
                continue;
            QAction *item = menu->addAction(MenuCaption(file.fileName().chopped(4)));
            const QString fileName = file.filePath();
            item->setData(fileName);
            item->setStatusTip(hint.Hint);
            item->setToolTip(hint.Hint);
            connect(item, &QAction::triggered, this, [this, fileName] {
                // The file is read again at the click, so changes made since the menu was built
                // are pasted.
                const QString text = PasteText(ReadFile(fileName));
                if (!text.isEmpty())
                    Q_EMIT PasteRequested(text);
            });
        }
    }
    menu->removeAction(placeholder);
    delete placeholder;
    // The parent enabled this folder without looking at versions; if every macro was skipped and
    // there are no sub-folders, it is greyed out now.
    menu->menuAction()->setEnabled(!menu->isEmpty());
}

void TMacroMenus::BuildCopyMenu()
{
    if (!Unbuilt(copyMenu_))
        return;
    QAction *placeholder = copyMenu_->actions().first();
    const TFolders folders = folders_();
    for (size_t i = 0; i < folders.size(); ++i) {
        const QString folder = folders[i].isEmpty() ? QString() : QDir::cleanPath(folders[i]) + u'/';
        // The user's and the session's own folders are made when missing, private to the user.
        if (i >= UserRoot && !folder.isEmpty() && !QFileInfo::exists(folder))
            MakePrivatePath(folder);
        QAction *item = copyMenu_->addAction(text_(RootCaptions[i]) + u"..."_s);
        item->setData(folder);
        // Tested after the attempt to create the folder, so one that could not be made leaves a
        // disabled item.
        item->setEnabled(IsFolder(folder));
        connect(item, &QAction::triggered, this, [this, folder] { Q_EMIT CopyRequested(folder); });
    }
    copyMenu_->removeAction(placeholder);
    delete placeholder;
}

// "#!HINT50100: Partitions" gives version 50100 and the text "Partitions". With "#!HINT: Rows" the
// colon is at 0, so the version stays 0; without a colon the whole rest is the text.
TMacroHint TMacroMenus::ParseHint(const QString &firstLine)
{
    TMacroHint hint;
    if (!firstLine.toUpper().startsWith(u"#!HINT"_s))
        return hint;
    const QString rest = firstLine.mid(6).trimmed();
    const qsizetype colon = rest.indexOf(u':');
    if (colon >= 1 && !TryStrToIntGrouped(rest.left(colon), hint.Version))
        hint.Version = 0;
    hint.Hint = (colon >= 0 ? rest.mid(colon + 1) : rest).trimmed();
    return hint;
}

// A file that cannot be opened gives an empty text: it is still listed, without a hint, but
// choosing it pastes nothing. The decoder drops a byte-order mark, so "#!HINT" is found at the
// very start.
QString TMacroMenus::ReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return decoder(bytes);
}

// "#!HINT:Rows", a line break and "SELECT 1;" give "SELECT 1;".
QString TMacroMenus::PasteText(const QString &fileText)
{
    const QString first = FirstLine(fileText);
    // The line break left behind goes with the trimming.
    return (first.toUpper().startsWith(u"#!HINT:"_s) ? fileText.mid(first.size()) : fileText).trimmed();
}

} // namespace vx
