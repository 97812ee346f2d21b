/*
 * Turns the enabling rules' decisions into the state of real actions and menu items, and binds
 * what those actions run. Facts collects from the model what the rules need; the resulting
 * TActionStates go to ApplyActionStates, which enables a main action only if a routine stands
 * behind it. Handlers therefore have to be bound before the states are applied, or the action
 * stays disabled whatever the rules say. The main window's actions are shared, so their handlers
 * are replaced and cleared as windows and controls take turns.
 */
#include "app/client/ActionEnabler.h"

#include "app/base/ActionBinder.h"
#include "app/base/DialogRegistry.h"
#include "app/base/ExportDialog.h"
#include "app/base/ImportDialog.h"
#include "app/base/MainAction.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/Hosts.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QMenu>
#include <QMimeData>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The file actions and the kind each opens its wizard with.
const std::pair<const char *, int> ImportKinds[] = {
    {"aFImportSQL", TImportDialog::itSQL},       {"aFImportCSV", TImportDialog::itCSV},
    {"aFImportODBC", TImportDialog::itODBC},     {"aFImportAccess", TImportDialog::itAccess},
    {"aFImportExcel", TImportDialog::itExcel}};
// Read in two places: DialogOfAction ties each name to the export wizard, and BindObjectActions
// passes the kind on to the launcher.
const std::pair<const char *, int> ExportKinds[] = {
    {"aFExportSQL", TExportDialog::etSQL},   {"aFExportCSV", TExportDialog::etCSV},
    {"aFExportHTML", TExportDialog::etHTML}, {"aFExportXML", TExportDialog::etXML},
    {"aFExportExcel", TExportDialog::etExcel}};

// The editor dialog an action opens: without it registered the action can do nothing.
QString DialogOfAction(const QString &name)
{
    // Built on the first call and kept. A name without an entry gives an empty string, which
    // ApplyActionStates takes as "no dialog needed".
    static const QHash<QString, QString> dialogs = [] {
        QHash<QString, QString> map;
        for (const char *object : {"Database", "Table", "View", "Routine", "Event", "Trigger", "Index", "Field",
                                   "Constraint", "Host", "User"}) {
            // One word makes two entries: "Table" ties both aDCreateTable and aDEditTable to
            // DTable.
            const QString form = u"D"_s + QLatin1String(object);
            map.insert(u"aDCreate"_s + QLatin1String(object), form);
            map.insert(u"aDEdit"_s + QLatin1String(object), form);
        }
        map.insert(u"aDEditServer"_s, u"DServer"_s);
        map.insert(u"aDEditVariable"_s, u"DVariable"_s);
        map.insert(u"aDEditProcess"_s, u"DStatement"_s);
        for (const auto &[action, type] : ImportKinds)
            map.insert(QString::fromLatin1(action), u"DImport"_s);
        for (const auto &[action, type] : ExportKinds)
            map.insert(QString::fromLatin1(action), u"DExport"_s);
        // The objects print through the export wizard (the editor and the log on their own).
        map.insert(u"aFPrint"_s, u"DExport"_s);
        return map;
    }();
    return dialogs.value(name);
}

// The actions Alt+Enter can move between. ApplyActionStates takes the key only from the names
// listed here, so an edit action that may receive it must be in the list or it would keep it.
const char *const EditShortcutActions[] = {"aDEditServer",  "aDEditDatabase",   "aDEditTable",   "aDEditView",
                                           "aDEditRoutine", "aDEditEvent",      "aDEditIndex",   "aDEditField",
                                           "aDEditConstraint", "aDEditTrigger", "aDEditHost",    "aDEditProcess",
                                           "aDEditUser",    "aDEditVariable"};

// Relies on the format numbers from Databases to Users being consecutive. A clipboard without data
// gives an empty set.
QSet<int> ClipboardFormats()
{
    QSet<int> formats;
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        for (int format = clipformat::Databases; format <= clipformat::Users; ++format)
            if (data->hasFormat(clipformat::MimeType(format)))
                formats.insert(format);
    return formats;
}

} // namespace

// The connection comes from a function that is asked on each use, so a changed connection is
// noticed; it may return null.
TActionEnabler::TActionEnabler(TActionBinder &actions, std::function<TCConnection *()> connection)
    : actions_(actions), connection_(std::move(connection))
{
}

void TActionEnabler::CreateMenuItems(QMenu *navigator, QMenu *list, std::function<void()> open)
{
    miNProperties_ = new TMenuItem(u"miNProperties"_s, nullptr, navigator);
    navigator->addAction(miNProperties_);

    mlOpen_ = new TMenuItem(u"mlOpen"_s, nullptr, list);
    mlOpen_->SetOnClick(std::move(open));
    // With entries A and B in the popup this gives Open, A, B. On an empty popup value(0) is null,
    // and Qt then appends.
    list->insertAction(list->actions().value(0), mlOpen_);
    // Open is now at position 0, so the separator goes before the former first entry: Open,
    // separator, A, B.
    list->insertSeparator(list->actions().value(1));
    list->addSeparator();
    mlEProperties_ = new TMenuItem(u"mlEProperties"_s, nullptr, list);
    list->addAction(mlEProperties_);
}

// Needs CreateMenuItems to have run, since the items are used without a test. Without preferences
// the texts stay as they are.
void TActionEnabler::ApplyTexts()
{
    TPPreferences *prefs = actions_.Preferences();
    if (!prefs)
        return;
    mlOpen_->setText(prefs->LoadStr(115));
    // "Properties..." whatever edit action the entries run.
    for (TMenuItem *properties : {miNProperties_, mlEProperties_})
        properties->SetTextFormat(prefs->LoadStr(97) + u"..."_s);
}

// The name decides the source: the popup's own item, the window's action or the main window's. The
// result can be null, which ApplyActionStates skips.
QAction *TActionEnabler::EnablingAction(const QString &name) const
{
    if (name == u"mlOpen"_s)
        return mlOpen_;
    if (IsClientActionName(name))
        return actions_.Client(name);
    return actions_.Main(name);
}

bool TActionEnabler::ConnectionBusy() const
{
    const TCConnection *connection = connection_();
    return connection && connection->GetExecuting();
}

// Fills the facts from the outside in and returns at the first level that is not there: with a
// database but no table name, the server, clipboard and database facts are set and the table and
// column facts keep their defaults.
TEnablingFacts TActionEnabler::Facts(const QString &databaseName, const QString &tableName,
                                     const QString &columnName, bool needColumns) const
{
    TEnablingFacts facts;
    TCConnection *connection = connection_();
    if (!connection || !connection->Connected())
        return facts;
    facts.ServerVersion = connection->ServerVersion;
    facts.MariaDB = connection->IsMariaDB();
    facts.ClipboardFormats = ClipboardFormats();
    facts.HostsAvailable = connection->Hosts && connection->Hosts->Available();
    TCDatabase *database = databaseName.isEmpty() ? nullptr : connection->DatabaseByName(databaseName);
    if (!database)
        return facts;
    facts.DatabaseHasEvents = database->Events != nullptr;
    facts.DatabaseHasTriggers = database->Triggers != nullptr;
    TCTable *table = tableName.isEmpty() ? nullptr : database->TableByName(tableName);
    if (!table)
        return facts;
    // Only a base table has an engine to ask; for another kind of table the fact keeps its
    // default.
    if (auto *base = dynamic_cast<TCBaseTable *>(table))
        facts.TableIsInnoDB = base->Engine && base->Engine->IsInnoDB();
    // The columns are read only where a rule is about them: a list of tables stays cheap.
    if (needColumns || !columnName.isEmpty()) {
        // Without a field list the count is 0, and the column is not looked up either.
        TCFields *fields = table->GetFields();
        facts.TableColumnCount = fields ? fields->GetCount() : 0;
        if (TCField *field = columnName.isEmpty() || !fields ? nullptr : table->FieldByName(columnName)) {
            facts.ColumnType = field->FieldType;
            facts.ColumnAllowsNull = field->NullAllowed;
        }
    }
    return facts;
}

// An action ends up enabled only if each test agrees: the rules allow it, a main action has its
// routine, and the dialog it needs, if it needs one, is registered. The tests can only take away,
// so nothing the rules forbid gets enabled here.
void TActionEnabler::ApplyActionStates(const TActionStates &states, TMenuItem *properties)
{
    const bool main = actions_.HasMain();
    for (const QString &name : EnablingActionNames()) {
        QAction *action = EnablingAction(name);
        if (!action)
            continue;
        bool enabled = states.IsEnabled(name);
        // An action no routine serves, or whose dialog no library brought, can do nothing.
        if (auto *mainAction = dynamic_cast<TMainAction *>(action); mainAction && !IsClientActionName(name))
            enabled = enabled && mainAction->OnExecute;
        if (const QString dialog = DialogOfAction(name); !dialog.isEmpty())
            enabled = enabled && DialogRegistered(dialog);
        if (name == u"mlOpen"_s)
            enabled = enabled && mlOpen_->HasClickHandler();
        action->setEnabled(enabled);
    }

    // An empty name means that nothing selected has properties: the menu item is then hidden,
    // while the tool button stays visible and is only disabled.
    QAction *edit = states.PropertiesAction.isEmpty() || !main ? nullptr : actions_.Main(states.PropertiesAction);
    properties->SetAction(edit);
    properties->setVisible(edit != nullptr);
    if (!edit)
        properties->setEnabled(false);
    if (tbProperties_) {
        tbProperties_->SetAction(edit);
        if (!edit)
            tbProperties_->setEnabled(false);
        // Comparing the cache keys avoids setting an icon the button already shows.
        if (const QIcon icon = SmallImages().Icon(11); main && edit && tbProperties_->icon().cacheKey() != icon.cacheKey())
            tbProperties_->setIcon(icon);
    }

    // AltEnterAction has three cases: not set leaves the shortcuts alone, an empty name takes the
    // key from all the listed actions, and a name moves the key to that action.
    if (main && states.AltEnterAction) {
        // Set only where it changes: a key taken away and given back tells every button and entry twice.
        const QKeySequence altEnter(Qt::ALT | Qt::Key_Return);
        const auto give = [](QAction *action, const QKeySequence &key) {
            if (action->shortcut() != key)
                action->setShortcut(key);
        };
        // The key is taken away before it is given. If two enabled actions held it, Qt would treat
        // the shortcut as ambiguous and run neither.
        for (const char *name : EditShortcutActions)
            if (const QString action = QString::fromLatin1(name); action != *states.AltEnterAction)
                give(actions_.Main(action), QKeySequence());
        if (!states.AltEnterAction->isEmpty())
            give(actions_.Main(*states.AltEnterAction), altEnter);
    }
}

// Needs a main window, as the actions are used without a test. The create and chart routines are
// moved out of the handlers, but Import and Export are copied, because each of their actions keeps
// its own launcher together with its kind.
void TActionEnabler::BindObjectActions(TObjectActionHandlers handlers)
{
    // The create actions serve the window as long as it is active.
    for (auto &[name, handler] : handlers.Create)
        actions_.Main(name)->OnExecute = std::move(handler);
    actions_.Main(u"aFExportChart"_s)->OnExecute = std::move(handlers.Chart);
    // The file actions serve the navigator, the list and the grid alike: each launcher looks
    // at the focus itself.
    for (const auto &[action, type] : ImportKinds)
        actions_.Main(QString::fromLatin1(action))->OnExecute = [launch = handlers.Import, type] { launch(type); };
    for (const auto &[action, type] : ExportKinds)
        actions_.Main(QString::fromLatin1(action))->OnExecute = [launch = handlers.Export, type] { launch(type); };
}

void TActionEnabler::UnbindObjectActions()
{
    // Main gives null without a main window, and then there is nothing left to reset.
    if (!actions_.HasMain())
        return;
    for (const QString &name : EnablingActionNames())
        if (!IsClientActionName(name) && name != u"mlOpen"_s) {
            // Clearing the routine also keeps the action disabled in later calls of
            // ApplyActionStates until one is bound again.
            actions_.Main(name)->OnExecute = nullptr;
            actions_.Main(name)->setEnabled(false);
        }
}

// Called when the navigator or the list gets the focus, and needs a main window. It overwrites
// what another control bound to the same shared actions; FocusExitObjects clears these routines
// again, except those of names starting with aF.
void TActionEnabler::BindFocusedObjectActions(TFocusedObjectHandlers handlers)
{
    actions_.Main(u"aERename"_s)->OnExecute = std::move(handlers.Rename);
    // The editor and the log print their text; here the objects print.
    actions_.Main(u"aFPrint"_s)->OnExecute = std::move(handlers.Print);
    actions_.Main(u"aECopy"_s)->OnExecute = std::move(handlers.Copy);
    actions_.Main(u"aEPaste"_s)->OnExecute = std::move(handlers.Paste);
    // Hosts, users and processes are edited and deleted from their lists only.
    for (auto &[name, handler] : handlers.Commands)
        actions_.Main(name)->OnExecute = std::move(handler);
}

void TActionEnabler::FocusExitObjects(bool navigator)
{
    // An inactive window must not touch the shared actions: another window may have bound them by
    // now.
    if (!actions_.Active() || !actions_.HasMain())
        return;
    // Which actions go dark depends on whether the navigator or the list lost the focus. This only
    // disables them; the loop below is what unbinds.
    for (const QString &name : FocusExitDisabledActions(navigator))
        actions_.Main(name)->setEnabled(false);
    // The create actions stay bound; the others serve only the control that has the focus.
    for (const QString &name : EnablingActionNames()) {
        if (IsClientActionName(name) || name == u"mlOpen"_s || name.startsWith(u"aDCreate"_s)
            || name.startsWith(u"aF"_s))
            continue;
        actions_.Main(name)->OnExecute = nullptr;
    }
}

} // namespace vx
