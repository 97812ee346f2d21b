// Shows the main window under a display of its own (Xvfb) and grabs pictures of it: the
// window, the session chooser, its File and Database menus opened, and the box of an
// invalid settings file. Given a server, also a session's client window in its views, the
// error box of a row another connection changed meanwhile, the blob pane's tabs, bookmarks, the
// address list, the question before an outside address runs a file, and two windows tiled.
//   vx_screenshot_driver <output folder> <program file (its folder holds the skins)> [server.env]
// server.env: VX_TEST_HOST, VX_TEST_PORT, VX_TEST_USER, VX_TEST_PASSWORD lines (NAME=value);
// the server holds the sample database.

#include "access/Errors.h"
#include "access/MySQLConnection.h"
#include "access/MySQLDataSet.h"
#include "access/MySQLLibrary.h"
#include "access/odbc/ODBCSource.h"
#include "access/tunnel/TunnelProvider.h"
#include "app/base/Application.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/DialogRegistry.h"
#include "app/panes/EditorPane.h"
#include "app/panes/ExplorerPane.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/MainAction.h"
#include "app/mainwindow/MainDialogs.h"
#include "app/navigator/NavigatorModel.h"
#include "app/panes/NavigatorPane.h"
#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/navigator/SessionTree.h"
#include "app/navigator/SessionTreeModel.h"
#include "app/client/WClient.h"
#include "app/mainwindow/WMain.h"
#include "app/dialogs/DDBLogin.h"
#include "app/dialogs/DOpenConnection.h"
#include "app/dialogs/DOptions.h"
#include "app/dialogs/DSession.h"
#include "app/dialogs/DSessions.h"
#include "app/dialogs/DSplash.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "model/Users.h"
#include "settings/Preferences.h"
#include "settings/Sessions.h"
#include "settings/URI.h"
#include "settings/forms/UIFunctions.h"

#include "app/client/ClientActions.h"
#include "app/panes/DataBrowserPane.h"
#include "tools/dialogs/DImport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBuffer>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDialog>
#include <QDrag>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QHash>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

using namespace vx;

namespace {

// Runs a nested event loop for that many milliseconds instead of sleeping. Painting, timers and
// network events go on meanwhile, and the scenes below depend on it: a picture is right only after
// the windows have repainted, and the single-shot lambdas that grab and answer dialogs fire from
// such loops. Code that calls this must expect those lambdas and the interval timers to run before
// it returns.
void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the whole primary screen, not one widget: window id 0 stands for the desktop, so menus,
// popups and modal boxes above the main window are in the picture too. It returns false when the
// screen gives no picture or the file cannot be written. Calls are written as ok = Grab(...) &&
// ok, in that order, since ok && Grab(...) would skip later pictures after the first failure.
bool Grab(const QString &file)
{
    // Gives pending paints 300 ms to finish. The event loop runs here, so an interval timer that
    // ticks faster than that, such as one of 100 or 200 ms, can fire in the middle of a grab; the
    // watchers below set their flag before they call this for that reason.
    Wait(300);
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
    if (picture.isNull() || !picture.save(file)) {
        std::fprintf(stderr, "cannot grab %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// A box on the screen grabbed, then answered with that button (closed when it has none).
bool GrabAndAnswer(QMessageBox *box, const QString &file, QMessageBox::StandardButton answer)
{
    // The picture comes before the answer, since the click takes the box off the screen. The
    // result is kept so that a failed grab still lets the box be answered; a box left open would
    // hold up the call that opened it.
    const bool grabbed = Grab(file);
    if (QAbstractButton *button = box->button(answer))
        button->click();
    else
        box->close();
    return grabbed;
}

// Polls the condition about each 50 ms with the event loop running in between, so work that
// finishes through events can make it true. The condition is tested before the clock: one that
// already holds returns at once, and one that turns true during the last pause still counts. The
// limit is therefore passed by up to one pause.
bool WaitFor(int milliseconds, const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        Wait(50);
    }
    return true;
}

// NAME=value lines; empty when the file cannot be read.
QHash<QString, QString> ReadEnvironment(const QString &fileName)
{
    QHash<QString, QString> values;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // The split is at the first equals sign, so a value may hold more of them. For
        // "VX_TEST_PORT=3306" the sign is at 12: the name is the 12 characters before it and the
        // value starts at 13. Lines without a sign (-1) or without a name (0) are passed over.
        // Only the value is trimmed, and a later line of the same name replaces the earlier one.
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return values;
}

// The client windows among the MDI area's subwindows, any other content left out. The order is
// that of creation, not of stacking, because OpenWindow takes the last one as the window it has
// just opened.
QList<TWClient *> Clients(const TWMain &main)
{
    QList<TWClient *> clients;
    for (QMdiSubWindow *window : main.MdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto *client = qobject_cast<TWClient *>(window->widget()))
            clients.append(client);
    return clients;
}

// A new window of the session, its first content open; null if it did not open.
TWClient *OpenWindow(TWMain &main, TSSession *session)
{
    // The count before the call is what tells a new window from an old one: the open counts as
    // done only when exactly one client window more is there afterwards. If a window that already
    // exists were merely brought to the front, the count would stay and the result would be null.
    const qsizetype before = Clients(main).size();
    if (!main.OpenSessionWindow(session, {}))
        return nullptr;
    const QList<TWClient *> clients = Clients(main);
    if (clients.size() != before + 1)
        return nullptr;
    TWClient *client = clients.last();
    // The window is in the list before its content is ready, so this waits up to 20 seconds for
    // Opening() to end. The scenes that follow look up nodes and grids in the window at once and
    // would not find them in a half-opened one.
    if (!WaitFor(20000, [client] { return !client->Opening(); }))
        return nullptr;
    return client;
}

// Selects a navigator node as a click does, with every effect of the change.
void Choose(TWClient *client, const QString &database, const QString &table = {})
{
    TNavigatorModel *model = client->Navigator()->Model();
    // The kind is passed along with the name, so only a database node of that name under the root
    // matches. With an empty table name the search ends here and the database itself becomes the
    // current node.
    QModelIndex node = model->LastChild(model->Root(), database, {kind::Database});
    if (!table.isEmpty()) {
        // The table is looked up among the database's child nodes, so the database is expanded
        // before the lookup.
        model->Expand(node);
        node = model->LastChild(node, table);
    }
    // The change goes through the tree view and not the model, so the view's selection signals go
    // out to whatever listens to them, and the rest of the window follows.
    client->Navigator()->Tree()->setCurrentIndex(node);
}

// The open modal dialog when it is the one named; any other is closed.
QDialog *ModalDialog(const char *name)
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (dialog && dialog->objectName() == QLatin1String(name))
        return dialog;
    // An unexpected dialog is rejected, not just reported: the action that opened it stays inside
    // the dialog's own event loop until it closes, and the driver would hang there.
    if (dialog)
        dialog->reject();
    return nullptr;
}

// Clicks the dialog's button of that name.
void ClickChild(QWidget *dialog, const char *name)
{
    // The click is a real mouse event at the button's centre, so a disabled button does not react.
    // A name that is not found is passed over without a message; the wizard then stays on its
    // page, which shows in the next picture.
    if (auto *button = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name)))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Makes the main window the active one first and then the client's subwindow inside it, and lets
// 100 ms of events pass so that what depends on the activation is up to date before the next step.
// The scenes call it again after dialogs, before they trigger actions or send keys.
void Activate(TWMain &main, TWClient *client)
{
    // After a dialog the program is no longer the active one under the virtual display.
    QApplication::setActiveWindow(&main);
    main.MdiArea()->setActiveSubWindow(client->SubWindow());
    Wait(100);
}

// Triggers the action from the window on that node of the sample (its products unless told)
// and runs shoot on the dialog of that name once it is the modal one; false when none came.
bool ShootWizard(TWMain &main, TWClient *client, const char *action, const char *name,
                 const std::function<void(QDialog *)> &shoot, const QString &table = QStringLiteral("products"))
{
    // An empty table name leaves the database node chosen; the find wizard is opened that way, to
    // start from the whole sample database.
    Choose(client, QStringLiteral("sample"), table);
    Wait(500);
    QApplication::setActiveWindow(&main);
    Activate(main, client);
    bool shown = false;
    // The timer is set before the action is triggered, because trigger() does not come back while
    // the modal dialog runs. The lambda then fires inside the dialog's event loop, 800 ms later,
    // when the dialog has had time to show. The shoot function must close the dialog in the end,
    // or trigger() never returns. The same pattern of timer first, blocking call second, carries
    // most scenes below.
    QTimer::singleShot(800, [&] {
        QDialog *dialog = ModalDialog(name);
        if (!dialog)
            return;
        shown = true;
        shoot(dialog);
    });
    main.Action(QString::fromLatin1(action))->trigger();
    Wait(300);
    return shown;
}

// Each tab of the blob pane on a table of its own (dropped again), the address box's list, the
// bookmark dialog with the Bookmarks menu over the pane, and the question before an address
// from outside runs a SQL file. The watcher is held while the real box shows.
bool GrabBlobsAddressesAndBookmarks(TWMain &main, TWClient *client, const QString &output, QTimer &watcher)
{
    bool ok = true;
    TCConnection *connection = client->Connection();
    QImage picture(240, 160, QImage::Format_RGB32);
    // A colour gradient that stays within a byte: over x the red goes from 40 to 40 + 239 * 200 /
    // 240 = 239, over y the green goes from 90 to 249, and the blue is 160 throughout.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(40 + x * 200 / picture.width(), 90 + y, 160));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG bytes land in the array behind the open buffer. This has to happen before the table
    // of values below is built, as that copies the array.
    picture.save(&buffer, "PNG");
    QByteArray bytes;
    // The step of 37 is odd, so it has no factor in common with 256 and the sequence 11, 48, 85
    // ... passes through all 256 byte values before it repeats. The 600 bytes hold each value at
    // least twice, control characters and zero among them.
    for (int i = 0; i < 600; ++i)
        bytes.append(char((i * 37 + 11) % 256));
    // Text kinds in a text column, the others in a binary one; each shown on its own tab.
    const struct {
        const char *name;
        // True puts the value into the note column, number 2 of the grid, and leaves content null;
        // false puts it into content, number 3, and leaves note null. The order of the entries
        // matters as well: an entry's position is used both as its grid row and as the index of
        // the blob tab to show.
        bool text;
        QByteArray value;
    } values[] = {
        {"text", true, "Dear customer,\nyour order left our store today.\nKind regards\n"},
        {"rtf", true,
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs28 "
         "{\\b Delivery note}\\par Sent {\\i today}, {\\cf1 paid}.\\par}"},
        {"xml", true,
         "<?xml version=\"1.0\"?><order id=\"17\"><line product=\"Pen\" quantity=\"3\"/>"
         "<line product=\"Paper\" quantity=\"1\"/></order>"},
        {"image", false, png},
        {"hex", false, bytes},
    };
    QString insert = QStringLiteral("INSERT INTO sample.attachments VALUES ");
    // The values travel as hexadecimal literals, so quotes, line breaks and zero bytes need no
    // escaping. The first row becomes (1, 'text', X'44656172...', NULL), the fourth , (4, 'image',
    // NULL, X'89504e47...'). The first marker takes the comma between rows and is empty for the
    // first one. Each arg() call fills the lowest markers left, so the calls must stay in this
    // order.
    for (int i = 0; i < int(std::size(values)); ++i)
        insert += QString::fromLatin1(values[i].text ? "%1(%2, '%3', X'%4', NULL)" : "%1(%2, '%3', NULL, X'%4')")
                      .arg(i ? QStringLiteral(", ") : QString())
                      .arg(i + 1)
                      .arg(QString::fromLatin1(values[i].name), QString::fromLatin1(values[i].value.toHex()));
    // The table is created without IF NOT EXISTS, so one of that name that is already there ends
    // the function here, before its rows could mix with these.
    if (!connection->ExecuteSQL(QStringLiteral("CREATE TABLE sample.attachments (id INT PRIMARY KEY, "
                                               "kind VARCHAR(10), note LONGTEXT, content LONGBLOB)")) ||
        !connection->ExecuteSQL(insert)) {
        std::fprintf(stderr, "the attachments table was not made\n");
        return false;
    }
    // The table came by plain SQL over the connection, so the window is refreshed before the
    // navigator is asked to select it.
    client->Actions().ClientAction(QStringLiteral("aVRefreshAll"))->trigger();
    Wait(500);
    client->Navigator()->SelectNode(kind::Table, QStringLiteral("sample"), QStringLiteral("attachments"));
    client->SetView(vwDataBrowser);
    Wait(800);
    // The grid must hold exactly the five rows inserted above. The loop below pairs row numbers
    // with the entries of the value table, and with rows missing it would picture the wrong value
    // under a name.
    if (auto *grid = client->findChild<QTableView *>(QStringLiteral("FGrid"));
        grid && grid->model() && grid->model()->rowCount() == 5) {
        grid->setFocus();
        auto *tabs = client->findChild<QTabWidget *>(QStringLiteral("FBlob"));
        for (int row = 0; row < 5; ++row) {
            grid->setCurrentIndex(grid->model()->index(row, values[row].text ? 2 : 3));
            Wait(500);
            // The tab is set after the new cell has had its 500 ms, so the picture shows the tab
            // that belongs to this value, whichever tab the pane had open before.
            if (tabs)
                tabs->setCurrentIndex(row);
            Wait(300);
            ok = Grab(output + QStringLiteral("/blob-%1.png").arg(QString::fromLatin1(values[row].name))) && ok;
        }
        // The text tab's menu on a right-click in the text.
        grid->setCurrentIndex(grid->model()->index(0, 2));
        Wait(500);
        if (auto *text = client->findChild<QPlainTextEdit *>(QStringLiteral("FText")); text && tabs) {
            tabs->setCurrentIndex(0);
            text->setFocus();
            // A word selected and text on the clipboard: every item of the menu shows.
            QTextCursor word = text->textCursor();
            // In "Dear customer," the word customer begins at position 5 and ends before 13, so
            // the anchor goes to 5 and the cursor is moved to 13 with the anchor kept.
            word.setPosition(5);
            word.setPosition(13, QTextCursor::KeepAnchor);
            text->setTextCursor(word);
            QApplication::clipboard()->setText(QStringLiteral("Dear"));
            Wait(100);
            const QPoint at(40, 12);
            // The event carries the same point twice, in the viewport's coordinates and in the
            // screen's, and is sent to the viewport, where a real right-click arrives. Grab
            // follows right after sendEvent, so the handler has to open the menu without waiting
            // for a choice.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, text->viewport()->mapToGlobal(at));
            QApplication::sendEvent(text->viewport(), &event);
            ok = Grab(output + QStringLiteral("/blob-text-menu.png")) && ok;
            if (auto *menu = client->findChild<QMenu *>(QStringLiteral("MText")))
                menu->close();
            grid->setFocus();
        }
    } else {
        std::fprintf(stderr, "the attachments did not show in the grid\n");
        ok = false;
    }

    // Two bookmarks: the dialog of the first grabbed; then the menu over the pane.
    const auto addBookmark = [&](const QString &caption, bool grab) {
        // Set before the action is triggered, since the action returns only after the dialog has
        // closed. The lambda fills in the caption, takes the picture if asked and presses OK;
        // without an OK button it rejects the dialog, so that the action comes back in either
        // case.
        QTimer::singleShot(600, [&, caption, grab] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                std::fprintf(stderr, "no bookmark dialog\n");
                ok = false;
                return;
            }
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("FCaption")))
                name->setText(caption);
            if (grab)
                ok = Grab(output + QStringLiteral("/bookmark-dialog.png")) && ok;
            if (auto *button = dialog->findChild<QPushButton *>(QStringLiteral("FBOk")))
                button->click();
            else
                dialog->reject();
        });
        main.Action(QStringLiteral("aBAdd"))->trigger();
        Wait(300);
    };
    // The window and its navigator tree are made active again before each bookmark, because a
    // closed dialog does not give the activation back under the virtual display.
    Activate(main, client);
    client->Navigator()->Tree()->setFocus();
    addBookmark(QStringLiteral("Attachments"), true);
    client->Navigator()->SelectNode(kind::Table, QStringLiteral("sample"), QStringLiteral("customers"));
    Activate(main, client);
    client->Navigator()->Tree()->setFocus();
    Wait(500);
    addBookmark(QStringLiteral("Customers"), false);
    QMenu *menu = main.Menu(QStringLiteral("miBookmarks"));
    // Opening the menu through the menu bar returns at once, so the picture can be taken in plain
    // sequence, with no timer. Afterwards the menu is closed and the bar's active item cleared as
    // well, so that it does not stay marked in later pictures.
    main.menuBar()->setActiveAction(menu->menuAction());
    ok = Grab(output + QStringLiteral("/bookmarks.png")) && ok;
    menu->close();
    main.menuBar()->setActiveAction(nullptr);
    Wait(100);

    // The address box's list after three places, the bar shown as its menu item does.
    Activate(main, client);
    main.Action(QStringLiteral("aSAddress"))->trigger();
    Wait(200);
    if (auto *box = client->findChild<QComboBox *>(QStringLiteral("FAddress"))) {
        // The address of the window's present place serves as a pattern: only its table is
        // exchanged on each round, so the host and the database stay those of the session.
        TUURI address(client->GetAddress());
        for (const char *table : {"orders", "products", "attachments"}) {
            address.SetTable(QString::fromLatin1(table));
            box->setFocus();
            // The old text is selected whole so that the typing replaces it. Typing and Return
            // send the box through its own key handling, as a user does; setting the text by code
            // would not confirm it. After each address the window gets 500 ms to go there, so that
            // three separate places are visited.
            box->lineEdit()->selectAll();
            QTest::keyClicks(box, address.GetAddress());
            QTest::keyClick(box, Qt::Key_Return);
            Wait(500);
        }
        box->showPopup();
        ok = Grab(output + QStringLiteral("/address-list.png")) && ok;
        box->hidePopup();
        // The back button's menu of the places before, the nearest first.
        if (auto *back = client->findChild<QToolButton *>(QStringLiteral("tbPrev")); back && back->menu()) {
            // showMenu() does not return until the menu is closed. The timer has to be set first,
            // and its lambda has to close the menu after the picture.
            QTimer::singleShot(200, [&, back] {
                ok = Grab(output + QStringLiteral("/address-history.png")) && ok;
                back->menu()->close();
            });
            back->showMenu();
        } else {
            std::fprintf(stderr, "no back button menu\n");
            ok = false;
        }
    } else {
        std::fprintf(stderr, "no address box\n");
        ok = false;
    }

    // An address from outside that would run a file: the question, answered No.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("monthly-report.sql"));
    QFile script(file);
    if (script.open(QIODevice::WriteOnly))
        script.write("SELECT status, COUNT(*) FROM sample.orders GROUP BY status;\n");
    // Closed before the address is used, so that the text is on the disk and not still in the
    // file's buffer when the program comes to read it.
    script.close();
    // Starts from the present address and turns it into one that asks for the editor view, names
    // no table, points to the script as a file URL and wants it executed.
    TUURI outside(client->GetAddress());
    outside.SetView(QStringLiteral("editor"));
    outside.SetTable(QString());
    outside.SetParam(QStringLiteral("file"), FilenameToURL(file));
    outside.SetParam(QStringLiteral("execute"), QStringLiteral("1"));
    // The watcher would close the question within 100 ms, before the picture is taken, and the
    // message hook would answer it before it ever showed. Both are out of the way for this one
    // call. SetMsgBoxHook hands back the hook it replaces, which is put in again below.
    watcher.stop();
    const TMsgBoxHook quiet = SetMsgBoxHook(nullptr);
    bool asked = false;
    QTimer::singleShot(800, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = true;
        ok = GrabAndAnswer(box, output + QStringLiteral("/execute-question.png"), QMessageBox::No) && ok;
    });
    // Returns only after the question has been answered by the timer above. The origin Outside is
    // the point of the scene, as the question is expected for addresses that do not come from the
    // program itself.
    client->SetAddress(outside.GetAddress(), TWClient::TAddressOrigin::Outside);
    SetMsgBoxHook(quiet);
    watcher.start();
    if (!asked) {
        std::fprintf(stderr, "no question before an outside address ran a file\n");
        ok = false;
    }
    // The table goes again and the window is refreshed, so the pictures after this one show the
    // sample database without it.
    if (!connection->ExecuteSQL(QStringLiteral("DROP TABLE sample.attachments")))
        ok = false;
    client->Actions().ClientAction(QStringLiteral("aVRefreshAll"))->trigger();
    Wait(300);
    return ok;
}

// The client window of a session on the sample server: its three views, then two windows tiled.
bool GrabClientWindows(TWMain &main, const QHash<QString, QString> &server, const QString &output)
{
    // A draft that only carries the settings: AddSession is given it and returns the session that
    // the windows are opened with, or null when it could not be stored.
    TSSession draft(&main.Sessions(), nullptr, QStringLiteral("Sample database"));
    TSConnection &settings = *draft.Connection;
    settings.Host = server.value(QStringLiteral("VX_TEST_HOST"));
    settings.Port = server.value(QStringLiteral("VX_TEST_PORT")).toInt();
    settings.User = server.value(QStringLiteral("VX_TEST_USER"));
    settings.Password = server.value(QStringLiteral("VX_TEST_PASSWORD"));
    // Kept with the session, since a login dialog that comes up while the windows open is counted
    // as a failure by the watcher below.
    settings.SavePassword = true;
    settings.LibraryType = ltDLL;
    settings.LibraryFilename = DefaultClientLibraryName;
    TSSession *session = main.Sessions().AddSession(draft);
    if (!session) {
        std::fprintf(stderr, "cannot store the sample session\n");
        return false;
    }

    // Boxes and logins would stop the driver: their texts go to the output, and they close.
    bool boxes = false;
    // The first of two nets for unexpected messages. The hook takes those the program sends
    // through its message function: it prints the text, answers OK and notes that a box came, and
    // no window opens. The flag makes the whole function fail at the end, even when each picture
    // was taken.
    const TMsgBoxHook previous = SetMsgBoxHook([&boxes](const QString &text, const QString &, int) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
        boxes = true;
        return int(IDOK);
    });
    // Puts the earlier hook back on each way out, the early returns included. The hook set above
    // refers to a local variable, which is gone once the function has ended.
    const auto restore = qScopeGuard([&previous] { SetMsgBoxHook(previous); });
    QTimer watcher;
    watcher.setInterval(100);
    // The second net, for boxes and login dialogs that do open. It works because a modal dialog
    // runs an event loop of its own in which this timer goes on ticking. At 100 ms it is faster
    // than the 300 ms pause in Grab, so a scene that wants a picture of a real box must stop it
    // first and start it again afterwards.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            std::fprintf(stderr, "box: %s\n", qPrintable(box->text()));
            boxes = true;
            box->close();
        } else if (auto *login = qobject_cast<TDDBLogin *>(modal)) {
            std::fprintf(stderr, "the sample session asks for a login\n");
            boxes = true;
            login->reject();
        }
    });
    watcher.start();

    TWClient *client = OpenWindow(main, session);
    if (!client) {
        std::fprintf(stderr, "the sample session did not open\n");
        return false;
    }
    client->SubWindow()->showMaximized();
    Activate(main, client);
    // The action switches the log on and off in turn, so it is triggered only when the log is off;
    // otherwise it would hide a log that is already showing.
    if (!main.Action(QStringLiteral("aVSQLLog"))->isChecked())
        main.Action(QStringLiteral("aVSQLLog"))->trigger();
    bool ok = true;
    for (const char *sql : {"SELECT COUNT(*) FROM sample.customers",
                            "SELECT id, name, price FROM sample.products ORDER BY price DESC LIMIT 5",
                            "SELECT status, COUNT(*), SUM(total) FROM sample.orders GROUP BY status"})
        if (!client->Connection()->ExecuteSQL(QString::fromLatin1(sql))) {
            std::fprintf(stderr, "failed: %s\n", sql);
            ok = false;
        }

    client->SetView(vwObjectBrowser);
    Wait(500);
    ok = Grab(output + QStringLiteral("/client-objects.png")) && ok;

    // The sample database in report style, a table's keys, columns, foreign keys and triggers,
    // and the navigator's menu on one of its columns.
    Choose(client, QStringLiteral("sample"));
    Wait(800);
    ok = Grab(output + QStringLiteral("/client-objects-database.png")) && ok;
    Choose(client, QStringLiteral("sample"), QStringLiteral("orders"));
    Wait(800);
    ok = Grab(output + QStringLiteral("/client-objects-table.png")) && ok;
    if (QTreeView *navigator = client->Navigator()->Tree()) {
        const QModelIndex table = navigator->currentIndex();
        navigator->expand(table);
        Wait(300);
        // The first child of the table when it has one, else the table itself, so the menu always
        // has a node to open on. The check of the model covers the case that the tree has no
        // current node.
        const QModelIndex child = table.model() ? table.model()->index(0, 0, table) : QModelIndex();
        const QRect place = navigator->visualRect(child.isValid() ? child : table);
        QTimer::singleShot(600, [&] {
            ok = Grab(output + QStringLiteral("/client-navigator-popup.png")) && ok;
            if (QMenu *menu = client->Actions().PopupMenu(QStringLiteral("MNavigator")))
                menu->close();
        });
        // The signal a view sends on a right-click, sent by hand. Its point is in the viewport's
        // coordinates, and so is the rectangle from visualRect, so the centre can be passed on
        // without conversion.
        Q_EMIT navigator->customContextMenuRequested(place.center());
        // Must outlast the timer, whose lambda refers to variables of this block: it starts at 600
        // ms and its picture pauses for another 300, which makes 900 of these 1200 ms.
        Wait(1200);
    }

    // The question before a table loses its last column: the real box, grabbed, then answered No.
    {
        // Back to the hook from before this function, so that the questions appear as real boxes.
        // The two watchers change places below for the same reason: the general one would close
        // the boxes unanswered.
        SetMsgBoxHook(previous);
        bool grabbed = false;
        QTimer boxWatcher;
        boxWatcher.setInterval(200);
        QObject::connect(&boxWatcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || grabbed)
                return;
            // First the column's question (Yes), then the table's (grabbed, then No).
            if (!box->text().contains(QStringLiteral("table"))) {
                box->button(QMessageBox::Yes)->click();
                return;
            }
            // Noted before the picture, not after. Grab runs the event loop for 300 ms while this
            // timer ticks each 200 ms, so the lambda is entered again with the same box still
            // open; the flag sends that second call straight back.
            grabbed = true;
            ok = Grab(output + QStringLiteral("/client-delete-last-column.png")) && ok;
            box->button(QMessageBox::No)->click();
        });
        watcher.stop();
        boxWatcher.start();
        Choose(client, QStringLiteral("sample"), QStringLiteral("notes"));
        Wait(500);
        if (QAbstractItemView *list = client->Navigator()->ListView()) {
            list->setFocus();
            // The question about the table comes only when no column would be left, so the whole
            // list of the table is selected and not a single entry.
            list->selectAll();
            Wait(200);
            // Runs the command on the list's selection and comes back after both questions are
            // answered by the timer.
            client->Navigator()->ObjectCommands().Run(QStringLiteral("aDDeleteField"), TObjectSource::List);
        }
        boxWatcher.stop();
        watcher.start();
        // Sets the collecting hook anew, with the same content as the first one, since that was
        // not kept when it was replaced above. From here on a message counts as a failure again.
        SetMsgBoxHook([&boxes](const QString &text, const QString &, int) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            boxes = true;
            return int(IDOK);
        });
        if (!grabbed) {
            std::fprintf(stderr, "no question before the last column went\n");
            ok = false;
        }
    }

    client->Navigator()->SelectNode(kind::Table, QStringLiteral("sample"), QStringLiteral("customers"));
    client->SetView(vwDataBrowser);
    Wait(1000);
    ok = Grab(output + QStringLiteral("/client-data.png")) && ok;
    // The last rows by Ctrl+End: the columns as wide as the longer values now in view.
    if (auto *grid = client->findChild<QTableView *>(QStringLiteral("FGrid"))) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        Wait(800);
        ok = Grab(output + QStringLiteral("/client-data-end.png")) && ok;
        // Back to the first row, as the next scene places its menu on a cell of the third row,
        // which has to be in view.
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        Wait(300);
    }

    // The grid's menu on a customer's id, with its quick filters opened.
    if (auto *grid = client->findChild<QTableView *>(QStringLiteral("FGrid")); grid && grid->model()) {
        const QModelIndex cell = grid->model()->index(2, 0);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        // The menu needs a point on the screen, while the cell's rectangle is in the coordinates
        // of the grid's viewport.
        const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(cell).center());
        QMenu *menu = client->Actions().PopupMenu(QStringLiteral("MGrid"));
        if (menu) {
            // Two timers share one open menu: at 400 ms the submenu is opened, at 1000 ms the
            // picture is taken. popup() returns at once, so the wait of 1400 ms after it keeps the
            // block's variables alive until the second lambda is done, at about 1000 + 300 ms.
            QTimer::singleShot(400, [&] {
                if (QAction *filter = FindMenuItem(menu, QStringLiteral("gmFilterItem")); filter && filter->menu()) {
                    menu->setActiveAction(filter);
                    // The submenu is placed by hand at the top right corner of its item, where it
                    // would open under the mouse, with the item itself marked as the active one.
                    filter->menu()->popup(menu->mapToGlobal(menu->actionGeometry(filter).topRight()));
                }
            });
            QTimer::singleShot(1000, [&] {
                ok = Grab(output + QStringLiteral("/client-data-quick-filter.png")) && ok;
                menu->close();
            });
            menu->popup(at);
            Wait(1400);
            menu->close();
        }
    }

    // A city typed into a customer's row whose key another connection moved meanwhile: the
    // post finds no row. The real box, grabbed, then answered Abort; the edit is dropped and the
    // row moved back, so the later pictures show the sample as it was.
    if (TDBMySQLGrid *grid = client->DataBrowser()->Grid(); grid && grid->DataSet()) {
        TMySQLDataSet *rows = grid->DataSet();
        // A connection of its own beside the window's, so that the change comes from another
        // client, as the scene needs. It is opened with the same server and account as the
        // session.
        TMySQLConnection other;
        other.SetLibraryType(ltDLL);
        other.LibraryName = DefaultClientLibraryName;
        other.Host = settings.Host;
        other.Port = settings.Port;
        other.SetUserName(settings.User);
        other.Password = settings.Password;
        other.ConnectTimeout = 20;
        // The two statements undo each other: customer 3 becomes 1000003 and later 3 again. The
        // high number keeps clear of the sample's own keys, so neither statement should meet a
        // duplicate.
        const QString moveAway = QStringLiteral("UPDATE sample.customers SET id = 1000003 WHERE id = 3");
        const QString moveBack = QStringLiteral("UPDATE sample.customers SET id = 3 WHERE id = 1000003");
        bool grabbed = false;
        QTimer boxWatcher;
        boxWatcher.setInterval(200);
        QObject::connect(&boxWatcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || grabbed)
                return;
            grabbed = true;
            // The box must carry exactly the program's own text of that number in the language in
            // use. Any other box is still pictured and answered, so that the scene can end, but
            // counts as a failure.
            if (box->text() != main.Preferences().LoadStr(675)) {
                std::fprintf(stderr, "unexpected box: %s\n", qPrintable(box->text()));
                ok = false;
            }
            ok = GrabAndAnswer(box, output + QStringLiteral("/client-data-record-changed.png"), QMessageBox::Abort) &&
                 ok;
        });
        try {
            other.Open();
            // Fields are numbered from 1 and the grid's columns from 0, so field number 3 is
            // column 2.
            const int city = rows->FieldByName(QStringLiteral("city")).FieldNo - 1;
            // Looks for the row by its key instead of trusting a row number, since the order of
            // the rows depends on what the grid has loaded. The record number found here is then
            // the grid's row. The exception leaves for the catch below before anything is edited
            // or moved.
            if (!rows->LocateW(QStringLiteral("id"), {3}, false, false))
                throw EDatabaseError(QStringLiteral("no customer 3 in the sample"));
            const QModelIndex cell = grid->model()->index(int(rows->RecNo()), city);
            main.activateWindow();
            Wait(200);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            Wait(200);
            // The editor that edit() has just opened in the cell. It is null when the cell could
            // not be edited, and then the scene ends before the other connection has touched the
            // row.
            auto *typed = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
            if (!typed)
                throw EDatabaseError(QStringLiteral("no editor in the city cell"));
            // The order of these steps makes the conflict: the grid has read the row under key 3
            // and holds a changed city, then the key is moved on the server, and only then is the
            // row posted. Moved any earlier, the row might be read under its new key.
            typed->setText(QStringLiteral("Lisbon"));
            if (!other.ExecuteSQL(moveAway))
                throw EDatabaseError(QStringLiteral("failed: ") + moveAway);
            SetMsgBoxHook(previous);
            watcher.stop();
            boxWatcher.start();
            // Success is the failure here: the row is no longer under the key that the grid knows,
            // so the post has to find nothing. The call stays inside the error box until the timer
            // answers it.
            if (grid->PostEdit()) {
                std::fprintf(stderr, "the post of a moved row succeeded\n");
                ok = false;
            }
            Wait(300);
            grid->CancelEdit();
            if (!other.ExecuteSQL(moveBack))
                throw EDatabaseError(QStringLiteral("failed: ") + moveBack);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "the changed-row scene: %s\n", error.what());
            ok = false;
        }
        // Stands behind the catch, so the usual watcher and hook return also when the scene broke
        // off in the middle. If it broke off before the watcher was stopped, start() merely begins
        // its interval again.
        boxWatcher.stop();
        watcher.start();
        SetMsgBoxHook([&boxes](const QString &text, const QString &, int) {
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
            boxes = true;
            return int(IDOK);
        });
        if (!grabbed) {
            std::fprintf(stderr, "no box after the post of a moved row\n");
            ok = false;
        }
    }

    // The products' prices charted from the grid.
    client->Navigator()->SelectNode(kind::Table, QStringLiteral("sample"), QStringLiteral("products"));
    client->ViewChanged(client->Navigator()->Tree());
    Wait(800);
    // The price is column 2, so at least three columns must be there before its cell is made the
    // current one. The chart action is then expected to be enabled for that column.
    if (auto *grid = client->findChild<QTableView *>(QStringLiteral("FGrid"));
        grid && grid->model() && grid->model()->columnCount() > 2) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        TMainAction *chart = main.Action(QStringLiteral("aFExportChart"));
        if (chart->isEnabled()) {
            QTimer::singleShot(800, [&] {
                ok = Grab(output + QStringLiteral("/chart.png")) && ok;
                if (auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    window->reject();
            });
            chart->trigger();
        } else {
            std::fprintf(stderr, "the chart action is disabled on the price column\n");
            ok = false;
        }
    }

    // Looked up once and used by the later editor scenes up to the end of the function. It may be
    // null, so each use tests it first.
    auto *editor = client->findChild<QsciScintilla *>(QStringLiteral("FQuery"));
    if (editor)
        editor->setText(QStringLiteral("SELECT c.name, c.city, COUNT(o.id) AS orders, SUM(o.total) AS total\n"
                                       "FROM sample.customers c\n"
                                       "  JOIN sample.orders o ON o.customer_id = c.id\n"
                                       "WHERE o.status <> 'cancelled'\n"
                                       "GROUP BY c.id\n"
                                       "ORDER BY total DESC\n"
                                       "LIMIT 20;\n"));
    else
        std::fprintf(stderr, "no SQL editor in the client window\n");
    client->SetView(vwSQLEditor);
    Wait(500);
    ok = Grab(output + QStringLiteral("/client-editor.png")) && ok;
    if (editor) {
        client->SQLEditor()->aDRunExecute();
        Wait(800);
        ok = Grab(output + QStringLiteral("/client-editor-result.png")) && ok;
        // A script whose second statement fails: its error box answered, the statement selected.
        const TMsgBoxHook watching = SetMsgBoxHook([](const QString &, const QString &, int) { return int(IDOK); });
        editor->setText(QStringLiteral("SELECT COUNT(*) FROM sample.customers;\n"
                                       "SELECT nothing FROM sample.no_such_table;\nSELECT 1;\n"));
        client->SQLEditor()->aDRunExecute();
        SetMsgBoxHook(watching);
        Wait(500);
        ok = Grab(output + QStringLiteral("/client-editor-failing.png")) && ok;
        // The history pane with the statement that ran.
        main.Action(QStringLiteral("aVSQLHistory"))->trigger();
        Wait(500);
        ok = Grab(output + QStringLiteral("/client-history.png")) && ok;
        main.Action(QStringLiteral("aVNavigator"))->trigger();
        Wait(300);
        // The completion box over the sample database's tables.
        editor->append(QStringLiteral("SELECT * FROM sample."));
        editor->setFocus();
        const int last = editor->lines() - 1;
        // The cursor goes behind the last character, where a user would have stopped typing.
        // "SELECT * FROM sample." has 21 characters, so that is column 21, just behind the dot,
        // and the list can offer the names that belong to the database.
        editor->setCursorPosition(last, int(editor->text(last).size()));
        client->SQLEditor()->FQueryCompletionExecute();
        ok = Grab(output + QStringLiteral("/client-completion.png")) && ok;
        editor->cancelList();
    }
    // Closing the program later asks nothing about an unsaved editor.
    if (editor)
        editor->setModified(false);

    // The file explorer on a folder of scripts and data files, its menu on a script; then the
    // editor tool button's macros with a folder's level open.
    {
        QTemporaryDir files;
        // Makes the folders above the file first, as the macro files further down lie one and two
        // levels below the temporary folder. The file is closed when the function leaves, so it is
        // complete for whoever reads it next.
        const auto write = [](const QString &name, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(name).path());
            QFile file(name);
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        };
        for (const char *name : {"daily-report.sql", "orders.sql", "TOTALS.SQL", "customers.csv", "notes.txt"})
            write(files.filePath(QString::fromLatin1(name)), "SELECT 1;\n");
        QDir(files.path()).mkdir(QStringLiteral("archive"));
        if (!main.Action(QStringLiteral("aVExplorer"))->isChecked())
            main.Action(QStringLiteral("aVExplorer"))->trigger();
        client->SetExplorerFolder(files.path());
        TExplorerPane *explorer = client->Explorer();
        QTreeView *list = explorer->Files();
        // The file model reads a folder in the background, hence the wait. Three rows are expected
        // out of what was written: daily-report.sql, orders.sql and TOTALS.SQL with its capital
        // suffix. The csv and txt files and the archive folder must stay out of the list, or the
        // count never fits.
        if (!WaitFor(5000, [&] { return explorer->FileModel()->rowCount(list->rootIndex()) == 3; })) {
            std::fprintf(stderr, "the explorer did not list the scripts\n");
            ok = false;
        }
        Wait(500);
        ok = Grab(output + QStringLiteral("/client-explorer.png")) && ok;
        const QModelIndex script = explorer->FileModel()->index(files.filePath(QStringLiteral("orders.sql")));
        const QPoint at = list->visualRect(script).center();
        QTimer::singleShot(600, [&] {
            ok = Grab(output + QStringLiteral("/client-explorer-menu.png")) && ok;
            explorer->FilesMenu()->close();
        });
        Q_EMIT list->customContextMenuRequested(at);
        // Long enough for the timer at 600 ms and the 300 ms pause of its picture, as the lambda
        // refers to variables of this block.
        Wait(1200);
        main.Action(QStringLiteral("aVNavigator"))->trigger();

        const QString macros = files.filePath(QStringLiteral("macros"));
        write(macros + QStringLiteral("/table-sizes.sql"), "#!HINT 50100:Sizes of the tables in MB\nSELECT 1;\n");
        write(macros + QStringLiteral("/processes.sql"), "#!HINT:Who is connected\nSHOW PROCESSLIST;\n");
        write(macros + QStringLiteral("/maintenance/optimize-all.sql"), "SELECT 1;\n");
        // The preference is a folder with a slash at its end. It points into the temporary folder,
        // whose macros exist only until this block ends, so the menu has to be opened in here.
        main.Preferences().MySQLMacroPath = macros + u'/';
        client->SetView(vwSQLEditor);
        Activate(main, client);
        if (editor)
            editor->setFocus();
        Wait(300);
        auto *button = client->findChild<QToolButton *>(QStringLiteral("tbPasteMacro"));
        if (button && button->isEnabled()) {
            // Set before the click, because the button's menu may hold up the click until it is
            // closed. The lambda closes the menu at its end for that reason.
            QTimer::singleShot(500, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                // The picture needs a first entry that opens a level of its own, which the
                // maintenance folder provides. value(0) gives null for an empty menu, where a
                // plain index would fail.
                QAction *database = menu ? menu->actions().value(0) : nullptr;
                if (database && database->menu()) {
                    menu->setActiveAction(database);
                    database->menu()->popup(menu->mapToGlobal(menu->actionGeometry(database).topRight()));
                    Wait(300);
                    ok = Grab(output + QStringLiteral("/client-macro-menu.png")) && ok;
                } else {
                    std::fprintf(stderr, "no macro menu\n");
                    ok = false;
                }
                if (menu)
                    menu->close();
            });
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            std::fprintf(stderr, "the macro button is disabled\n");
            ok = false;
        }
    }

    // The table maintenance wizard from the window on the sample's products: the tree with
    // the window's preset, then a check and an analysis of the table.
    if (!ShootWizard(main, client, "aTTableService", "DTableService", [&](QDialog *dialog) {
            ok = Grab(output + QStringLiteral("/wizard-select.png")) && ok;
            const auto click = [dialog](const char *name) { ClickChild(dialog, name); };
            click("FBForward");
            // Brings the five boxes to a known state, whatever the wizard starts with: only check
            // and analysis stay on. A box gets the space key only when it differs from that; a
            // checked FRepair, for instance, is wanted off and is toggled, while a checked FCheck
            // is left alone.
            for (const char *name : {"FCheck", "FAnalyze", "FRepair", "FOptimize", "FFlush"})
                if (auto *box = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name));
                    box && box->isChecked() != (qstrcmp(name, "FCheck") == 0 || qstrcmp(name, "FAnalyze") == 0)) {
                    box->setFocus();
                    QTest::keyClick(box, Qt::Key_Space);
                }
            click("FBForward");
            ok = Grab(output + QStringLiteral("/wizard-execute.png")) && ok;
            click("FBCancel");
        })) {
        std::fprintf(stderr, "no table maintenance wizard\n");
        ok = false;
    }

    // The transfer wizard from the window on the sample's products: the trees with the window's
    // preset and a second database of the session as the destination, the transfer's options;
    // then the synchronisation's options for the session with itself.
    if (!client->Connection()->DatabaseByName(QStringLiteral("archive"))) {
        // The transfer needs a second database as its destination. It is made through the
        // program's own model, from an empty object that only gets a name, and only when the
        // connection does not know one of that name yet.
        std::unique_ptr<TCDatabase> archive = TCDatabase::CreateEmpty(client->Connection());
        archive->Name = QStringLiteral("archive");
        client->Connection()->AddDatabase(*archive);
    }
    // Both actions open the same dialog, DTransfer, so one function shoots both. The transfer
    // keeps the source preset from the window and gets a destination; the synchronisation gets the
    // session on both sides.
    for (const bool transfer : {true, false}) {
        const auto shoot = [&](QDialog *dialog) {
            auto *master = dialog->findChild<TSessionTree *>(QStringLiteral("FMaster"));
            auto *slave = dialog->findChild<TSessionTree *>(QStringLiteral("FSlave"));
            const auto select = [](TSessionTree *tree, const QStringList &path) {
                QModelIndex node;
                for (const QString &name : path) {
                    // Walks down the tree one name at a time, from the invalid index that stands
                    // for the root. The children are loaded on demand, so each node is told to
                    // fetch them before the next name is looked for: for the path session, archive
                    // the second lookup would find nothing under a session not yet read.
                    node = tree->Model().Child(node, name);
                    tree->SelectNode(node);
                    if (tree->Model().canFetchMore(node))
                        tree->Model().fetchMore(node);
                    tree->expand(node);
                }
            };
            const QString session = QStringLiteral("Sample database");
            if (transfer) {
                select(slave, {session, QStringLiteral("archive")});
            } else {
                select(master, {session});
                select(slave, {session});
            }
            Wait(300);
            if (transfer)
                ok = Grab(output + QStringLiteral("/transfer-select.png")) && ok;
            if (auto *forward = dialog->findChild<QAbstractButton *>(QStringLiteral("FBForward")))
                QTest::mouseClick(forward, Qt::LeftButton);
            Wait(300);
            ok = Grab(output +
                      (transfer ? QStringLiteral("/transfer-options.png") : QStringLiteral("/synchro-options.png"))) &&
                 ok;
            // The dialog is left at its options, before a run, so neither wizard changes the
            // databases.
            dialog->reject();
        };
        if (!ShootWizard(main, client, transfer ? "aTTransfer" : "aTSynchro", "DTransfer", shoot)) {
            std::fprintf(stderr, "no transfer wizard\n");
            ok = false;
        }
    }

    // The find wizard on the sample database (the tree, the options, the hit list), then the
    // replace wizard on its customers (the options, a run).
    for (const bool find : {true, false}) {
        const auto shoot = [&](QDialog *dialog) {
            const QString prefix = output + (find ? QStringLiteral("/search-") : QStringLiteral("/replace-"));
            const auto click = [dialog](const char *name) { ClickChild(dialog, name); };
            const auto type = [dialog](const char *name, const QString &text) {
                if (auto *box = dialog->findChild<QComboBox *>(QString::fromLatin1(name))) {
                    box->setFocus();
                    QTest::keyClicks(box->lineEdit(), text);
                }
            };
            if (find)
                ok = Grab(prefix + QStringLiteral("select.png")) && ok;
            click("FBForward");
            // The replace wizard really runs, so it looks for @ and puts @ in its place: there are
            // hits in the customers to report, yet the data stay as they are. The find wizard only
            // reads, and searches for a piece of text.
            type(find ? "FFFindText" : "FRFindText", find ? QStringLiteral("an") : QStringLiteral("@"));
            if (!find)
                type("FReplaceText", QStringLiteral("@"));
            ok = Grab(prefix + QStringLiteral("options.png")) && ok;
            click("FBForward");
            ok = Grab(prefix + (find ? QStringLiteral("hits.png") : QStringLiteral("run.png"))) && ok;
            click("FBCancel");
        };
        // The find wizard gets no table, so it starts on the database node; the replace wizard is
        // confined to the customers.
        if (!ShootWizard(main, client, find ? "aTFind" : "aTReplace", "DSearch", shoot,
                         find ? QString() : QStringLiteral("customers"))) {
            std::fprintf(stderr, "no find or replace wizard\n");
            ok = false;
        }
    }

    // The export wizard's option pages and a run, then the import wizard's pages and a run
    // with errors.
    if (TCDatabase *sample = client->Connection()->DatabaseByName(QStringLiteral("sample"))) {
        QTemporaryDir files;
        TCTable *products = sample->TableByName(QStringLiteral("products"));
        const auto click = [](QDialog *dialog, const char *name) {
            if (auto *button = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name)))
                QTest::mouseClick(button, Qt::LeftButton);
        };
        struct Shot {
            int Type;
            const char *Extension;
            // With its leading slash, as it is joined directly to the output folder.
            const char *File;
        };
        const Shot exports[] = {{TExportDialog::etSQL, "sql", "/export-sql.png"},
                                {TExportDialog::etCSV, "csv", "/export-csv.png"},
                                {TExportDialog::etHTML, "html", "/export-html.png"},
                                {TExportDialog::etExcel, "xlsx", "/export-excel.png"}};
        TExportDialog *exporter = ExportDialog();
        for (const Shot &shot : exports) {
            if (!exporter || !products)
                break;
            // The same dialog object serves all the rounds, so the type, the connection and the
            // objects are set each time, and a statement text from an earlier use is dropped.
            exporter->ExportType = shot.Type;
            exporter->Connection = client->Connection();
            exporter->DBObjects = {products};
            exporter->SQLText.reset();
            // The lambda refers to the loop's entry, which is valid while ExecuteFile stays in the
            // dialog. It has to end with reject(), since the next round can begin only after that
            // call has returned.
            QTimer::singleShot(800, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no export wizard for %s\n", shot.File);
                    ok = false;
                    return;
                }
                ok = Grab(output + QString::fromLatin1(shot.File)) && ok;
                // Forward from the options leads to different pages: with SQL the export runs,
                // with CSV the choice of fields comes first. HTML and Excel are pictured at their
                // options only.
                if (shot.Type == TExportDialog::etSQL) {
                    click(dialog, "FBForward");
                    ok = Grab(output + QStringLiteral("/export-run.png")) && ok;
                } else if (shot.Type == TExportDialog::etCSV) {
                    click(dialog, "FBForward");
                    ok = Grab(output + QStringLiteral("/export-fields.png")) && ok;
                }
                dialog->reject();
            });
            exporter->ExecuteFile(files.filePath(QStringLiteral("products.") + QString::fromLatin1(shot.Extension)));
        }
        // The dialog object lives on after this scene, so no pointer to the table is left in it.
        if (exporter)
            exporter->DBObjects.clear();

        TImportDialog *importer = ImportDialog();
        const QString csv = files.filePath(QStringLiteral("imported.csv"));
        QFile data(csv);
        if (importer && data.open(QIODevice::WriteOnly) &&
            sample->ExecuteSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS sample.imported (id int NOT NULL PRIMARY "
                                              "KEY, name varchar(20), note varchar(20))"))) {
            // Four rows for a table whose id is the primary key. The keys are 1, 1, 2, 2, so the
            // second and the fourth row are refused as duplicates, and the run has two errors to
            // show between rows that go in.
            data.write("id;name;note\r\n1;first;a\r\n1;again;b\r\n2;second;c\r\n2;twice;d\r\n");
            data.close();
            // The new table came by plain SQL, so the list of tables is emptied to be read again;
            // the lookup of the imported table below depends on it.
            sample->Tables->Clear();
            importer->ImportType = TImportDialog::itCSV;
            importer->Connection = client->Connection();
            importer->Database = sample;
            importer->Table = sample->BaseTableByName(QStringLiteral("imported"));
            importer->Text = nullptr;
            importer->OnLoadStream = nullptr;
            importer->CodePage = 65001;
            QTimer::singleShot(800, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no import wizard\n");
                    ok = false;
                    return;
                }
                // The choice of a separator character comes first, then the character itself.
                click(dialog, "FSeparatorChar");
                if (auto *separator = dialog->findChild<QLineEdit *>(QStringLiteral("FSeparator"))) {
                    separator->setText(QStringLiteral(";"));
                    // setText() sends textChanged but not textEdited, which Qt keeps for input by
                    // the user. The signal is sent by hand, so that a page that listens to it
                    // takes the new separator.
                    emit separator->textEdited(separator->text());
                }
                ok = Grab(output + QStringLiteral("/import-csv.png")) && ok;
                click(dialog, "FBForward");
                ok = Grab(output + QStringLiteral("/import-fields.png")) && ok;
                click(dialog, "FBForward");
                // Boxes of a page just shown are set by key, as their places are not laid out yet.
                const auto set = [dialog](const char *name, bool checked) {
                    auto *box = dialog->findChild<QAbstractButton *>(QString::fromLatin1(name));
                    // The key toggles, so it is sent only when the state differs from the wanted
                    // one. A second call with the same state changes nothing.
                    if (box && box->isChecked() != checked) {
                        box->setFocus();
                        QTest::keyClick(box, Qt::Key_Space);
                    }
                };
                set("FStopOnError", false);
                set("FShowErrors", true);
                ok = Grab(output + QStringLiteral("/import-errors.png")) && ok;
                // Starts the run with the stop at an error switched off and the errors shown, so
                // that the first duplicate does not end it and the picture can show what became of
                // the others.
                click(dialog, "FBForward");
                ok = Grab(output + QStringLiteral("/import-run-errors.png")) && ok;
                dialog->reject();
            });
            importer->ExecuteFile(csv);
            // The importer is used again below and lives on after that, so its pointers to the
            // table and the database are cleared after each run.
            importer->Table = nullptr;
            importer->Database = nullptr;
        }

        // A workbook as openpyxl writes it: its sheets, then its options with the preview.
        QProcess python;
        // The system's interpreter, which holds the Debian packages of both writers.
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VX_IMPORT_SHEET_FIXTURES), files.path()});
        // The script writes the workbook into the temporary folder, and the import below needs it
        // complete, so the driver waits up to two minutes for the process and takes only an exit
        // code of 0. A missing interpreter or package ends in the else branch, with the script's
        // error output.
        if (importer && python.waitForFinished(120000) && python.exitCode() == 0) {
            sample->Tables->Clear();
            importer->ImportType = TImportDialog::itExcel;
            importer->Connection = client->Connection();
            importer->Database = sample;
            importer->Table = sample->BaseTableByName(QStringLiteral("imported"));
            importer->Text = nullptr;
            importer->OnLoadStream = nullptr;
            QTimer::singleShot(800, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no Excel import wizard\n");
                    ok = false;
                    return;
                }
                if (auto *sheets = dialog->findChild<QListWidget *>(QStringLiteral("FTables"));
                    sheets && sheets->count())
                    sheets->setCurrentRow(0);
                ok = Grab(output + QStringLiteral("/import-excel-sheets.png")) && ok;
                click(dialog, "FBForward");
                ok = Grab(output + QStringLiteral("/import-excel-options.png")) && ok;
                dialog->reject();
            });
            importer->ExecuteFile(files.filePath(QStringLiteral("import.xlsx")));
            importer->Table = nullptr;
            importer->Database = nullptr;
        } else {
            std::fprintf(stderr, "no workbook: %s\n", python.readAllStandardError().constData());
            ok = false;
        }

        // An ODBC source (an SQLite file through its driver): its tables, then the options.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {files.filePath(QStringLiteral("source.db"))});
        sqlite.write("CREATE TABLE items (id INTEGER PRIMARY KEY, note VARCHAR(20), qty INT);"
                     "CREATE TABLE orders (id INTEGER PRIMARY KEY, item INT, at DATE);");
        // The shell reads its statements from standard input and ends at the end of that input.
        // Without closing the channel it would wait for more, and waitForFinished() would run into
        // its time limit.
        sqlite.closeWriteChannel();
        if (sqlite.waitForFinished() && sqlite.exitCode() == 0) {
            TDImport odbc(main.Preferences());
            odbc.ImportType = TImportDialog::itODBC;
            odbc.Connection = client->Connection();
            odbc.Database = sample;
            // Stands in for the choice of a data source: it opens the SQLite file by a connection
            // string and reports success, so no dialog for picking a source has to be driven. It
            // refers to the temporary folder, which outlives the import.
            odbc.OnPickSource = [&files](TODBCSource &source) {
                source.Open(QStringLiteral("DRIVER=SQLite3;Database=") + files.filePath(QStringLiteral("source.db")));
                return true;
            };
            QTimer::singleShot(800, [&] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no ODBC import wizard\n");
                    ok = false;
                    return;
                }
                if (auto *tables = dialog->findChild<QListWidget *>(QStringLiteral("FTables"));
                    tables && tables->count())
                    tables->setCurrentRow(0);
                ok = Grab(output + QStringLiteral("/import-odbc-tables.png")) && ok;
                click(dialog, "FBForward");
                ok = Grab(output + QStringLiteral("/import-odbc-options.png")) && ok;
                dialog->reject();
            });
            odbc.Execute();
        } else {
            std::fprintf(stderr, "no SQLite file: %s\n", sqlite.readAllStandardError().constData());
            ok = false;
        }
    }

    // The table designer: a new table, a table's fields, several tables and partitions.
    {
        // Opens the dialog of an action on the navigator's or list's present selection, turns to
        // the named page if one is given, takes the picture and cancels. The editors of databases,
        // views, routines, events, triggers, users and the server go through it as well. The
        // selection must be right before the call, as the action works on it.
        const auto designer = [&](const char *action, const char *page, const QString &file) {
            QAction *trigger = main.Action(QString::fromLatin1(action));
            // A disabled action would open nothing, so this is reported and left before the timer
            // is set; a timer left over could fire in a later scene and close its dialog.
            if (!trigger->isEnabled()) {
                std::fprintf(stderr, "%s is disabled\n", action);
                ok = false;
                return;
            }
            QTimer::singleShot(800, [&, page, file] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no designer for %s\n", qPrintable(file));
                    ok = false;
                    return;
                }
                // Only the dialog's own tab widget is wanted. A search through all levels could
                // return one that sits inside a page.
                auto *pages = dialog->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly);
                if (QWidget *shown = page ? dialog->findChild<QWidget *>(QString::fromLatin1(page)) : nullptr;
                    pages && shown)
                    pages->setCurrentWidget(shown);
                ok = Grab(output + file) && ok;
                dialog->reject();
            });
            trigger->trigger();
            Wait(300);
        };
        TCDatabase *sample = client->Connection()->DatabaseByName(QStringLiteral("sample"));
        // The rows fall by year: 2024 and before into p2024, 2025 into p2025, anything later into
        // pmax. The date is part of the primary key because MySQL demands the partitioning column
        // in each unique key of the table. The list of tables is emptied afterwards, so that the
        // new one is read.
        if (sample && sample->ExecuteSQL(QStringLiteral(
                          "CREATE TABLE IF NOT EXISTS sample.readings (id int NOT NULL, taken date NOT NULL, "
                          "value decimal(8,2), PRIMARY KEY (id, taken)) PARTITION BY RANGE (year(taken)) "
                          "(PARTITION p2024 VALUES LESS THAN (2025), PARTITION p2025 VALUES LESS THAN (2026), "
                          "PARTITION pmax VALUES LESS THAN MAXVALUE)")))
            sample->Tables->Clear();
        client->Navigator()->Tree()->setFocus();
        Choose(client, QStringLiteral("sample"));
        Wait(500);
        designer("aDCreateTable", nullptr, QStringLiteral("/designer-new.png"));
        Choose(client, QStringLiteral("sample"), QStringLiteral("products"));
        Wait(500);
        designer("aDEditTable", "TSFields", QStringLiteral("/designer-fields.png"));
        Choose(client, QStringLiteral("sample"), QStringLiteral("readings"));
        Wait(500);
        designer("aDEditTable", "TSPartitions", QStringLiteral("/designer-partitions.png"));
        Choose(client, QStringLiteral("sample"));
        Wait(500);
        if (QAbstractItemView *list = client->Navigator()->ListView()) {
            // A closed dialog gives the activation back to the main window, as a desktop does.
            QApplication::setActiveWindow(&main);
            Activate(main, client);
            list->setFocus();
            // The tables only: a view in the selection leaves nothing for the designer.
            QItemSelection tables;
            // Collects one range per table row, over its full width, and hands them over in one
            // step that also replaces the earlier selection. The designer action then sees the
            // final selection only and not a series of partial ones.
            TObjectListModel *items = client->Navigator()->ListModel();
            for (int row = 0; items && row < items->rowCount(); ++row)
                if (items->ItemKind(row) == kind::Table)
                    tables.select(items->index(row, 0), items->index(row, items->columnCount() - 1));
            list->selectionModel()->select(tables, QItemSelectionModel::ClearAndSelect);
            Wait(300);
            designer("aDEditTable", nullptr, QStringLiteral("/designer-tables.png"));
            list->clearSelection();
        }
        // The navigator again, after the list's selection.
        const auto backToNavigator = [&] {
            QApplication::setActiveWindow(&main);
            Activate(main, client);
            client->Navigator()->Tree()->setFocus();
        };
        // The open designer on its page of that name, or nothing (the designer cancelled).
        const auto designerPage = [&](const char *name) -> QWidget * {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *pages = dialog ? dialog->findChild<QTabWidget *>(QStringLiteral("PageControl")) : nullptr;
            QWidget *page = pages ? pages->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
            if (!page) {
                std::fprintf(stderr, "no designer page %s\n", name);
                ok = false;
                // The dialog is cancelled here when the page is missing, because the caller gets
                // null and has no page through which it could close it. The action that opened it
                // would otherwise not return.
                if (dialog)
                    dialog->reject();
                return nullptr;
            }
            pages->setCurrentWidget(page);
            return page;
        };
        // The partition editor on the readings table's second partition.
        backToNavigator();
        Choose(client, QStringLiteral("sample"), QStringLiteral("readings"));
        Wait(500);
        // Two dialogs one above the other: this lambda runs inside the designer, selects the
        // partition and sets a second timer before it triggers the edit. That call stays in the
        // partition editor until the inner lambda rejects it, and only then is the designer
        // closed, through the page's window.
        QTimer::singleShot(800, [&] {
            QWidget *page = designerPage("TSPartitions");
            auto *rows = page ? page->findChild<QTreeView *>(QStringLiteral("FPartitions")) : nullptr;
            QAction *edit = page ? page->findChild<QAction *>(QStringLiteral("aPEdit")) : nullptr;
            if (!rows || !edit) {
                if (page)
                    page->window()->close();
                return;
            }
            // Rows count from 0, so this is the second partition, p2025.
            rows->setCurrentIndex(rows->model()->index(1, 0));
            QTimer::singleShot(800, [&] {
                auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!editor || editor->objectName() != QStringLiteral("DPartition")) {
                    std::fprintf(stderr, "no partition editor\n");
                    ok = false;
                    return;
                }
                ok = Grab(output + QStringLiteral("/partition-editor.png")) && ok;
                editor->reject();
            });
            edit->trigger();
            page->window()->close();
        });
        main.Action(QStringLiteral("aDEditTable"))->trigger();
        Wait(300);

        // The service box while its OPTIMIZE waits for a lock that another connection holds.
        TCConnection locker;
        const bool locked =
            locker.ConnectWith(ltDLL, DefaultClientLibraryName, server.value(QStringLiteral("VX_TEST_HOST")),
                               server.value(QStringLiteral("VX_TEST_USER")),
                               server.value(QStringLiteral("VX_TEST_PASSWORD")), QString(),
                               quint16(server.value(QStringLiteral("VX_TEST_PORT")).toInt()), 20, false, false) &&
            locker.ExecuteSQL(QStringLiteral("LOCK TABLES sample.readings WRITE"));
        if (!locked) {
            std::fprintf(stderr, "cannot lock sample.readings\n");
            ok = false;
        }
        backToNavigator();
        Choose(client, QStringLiteral("sample"), QStringLiteral("readings"));
        Wait(500);
        QTimer::singleShot(800, [&] {
            QWidget *page = designerPage("TSExtras");
            auto *optimize = page ? page->findChild<QPushButton *>(QStringLiteral("FBOptimize")) : nullptr;
            if (!optimize) {
                if (page)
                    page->window()->close();
                return;
            }
            QTimer::singleShot(1200, [&] {
                QWidget *box = QApplication::activeModalWidget();
                if (!box || box->objectName() != QStringLiteral("DTableServiceSmall")) {
                    std::fprintf(stderr, "no service box\n");
                    ok = false;
                    return;
                }
                ok = Grab(output + QStringLiteral("/service-box.png")) && ok;
                if (auto *cancel = box->findChild<QPushButton *>(QStringLiteral("FBCancel")))
                    cancel->click();
            });
            // Stays in the service box while the statement waits for the lock. The inner timer,
            // set just before, takes the picture and presses Cancel, after which the designer can
            // be closed.
            optimize->click();
            page->window()->close();
        });
        main.Action(QStringLiteral("aDEditTable"))->trigger();
        Wait(300);
        // The lock has to go before the scenes below, which go on to drop this table over the
        // window's connection; that DROP would wait for the lock.
        locker.ExecuteSQL(QStringLiteral("UNLOCK TABLES"));

        // The trigger editor on the sample's trigger, whose body is a BEGIN ... END block: its
        // row in the table's object list.
        backToNavigator();
        Choose(client, QStringLiteral("sample"), QStringLiteral("products"));
        Wait(500);
        if (QAbstractItemView *list = client->Navigator()->ListView()) {
            QApplication::setActiveWindow(&main);
            Activate(main, client);
            list->setFocus();
            TObjectListModel *items = client->Navigator()->ListModel();
            for (int row = 0; items && row < items->rowCount(); ++row)
                if (items->ItemKind(row) == kind::Trigger)
                    list->setCurrentIndex(items->index(row, 0));
            Wait(300);
        }
        designer("aDEditTrigger", nullptr, QStringLiteral("/trigger-editor.png"));

        // The database editor on the sample database: General and Information.
        backToNavigator();
        Choose(client, QStringLiteral("sample"));
        Wait(500);
        designer("aDEditDatabase", nullptr, QStringLiteral("/database-general.png"));
        designer("aDEditDatabase", "TSInformations", QStringLiteral("/database-information.png"));
        if (sample)
            sample->ExecuteSQL(QStringLiteral("DROP TABLE sample.readings"));
        // The view, routine and event editors on the sample's own, chosen in the object list.
        const auto listed = [&](const QString &caption, const char *action, const char *page, const QString &file) {
            QApplication::setActiveWindow(&main);
            Activate(main, client);
            client->Navigator()->Tree()->setFocus();
            Choose(client, QStringLiteral("sample"));
            Wait(500);
            QAbstractItemView *list = client->Navigator()->ListView();
            TObjectListModel *items = client->Navigator()->ListModel();
            if (!list || !items)
                return;
            list->setFocus();
            for (int row = 0; row < items->rowCount(); ++row)
                if (items->Caption(row) == caption) {
                    // Sets both the current row and the selection of the whole row, so that an
                    // action finds the object whichever of the two it looks at.
                    list->setCurrentIndex(items->index(row, 0));
                    list->selectionModel()->select(items->index(row, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                }
            Wait(300);
            designer(action, page, file);
        };
        listed(QStringLiteral("order_summary"), "aDEditView", nullptr, QStringLiteral("/editor-view.png"));
        listed(QStringLiteral("customer_orders"), "aDEditRoutine", "TSSource",
               QStringLiteral("/editor-routine-source.png"));
        listed(QStringLiteral("cancel_stale_orders"), "aDEditEvent", nullptr, QStringLiteral("/editor-event.png"));

        // The server dialog on the server node: its processes and variables.
        backToNavigator();
        client->Navigator()->Tree()->setCurrentIndex(client->Navigator()->Model()->Root());
        Wait(300);
        designer("aDEditServer", "TSProcesses", QStringLiteral("/server-processes.png"));
        designer("aDEditServer", "TSVariables", QStringLiteral("/server-variables.png"));
        // The user editor on the server's first account, at its rights.
        backToNavigator();
        client->Navigator()->SelectNode(kind::Users);
        Wait(500);
        client->Navigator()->ListViewRefresh(nullptr);
        TObjectListModel *accounts = client->Navigator()->ListModel();
        int account = -1;
        // Takes the first account of the list: once a row is found, account is no longer negative
        // and later rows do not match. A value of -1 after the loop means that no account is
        // listed.
        for (int row = 0; accounts && row < accounts->rowCount(); ++row)
            if (accounts->ItemKind(row) == kind::UserItem && account < 0)
                account = row;
        if (QAbstractItemView *list = client->Navigator()->ListView(); list && account >= 0) {
            list->setFocus();
            list->setCurrentIndex(accounts->index(account, 0));
            list->selectionModel()->select(accounts->index(account, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            Wait(300);
            designer("aDEditUser", "TSRights", QStringLiteral("/user-rights.png"));
        } else {
            std::fprintf(stderr, "no account listed\n");
            ok = false;
        }
        // The privilege editor on a table row: an account of the sample's own with rights on
        // one table, its row edited from the user editor's Rights page.
        TCConnection &server = *client->Connection();
        server.ExecuteSQL(QStringLiteral("CREATE USER IF NOT EXISTS 'clerk'@'%' IDENTIFIED BY 'clerk-pass'"));
        server.ExecuteSQL(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON sample.products TO 'clerk'@'%'"));
        // The account was made by SQL, past the program's own lists, so the users are read again.
        // The list view is refreshed below and its model asked for anew before the row is looked
        // up.
        server.Users->Clear();
        backToNavigator();
        client->Navigator()->SelectNode(kind::Users);
        Wait(500);
        client->Navigator()->ListViewRefresh(nullptr);
        accounts = client->Navigator()->ListModel();
        QAbstractItemView *list = client->Navigator()->ListView();
        int clerk = -1;
        for (int row = 0; accounts && row < accounts->rowCount(); ++row)
            if (accounts->ItemKind(row) == kind::UserItem && accounts->Caption(row) == QStringLiteral("clerk"))
                clerk = row;
        if (list && clerk >= 0) {
            list->setFocus();
            list->setCurrentIndex(accounts->index(clerk, 0));
            list->selectionModel()->select(accounts->index(clerk, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            Wait(300);
            bool grabbed = false;
            // Again two dialogs: this lambda works in the user editor and sets a second timer for
            // the privilege editor before it clicks the edit button, as the click returns only
            // when that editor is closed.
            QTimer::singleShot(800, [&] {
                auto *user = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                auto *pages = user ? user->findChild<QTabWidget *>(QStringLiteral("PageControl")) : nullptr;
                auto *rights = user ? user->findChild<QTreeWidget *>(QStringLiteral("FRights")) : nullptr;
                auto *edit = user ? user->findChild<QPushButton *>(QStringLiteral("FBRightsEdit")) : nullptr;
                if (!pages || !rights || !edit) {
                    if (user)
                        user->reject();
                    return;
                }
                pages->setCurrentWidget(user->findChild<QWidget *>(QStringLiteral("TSRights")));
                // Looks for the row of rights by the table's name in its text, as its position
                // depends on what else the account has been granted.
                for (int i = 0; i < rights->topLevelItemCount(); ++i)
                    if (rights->topLevelItem(i)->text(0).contains(QStringLiteral("products")))
                        rights->setCurrentItem(rights->topLevelItem(i));
                QTimer::singleShot(800, [&, user] {
                    auto *right = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                    // When the privilege editor did not open, the active modal dialog is still the
                    // user editor. The comparison keeps that one from being pictured under the
                    // wrong name.
                    if (right && right != user) {
                        grabbed = Grab(output + QStringLiteral("/privilege-table.png"));
                        right->reject();
                    }
                });
                if (edit->isEnabled())
                    edit->click();
                user->reject();
            });
            main.Action(QStringLiteral("aDEditUser"))->trigger();
            Wait(300);
            if (!grabbed) {
                std::fprintf(stderr, "no privilege editor on a table row\n");
                ok = false;
            }
        } else {
            std::fprintf(stderr, "no account clerk listed\n");
            ok = false;
        }
        // Takes the account off the server again and empties the list of users, so that neither
        // the sample server nor the window keeps a trace of it.
        server.ExecuteSQL(QStringLiteral("DROP USER IF EXISTS 'clerk'@'%'"));
        server.Users->Clear();
    }

    // The field, index and foreign key editors on columns and keys of the sample, from the
    // table's object list.
    {
        client->SetView(vwObjectBrowser);
        const auto part = [&](const QString &table, const QString &caption, int partKind, const char *action,
                              const QString &file) {
            QApplication::setActiveWindow(&main);
            Activate(main, client);
            client->Navigator()->Tree()->setFocus();
            Choose(client, QStringLiteral("sample"), table);
            Wait(300);
            QAbstractItemView *list = client->Navigator()->ListView();
            TObjectListModel *items = client->Navigator()->ListModel();
            if (!list || !items) {
                std::fprintf(stderr, "no object list for %s\n", qPrintable(file));
                ok = false;
                return;
            }
            list->setFocus();
            // Needed because the loop below adds to the selection instead of replacing it. A
            // second selected part would change what the edit action applies to.
            list->selectionModel()->clearSelection();
            // The kind is compared along with the caption, since the list of a table mixes its
            // fields, indices, foreign keys and triggers, and a name may occur in more than one of
            // these.
            for (int row = 0; row < items->rowCount(); ++row)
                if (items->ItemKind(row) == partKind && items->Caption(row) == caption)
                    list->selectionModel()->select(items->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            Wait(300);
            QAction *trigger = main.Action(QString::fromLatin1(action));
            if (!trigger->isEnabled()) {
                std::fprintf(stderr, "%s is disabled for %s\n", action, qPrintable(file));
                ok = false;
                return;
            }
            QTimer::singleShot(800, [&, file] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (!dialog) {
                    std::fprintf(stderr, "no editor for %s\n", qPrintable(file));
                    ok = false;
                    return;
                }
                ok = Grab(output + file) && ok;
                dialog->reject();
            });
            trigger->trigger();
            Wait(300);
            list->clearSelection();
        };
        part(QStringLiteral("products"), QStringLiteral("name"), kind::Field, "aDEditField",
             QStringLiteral("/field-varchar.png"));
        part(QStringLiteral("products"), QStringLiteral("price"), kind::Field, "aDEditField",
             QStringLiteral("/field-decimal.png"));
        part(QStringLiteral("orders"), QStringLiteral("status"), kind::Field, "aDEditField",
             QStringLiteral("/field-enum.png"));
        part(QStringLiteral("stock_log"), QStringLiteral("logged"), kind::Field, "aDEditField",
             QStringLiteral("/field-timestamp.png"));
        part(QStringLiteral("orders"), QStringLiteral("customer_status"), kind::Index, "aDEditIndex",
             QStringLiteral("/index-editor.png"));
        part(QStringLiteral("orders"), QStringLiteral("orders_customer"), kind::ForeignKey, "aDEditConstraint",
             QStringLiteral("/foreign-key-editor.png"));
    }
    // The views as a user switches them: keys and the view buttons, each picture after its input.
    client->SubWindow()->showMaximized();
    Activate(main, client);
    Choose(client, QStringLiteral("sample"), QStringLiteral("products"));
    Wait(500);
    // Sends the key where the keyboard would send it, to the widget that has the focus, and to the
    // main window when none has it. This way it also shows whether a view's key works from inside
    // another view.
    const auto press = [&main](Qt::Key key) {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget *>(&main), key);
    };
    // The order counts: each input starts from the view that the one before it left. The two
    // buttons come after F6, from the object browser, so each input has a different view to switch
    // to.
    const struct {
        const char *file;
        std::function<void()> input;
    } inputs[] = {
        {"/input-1-f7-data-browser.png", [&] { press(Qt::Key_F7); }},
        {"/input-2-f8-sql-editor.png", [&] { press(Qt::Key_F8); }},
        {"/input-3-f6-object-browser.png", [&] { press(Qt::Key_F6); }},
        {"/input-4-button-data-browser.png",
         [&] {
             if (auto *button = client->findChild<QToolButton *>(QStringLiteral("BDataBrowser")))
                 QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"/input-5-button-sql-editor.png",
         [&] {
             if (auto *button = client->findChild<QToolButton *>(QStringLiteral("BSQLEditor")))
                 QTest::mouseClick(button, Qt::LeftButton);
         }},
    };
    for (const auto &input : inputs) {
        input.input();
        Wait(600);
        ok = Grab(output + QString::fromLatin1(input.file)) && ok;
    }
    if (editor)
        editor->setModified(false);
    // The watcher is passed along because that function has to stop it around the one real
    // question it pictures.
    ok = GrabBlobsAddressesAndBookmarks(main, client, output, watcher) && ok;

    // A column dragged onto another table that has one of its name: the drop asks before it
    // replaces. The real question, grabbed, then answered No.
    client->SetView(vwObjectBrowser);
    {
        TNavigatorModel *model = client->Navigator()->Model();
        const QModelIndex database = model->LastChild(model->Root(), QStringLiteral("sample"), {kind::Database});
        model->Expand(database);
        const QModelIndex orders = model->LastChild(database, QStringLiteral("orders"));
        const QModelIndex customers = model->LastChild(database, QStringLiteral("customers"));
        model->Expand(orders);
        // Asks for a field, as other parts of the table may carry the same name. The customers
        // have a column id too, which is why the drop has something to replace.
        const QModelIndex column = model->LastChild(orders, QStringLiteral("id"), {kind::Field});
        QTreeView *navigator = client->Navigator()->Tree();
        // mimeData() makes an object that belongs to the caller. The pointer holds it, so it is
        // freed if the drop is not carried out; without the column it stays null and the scene is
        // skipped.
        std::unique_ptr<QMimeData> data(column.isValid() ? model->mimeData({column}) : nullptr);
        bool asked = false;
        QTimer boxWatcher;
        boxWatcher.setInterval(200);
        QObject::connect(&boxWatcher, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || asked)
                return;
            // Set before the picture because the timer ticks again during it. The drag below also
            // waits for this flag.
            asked = true;
            ok = Grab(output + QStringLiteral("/drop-replace-question.png")) && ok;
            if (QAbstractButton *no = box->button(QMessageBox::No))
                no->click();
            else
                box->close();
        });
        if (data && customers.isValid()) {
            const TMsgBoxHook hook = SetMsgBoxHook(previous);
            watcher.stop();
            boxWatcher.start();
            navigator->expand(database);
            navigator->scrollTo(customers);
            Wait(300);
            const QPoint at = navigator->visualRect(customers).center();
            // The drop rides in a drag of the navigator's own, as only those are taken; the
            // display has no pointer to move, so the events come from here.
            auto *drag = new QDrag(navigator);
            // The drag takes over the data here, so the pointer gives it up; both would free it
            // otherwise.
            drag->setMimeData(data.release());
            // Fires inside the loop of exec() below, so the drag is under way when the events
            // arrive. They come in the order of a real drop, enter, move, drop, as a view accepts
            // the later ones on the strength of the earlier.
            QTimer::singleShot(100, navigator, [&, drag] {
                const QMimeData *carried = drag->mimeData();
                QDragEnterEvent enter(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(navigator->viewport(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(navigator->viewport(), &move);
                QDropEvent drop(at, Qt::CopyAction, carried, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(navigator->viewport(), &drop);
                // Waits up to three seconds for the question, in case it is asked only after the
                // drop event has returned. Then the drag is cancelled, which lets exec() end; no
                // mouse button is ever released here that could end it.
                WaitFor(3000, [&asked] { return asked; });
                QDrag::cancel();
            });
            drag->exec(Qt::CopyAction);
            boxWatcher.stop();
            watcher.start();
            SetMsgBoxHook(hook);
        }
        if (!asked) {
            std::fprintf(stderr, "the drop onto sample.customers asked nothing (target %d)\n", customers.isValid());
            ok = false;
        }
    }

    // A view made in the SQL editor, then the object list by F6: the view with its own icon.
    if (editor) {
        client->SetView(vwSQLEditor);
        Wait(300);
        editor->setText(QStringLiteral("CREATE VIEW sample.new_customers AS SELECT id, name FROM sample.customers"));
        editor->setFocus();
        // F9 runs the statement in the editor and F6 turns to the object browser, both as keys to
        // the focused widget, so the editor must have the focus first.
        press(Qt::Key_F9);
        Wait(600);
        press(Qt::Key_F6);
        Wait(300);
        Choose(client, QStringLiteral("sample"));
        Wait(800);
        ok = Grab(output + QStringLiteral("/client-objects-new-view.png")) && ok;
        editor->setModified(false);
        // Removes the view again, so that the sample server is as before and a further run can
        // create it under the same name.
        if (!client->Connection()->ExecuteSQL(QStringLiteral("DROP VIEW sample.new_customers"))) {
            std::fprintf(stderr, "the new view was not dropped\n");
            ok = false;
        }
        client->Actions().ClientAction(QStringLiteral("aVRefreshAll"))->trigger();
    }

    // The same session opened once more, which gives the second window for tiling. This is the one
    // scene after the first window whose failure ends the function at once, as the picture needs
    // both.
    TWClient *second = OpenWindow(main, session);
    if (!second) {
        std::fprintf(stderr, "the second window did not open\n");
        return false;
    }
    for (TWClient *window : {client, second})
        window->SubWindow()->showNormal();
    // Follows showNormal() on both windows, since the first was maximized and a maximized window
    // does not take a place beside another.
    main.TileSubWindows(Qt::Horizontal);
    Activate(main, second);
    ok = Grab(output + QStringLiteral("/two-windows-tiled.png")) && ok;

    // A dialog still open here was not closed by its scene, so it is reported by its title and
    // counts as a failure.
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        std::fprintf(stderr, "a dialog stays open: %s\n", qPrintable(dialog->windowTitle()));
        ok = false;
    }
    // Besides failed pictures and scenes, any message noted by the hook or the watcher on the way
    // fails the function.
    return ok && !boxes;
}

} // namespace

// Takes the pictures that need no server first, one dialog after another over the same main
// window, and the client windows only when a settings file is given. A failed scene does not end
// the run; it turns the exit code to 1. The code 2 is for wrong arguments or a missing temporary
// folder, when nothing was tried.
int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <program file> [server.env]\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Settings, data and cache go to a temporary folder that is removed at the end, so the run
    // starts from empty settings and leaves those of the user alone. The variables must be set
    // before the application object and the preferences are made, as the paths are taken from
    // them.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));

    TApplication application(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    TPPreferencesSetup setup;
    setup.programFile = QString::fromLocal8Bit(argv[2]);
    TWMain main(setup);
    BroadcastChangePreferences(&main);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(screen);

    // A start without parameters asks for the session: the chooser with a sample session.
    TSSession sample(&main.Sessions(), nullptr, QStringLiteral("Sample"));
    sample.Connection->Host = QStringLiteral("localhost");
    sample.Connection->User = QStringLiteral("root");
    // The stored session is used again for the login, connect and session editor pictures. It may
    // be null, so the later uses of its members test it.
    TSSession *stored = main.Sessions().AddSession(sample);
    bool ok = true;
    QTimer chooser;
    chooser.setInterval(50);
    // Polls for the chooser, since it comes up by itself once the main window is shown and no call
    // here opens it.
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<TDSessions *>(QApplication::activeModalWidget())) {
            // Stopped before the picture, as the pause in Grab would let the timer fire again on
            // the dialog that is still open.
            chooser.stop();
            ok = Grab(output + QStringLiteral("/session-chooser.png")) && ok;
            dialog->reject();
        }
    });
    chooser.start();
    main.show();
    ok = Grab(output + QStringLiteral("/mainwindow.png")) && ok;

    for (const char *name : {"miFile", "miDatabase"}) {
        QMenu *menu = main.Menu(QString::fromLatin1(name));
        main.menuBar()->setActiveAction(menu->menuAction());
        // The first two letters of the name are cut off and the rest made small, so miFile gives
        // menu-file.png and miDatabase menu-database.png.
        ok = Grab(output + QStringLiteral("/menu-%1.png").arg(QString::fromLatin1(name).mid(2).toLower())) && ok;
        menu->close();
        main.menuBar()->setActiveAction(nullptr);
        Wait(100);
    }

    const QString invalid = home.filePath(QStringLiteral("invalid.ini"));
    QFile file(invalid);
    if (file.open(QIODevice::WriteOnly))
        file.write("[Something]\nElse=1\n");
    // Written out and closed before the import reads it. It is a well-formed ini file whose only
    // section is not one of the program's, so it can be read and still has to be refused.
    file.close();
    // Set before the import, which stays in its error box until this closes it.
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/invalid-settings-file.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    main.ImportSettings(invalid);

    // The login dialog of the sample session.
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/login.png")) && ok;
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    // Execute() returns only when the dialog is closed, which the timer above does. The session
    // has to be set before, as the dialog shows its data.
    TDDBLogin *login = DDBLogin();
    login->Session = stored;
    login->Execute();

    // The connect dialog as it waits for a server.
    TDOpenConnection *connecting = DOpenConnection();
    connecting->setWindowTitle(stored ? stored->Name : QString());
    // Shown without an event loop of its own, so the code goes on at once and no timer is needed.
    // The window is hidden again after the picture, so that it does not cover the next one.
    connecting->show();
    ok = Grab(output + QStringLiteral("/connect.png")) && ok;
    connecting->hide();

    // The error box of a refused login.
    QTimer::singleShot(200, [&] {
        ok = Grab(output + QStringLiteral("/error-1045.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    main.ApplicationException(nullptr, EMySQLError(QStringLiteral("Access denied for user 'root'@'localhost' "
                                                                  "(using password: YES)"),
                                                   1045));

    // The session editor on its Connection page.
    TDSession *editor = DSession();
    // Makes the editor show an existing session and not a new one. It gets a copy of the stored
    // session's settings, so nothing done in the editor reaches the stored one by itself.
    editor->IsNew = false;
    if (stored)
        editor->Session()->Assign(*stored);
    editor->show();
    if (auto *pages = editor->findChild<QTabWidget *>())
        pages->setCurrentIndex(1);
    ok = Grab(output + QStringLiteral("/session-editor-connection.png")) && ok;
    editor->hide();

    // The statement window of a run statement: its facts and its SQL.
    if (TStatementDialog *statement = DStatement()) {
        // The facts of the statement are filled in before the window is shown. They are fixed
        // values and not those of a real run, so the picture is the same each time.
        statement->ViewType = TStatementDialog::vtStatement;
        statement->DateTime = QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7));
        statement->DatabaseName = QStringLiteral("sample");
        statement->StatementTime = 0.0425;
        statement->RowsAffected = 3;
        statement->Info = QStringLiteral("Records: 3  Duplicates: 0  Warnings: 0");
        statement->Id = 1042;
        statement->Source =
            QStringLiteral("INSERT INTO `orders` (`customer`, `total`)\nVALUES (7, 19.90), (8, 4.50), (9, 120.00);");
        // The registry hands out the interface for statements. The cast reaches the dialog behind
        // it, as showing, hiding and the search for child widgets belong to QDialog.
        auto *window = dynamic_cast<QDialog *>(statement);
        window->show();
        ok = Grab(output + QStringLiteral("/statement.png")) && ok;
        if (auto *pages = window->findChild<QTabWidget *>())
            pages->setCurrentIndex(1);
        ok = Grab(output + QStringLiteral("/statement-source.png")) && ok;
        window->hide();
    } else {
        std::fprintf(stderr, "no statement window\n");
        ok = false;
    }

    // The preferences, each page; the program information with and without its credits.
    RegisterMainDialogs();
    if (auto *options = qobject_cast<TDOptions *>(Dialog(QStringLiteral("DOptions")))) {
        options->show();
        for (int page = 0; page < options->Pages->count(); ++page) {
            options->Pages->setCurrentIndex(page);
            // The pages count from 0 and the file names from 1, so the first page becomes
            // preferences-1.png.
            ok = Grab(output + QStringLiteral("/preferences-%1.png").arg(page + 1)) && ok;
        }
        options->hide();
    }
    if (auto *about = qobject_cast<TDSplash *>(Dialog(QStringLiteral("DSplash")))) {
        about->show();
        ok = Grab(output + QStringLiteral("/about.png")) && ok;
        about->FBAppreciation->click();
        ok = Grab(output + QStringLiteral("/about-credits.png")) && ok;
        about->hide();
    }
    // The update dialog of a build without a version file address: its failure box.
    QTimer::singleShot(800, [&] {
        // Runs while the update dialog's exec() below holds the main flow, and closes whatever
        // modal window is on top.
        ok = Grab(output + QStringLiteral("/update-failed.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    if (QDialog *update = Dialog(QStringLiteral("DInstallUpdate")))
        update->exec();
    // The question before a password would go over plain http, answered No.
    QTimer::singleShot(300, [&] {
        ok = Grab(output + QStringLiteral("/tunnel-question.png")) && ok;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    AskClearTextTunnel(QStringLiteral("http://db.example.org/vellomarix-tunnel.php"));

    if (argc == 4) {
        const QHash<QString, QString> server = ReadEnvironment(QString::fromLocal8Bit(argv[3]));
        // A missing port stands for the whole file: the map is empty when the file cannot be read.
        // Given but unusable settings are a failure, while leaving the argument out just skips
        // these pictures.
        if (server.value(QStringLiteral("VX_TEST_PORT")).isEmpty()) {
            std::fprintf(stderr, "no server in %s\n", argv[3]);
            ok = false;
        } else {
            ok = GrabClientWindows(main, server, output) && ok;
        }
    }

    main.close();
    return ok ? 0 : 1;
}
