#pragma once

#include <QColor>
#include <QPalette>

// Functions every window and dialog shares: the main window's actions by name, the message
// box, the folder chooser, menu and tool-bar housekeeping, file-type descriptions, integer
// input with digit grouping and the caption broadcast among client windows.

#include "access/Errors.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QMdiArea;
class QMenu;
class QToolBar;

namespace vx {

// A reference that names nothing that exists.
class EAccessViolation : public EVxError {
public:
    explicit EAccessViolation(const QString &message) : EVxError(message) {}
};

// Every program action in one list; the objectName of an action is its component name. The
// list does not own its actions.
class TActionList : public QObject {
public:
    explicit TActionList(const QString &name = QStringLiteral("ActionList"), QObject *parent = nullptr);
    void Add(QAction *action);
    QList<QAction *> Actions() const;

private:
    QList<QPointer<QAction>> actions_;
};

// Installed by the main window before any other window exists; null until then.
TActionList *MainActionList();
void SetMainActionList(TActionList *list);

// The first action of the main action list named exactly Name; EAccessViolation when none is.
QAction *FindAction(const QString &name);

// Message box buttons, icons and default-button bits as the callers pass them, and the ids of
// the buttons the box answers.
enum : int {
    MB_OK = 0, MB_OKCANCEL = 1, MB_ABORTRETRYIGNORE = 2, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_RETRYCANCEL = 5,
    MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_HELP = 0x4000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows one message box and answers the id of the button pressed. Style is what MsgBox was
// given, with MB_HELP added when a help context is given.
using TMsgBoxHook = std::function<int(const QString &text, const QString &caption, int style)>;
// Returns the hook it replaced; an empty hook restores the QMessageBox one.
TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook);
int MsgBox(const QString &text, const QString &caption, int style, int helpContext = 0);

// The program's beep; QApplication::beep unless replaced.
using TBeepHook = std::function<void()>;
TBeepHook SetBeepHook(TBeepHook hook);
void Beep();

// Starts a sound file; a player returns at once, never waiting for the sound's end, so a
// window is not held up. This build has no sound output: nothing plays unless a player is
// installed here.
using TSoundHook = std::function<void(const QString &fileName)>;
TSoundHook SetSoundHook(TSoundHook hook);
void PlaySoundFile(const QString &fileName);

// The cursor shown while a drag copies.
const QCursor &CloneCursor();

// A folder chooser bound to a form.
class TFolderDialog {
public:
    explicit TFolderDialog(QWidget *owner) : owner_(owner) {}
    virtual ~TFolderDialog() = default;
    // True when a folder was chosen; Folder is then that folder.
    virtual bool Execute();
    QString Title;
    QString Folder;

private:
    QPointer<QWidget> owner_;
};

// A menu entry bound to a program action: it takes the action's texts and enabled state and
// runs the action when chosen. Visibility stays the entry's own, so hiding it in one menu
// leaves the action visible in tool bars and other menus.
class TMenuItem : public QAction {
public:
    explicit TMenuItem(QObject *parent = nullptr);
    TMenuItem(const QString &name, QAction *action, QObject *parent = nullptr);

    QAction *Action() const { return action_; }
    void SetAction(QAction *action);
    // The entry's own handler; when set it runs instead of the action.
    void SetOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }
    bool HasClickHandler() const { return bool(onClick_); }
    // The entry's text made from the action's, "%1" standing for it; empty: the action's own; a
    // text without "%1": that text.
    void SetTextFormat(const QString &format);
    // The key is not printed beside the text: for menus of a control whose own keys differ.
    void HideShortcut();

private:
    void Click();
    void TakeFromAction();

    QPointer<QAction> action_;
    std::function<void()> onClick_;
    QMetaObject::Connection changed_;
    QString textFormat_;
    bool printKey_ = true;
    // What the texts were last made from: an action changes its state far more often than its
    // text or key.
    QString madeFromText_;
    QKeySequence madeFromKey_;
    bool madeFromPrintKey_ = true;
    bool made_ = false;
};

// The program action an entry is bound to; null for other actions.
QAction *MenuItemAction(const QAction *item);

// Depth-first, pre-order over item and its submenu entries; null when none matches.
QAction *FindMenuItem(QAction *item, const QString &name);
QAction *FindMenuItemByAction(QAction *item, const QAction *action);
// The same over every entry of a menu or menu bar.
QAction *FindMenuItem(QWidget *menu, const QString &name);
QAction *FindMenuItemByAction(QWidget *menu, const QAction *action);

// Hides what can do nothing: a leaf is visible when it is enabled and has a click handler or
// an enabled action (a plain QAction in a menu is its own action, so menus that share program
// actions should hold TMenuItem entries); a submenu when any of its entries is, and it is
// enabled exactly when visible. True when item is visible and no separator.
bool UpdateMenuItemVisibility(QAction *item);
// The same for every entry of a menu or menu bar.
void UpdateMenuItemVisibility(QWidget *menu);

// Every button with a captioned action shows that caption without "&" as its hint.
void SetToolBarHints(QToolBar *toolBar);

// The description of a file type (extension without the dot) for file dialog filters: the
// system's MIME type comment when it knows the extension, else a language text.
QString GetFileTypeDescription(const QString &extension, TPPreferences *preferences = nullptr);

// The desktop's general and fixed-pitch fonts (family and point size), for the default fonts of
// the preferences; the generic ones where the desktop gives no name.
TDesktopFonts DesktopFonts();
// The system's MIME look-up can be switched off, so results do not depend on the machine.
void SetFileTypeLookup(bool useMimeDatabase);

// The user's own number and date formats, taken from the system locale once.
const TFormatSettings &LocaleFormatSettings();
// The formats the program shows values in: the user's at first, then those of the connection
// whose client window was activated last.
TFormatSettings &ProgramFormatSettings();
TFormatSettings FormatSettingsFromLocale(const QLocale &locale);

// Every thousand separator removed, then an integer; empty gives 0; EConvertError otherwise.
int SysStrToInt(const QString &text);
int SysStrToInt(const QString &text, const TFormatSettings &settings);
// The same, answering false instead of raising.
bool TryStrToIntGrouped(const QString &text, int &value);
bool TryStrToIntGrouped(const QString &text, int &value, const TFormatSettings &settings);

// Sends CM_UPDATECAPTION at once to every client window of the area but client, in creation
// order. The first form finds the area client lives in.
void BroadcastToOtherClients(QWidget *client);
void BroadcastToOtherClients(QMdiArea *area, QWidget *client);

// A stored colour as Qt's: the system colours from the palette (systemRole for the others),
// an invalid colour for none and the default.
QColor ToQColor(TColor color, QPalette::ColorRole systemRole);

} // namespace vx
