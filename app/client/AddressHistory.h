#pragma once

// The client window's addresses: the address box with its back and forward buttons, the
// history of the places visited, what an address names and the address of a place, the files
// addresses bring, and new windows asked for by address. The window keeps the navigation: it
// tells where it is and goes where an address says.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QMenu;
class QMdiSubWindow;
class QToolBar;

namespace vx {

class TActionBinder;
class TEditorPane;
class TSSession;

// Where an address comes from: the window's own (typed, history, bookmarks, find hits, new
// windows) or from outside (command line, hand-over, stored state), whose filter only fills
// the tool bar and waits for Apply, and whose "execute" runs only after a question.
enum class TAddressOrigin { Window, Outside };

// What an address names: a view, the navigator's database and table, and the parameters.
struct TAddressPlace {
    quint8 View = 0;
    QString Database, Table;
    std::optional<QString> Filter, Offset;
    // A file URL: the SQL editor opens it, and with Execute runs it.
    std::optional<QString> File;
    bool Execute = false;
};

// What the history asks its window.
struct TAddressSight {
    std::function<TSSession *()> Session;
    // The window's address now, and the window's move to an address of its own.
    std::function<QString()> Address;
    std::function<bool(const QString &)> Navigate;
    // After a step back or forward: the window reports where it is now.
    std::function<void()> Moved;
    std::function<quint8()> View;
    std::function<QString()> SelectedDatabase;
    std::function<QMdiSubWindow *()> SubWindow;
};

class TAddressHistory : public QObject {
    Q_OBJECT
public:
    // Puts the back and forward actions, the box and its apply button into the bar.
    TAddressHistory(QToolBar *bar, TActionBinder &actions, TEditorPane &editor, TAddressSight sight);

    QComboBox *Box() const { return fAddress_; }
    const QStringList &Entries() const { return entries_; }
    int Index() const { return index_; }

    // The address of a place of the session's server; empty without a session.
    QString AddressOf(const TAddressPlace &place) const;
    // The place of an address of the session's server; nullopt for another server, another
    // path or text that is no address (a malformed one beeps).
    std::optional<TAddressPlace> PlaceOf(const QString &address) const;
    QString AddressCaption(const QString &address) const;

    // The window's place changed. own: the window itself moved (a history step); reported:
    // someone told of the change. A new place becomes the newest entry.
    void AddressChanged(bool own, bool reported);
    // Goes that many entries back (negative) or forward.
    void HistoryStep(int steps);
    // The box's text: a mysql:// address navigates here, another URL opens outside.
    void FAddressApplyClick();
    // An address's file into the editor; with execute it runs, and the program ends.
    void OpenAddressFile(const QString &fileURL, bool execute, TAddressOrigin origin);
    // Asks the main window for a new window of the session on that database and table, or on
    // a SQL file; the address names the session's user, never its password.
    void OpenInNewWindow(const QString &database, const QString &table, const QString &fileName = {});

    // The box's list, most recent first.
    void SetRecent(const QStringList &addresses);
    QStringList Recent() const;

    // The back and forward buttons' drop-down menus.
    QMenu *PrevMenu() const { return mPrev_; }
    QMenu *NextMenu() const { return mNext_; }

private:
    // One item per place that way (-1 back, 1 forward), the nearest first; built when it opens.
    void FillHistoryMenu(QMenu *menu, int direction);
    void ClearHistoryMenu(QMenu *menu);

    TActionBinder &actions_;
    TEditorPane &editor_;
    TAddressSight sight_;
    QComboBox *fAddress_;
    QMenu *mPrev_ = nullptr, *mNext_ = nullptr;
    QStringList entries_;
    int index_ = -1;
    // The box's list was dropped down since the last choice.
    bool droppedDown_ = false;
    bool moving_ = false;
};

} // namespace vx
