/*
 * Holds the helpers that windows and dialogs share, from action look-up and message boxes to menu
 * upkeep, number input and colour conversion. State for the whole process (the main action list,
 * the hooks, the format settings) lives in function-local statics that are built on first use and
 * reached through accessors. TMenuItem mirrors a program action by listening to its changed
 * signal, and the menu searches and the visibility pass rely on that binding through
 * MenuItemAction. Number parsing takes its separators from a TFormatSettings, by default the one
 * made from the system locale.
 */
#include "settings/forms/UIFunctions.h"

#include <QColor>

#include <QPalette>

#include "access/Errors.h"
#include "settings/Language.h"
#include "settings/Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <limits>

namespace vx {

using namespace Qt::StringLiterals;

// ---- actions ---------------------------------------------------------------------------

TActionList::TActionList(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

void TActionList::Add(QAction *action)
{
    if (action)
        actions_.append(action);
}

QList<QAction *> TActionList::Actions() const
{
    // The list holds guarded pointers, so an action destroyed elsewhere leaves a null entry, which
    // is skipped here. Callers get plain pointers, good as long as the actions live.
    QList<QAction *> result;
    for (const QPointer<QAction> &action : actions_) {
        if (action)
            result.append(action.data());
    }
    return result;
}

namespace {
QPointer<TActionList> &MainActionListRef()
{
    // A guarded pointer: when the list is destroyed, MainActionList answers null again instead of
    // a dangling address.
    static QPointer<TActionList> list;
    return list;
}
} // namespace

TActionList *MainActionList() { return MainActionListRef().data(); }

void SetMainActionList(TActionList *list) { MainActionListRef() = list; }

QAction *FindAction(const QString &name)
{
    TActionList *list = MainActionList();
    if (list) {
        for (QAction *action : list->Actions()) {
            if (action->objectName() == name)
                return action;
        }
    }
    // Reached without an installed list as well as for an unknown name. Both texts go into one arg
    // call, so a "%2" inside the name is not taken for a placeholder.
    throw EAccessViolation(u"Action \"%1\" not found in action FList \"%2\""_s.arg(name, list ? list->objectName() : QString()));
}

// ---- message box and beep ----------------------------------------------------------------

namespace {

// Takes style apart by bit groups: bits 4 to 7 give the icon, bits 0 to 3 the buttons, bits 8 to
// 11 the default button. For example 0x124 is MB_DEFBUTTON2 (0x100), MB_ICONQUESTION (0x20) and
// MB_YESNO (4): a question with Yes and No where index 1, No, is the default.
int ShowMessageBox(const QString &text, const QString &caption, int style)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    // Server and file texts end up here: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }

    struct Button {
        QMessageBox::StandardButton button;
        int id;
    };
    QList<Button> buttons;
    switch (style & 0x0F) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QList<QPushButton *> pushButtons;
    for (const Button &button : buttons)
        pushButtons.append(box.addButton(button.button));
    const int defaultIndex = (style >> 8) & 0x0F;
    // A default index beyond the buttons falls back to the first: MB_DEFBUTTON3 with Yes and No
    // gives index 2 of 2 buttons, so Yes becomes the default.
    box.setDefaultButton(pushButtons.value(defaultIndex < pushButtons.size() ? defaultIndex : 0));
    // Closing the box counts as Cancel where there is one, as OK where OK is the only choice.
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i].id == IDCANCEL || buttons.size() == 1)
            box.setEscapeButton(pushButtons[i]);
    }

    box.exec();
    for (int i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == pushButtons[i])
            return buttons[i].id;
    }
    // Reached when none of the listed buttons was clicked. The answer can then be IDCANCEL even
    // for a box without a Cancel button, so a caller asking Yes or No should test for IDYES rather
    // than for IDNO.
    return buttons.size() == 1 ? IDOK : IDCANCEL;
}

TMsgBoxHook &MsgBoxHook()
{
    static TMsgBoxHook hook = ShowMessageBox;
    return hook;
}

TBeepHook &BeepHook()
{
    static TBeepHook hook = [] { QApplication::beep(); };
    return hook;
}

} // namespace

TMsgBoxHook SetMsgBoxHook(TMsgBoxHook hook)
{
    // Moving out leaves the stored hook in an unspecified state, so the next line must assign it
    // at once. The returned hook can be passed back later to restore what was there.
    TMsgBoxHook previous = std::move(MsgBoxHook());
    MsgBoxHook() = hook ? std::move(hook) : TMsgBoxHook(ShowMessageBox);
    return previous;
}

int MsgBox(const QString &text, const QString &caption, int style, int helpContext)
{
    // The flag informs a replacement hook; ShowMessageBox does not read it, as 0x4000 lies outside
    // its three bit groups.
    if (helpContext > 0)
        style |= MB_HELP;
    return MsgBoxHook()(text, caption, style);
}

TBeepHook SetBeepHook(TBeepHook hook)
{
    TBeepHook previous = std::move(BeepHook());
    BeepHook() = hook ? std::move(hook) : TBeepHook([] { QApplication::beep(); });
    return previous;
}

void Beep() { BeepHook()(); }

namespace {

TSoundHook &SoundHook()
{
    // Empty until a player is installed, unlike the message box and beep hooks, which start with a
    // working default.
    static TSoundHook hook;
    return hook;
}

} // namespace

TSoundHook SetSoundHook(TSoundHook hook)
{
    TSoundHook previous = std::move(SoundHook());
    SoundHook() = std::move(hook);
    return previous;
}

void PlaySoundFile(const QString &fileName)
{
    // Calling an empty std::function throws, so the hook is tested first; without a player the
    // call does nothing.
    if (SoundHook() && !fileName.isEmpty())
        SoundHook()(fileName);
}

const QCursor &CloneCursor()
{
    // Drawn rather than loaded: an arrow with a small "+" box, hot spot at the arrow's tip.
    static const QCursor cursor = [] {
        // A pixmap needs the application object, so the first call must come after that has been
        // created. Later calls return the same cursor.
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QPolygon arrow({QPoint(0, 0), QPoint(0, 15), QPoint(4, 11), QPoint(7, 17), QPoint(9, 16),
                              QPoint(6, 10), QPoint(11, 10)});
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawPolygon(arrow);
        // With a one-pixel pen the box covers x 12 to 22 and y 18 to 28, so its centre is (17,
        // 23), where the two strokes of the plus cross.
        painter.drawRect(12, 18, 10, 10);
        painter.drawLine(14, 23, 20, 23);
        painter.drawLine(17, 20, 17, 26);
        // The painter must let go of the pixmap before the cursor is made from it; its destructor
        // would run only after the return value was built.
        painter.end();
        return QCursor(pixmap, 0, 0);
    }();
    return cursor;
}

// ---- folder dialog --------------------------------------------------------------------------

bool TFolderDialog::Execute()
{
    QString initial = Folder;
    // Drops one trailing separator, so "/data/" becomes "/data". A text of a single character is
    // kept, or the root "/" would become empty.
    if (initial.size() > 1 && (initial.endsWith(u'/') || initial.endsWith(u'\\')))
        initial.chop(1);
    // If the owner has been destroyed meanwhile, the guarded pointer is null and the dialog opens
    // without a parent.
    QFileDialog dialog(owner_.data(), Title, initial);
    dialog.setObjectName(u"FolderDialog"_s);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // On cancel Folder keeps its earlier value, so the caller may run the dialog again from the
    // same place.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Folder = dialog.selectedFiles().constFirst();
    return true;
}

// ---- menus -----------------------------------------------------------------------------------

TMenuItem::TMenuItem(QObject *parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this, [this] { Click(); });
}

TMenuItem::TMenuItem(const QString &name, QAction *action, QObject *parent) : TMenuItem(parent)
{
    setObjectName(name);
    SetAction(action);
}

void TMenuItem::SetAction(QAction *action)
{
    // Bound already: its texts and state are the action's.
    if (action && action == action_)
        return;
    // The old link has to go before the new one is stored, or changes of the former action would
    // go on refreshing this entry.
    disconnect(changed_);
    action_ = action;
    // Forces the texts to be made anew for the new action. With a null action the entry keeps the
    // texts and state it took last.
    made_ = false;
    if (!action)
        return;
    changed_ = connect(action, &QAction::changed, this, [this] { TakeFromAction(); });
    TakeFromAction();
}

void TMenuItem::Click()
{
    // A checkable entry has already toggled itself when this runs. Triggering the action toggles
    // that too, and its changed signal brings both back to the same state through TakeFromAction.
    if (onClick_)
        onClick_();
    else if (action_)
        action_->trigger();
}

void TMenuItem::SetTextFormat(const QString &format)
{
    textFormat_ = format;
    // The format is not among the values TakeFromAction compares, so the texts have to be marked
    // as outdated here. HideShortcut needs no such step, since printKey_ is compared. Without a
    // bound action the format just waits for SetAction.
    made_ = false;
    TakeFromAction();
}

void TMenuItem::HideShortcut()
{
    printKey_ = false;
    TakeFromAction();
}

// Copies the bound action's state into the entry, at binding and at every changed signal. The
// texts are remade only when the caption, the key or the printing of the key differs from last
// time; picture, status tip and flags are looked at each time.
void TMenuItem::TakeFromAction()
{
    if (!action_)
        return;
    const QString source = action_->text();
    const QKeySequence key = action_->shortcut();
    if (!made_ || source != madeFromText_ || key != madeFromKey_ || printKey_ != madeFromPrintKey_) {
        // A format without "%1" is the entry's own caption whatever the action.
        QString text = textFormat_.isEmpty()           ? source
                       : textFormat_.contains(u"%1") ? textFormat_.arg(source)
                                                     : textFormat_;
        // A button shows the caption alone.
        QString caption = text;
        // A doubled "&" stands for a literal one, so it is parked as \x01 while the single
        // mnemonic marks are removed. "Save && &Close..." loses its dots, then becomes "Save \x01
        // Close" and at last "Save & Close".
        caption.remove(u"..."_s).replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
        setIconText(caption);
        setToolTip(caption);
        // The key is only printed: an entry holding it as a shortcut too would make the key
        // ambiguous while the menu bar has the focus.
        if (printKey_ && !key.isEmpty())
            text += u'\t' + key.toString(QKeySequence::NativeText);
        setText(text);
        made_ = true;
        madeFromText_ = source;
        madeFromKey_ = key;
        madeFromPrintKey_ = printKey_;
    }
    // The same picture is not set again: every change tells the menus and buttons showing the entry.
    if (const QIcon icon = action_->icon(); icon.cacheKey() != this->icon().cacheKey())
        setIcon(icon);
    setStatusTip(action_->statusTip());
    setCheckable(action_->isCheckable());
    // setChecked does not emit triggered, so mirroring the state cannot run Click and with it the
    // action again.
    setChecked(action_->isChecked());
    setEnabled(action_->isEnabled());
}

QAction *MenuItemAction(const QAction *item)
{
    // TMenuItem has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain QAction. A null
    // item gives null here too.
    const auto *menuItem = dynamic_cast<const TMenuItem *>(item);
    return menuItem ? menuItem->Action() : nullptr;
}

namespace {

QList<QAction *> Entries(const QAction *item)
{
    QMenu *menu = item ? item->menu<QMenu *>() : nullptr;
    return menu ? menu->actions() : QList<QAction *>{};
}

template <typename Match> QAction *FindDepthFirst(QAction *item, const Match &match)
{
    if (!item)
        return nullptr;
    // The item is tested before its children, so a submenu's own entry wins over a match inside
    // it.
    if (match(item))
        return item;
    for (QAction *child : Entries(item)) {
        if (QAction *found = FindDepthFirst(child, match))
            return found;
    }
    return nullptr;
}

template <typename Match> QAction *FindInMenu(QWidget *menu, const Match &match)
{
    if (!menu)
        return nullptr;
    for (QAction *child : menu->actions()) {
        if (QAction *found = FindDepthFirst(child, match))
            return found;
    }
    return nullptr;
}

// A menu entry can do something when it has a click handler or an enabled action. A plain
// action placed in a menu is its own action.
bool CanAct(const QAction *item)
{
    // The entry's own enabled state is not asked here; UpdateMenuItemVisibility combines it with
    // this answer.
    if (const auto *menuItem = dynamic_cast<const TMenuItem *>(item))
        return menuItem->HasClickHandler() || (menuItem->Action() && menuItem->Action()->isEnabled());
    return !item->isSeparator() && item->isEnabled();
}

} // namespace

QAction *FindMenuItem(QAction *item, const QString &name)
{
    return FindDepthFirst(item, [&](QAction *a) { return a->objectName() == name; });
}

QAction *FindMenuItemByAction(QAction *item, const QAction *action)
{
    // Without the test for null, a null action would match the first entry that is bound to
    // nothing, since MenuItemAction answers null for it.
    return FindDepthFirst(item, [&](QAction *a) { return action && MenuItemAction(a) == action; });
}

QAction *FindMenuItem(QWidget *menu, const QString &name)
{
    return FindInMenu(menu, [&](QAction *a) { return a->objectName() == name; });
}

QAction *FindMenuItemByAction(QWidget *menu, const QAction *action)
{
    return FindInMenu(menu, [&](QAction *a) { return action && MenuItemAction(a) == action; });
}

// Works from the leaves up: a submenu's visibility follows from the answers of its entries. A
// submenu without entries is treated like a leaf.
bool UpdateMenuItemVisibility(QAction *item)
{
    if (!item)
        return false;
    const QList<QAction *> children = Entries(item);
    if (!children.isEmpty()) {
        bool visible = false;
        item->setVisible(false);
        for (QAction *child : children) {
            // There is no early exit after the first visible child, because each child must have
            // its own visibility brought up to date.
            if (UpdateMenuItemVisibility(child))
                visible = true;
        }
        item->setVisible(visible);
        item->setEnabled(visible);
    } else if (!CanAct(item) && dynamic_cast<const TMenuItem *>(item)) {
        // An entry whose action cannot act stays hidden whatever its own state: not shown for
        // a moment only to read it (each change tells every menu showing the entry).
        item->setVisible(false);
    } else {
        // Qt reports a hidden action as disabled: show it first to read its own state.
        item->setVisible(true);
        item->setVisible(item->isEnabled() && CanAct(item));
    }
    // A hidden entry must not remain the default of a menu holding it. Showing it again does not
    // bring the default back; the caller has to set it anew.
    if (!item->isVisible()) {
        for (QObject *owner : item->associatedObjects()) {
            auto *menu = qobject_cast<QMenu *>(owner);
            if (menu && menu->defaultAction() == item)
                menu->setDefaultAction(nullptr);
        }
    }
    // Separators and entries captioned "-" do not count, so a submenu in which nothing else is
    // visible gets hidden.
    return item->isVisible() && !item->isSeparator() && item->text() != u"-"_s;
}

void UpdateMenuItemVisibility(QWidget *menu)
{
    if (!menu)
        return;
    for (QAction *child : menu->actions())
        UpdateMenuItemVisibility(child);
}

void SetToolBarHints(QToolBar *toolBar)
{
    if (!toolBar)
        return;
    for (QAction *entry : toolBar->actions()) {
        // Separators and embedded widgets on the bar are not tool buttons and are passed over.
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(entry));
        if (!button)
            continue;
        QAction *action = button->defaultAction();
        // The hint comes from the program action, as the text of a TMenuItem may carry a tab and
        // the printed key.
        if (QAction *bound = MenuItemAction(action))
            action = bound;
        QString hint = action ? action->text() : QString();
        hint.remove(u'&');
        button->setToolTip(hint);
    }
}

// ---- file types --------------------------------------------------------------------------

namespace {
bool &UseMimeDatabase()
{
    static bool use = true;
    return use;
}
} // namespace

void SetFileTypeLookup(bool useMimeDatabase) { UseMimeDatabase() = useMimeDatabase; }

QString GetFileTypeDescription(const QString &extension, TPPreferences *preferences)
{
    // An empty extension or a wildcard names no single type, so these go straight to the table.
    if (UseMimeDatabase() && !extension.isEmpty() && !extension.contains(u'*')) {
        // The look-up goes by file name alone, so a made-up name such as "x.csv" is enough and no
        // file has to exist.
        const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(u"x."_s + extension);
        if (!types.isEmpty() && !types.constFirst().comment().isEmpty())
            return types.constFirst().comment();
    }

    struct Entry {
        const char16_t *extension;
        int number;
    };
    static constexpr Entry table[] = {
        {u"sql", 184}, {u"csv", 350}, {u"html", 455}, {u"xml", 456}, {u"mdb", 695}, {u"xls", 801},
        {u"txt", 193}, {u"ini", 452}, {u"err", 452}, {u"ico", 762}, {u"*", 190},
    };
    // Reached when the look-up is off, skipped or without a description. Case does not matter:
    // "SQL" finds the "sql" row and loads text 184. An extension without a row gives an empty
    // string.
    for (const Entry &entry : table) {
        if (extension.compare(QStringView(entry.extension), Qt::CaseInsensitive) != 0)
            continue;
        QString text = preferences ? preferences->LoadStr(entry.number) : LoadStr(nullptr, entry.number);
        // These two numbers are the mdb and xls rows, whose texts are cleared of "&" before use.
        if (entry.number == 695 || entry.number == 801)
            text.remove(u'&');
        return text;
    }
    return {};
}

// ---- the desktop's fonts --------------------------------------------------------------------

TDesktopFonts DesktopFonts()
{
    // Starts from the generic fonts and replaces name and size separately, so a system font sized
    // in pixels gives its family together with the generic size.
    TDesktopFonts fonts = GenericDesktopFonts();
    const auto take = [](QFontDatabase::SystemFont which, TPFont &font) {
        const QFont system = QFontDatabase::systemFont(which);
        if (!system.family().isEmpty())
            font.Name = system.family();
        // A font sized in pixels has no point size: the default size stays.
        if (system.pointSize() > 0)
            font.Size = system.pointSize();
    };
    take(QFontDatabase::GeneralFont, fonts.General);
    take(QFontDatabase::FixedFont, fonts.Fixed);
    return fonts;
}

// ---- numbers with digit grouping ------------------------------------------------------------------

namespace {

// Qt's date and time pictures in the notation of TFormatSettings (m for months, n for minutes).
QString PictureFromQt(const QString &qt)
{
    QString result;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        // Quoted text is copied with its quotes and not translated: in "d 'de' MMMM" just the
        // month changes. A quote that is not closed runs to the end of the picture.
        if (c == u'\'') {
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? qt.size() - 1 : end;
            result += qt.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < qt.size() && qt[i + run] == c)
            ++run;
        if (c == u'M')
            result += QString(run, u'm');
        else if (c == u'm')
            result += QString(run, u'n');
        else if (c == u'H')
            result += QString(run, u'h');
        else if (c == u'A' || c == u'a') {
            const bool withP = i + run < qt.size() && (qt[i + run] == u'P' || qt[i + run] == u'p');
            result += c == u'A' ? u"AM/PM"_s : u"am/pm"_s;
            if (withP)
                ++run;
        } else if (c == u't')
            ; // no time zone in these pictures
        else
            result += QString(run, c);
        // One less than the run, because the loop adds the last step itself.
        i += run - 1;
    }
    // Trimming removes the blank that a dropped time zone leaves: "HH:mm:ss t" ends as "hh:nn:ss".
    return result.trimmed();
}

QChar FirstSeparator(const QString &picture, QChar fallback)
{
    // Quoted words are skipped, so punctuation inside them is not taken for the separator.
    bool quoted = false;
    for (const QChar c : picture) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

TFormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    TFormatSettings settings;
    const QString group = locale.groupSeparator();
    // A null character means no grouping, which TryStrToIntGrouped tests before it removes
    // separators.
    settings.ThousandSeparator = group.isEmpty() ? QChar() : group.front();
    const QString decimal = locale.decimalPoint();
    settings.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.front();
    // The list separator must differ from the decimal one, or "1,5" could be read as one number or
    // as two.
    settings.ListSeparator = settings.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    settings.ShortDateFormat = PictureFromQt(locale.dateFormat(QLocale::ShortFormat));
    settings.LongDateFormat = PictureFromQt(locale.dateFormat(QLocale::LongFormat));
    settings.ShortTimeFormat = PictureFromQt(locale.timeFormat(QLocale::ShortFormat));
    settings.LongTimeFormat = PictureFromQt(locale.timeFormat(QLocale::LongFormat));
    settings.DateSeparator = FirstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
    // Read from Qt's picture and not the converted one: in "AP h:mm" the first separator is ":",
    // while the converted "AM/PM h:nn" would give the "/".
    settings.TimeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
    settings.TimeAMString = locale.amText();
    settings.TimePMString = locale.pmText();
    return settings;
}

TFormatSettings &ProgramFormatSettings()
{
    // A copy that callers may change through the reference; LocaleFormatSettings is not touched by
    // that.
    static TFormatSettings settings = LocaleFormatSettings();
    return settings;
}

const TFormatSettings &LocaleFormatSettings()
{
    // The system locale of the process does not change while it runs; the formats a client
    // window switches to are its own, so this copy stays the user's.
    static const TFormatSettings settings = FormatSettingsFromLocale(QLocale::system());
    return settings;
}

// Writes value only on success. Blanks are not trimmed, so a blank that is not the thousand
// separator makes the text invalid.
bool TryStrToIntGrouped(const QString &text, int &value, const TFormatSettings &settings)
{
    QString digits = text;
    // Separators are removed wherever they stand, without checking groups of three: with a comma
    // both "1,234" and "12,34" give 1234. A text of separators alone ends up empty and counts as
    // 0.
    if (!settings.ThousandSeparator.isNull())
        digits.remove(settings.ThousandSeparator);
    if (digits.isEmpty()) {
        value = 0;
        return true;
    }
    qsizetype i = 0;
    bool negative = false;
    if (digits[0] == u'+' || digits[0] == u'-') {
        negative = digits[0] == u'-';
        ++i;
    }
    // A sign without digits is no number.
    if (i == digits.size())
        return false;
    qint64 magnitude = 0;
    for (; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Checked after each digit, so a long input stops well before the 64-bit sum could
        // overflow. The limit is one above the largest int to let -2147483648 through; the same
        // magnitude without a minus is turned down after the loop.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int>::max())
        return false;
    value = int(result);
    return true;
}

bool TryStrToIntGrouped(const QString &text, int &value)
{
    return TryStrToIntGrouped(text, value, LocaleFormatSettings());
}

int SysStrToInt(const QString &text, const TFormatSettings &settings)
{
    int value = 0;
    if (!TryStrToIntGrouped(text, value, settings))
        throw EConvertError(u"'%1' is not a valid integer value"_s.arg(text));
    return value;
}

int SysStrToInt(const QString &text) { return SysStrToInt(text, LocaleFormatSettings()); }

// ---- client windows ----------------------------------------------------------------------------

void BroadcastToOtherClients(QMdiArea *area, QWidget *client)
{
    if (!area)
        return;
    // A handler may close windows: each is checked again before its turn.
    QList<QPointer<QWidget>> targets;
    for (QMdiSubWindow *window : area->subWindowList(QMdiArea::CreationOrder)) {
        QWidget *content = window->widget();
        // The client may be given as the MDI sub-window or as the widget inside it. A widget
        // nested deeper matches neither, so its own window would get the message too.
        if (window == client || (content && content == client))
            continue;
        targets.append(content ? content : window);
    }
    for (const QPointer<QWidget> &target : targets) {
        if (target)
            SendMessage(target.data(), CM_UPDATECAPTION);
    }
}

void BroadcastToOtherClients(QWidget *client)
{
    // Climbs from the client to the nearest MDI sub-window, starting with the client itself. A
    // widget outside such a window sends nothing.
    for (QWidget *widget = client; widget; widget = widget->parentWidget()) {
        if (auto *window = qobject_cast<QMdiSubWindow *>(widget)) {
            BroadcastToOtherClients(window->mdiArea(), client);
            return;
        }
    }
}

QColor ToQColor(TColor color, QPalette::ColorRole systemRole)
{
    if (color == Colors::clNone || color == Colors::clDefault)
        return {};
    if ((color & Colors::clSystemColor) == Colors::clSystemColor) {
        // The palette is read at each call, so a result kept by the caller does not follow a later
        // change of the desktop colours.
        const QPalette palette = QApplication::palette();
        switch (color) {
        case Colors::clWindow:
            return palette.color(QPalette::Base);
        case Colors::clWindowText:
            return palette.color(QPalette::Text);
        case Colors::clHighlight:
            return palette.color(QPalette::Highlight);
        default:
            return palette.color(systemRole);
        }
    }
    // Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128 and blue
    // 255. Bits above these three bytes are ignored.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

} // namespace vx
