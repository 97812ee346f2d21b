#pragma once

// A main window with client windows of sessions on the test server, for the window tests; and
// every message box answered as the test says.

#include "access/MySQLLibrary.h"
#include "app/base/MainAction.h"
#include "app/panes/NavigatorPane.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "settings/Sessions.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/HookGuards.h"
#include "tests/support/PreferencesFixture.h"
#include "tests/support/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <memory>

namespace vx::test {

using namespace Qt::StringLiterals;

// A main window whose start asks for no session: the tests open theirs.
class TestMain : public TWMain {
public:
    using TWMain::TWMain;
    bool OpenSessionWindow(TSSession *session, const QString &param) override
    {
        return session ? TWMain::OpenSessionWindow(session, param) : false;
    }
};

class ClientFixture : public PreferencesFixture {
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        main_ = std::make_unique<TestMain>(setup_);
        SendMessage(main_.get(), CM_CHANGEPREFERENCES);
        main_->resize(1000, 700);
        // At the screen's corner, as much of it on the screen as fits.
        main_->move(main_->screen()->availableGeometry().topLeft());
        main_->show();
        QApplication::setActiveWindow(main_.get());
        QTest::qWait(50);
    }
    void TearDown() override
    {
        DropPendingWhenShown();
        main_.reset();
    }

    TSSession *AddSession(const QString &name, const QString &user = TestServer().User,
                          const QString &password = TestServer().Password, int libraryType = ltDLL,
                          const QString &library = DefaultClientLibraryName)
    {
        TSSession draft(&main_->Sessions(), nullptr, name);
        TSConnection &settings = *draft.Connection;
        settings.Host = TestServer().Host;
        settings.Port = TestServer().Port;
        settings.User = user;
        settings.Password = password;
        settings.SavePassword = true;
        settings.Timeout = 20;
        settings.LibraryType = TMySQLLibraryType(libraryType);
        if (libraryType == ltPHP)
            settings.PHPTunnelURI = library;
        else
            settings.LibraryFilename = library;
        return main_->Sessions().AddSession(draft);
    }

    // A new window of the session, its first content open.
    TWClient *Open(TSSession *session, const QString &param = {})
    {
        const int before = int(Clients().size());
        if (!main_->OpenSessionWindow(session, param))
            return nullptr;
        const QList<TWClient *> clients = Clients();
        if (clients.size() != before + 1)
            return nullptr;
        TWClient *client = clients.last();
        if (!Eventually(5000, [client] { return !client->Opening(); }))
            return nullptr;
        return client;
    }

    // A new window of the session, active: only there the focus moves and binds the focused
    // control's actions.
    TWClient *OpenActive(TSSession *session)
    {
        TWClient *client = Open(session);
        if (client) {
            QApplication::setActiveWindow(main_.get());
            Activate(client);
        }
        return client;
    }

    // A new window of the session showing the SQL editor, active, the editor focused.
    TWClient *OpenInEditor(TSSession *session)
    {
        TWClient *client = OpenActive(session);
        if (client) {
            client->SetView(vwSQLEditor);
            client->ViewChanged(nullptr);
            if (QWidget *editor = client->findChild<QWidget *>(u"FQuery"_s))
                editor->setFocus();
            QCoreApplication::processEvents();
        }
        return client;
    }

    // The navigator on that node and the list showing its children.
    static void ShowNode(TWClient *client, int nodeKind, const QString &database = {}, const QString &table = {})
    {
        client->Navigator()->SelectNode(nodeKind, database, table);
        QCoreApplication::processEvents();
        client->Navigator()->ListViewRefresh(nullptr);
    }

    // Selects the list's items of those captions (of that kind, when one is given) and gives
    // the list the focus; false when one is missing.
    static bool SelectItems(TWClient *client, const QStringList &captions, int itemKind = kind::None)
    {
        TObjectListModel *list = client->Navigator()->ListModel();
        // A change event still on its way would refill the list and drop the selection.
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([list] { return !list->Stale(); }, 5000))
            return false;
        QItemSelection selection;
        int found = 0;
        for (int row = 0; row < list->rowCount(); ++row)
            if (captions.contains(list->Caption(row)) && (itemKind == kind::None || list->ItemKind(row) == itemKind)) {
                selection.select(list->index(row, 0), list->index(row, list->columnCount() - 1));
                ++found;
            }
        client->Navigator()->ListView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        client->Navigator()->ListView()->setFocus();
        QCoreApplication::processEvents();
        return found == captions.size();
    }

    QList<TWClient *> Clients() const
    {
        QList<TWClient *> clients;
        for (QMdiSubWindow *window : main_->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto *client = qobject_cast<TWClient *>(window->widget()))
                clients.append(client);
        return clients;
    }

    void Activate(TWClient *client)
    {
        main_->MdiArea()->setActiveSubWindow(client->SubWindow());
        QCoreApplication::processEvents();
    }

    bool Close(TWClient *client)
    {
        QPointer<TWClient> guard(client);
        if (!client->SubWindow()->close())
            return false;
        return Eventually(3000, [&guard] { return guard.isNull(); });
    }

    // The first column's texts of a flat list, top to bottom.
    static QStringList Captions(const QAbstractItemView *list)
    {
        QStringList captions;
        const QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row)
            captions.append(model->index(row, 0).data().toString());
        return captions;
    }

    static void ClickRow(QAbstractItemView *list, const QString &caption, Qt::KeyboardModifiers modifiers = {})
    {
        const QAbstractItemModel *model = list->model();
        const QModelIndexList rows = model->match(model->index(0, 0), Qt::DisplayRole, caption, -1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << caption.toStdString();
        list->scrollTo(rows.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(rows.first()).center());
    }

    template <class T> static T *Child(TWClient *client, const QString &name)
    {
        return client->findChild<T *>(name);
    }

    TMainAction *Action(const QString &name) const { return main_->Action(name); }
    // The menu bar's entry of an action, chosen as from its open menu.
    void ChooseMenuEntry(const QString &action)
    {
        QAction *entry = FindMenuItemByAction(main_->menuBar(), Action(action));
        ASSERT_NE(entry, nullptr) << action.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << action.toStdString();
        entry->trigger();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TWMain> main_;
};

// Every message box, answered as the test says.
struct Boxes {
    explicit Boxes(int answer = IDOK) : answer(answer) {}
    int answer;
    QStringList texts;
    MsgBoxHookGuard hook{[this](const QString &text, const QString &, int) {
        texts.append(text);
        return answer;
    }};
};

} // namespace vx::test
