// The client window's file explorer on a folder of its own: the file menu for the selection,
// opening files here, elsewhere and in a new window, the name filters, the folder shared with
// the session and its sound, deleting, renaming and the file facts.

#include "app/panes/ExplorerPane.h"
#include "app/panes/EditorPane.h"
#include "app/base/EventHook.h"
#include "app/editor/SQLMemo.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/Window.h"
#include "tests/app/ClientFixture.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace Qt::StringLiterals;

// Takes what the desktop would open.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public Q_SLOTS:
    void Open(const QUrl &url) { Opened.append(url); }
};

class ExplorerPaneTest : public test::ClientFixture {
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_TRUE(folder_.isValid());
        for (const char *name : {"a.sql", "B.SQL", "c.txt", "d.csv"}) {
            QFile file(folder_.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("SELECT '") + name + "';\n");
        }
        ASSERT_TRUE(QDir(folder_.path()).mkdir(u"sub"_s));
    }

    // A window whose session's folder is the test's, the explorer shown with every file.
    TWClient *OpenExplorer()
    {
        TSSession *session = AddSession(u"Explorer"_s);
        session->Path = folder_.path() + u'/';
        session->Window->FilesFilter = u"*"_s;
        // The explorer in place of the navigator from the start: its sound is the only one.
        session->Window->NavigatorVisible = false;
        session->Window->FilesVisible = true;
        TWClient *client = Open(session);
        if (!client)
            return nullptr;
        QApplication::setActiveWindow(main_.get());
        Activate(client);
        if (!Action(u"aVExplorer"_s)->isChecked())
            Action(u"aVExplorer"_s)->trigger();
        if (!Loaded(client, folder_.path(), 4))
            return nullptr;
        return client;
    }

    // The list shows that folder with that many files. The models read the file system on a
    // thread of their own: a loaded machine may take long.
    static bool Loaded(TWClient *client, const QString &path, int files)
    {
        TExplorerPane *pane = client->Explorer();
        return test::Eventually(30000, [pane, path, files] {
            QCoreApplication::processEvents();
            const QModelIndex root = pane->Files()->rootIndex();
            return pane->FileModel()->filePath(root) == path && pane->FileModel()->rowCount(root) == files;
        });
    }

    static QStringList Names(TWClient *client)
    {
        QTreeView *files = client->Explorer()->Files();
        const QModelIndex root = files->rootIndex();
        QStringList names;
        for (int row = 0; row < files->model()->rowCount(root); ++row)
            names.append(files->model()->index(row, 0, root).data().toString());
        names.sort();
        return names;
    }

    static QModelIndex Item(TWClient *client, const QString &name)
    {
        TExplorerPane *pane = client->Explorer();
        return pane->FileModel()->index(pane->Folder() + u'/' + name);
    }

    // A right click on the list, on the item or beside the items; the menu opens.
    static QMenu *RightClick(TWClient *client, const QString &name = {})
    {
        QTreeView *files = client->Explorer()->Files();
        files->setFocus();
        const QPoint at = name.isEmpty() ? QPoint(5, files->viewport()->height() - 5)
                                         : files->visualRect(Item(client, name)).center();
        EXPECT_EQ(files->indexAt(at).isValid(), !name.isEmpty());
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, files->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(files->viewport(), &event);
        QMenu *menu = client->Explorer()->FilesMenu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        return menu;
    }

    static QStringList Visible(QMenu *menu)
    {
        QStringList names;
        for (QAction *item : menu->actions())
            if (item->isVisible() && !item->isSeparator())
                names.append(item->objectName());
        return names;
    }

    // Clicks the item of an open menu (a sub-menu's item opens it).
    static void Click(QMenu *menu, const QString &name)
    {
        QAction *item = FindMenuItem(menu, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    void Choose(TWClient *client, const QString &file, const QString &item)
    {
        QMenu *menu = RightClick(client, file);
        Click(menu, item);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder_;
};

TEST_F(ExplorerPaneTest, TheMenuOffersWhatTheSelectionAllows)
{
    test::Boxes boxes;
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(Names(client), (QStringList{u"B.SQL"_s, u"a.sql"_s, u"c.txt"_s, u"d.csv"_s}));

    const QStringList file{u"mfOpen"_s, u"mfDelete"_s, u"mfRename"_s, u"mfProperties"_s};
    const QStringList sql{u"mfOpen"_s, u"mfOpenInNewWindow"_s, u"mfDelete"_s, u"mfRename"_s, u"mfProperties"_s};
    const struct {
        const char *at;
        QStringList visible;
    } cases[] = {
        {"", {u"mfFilter"_s}},
        {"a.sql", sql},
        // Only the extension exactly as the new window's address carries it.
        {"B.SQL", file},
        {"c.txt", file},
    };
    for (const auto &c : cases) {
        QMenu *menu = RightClick(client, QString::fromLatin1(c.at));
        EXPECT_EQ(Visible(menu), c.visible) << c.at;
        menu->hide();
    }
}

TEST_F(ExplorerPaneTest, FilesOpenInTheEditorOnTheDesktopOrInANewWindow)
{
    test::Boxes boxes(IDCANCEL);
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    UrlSink desktop;
    QDesktopServices::setUrlHandler(u"file"_s, &desktop, "Open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });

    // Capitals open in the editor too; a double click opens like the menu's first item.
    Choose(client, u"B.SQL"_s, u"mfOpen"_s);
    EXPECT_EQ(client->SQLEditor()->SQLFileName, folder_.filePath(u"B.SQL"_s));
    EXPECT_EQ(client->GetView(), vwSQLEditor);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 'B.SQL';\n"_s);
    QTreeView *files = client->Explorer()->Files();
    const QPoint at = files->visualRect(Item(client, u"a.sql"_s)).center();
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(client->SQLEditor()->SQLFileName, folder_.filePath(u"a.sql"_s));

    // A changed text is asked about first: Cancel keeps it.
    client->SQLEditor()->Memo()->setText(u"SELECT 'mine';"_s);
    client->SQLEditor()->Memo()->setModified(true);
    Choose(client, u"B.SQL"_s, u"mfOpen"_s);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(client->SQLEditor()->Memo()->text(), u"SELECT 'mine';"_s);
    client->SQLEditor()->Memo()->setModified(false);

    // Other files go to the desktop, the editor keeps its file.
    Choose(client, u"d.csv"_s, u"mfOpen"_s);
    EXPECT_EQ(desktop.Opened, QList<QUrl>{QUrl::fromLocalFile(folder_.filePath(u"d.csv"_s))});
    EXPECT_EQ(client->SQLEditor()->SQLFileName, folder_.filePath(u"a.sql"_s));

    // The new window of the session gets the file in its address.
    QString handed;
    main_->installEventFilter(new TEventHook(main_.get(), [&handed](QObject *, QEvent *event) {
        if (IsMessage(event, CM_OPENADDRESS))
            handed = static_cast<TProgramMessage *>(event)->Text;
        return false;
    }));
    Choose(client, u"a.sql"_s, u"mfOpenInNewWindow"_s);
    ASSERT_TRUE(test::Eventually(10000, [this] { return Clients().size() == 2 && !Clients().last()->Opening(); }));
    const TUURI address(handed);
    EXPECT_EQ(address.View, u"editor"_s);
    EXPECT_EQ(address.GetParam(u"file"_s), FilenameToURL(folder_.filePath(u"a.sql"_s)));
    EXPECT_EQ(Clients().last()->GetView(), vwSQLEditor);
    // And the file in its editor.
    TWClient *second = Clients().last();
    EXPECT_TRUE(test::Eventually(30000, [&] {
        return second->SQLEditor()->SQLFileName == folder_.filePath(u"a.sql"_s);
    })) << second->SQLEditor()->SQLFileName.toStdString();
    EXPECT_EQ(second->SQLEditor()->Memo()->text(), u"SELECT 'a.sql';\n"_s);
}

TEST_F(ExplorerPaneTest, FiltersListTheirFilesAndAreKeptWithTheSession)
{
    test::Boxes boxes;
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    const struct {
        const char *item;
        QStringList names;
    } cases[] = {
        // The patterns match names in either case.
        {"mfFilterSQL", {u"B.SQL"_s, u"a.sql"_s}},
        {"mfFilterExcel", {}},
        {"mfFilterClear", {u"B.SQL"_s, u"a.sql"_s, u"c.txt"_s, u"d.csv"_s}},
        {"mfFilterText", {u"c.txt"_s, u"d.csv"_s}},
    };
    for (const auto &c : cases) {
        const QString item = QString::fromLatin1(c.item);
        QMenu *menu = RightClick(client);
        Click(menu, u"mfFilter"_s);
        QMenu *filters = FindMenuItem(menu, u"mfFilter"_s)->menu();
        ASSERT_TRUE(QTest::qWaitFor([filters] { return filters->isVisible(); })) << c.item;
        Click(filters, item);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Names(client) == c.names; }, 30000))
            << c.item << ": " << Names(client).join(u' ').toStdString();
        // The next menu checks the chosen filter only.
        menu = RightClick(client);
        for (QAction *other : filters->actions()) {
            if (!other->isSeparator()) {
                EXPECT_EQ(other->isChecked(), other->objectName() == item) << other->objectName().toStdString();
            }
        }
        menu->hide();
    }
    TSSession *session = client->Session();
    ASSERT_TRUE(Close(client));
    EXPECT_EQ(session->Window->FilesFilter, u"*.txt;*.csv"_s);
}

TEST_F(ExplorerPaneTest, TheFolderIsTheSessionsAndSoundsWhenTheUserMovesIt)
{
    test::Boxes boxes;
    int sounds = 0;
    test::SoundHookGuard sound([&sounds](const QString &) { ++sounds; });
    main_->Preferences().NavigationSound = u"navigate.wav"_s;

    // Opening on the session's folder sounds nothing, the explorer shown.
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(client->Explorer()->Folder(), folder_.path());

    // A click on a folder lists it, sounds once and becomes the window's and session's folder.
    QTreeView *folders = client->Explorer()->Folders();
    const QModelIndex sub = client->Explorer()->FolderModel()->index(folder_.filePath(u"sub"_s));
    ASSERT_TRUE(sub.isValid());
    folders->scrollTo(sub);
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(sub).center());
    ASSERT_TRUE(Loaded(client, folder_.filePath(u"sub"_s), 0));
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(client->ExplorerFolder(), folder_.filePath(u"sub"_s));
    EXPECT_EQ(client->Session()->Path, folder_.filePath(u"sub"_s) + u'/');

    // A file dialog's folder moves the explorer; a hidden pane moves silently.
    client->SetExplorerFolder(folder_.path());
    EXPECT_EQ(client->Explorer()->Folder(), folder_.path());
    EXPECT_EQ(sounds, 2);
    Action(u"aVBookmarks"_s)->trigger();
    client->SetExplorerFolder(folder_.filePath(u"sub"_s));
    EXPECT_EQ(client->Explorer()->Folder(), folder_.filePath(u"sub"_s));
    EXPECT_EQ(sounds, 2);
}

// An export's new folder is chosen before the tree has read it; the tree's later listings must
// not move the window back. A folder deleted under the explorer gives way to its parent.
TEST_F(ExplorerPaneTest, ANewFolderStaysChosenAndAGoneOneGivesWayToItsParent)
{
    test::Boxes boxes;
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    QString made;
    for (int i = 0; i < 8; ++i) {
        made = folder_.filePath(u"new%1"_s.arg(i));
        ASSERT_TRUE(QDir().mkpath(made));
        client->SetExplorerFolder(made);
        EXPECT_EQ(client->ExplorerFolder(), made);
        QTest::qWait(i * 20);
    }
    QTest::qWait(1500);
    EXPECT_EQ(client->ExplorerFolder(), made);
    EXPECT_EQ(client->Session()->Path, made + u'/');

    ASSERT_TRUE(QDir(made).removeRecursively());
    EXPECT_TRUE(test::Eventually(30000, [&] { return client->ExplorerFolder() == folder_.path(); }))
        << client->ExplorerFolder().toStdString();
    EXPECT_EQ(client->Session()->Path, folder_.path() + u'/');
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

// Hidden, the pane leaves the file system alone; shown again, it lists what came meanwhile.
TEST_F(ExplorerPaneTest, AHiddenExplorerCatchesUpWhenShown)
{
    test::Boxes boxes;
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();
    Action(u"aVBookmarks"_s)->trigger();
    ASSERT_FALSE(client->Explorer()->isVisible());
    {
        QFile file(folder_.filePath(u"e.sql"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Long enough for a watching model to have listed it.
    QTest::qWait(5000);
    TExplorerPane *pane = client->Explorer();
    EXPECT_EQ(pane->FileModel()->rowCount(pane->Files()->rootIndex()), 4);

    Action(u"aVExplorer"_s)->trigger();
    ASSERT_TRUE(client->Explorer()->isVisible());
    EXPECT_TRUE(Loaded(client, folder_.path(), 5)) << Names(client).join(u' ').toStdString();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();
}

TEST_F(ExplorerPaneTest, DeleteAsksRenameAndPropertiesSayWhatHappened)
{
    test::Boxes boxes(IDNO);
    TWClient *client = OpenExplorer();
    ASSERT_NE(client, nullptr) << boxes.texts.join(u'\n').toStdString();

    Choose(client, u"a.sql"_s, u"mfProperties"_s);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(u"a.sql"_s));
    EXPECT_TRUE(boxes.texts.first().contains(QDir::toNativeSeparators(folder_.path())));
    EXPECT_TRUE(boxes.texts.first().contains(u"(16)"_s)) << boxes.texts.first().toStdString();
    boxes.texts.clear();

    // In-place renaming; a name the folder already has is refused and said once the editor
    // has closed.
    const auto rename = [&](const QString &from, const QString &to) {
        Choose(client, from, u"mfRename"_s);
        auto *editor = client->Explorer()->Files()->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->isVisible(); }));
        editor->selectAll();
        QTest::keyClicks(editor, to);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(50);
    };
    rename(u"d.csv"_s, u"a.sql"_s);
    EXPECT_TRUE(QFile::exists(folder_.filePath(u"d.csv"_s)));
    EXPECT_EQ(QFile(folder_.filePath(u"a.sql"_s)).size(), qint64(sizeof("SELECT 'a.sql';\n") - 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.first().contains(u"a.sql"_s)) << boxes.texts.first().toStdString();
    boxes.texts.clear();
    rename(u"d.csv"_s, u"e.csv"_s);
    EXPECT_TRUE(QFile::exists(folder_.filePath(u"e.csv"_s)));
    EXPECT_FALSE(QFile::exists(folder_.filePath(u"d.csv"_s)));
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'\n').toStdString();

    // No keeps the file; Yes moves it to the trash. The list has taken in the rename first.
    ASSERT_TRUE(test::Eventually(3000, [&] { return Item(client, u"e.csv"_s).isValid(); }));
    Choose(client, u"c.txt"_s, u"mfDelete"_s);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(QFile::exists(folder_.filePath(u"c.txt"_s)));
    boxes.answer = IDYES;
    Choose(client, u"c.txt"_s, u"mfDelete"_s);
    EXPECT_FALSE(QFile::exists(folder_.filePath(u"c.txt"_s)));
    EXPECT_TRUE(Loaded(client, folder_.path(), 3));
}

} // namespace
} // namespace vx

#include "ExplorerPaneTest.moc"
