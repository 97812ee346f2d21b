/*
 * Keeps the places a window has visited, steps back and forth through them, and runs the address
 * box. Navigation goes out through sight_, and the window reports the place it reached to
 * AddressChanged, which records it and refreshes the buttons and the box. entries_ and index_ hold
 * the history; moving_ is set while HistoryStep navigates, so that a step through the history is
 * not recorded as a new visit. AddressOf and PlaceOf translate between places and mysql addresses,
 * and files named by an address are opened, and on request run, in the editor.
 */
#include "app/client/AddressHistory.h"

#include "access/Errors.h"
#include "app/base/ActionBinder.h"
#include "app/base/ClientLayout.h"
#include "app/base/CommandLine.h"
#include "app/panes/EditorPane.h"
#include "app/base/EventHook.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "settings/Messages.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/URI.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Indexed by the view's number, so the order matters; the callers clamp larger numbers to 2, the
// editor.
const char *const ViewNames[] = {"objects", "browser", "editor"};

} // namespace

// The tool bar is the parent, so this object goes when the bar goes.
TAddressHistory::TAddressHistory(QToolBar *bar, TActionBinder &actions, TEditorPane &editor, TAddressSight sight)
    : QObject(bar), actions_(actions), editor_(editor), sight_(std::move(sight))
{
    TMainAction *prev = actions_.Client(u"aVPrev"_s);
    TMainAction *next = actions_.Client(u"aVNext"_s);
    prev->setEnabled(false);
    next->setEnabled(false);
    prev->OnExecute = [this] { HistoryStep(-1); };
    next->OnExecute = [this] { HistoryStep(1); };
    prev->setIcon(bar->style()->standardIcon(QStyle::SP_ArrowBack));
    next->setIcon(bar->style()->standardIcon(QStyle::SP_ArrowForward));
    bar->addAction(prev);
    bar->addAction(next);
    // Each button drops down the places it leads to, the nearest first, to go several at once.
    const auto dropDown = [this, bar](QAction *action, const char *button, const char *menu, int direction) {
        auto *places = new QMenu(bar);
        places->setObjectName(QString::fromLatin1(menu));
        // Filled only when it is about to show, so the captions are not built on each change of
        // place.
        connect(places, &QMenu::aboutToShow, this, [this, places, direction] { FillHistoryMenu(places, direction); });
        (direction < 0 ? mPrev_ : mNext_) = places;
        // The tool bar creates the button when the action is added, so this has to come after
        // addAction. With MenuButtonPopup a click still goes one step; only the arrow opens the
        // menu.
        if (auto *tool = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
            tool->setObjectName(QString::fromLatin1(button));
            tool->setMenu(places);
            tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    dropDown(prev, "tbPrev", "MPrev", -1);
    dropDown(next, "tbNext", "MNext", 1);
    fAddress_ = new QComboBox(bar);
    fAddress_->setObjectName(u"FAddress"_s);
    fAddress_->setEditable(true);
    fAddress_->setInsertPolicy(QComboBox::NoInsert);
    fAddress_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(fAddress_);
    auto *go = bar->addAction(bar->style()->standardIcon(QStyle::SP_ArrowForward), QString());
    go->setObjectName(u"FAddressApply"_s);
    connect(go, &QAction::triggered, this, [this] { FAddressApplyClick(); });
    // Enter in the box applies what was typed.
    connect(fAddress_->lineEdit(), &QLineEdit::returnPressed, go, &QAction::trigger);
    // A choice from the dropped-down list navigates at once; typing does not.
    fAddress_->view()->parentWidget()->installEventFilter(new TEventHook(this, [this](QObject *, QEvent *event) {
        // The filter only notes that the list opened. It returns false so that the list still gets
        // the event.
        if (event->type() == QEvent::Show)
            droppedDown_ = true;
        return false;
    }));
    connect(fAddress_, &QComboBox::activated, this, [this] {
        // Reading the flag also clears it, so one opening of the list leads to at most one
        // navigation; an activation without it comes from the keyboard and is left alone.
        if (std::exchange(droppedDown_, false))
            FAddressApplyClick();
    });
}

// Gives an empty string without a session or its connection. Execute is left out, so an address
// built here does not ask to run its file.
QString TAddressHistory::AddressOf(const TAddressPlace &place) const
{
    TSSession *session = sight_.Session();
    if (!session || !session->Connection)
        return {};
    TUURI address;
    address.Scheme = u"mysql"_s;
    address.Host = session->Connection->Host;
    // The default port is left out; PlaceOf reads a missing port as 3306 again.
    if (session->Connection->Port != 3306)
        address.Port = quint16(session->Connection->Port);
    address.SetView(QString::fromLatin1(ViewNames[qMin<int>(place.View, 2)]));
    address.SetDatabase(place.Database);
    address.SetTable(place.Table);
    if (place.Filter)
        address.SetParam(u"filter"_s, *place.Filter);
    if (place.Offset)
        address.SetParam(u"offset"_s, *place.Offset);
    if (place.File)
        address.SetParam(u"file"_s, *place.File);
    return address.GetAddress();
}

// The reverse of AddressOf. Other kinds of address and a missing session give nothing silently; an
// address that cannot be parsed or leads to another server gives nothing with a beep.
std::optional<TAddressPlace> TAddressHistory::PlaceOf(const QString &text) const
{
    if (!text.startsWith(u"mysql://"_s))
        return std::nullopt;
    TUURI address;
    try {
        address = TUURI(text);
    } catch (const std::exception &) {
        Beep();
        return std::nullopt;
    }
    TSSession *session = sight_.Session();
    if (!session || !session->Connection)
        return std::nullopt;
    const int port = session->Connection->Port;
    // Only this server, and nothing but view, database and table in the path.
    TUURI bare;
    // Builds the path that the three recognised parts alone would give. If the address has
    // anything more in its path, the two differ and it is refused.
    bare.SetView(address.View);
    bare.SetDatabase(address.Database);
    bare.SetTable(address.Table);
    const bool samePath = address.Path == bare.Path || address.Path.chopped(address.Path.endsWith(u'/') ? 1 : 0)
                                                           == bare.Path.chopped(bare.Path.endsWith(u'/') ? 1 : 0);
    // Host names are compared without regard to case. An address without a port has port 0 and
    // fits only a session on 3306; one slash at the end of either path makes no difference.
    if (address.Host.toLower() != session->Connection->Host.toLower()
        || !(address.Port == port || (address.Port == 0 && port == 3306)) || !samePath) {
        Beep();
        return std::nullopt;
    }
    TAddressPlace place;
    // Any view other than browser or editor leads to the object browser.
    place.View = vwObjectBrowser;
    if (address.View == u"browser"_s)
        place.View = vwDataBrowser;
    else if (address.View == u"editor"_s)
        place.View = vwSQLEditor;
    place.Database = address.Database;
    place.Table = address.Table;
    place.Filter = address.GetParam(u"filter"_s);
    place.Offset = address.GetParam(u"offset"_s);
    place.File = address.GetParam(u"file"_s);
    // Only the presence of the parameter counts, so execute=0 asks for a run as well.
    place.Execute = address.GetParam(u"execute"_s).has_value();
    return place;
}

// The text for the history menus: database "shop" and table "orders" give "shop.orders  (view
// name)", and without a database only the view name is left. A text that is no mysql address gives
// an empty caption.
QString TAddressHistory::AddressCaption(const QString &text) const
{
    if (!text.startsWith(u"mysql://"_s))
        return {};
    TUURI address;
    try {
        address = TUURI(text);
    } catch (const std::exception &) {
        return {};
    }
    TPPreferences *prefs = actions_.Preferences();
    const auto load = [prefs](int number) { return prefs ? prefs->LoadStr(number) : QString(); };
    int viewText = 4;
    if (address.View == u"browser"_s)
        viewText = 5;
    else if (address.View == u"editor"_s)
        viewText = 6;
    else if (address.View == u"tools"_s)
        viewText = 12;
    // The texts are menu captions, so the mark for the access key is removed.
    const QString viewName = load(viewText).remove(u'&');
    if (address.Database.isEmpty())
        return viewName;
    QString caption = address.Database;
    if (!address.Table.isEmpty())
        caption += u'.' + address.Table;
    QString inner = viewName;
    if (viewText == 6 && !editor_.SQLFileName.isEmpty())
        inner += u": "_s + editor_.SQLFileName;
    return caption + u"  ("_s + inner + u')';
}

// Records the current place if it is a new one, then brings both buttons and the box up to date in
// any case. The window's own changes and steps through the history are not recorded.
void TAddressHistory::AddressChanged(bool own, bool reported)
{
    // A second report of the same place is no new step back.
    if ((reported || entries_.isEmpty()) && !own && !moving_
        && (entries_.isEmpty() || entries_.value(index_) != sight_.Address())) {
        // A new visit drops the places ahead: with A, B, C and B current, going to D leaves A, B,
        // D with D current.
        while (entries_.size() > index_ + 1)
            entries_.removeLast();
        entries_.append(sight_.Address());
        index_ = int(entries_.size()) - 1;
    }
    // The menu items hold distances from index_, which are wrong once it has moved, so both menus
    // are emptied and filled again when next opened.
    ClearHistoryMenu(mPrev_);
    ClearHistoryMenu(mNext_);
    actions_.Client(u"aVPrev"_s)->setEnabled(index_ > 0);
    actions_.Client(u"aVNext"_s)->setEnabled(index_ < entries_.size() - 1);
    // The same text again would be laid out anew for nothing (a window's activation reports
    // its place again).
    if (const QString address = sight_.Address(); fAddress_->currentText() != address)
        fAddress_->setEditText(address);
}

// Negative steps go back, positive ones forward. With three entries and index_ at 1, a step of -2
// gives -1 and is ignored.
void TAddressHistory::HistoryStep(int steps)
{
    const int index = index_ + steps;
    if (steps == 0 || index < 0 || index >= entries_.size())
        return;
    index_ = index;
    // The visit is no new entry: the entries ahead stay for the way back.
    moving_ = true;
    // moving_ has to be reset on failure too, or later visits would no longer be recorded.
    try {
        sight_.Navigate(entries_[index]);
    } catch (...) {
        moving_ = false;
        throw;
    }
    moving_ = false;
    sight_.Moved();
}

void TAddressHistory::FillHistoryMenu(QMenu *menu, int direction)
{
    // A menu that still has its items is up to date, because AddressChanged empties it after a
    // change.
    if (!menu->actions().isEmpty())
        return;
    for (int steps = 1;; ++steps) {
        // With five entries and index_ at 2, going back offers the entries 1 and 0 and stops at
        // -1.
        const int index = index_ + direction * steps;
        if (index < 0 || index >= entries_.size())
            break;
        QAction *item = menu->addAction(AddressCaption(entries_[index]));
        // Queued: the step rebuilds this menu, which must not lose the item while it reports.
        connect(item, &QAction::triggered, this, [this, direction, steps] { HistoryStep(direction * steps); },
                Qt::QueuedConnection);
    }
}

void TAddressHistory::ClearHistoryMenu(QMenu *menu)
{
    for (QAction *item : menu->actions()) {
        // Removed at once, so that FillHistoryMenu sees an empty menu, but deleted later, because
        // the item may still be delivering its signal.
        menu->removeAction(item);
        item->deleteLater();
    }
}

// A mysql address navigates this window, and another URL goes to the system's program for it. The
// box gets the focus back in either case.
void TAddressHistory::FAddressApplyClick()
{
    const QString text = fAddress_->currentText().trimmed();
    const QUrl url(text, QUrl::TolerantMode);
    // As the shell's test: a scheme of its own, so neither a bare word nor a drive letter.
    if (!url.isValid() || url.scheme().size() < 2) {
        fAddress_->setFocus();
        Beep();
        return;
    }
    if (text.startsWith(u"mysql://"_s)) {
        // Navigation may fail or end somewhere else than typed, so the list gets the address
        // actually reached, and only if the place changed.
        const QString before = sight_.Address();
        sight_.Navigate(text);
        const QString after = sight_.Address();
        if (after != before) {
            // An address already in the list is taken out before it goes to the top, so the newest
            // stands first and none is doubled. MatchFixedString alone would ignore case.
            if (const int existing = fAddress_->findText(after, Qt::MatchFixedString | Qt::MatchCaseSensitive);
                existing >= 0)
                fAddress_->removeItem(existing);
            fAddress_->insertItem(0, after);
            // Setting the index from code does not emit activated, so this starts no second
            // navigation.
            fAddress_->setCurrentIndex(0);
        }
    } else if (TProgramServices *main = ProgramServices()) {
        main->OpenPage(url);
    }
    fAddress_->setFocus();
}

// Opens the file in the editor and, if execute is set, runs it and then closes the program. The
// origin decides whether the user is asked before the run.
void TAddressHistory::OpenAddressFile(const QString &fileURL, bool execute, TAddressOrigin origin)
{
    TProgramServices *main = ProgramServices();
    if (!main)
        return;
    TPPreferences &prefs = main->Preferences();
    QString fileName;
    try {
        fileName = URLToFilename(fileURL);
    } catch (const EConvertError &) {
        // A file URL without a folder names a file of the current one.
        const QUrl url(fileURL, QUrl::TolerantMode);
        // For example "file:report.sql" becomes report.sql in the current directory. A URL with a
        // host stays unresolved and ends in the message below.
        if (url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty())
            fileName = QDir::current().absoluteFilePath(url.toLocalFile());
    }
    if (fileName.isEmpty()) {
        MsgBox(prefs.LoadStr(523, fileURL), prefs.LoadStr(45), MB_OK | MB_ICONERROR);
        return;
    }
    // A folder or a missing file is not run, and then no question is asked either.
    bool run = execute && QFileInfo(fileName).isFile();
    if (run && origin == TAddressOrigin::Outside) {
        // A link or another program may name any file: its statements run only when the user
        // agrees, knowing where.
        TSSession *session = sight_.Session();
        const TSConnection *settings = session ? session->Connection.get() : nullptr;
        QString host = settings ? settings->Host : QString();
        if (settings && settings->Port != 3306)
            host += u':' + QString::number(settings->Port);
        const QString database = sight_.SelectedDatabase();
        const QString question =
            tr("An address from outside the program asks to run a SQL file.\n\nHost: %1\nUser: %2\n"
               "Database: %3\nFile: %4\n\nRun its statements now? No opens the file without running it.")
                .arg(Printable(host), Printable(settings ? settings->User : QString()),
                     database.isEmpty() ? u"-"_s : Printable(database), Printable(fileName));
        // Anything but a clear Yes means no run, and MB_DEFBUTTON2 makes No the button that Enter
        // presses. The file is opened either way.
        run = MsgBox(question, prefs.LoadStr(101), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }
    // If the editor does not open the file, nothing is run. The program stays open unless the
    // statements were run.
    if (!editor_.OpenSQLFile(fileName) || !run)
        return;
    editor_.aDRunExecute();
    // Queued: the program ends once this window's own work has returned.
    QMetaObject::invokeMethod(main->Frame(), &QWidget::close, Qt::QueuedConnection);
}

// Builds an address and posts it to the main window, which opens it. A file name leads to the
// editor with that file and the table is ignored; otherwise the new window gets the current view
// with the given database and table.
void TAddressHistory::OpenInNewWindow(const QString &database, const QString &table, const QString &fileName)
{
    TSSession *session = sight_.Session();
    TProgramServices *main = ProgramServices();
    if (!session || !session->Connection || !main)
        return;
    if (QMdiSubWindow *frame = sight_.SubWindow(); frame && frame->isMaximized())
        frame->showNormal();
    TUURI address;
    address.Scheme = u"mysql"_s;
    address.Host = session->Connection->Host;
    if (session->Connection->Port != 3306)
        address.Port = quint16(session->Connection->Port);
    // The user picks the session; its password stays with it.
    address.Username = session->Connection->User;
    if (!fileName.isEmpty()) {
        address.SetView(u"editor"_s);
        address.SetDatabase(database);
        // Made absolute, so that the address does not depend on the current directory when it is
        // opened.
        address.SetParam(u"file"_s, FilenameToURL(QFileInfo(fileName).absoluteFilePath()));
    } else {
        address.SetView(QString::fromLatin1(ViewNames[qMin<int>(sight_.View(), 2)]));
        address.SetDatabase(database);
        address.SetTable(table);
    }
    PostMessage(main->Frame(), CM_OPENADDRESS, address.GetAddress());
}

void TAddressHistory::SetRecent(const QStringList &addresses)
{
    fAddress_->clear();
    fAddress_->addItems(addresses);
    // Filling an empty box makes its first item current and shows it; -1 leaves the box blank
    // until a place is reported.
    fAddress_->setCurrentIndex(-1);
}

// In the order of the list, newest first, so SetRecent restores it unchanged.
QStringList TAddressHistory::Recent() const
{
    QStringList addresses;
    for (int i = 0; i < fAddress_->count(); ++i)
        addresses.append(fAddress_->itemText(i));
    return addresses;
}

} // namespace vx
