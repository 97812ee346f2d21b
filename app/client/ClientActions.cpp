/*
 * Builds the client window's own actions from a table and its pop-up menus from lists of names,
 * and keeps both findable by name. The constructor creates the actions, and CreateMenus then makes
 * the menus, whose items show either these actions or ones that FindAction returns. ApplyTexts
 * fills in captions and icons afterwards; it uses the refresh menu without a null check, so
 * CreateMenus has to run before it. BeginLabelEdit and EndLabelEdit work as a pair around the
 * editing of a caption, with the saved shortcuts as their shared state.
 */
#include "app/client/ClientActions.h"

#include "app/base/MainAction.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QActionGroup>
#include <QMenu>
#include <QWidget>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The actions of the client window itself: name, text, key.
struct TClientActionEntry {
    // Becomes the action's object name, which ClientAction compares exactly, including case.
    const char *Name;
    // Text number for LoadStr; with 0 ApplyTexts leaves the action's text alone.
    int Caption;
    // Null for an action without a key.
    const char *Shortcut;
};
// ClientAction returns the first match, so a name may stand here only once. The names are repeated
// as literals in the menus and the label edit code, and have to be changed there too.
constexpr TClientActionEntry ClientActionEntries[] = {
    {"aVList", 670, nullptr},         {"aVReport", 671, nullptr},        {"aVRefresh", 41, "F5"},
    {"aVRefreshAll", 623, nullptr},   {"aVPrev", 228, nullptr},          {"aVNext", 229, nullptr},
    {"aPExpand", 150, nullptr},       {"aPCollapse", 151, nullptr},      {"aPOpenInNewWindow", 760, "Ctrl+N"},
    {"aPPrevious", 512, nullptr},     {"aPNext", 513, nullptr},          {"aEInsert", 0, "Ins"},
    {"aEDelete", 559, "Del"},         {"aEPasteFrom", 0, nullptr},       {"aEClearAll", 0, nullptr},
    {"aVSortAsc", 673, nullptr},      {"aVSortDesc", 674, nullptr},      {"aDInsert", 0, nullptr},
    {"aDDelete", 0, nullptr},         {"DataSetFirst", 514, nullptr},    {"DataSetLast", 515, nullptr},
    {"DataSetPost", 516, nullptr},    {"DataSetCancel", 517, nullptr},   {"DataSetDelete", 0, nullptr},
};

// Pop-up menus: the menu, then its items and the main actions they show.
struct TMenuBinding {
    // Null makes bindAll add a separator; Action is not read then.
    const char *Item;
    // Looked up with FindAction, not among the window's own actions.
    const char *Action;
};

} // namespace

TClientActions::TClientActions(QWidget *window) : window_(window)
{
    CreateActions();
}

TMainAction *TClientActions::ClientAction(const QString &name) const
{
    // A linear search over the short list. Because a miss throws, callers use the result without a
    // null check.
    for (TMainAction *action : clientActions_)
        if (action->objectName() == name)
            return action;
    throw EAccessViolation(u"There is no action \"%1\"."_s.arg(name));
}

void TClientActions::AddMenu(QMenu *popup)
{
    // The key is the object name at this moment, so the menu must be named before it is added. A
    // second menu of the same name takes the place of the first in the lookup.
    menus_.insert(popup->objectName(), popup);
}

void TClientActions::CreateActions()
{
    for (const TClientActionEntry &entry : ClientActionEntries) {
        auto *action = new TMainAction(QString::fromLatin1(entry.Name), window_);
        action->CaptionText = entry.Caption;
        if (entry.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
            // Only inside this window, never in another one.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // Qt only reacts to a shortcut when its action belongs to a widget; with the context set
        // above, that widget and its children are where the key works.
        window_->addAction(action);
        clientActions_.append(action);
    }
    // The paging buttons' images.
    ClientAction(u"aPPrevious"_s)->ImageIndex = 48;
    ClientAction(u"aPNext"_s)->ImageIndex = 51;
    ClientAction(u"aVList"_s)->setCheckable(true);
    ClientAction(u"aVReport"_s)->setCheckable(true);
    // An action group is exclusive by default, so checking the list style unchecks the report
    // style and the other way round. Both actions are made checkable first, since setChecked has
    // no effect on an action that is not.
    auto *styles = new QActionGroup(window_);
    styles->addAction(ClientAction(u"aVList"_s));
    styles->addAction(ClientAction(u"aVReport"_s));
    ClientAction(u"aVReport"_s)->setChecked(true);
}

// The refresh callback is copied into two connections, while emptyLog has one user and is moved.
void TClientActions::CreateMenus(std::function<void()> emptyLog, std::function<void(bool all)> refresh)
{
    const auto menu = [this](const char *name) {
        auto *popup = new QMenu(window_);
        popup->setObjectName(QString::fromLatin1(name));
        AddMenu(popup);
        return popup;
    };
    // Each menu gets a TMenuItem of its own for an action, so one action can appear in several
    // menus under different item names.
    const auto bind = [](QMenu *popup, const QString &item, const QString &action) {
        popup->addAction(new TMenuItem(item, FindAction(action), popup));
    };
    const auto bindAll = [&bind](QMenu *popup, std::initializer_list<TMenuBinding> items) {
        for (const TMenuBinding &binding : items) {
            if (!binding.Item)
                popup->addSeparator();
            else
                bind(popup, QString::fromLatin1(binding.Item), QString::fromLatin1(binding.Action));
        }
    };

    bindAll(menu("MSideBar"), {{"miSNavigator", "aVNavigator"},
                               {"miSBookmarks", "aVBookmarks"},
                               {"miSExplorer", "aVExplorer"},
                               {"miSSQLHistory", "aVSQLHistory"}});

    // The navigator and the object list offer the same entries under their own prefixes.
    const char *const imports[] = {"ImportSQL", "ImportCSV", "ImportAccess", "ImportExcel", "ImportODBC"};
    const char *const exports[] = {"ExportSQL", "ExportCSV", "ExportHTML", "ExportXML", "ExportExcel", "ExportChart"};
    // Each entry is joined to a prefix twice: in the object list's menu "CreateTable" gives the
    // item "mlDCreateTable", which shows the action "aDCreateTable".
    const char *const creates[] = {"CreateDatabase", "CreateTable", "CreateView",  "CreateRoutine",
                                   "CreateIndex",    "CreateField", "CreateConstraint", "CreateTrigger",
                                   "CreateEvent",    "CreateUser",  "CreateHost"};
    // The navigator passes "miN" for all three prefixes, the list passes "ml", "mlF" and "mlD".
    // The copy item is thus "miNECopy" in one and "mlECopy" in the other, and the import heading
    // "miNImport" or "mlFImport". ApplyTexts spells out the heading names, so a changed prefix
    // must be changed there as well.
    const auto objectMenu = [&](const char *name, const QString &prefix, const QString &filePrefix,
                                const QString &dataPrefix) {
        QMenu *popup = menu(name);
        // The import, export and create entries each sit in a sub-menu of their own, as the
        // main menu's share the captions ("Text File...") that only the heading tells apart.
        const auto subMenu = [popup](const QString &item) {
            auto *sub = new QMenu(popup);
            // The name goes on the menu's action, because that is the entry the parent menu holds
            // and ApplyTexts looks for.
            sub->menuAction()->setObjectName(item);
            popup->addMenu(sub);
            return sub;
        };
        QMenu *importMenu = subMenu(filePrefix + u"Import"_s);
        for (const char *item : imports)
            bind(importMenu, filePrefix + QLatin1String(item), u"aF"_s + QLatin1String(item));
        QMenu *exportMenu = subMenu(filePrefix + u"Export"_s);
        for (const char *item : exports)
            bind(exportMenu, filePrefix + QLatin1String(item), u"aF"_s + QLatin1String(item));
        popup->addSeparator();
        bind(popup, prefix + u"ECopy"_s, u"aECopy"_s);
        bind(popup, prefix + u"EPaste"_s, u"aEPaste"_s);
        bind(popup, prefix + u"ERename"_s, u"aERename"_s);
        popup->addSeparator();
        QMenu *createMenu = subMenu(dataPrefix + u"Create"_s);
        for (const char *item : creates)
            bind(createMenu, dataPrefix + QLatin1String(item), u"aD"_s + QLatin1String(item));
        // Uses ClientAction instead of bind, so the entry shows the window's own "aEDelete" rather
        // than what FindAction returns for that name.
        auto *remove = new TMenuItem(dataPrefix + u"Delete"_s, ClientAction(u"aEDelete"_s), popup);
        popup->addAction(remove);
        bind(popup, dataPrefix + u"Empty"_s, u"aDEmpty"_s);
        return popup;
    };
    objectMenu("MNavigator", u"miN"_s, u"miN"_s, u"miN"_s);
    objectMenu("MList", u"ml"_s, u"mlF"_s, u"mlD"_s);

    bindAll(menu("MText"), {{"tmECut", "aECut"},
                            {"tmECopy", "aECopy"},
                            {"tmEPaste", "aEPaste"},
                            {"tmEDelete", "aEDelete"},
                            {"tmECopyTo", "aECopyTo"},
                            {"tmEPasteFrom", "aEPasteFrom"}});

    QMenu *log = menu("MLog");
    bind(log, u"smECopy"_s, u"aECopy"_s);
    // Created without a text; ApplyTexts finds it by its object name and sets one.
    auto *empty = log->addAction(QString());
    empty->setObjectName(u"smEEmpty"_s);
    QObject::connect(empty, &QAction::triggered, window_, std::move(emptyLog));
    log->addSeparator();
    bind(log, u"smECopyTo"_s, u"aECopyTo"_s);

    // ApplyTexts reaches these two items by position, 0 for refresh and 1 for refresh all, so
    // their order must stay.
    QMenu *refreshMenu = menu("MRefresh");
    auto *mrRefresh = refreshMenu->addAction(QString());
    mrRefresh->setObjectName(u"mrRefresh"_s);
    QObject::connect(mrRefresh, &QAction::triggered, window_, [refresh] { refresh(false); });
    auto *mrRefreshAll = refreshMenu->addAction(QString());
    mrRefreshAll->setObjectName(u"mrRefreshAll"_s);
    QObject::connect(mrRefreshAll, &QAction::triggered, window_, [refresh] { refresh(true); });

    QMenu *styles = menu("ListViewStyleMenu");
    // The actions themselves go into the menu, without a TMenuItem between, so it shows the
    // group's check mark directly.
    styles->addAction(ClientAction(u"aVList"_s));
    styles->addAction(ClientAction(u"aVReport"_s));
}

// Only sets texts and icons and creates nothing, so it can run again after a change of language or
// skin.
void TClientActions::ApplyTexts(TPPreferences &prefs)
{
    for (TMainAction *action : clientActions_) {
        if (action->CaptionText)
            action->setText(prefs.LoadStr(action->CaptionText));
        // The skin may have changed.
        if (action->ImageIndex >= 0)
            action->setIcon(SmallImages().Icon(action->ImageIndex));
    }
    QMenu *refresh = menus_.value(u"MRefresh"_s);
    refresh->actions().value(0)->setText(prefs.LoadStr(41));
    refresh->actions().value(1)->setText(prefs.LoadStr(623));
    if (QAction *empty = FindMenuItem(menus_.value(u"MLog"_s), u"smEEmpty"_s))
        empty->setText(prefs.LoadStr(181));
    // The object menus' headings and their delete entry.
    struct Heading {
        // The same heading has a different item name in each of the two object menus but shares
        // one text number.
        const char *Navigator, *List;
        int Text;
    };
    for (const Heading &heading : {Heading{"miNImport", "mlFImport", 371}, Heading{"miNExport", "mlFExport", 200},
                                   Heading{"miNCreate", "mlDCreate", 26}, Heading{"miNDelete", "mlDDelete", 559}}) {
        if (QAction *item = FindMenuItem(menus_.value(u"MNavigator"_s), QString::fromLatin1(heading.Navigator)))
            item->setText(prefs.LoadStr(heading.Text));
        if (QAction *item = FindMenuItem(menus_.value(u"MList"_s), QString::fromLatin1(heading.List)))
            item->setText(prefs.LoadStr(heading.Text));
    }
}

void TClientActions::BeginLabelEdit()
{
    // A filled map means an edit is already under way. Saving again would store the emptied
    // shortcuts over the real ones, and EndLabelEdit would then restore nothing.
    if (!savedShortcuts_.isEmpty())
        return;
    for (const char *name : {"aECut", "aECopy", "aEPaste", "aEDelete", "aESelectAll"}) {
        QAction *action = FindAction(QString::fromLatin1(name));
        // Stored even when the list is empty, so the map is sure to be filled after this loop and
        // can serve as the flag tested above.
        savedShortcuts_.insert(action->objectName(), action->shortcuts());
        action->setShortcuts({});
    }
    for (const char *name : {"aEInsert", "aEDelete"}) {
        TMainAction *own = ClientAction(QString::fromLatin1(name));
        // "aEDelete" is in both loops; the prefix keeps the window's own action from overwriting
        // the other entry under the same key.
        savedShortcuts_.insert(u"own:"_s + own->objectName(), own->shortcuts());
        own->setShortcuts({});
    }
}

void TClientActions::EndLabelEdit()
{
    // Entries are independent, so the hash's order does not matter. Without a preceding
    // BeginLabelEdit the map is empty and nothing happens. The 4 in mid(4) is the length of
    // "own:".
    for (auto it = savedShortcuts_.cbegin(); it != savedShortcuts_.cend(); ++it) {
        if (it.key().startsWith(u"own:"_s))
            ClientAction(it.key().mid(4))->setShortcuts(it.value());
        else
            FindAction(it.key())->setShortcuts(it.value());
    }
    // Lets the next BeginLabelEdit save again; with entries left it would return at once.
    savedShortcuts_.clear();
}

} // namespace vx
