/*
 * Edits one right of an account: what it covers, from which host, and which privileges it grants.
 * The radio buttons hold the scope and the name boxes drive them, since typing a database, table
 * or field name selects the matching radio, while choosing a wider scope empties the narrower
 * names. Scope turns the radios into one value that the enabling of the privilege boxes, the OK
 * rule and Store all use. Names for the drop-downs are read from the connection when a box is
 * opened. The result is left in NewUserRight for the caller.
 */
#include "editors/DUserRight.h"

#include "editors/AccountDialogRules.h"
#include "editors/DropDownComboBox.h"
#include "editors/EditorParts.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Fields.h"
#include "model/Field.h"
#include "model/Table.h"
#include "model/Tables.h"
#include "model/User.h"
#include "model/UserData.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// An editable box, so a name can be typed without being in the list. NoInsert matters for the Fill
// methods: an item added on Enter would make them take the list as filled.
TDropDownComboBox *NameBox(QWidget *parent, const QString &name)
{
    auto *box = new TDropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Filled on drop-down: the names decide the width then.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->setMinimumContentsLength(24);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}


} // namespace

// Creates the widgets, then connects them, and sets the captions last. The four scope radios share
// GWhat as parent, which makes them exclusive.
TDUserRight::TDUserRight(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DUserRight"_s);
    GWhat = new QGroupBox(this);
    auto *what = new QGridLayout(GWhat);
    FAll = AddRadio(GWhat, u"FAll"_s);
    FDatabase = AddRadio(GWhat, u"FDatabase"_s);
    FTable = AddRadio(GWhat, u"FTable"_s);
    FField = AddRadio(GWhat, u"FField"_s);
    FDatabases = NameBox(GWhat, u"FDatabases"_s);
    FTables = NameBox(GWhat, u"FTables"_s);
    FFields = NameBox(GWhat, u"FFields"_s);
    what->addWidget(FAll, 0, 0, 1, 2);
    what->addWidget(FDatabase, 1, 0);
    what->addWidget(FDatabases, 1, 1);
    what->addWidget(FTable, 2, 0);
    what->addWidget(FTables, 2, 1);
    what->addWidget(FField, 3, 0);
    what->addWidget(FFields, 3, 1);

    FHost = NameBox(this, u"FHost"_s);
    GFrom = AddHostChoice(this, FHostAll, FHostSelected, FHost);

    GRights = AddRightsGroup(this, PrivilegeBoxes(), 10, Boxes);
    for (const auto &[privilege, check] : Boxes)
        Watch(check);

    QBoxLayout *layout = LayOutRights(this, GWhat, GFrom, GRights);
    AddButtons(layout);
    FBHelp->hide();

    // A scope chosen empties the narrower names; each change reruns the enabling and the OK rule.
    connect(FAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Loading())
            FDatabases->setEditText(QString());
        EnableRights();
        CheckOk();
    });
    connect(FDatabase, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Loading())
            FTables->setEditText(QString());
        EnableRights();
        CheckOk();
    });
    connect(FTable, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !Loading())
            FFields->setEditText(QString());
        EnableRights();
        CheckOk();
    });
    connect(FField, &QRadioButton::toggled, this, [this] {
        EnableRights();
        CheckOk();
    });
    // These handlers cascade: emptying the database text empties the tables, and that in turn
    // empties the fields.
    connect(FDatabases, &QComboBox::editTextChanged, this, [this] { DatabasesChanged(); });
    connect(FTables, &QComboBox::editTextChanged, this, [this] { TablesChanged(); });
    connect(FFields, &QComboBox::editTextChanged, this, [this] { FieldsChanged(); });
    connect(FDatabases, &TDropDownComboBox::DropDown, this, [this] { FillDatabases(); });
    connect(FTables, &TDropDownComboBox::DropDown, this, [this] { FillTables(); });
    connect(FFields, &TDropDownComboBox::DropDown, this, [this] { FillFields(); });
    // Text and radio follow each other: typing a host selects FHostSelected, and deleting it goes
    // back to FHostAll. Clearing an already empty text sends no signal, so this doesn't loop.
    connect(FHost, &QComboBox::editTextChanged, this, [this](const QString &text) {
        (text.isEmpty() ? FHostAll : FHostSelected)->setChecked(true);
        CheckOk();
    });
    connect(FHostAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            FHost->setEditText(QString());
        CheckOk();
    });
    connect(FHostSelected, &QRadioButton::toggled, this, [this] { CheckOk(); });
    CMChangePreferences();
}

// Defined where TCUserRight is complete, as the unique_ptr member needs for deletion.
TDUserRight::~TDUserRight() = default;

// The colon goes to the choices with a name box beside them. Ampersands are removed from the
// privilege texts, where they would act as shortcut marks.
void TDUserRight::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    GWhat->setTitle(p.LoadStr(299));
    FAll->setText(p.LoadStr(300));
    FDatabase->setText(p.LoadStr(301) + u':');
    FTable->setText(p.LoadStr(302) + u':');
    FField->setText(p.LoadStr(303) + u':');
    GFrom->setTitle(p.LoadStr(304));
    FHostAll->setText(p.LoadStr(327));
    FHostSelected->setText(p.LoadStr(305) + u':');
    GRights->setTitle(p.LoadStr(284));
    for (const TPrivilegeBox &box : PrivilegeBoxes())
        Boxes[box.Privilege]->setText(p.LoadStr(box.Text).remove(u'&'));
}

// Connection serves the drop-downs and the server version, User the hosts and the overlap check;
// without either the dialog doesn't run.
bool TDUserRight::Execute()
{
    if (!Connection || !User)
        return false;
    if (!NewUserRight)
        NewUserRight = std::make_unique<TCUserRight>();
    return RunModal();
}

// Falls back to psGlobal when no narrower radio is checked. Store and OkAllowed compare the result
// with >=, so they need the scopes to rise from global to column.
int TDUserRight::Scope() const
{
    if (FField->isChecked())
        return psColumn;
    if (FTable->isChecked())
        return psTable;
    return FDatabase->isChecked() ? psDatabase : psGlobal;
}

// Puts the right into the widgets with the signals still connected, so the change handlers take
// part in choosing the scope.
void TDUserRight::Load()
{
    TPPreferences &p = Preferences();
    TCUserRight &right = *NewUserRight;
    setWindowTitle(IsNew ? p.LoadStr(298) : p.LoadStr(842, right.GetCaption()));
    // An emptied list also makes the Fill methods read the names again, as they skip a box that
    // has items.
    for (TDropDownComboBox *box : {FDatabases, FTables, FFields, FHost}) {
        box->clear();
        box->setEditText(QString());
    }
    FAll->setChecked(true);
    if (!IsNew) {
        // The order matters, because setting a name clears the narrower ones. For shop, orders and
        // an empty field, the first line checks FDatabase, the second checks FTable and the third
        // changes nothing, so the scope ends as table.
        FDatabases->setEditText(right.Database);
        FTables->setEditText(right.Table);
        FFields->setEditText(right.Field);
        FHost->addItems([this] {
            QStringList hosts;
            TCUserHosts &list = *User->GetUserData()->Hosts;
            for (int i = 0; i < list.GetCount(); ++i)
                if (!list.GetHost(i)->Host.isEmpty())
                    hosts.append(list.GetHost(i)->Host);
            return hosts;
        }());
    }
    // Set here as well, because a text that was empty and stays empty sends no change signal.
    FTables->setEnabled(!FDatabases->currentText().isEmpty());
    FFields->setEnabled(!FTables->currentText().isEmpty());
    FHost->setEditText(right.Host);
    (right.Host.isEmpty() ? FHostAll : FHostSelected)->setChecked(true);
    const auto scope = TCPrivilegeScope(Scope());
    // A loaded privilege shows wherever the scope can hold it, so that an edit keeps it.
    for (const TPrivilegeBox &box : PrivilegeBoxes())
        Boxes[box.Privilege]->setChecked(!IsNew && right.Has(box.Privilege) && PrivilegeStoredAt(box.Privilege, scope));
    // Called directly, since a radio that was checked before doesn't toggle and so wouldn't bring
    // the boxes up to date.
    EnableRights();
    for (QRadioButton *radio : {FAll, FDatabase, FTable, FField})
        if (radio->isChecked())
            radio->setFocus();
    FBOk->setEnabled(OkAllowed());
}

// Enables the boxes that fit the scope and the server version. Disabled boxes keep their check
// mark; Store passes it through PrivilegeKept with the scope.
void TDUserRight::EnableRights()
{
    if (!Connection)
        return;
    const auto scope = TCPrivilegeScope(Scope());
    for (const TPrivilegeBox &box : PrivilegeBoxes())
        Boxes[box.Privilege]->setEnabled(PrivilegeBoxEnabled(box.Privilege, scope, Connection->ServerVersion));
}

// Tables belong to a database, so a changed name drops both the table text and its list. Changing
// the database while a table is chosen therefore takes the scope back to database.
void TDUserRight::DatabasesChanged()
{
    const bool named = !FDatabases->currentText().isEmpty();
    FTables->clear();
    FTables->setEditText(QString());
    FTables->setEnabled(named);
    // Emptying the name doesn't move the radio; OkAllowed then refuses a database scope without a
    // name.
    if (named)
        FDatabase->setChecked(true);
    CheckOk();
}

// The same step one level down: the fields go, and a named table makes the scope table.
void TDUserRight::TablesChanged()
{
    const bool named = !FTables->currentText().isEmpty();
    FFields->clear();
    FFields->setEditText(QString());
    FFields->setEnabled(named);
    if (named)
        FTable->setChecked(true);
    CheckOk();
}

// No narrower box depends on the field, so there is nothing to clear.
void TDUserRight::FieldsChanged()
{
    if (!FFields->currentText().isEmpty())
        FField->setChecked(true);
    CheckOk();
}

// Fills the list when it is first dropped down after a Load and keeps the typed text.
void TDUserRight::FillDatabases()
{
    if (FDatabases->count() > 0)
        return;
    const QString text = FDatabases->currentText();
    QStringList names;
    TCDatabases &databases = *Connection->Databases;
    for (int i = 0; i < databases.Count(); ++i)
        names.append(databases.GetDatabase(i)->Name);
    // The first items added to an empty combo box select one of them and replace the text.
    // Unblocked, that would run DatabasesChanged and wipe the table name; the typed text is put
    // back below.
    const QSignalBlocker quiet(FDatabases);
    FDatabases->addItems(names);
    FDatabases->setEditText(text);
}

// Does nothing when the list is filled or the database isn't found. The list then stays empty, so
// a later drop-down tries again.
void TDUserRight::FillTables()
{
    TCDatabase *database = FTables->count() > 0 ? nullptr : Connection->DatabaseByName(FDatabases->currentText());
    if (!database)
        return;
    const QString text = FTables->currentText();
    QStringList names;
    TCTables &tables = *database->Tables;
    for (int i = 0; i < tables.GetCount(); ++i)
        names.append(tables.GetTable(i)->Name);
    const QSignalBlocker quiet(FTables);
    FTables->addItems(names);
    FTables->setEditText(text);
}

// Needs both names to lead to a base table; otherwise the list stays empty and the field can still
// be typed.
void TDUserRight::FillFields()
{
    TCDatabase *database = FFields->count() > 0 ? nullptr : Connection->DatabaseByName(FDatabases->currentText());
    TCBaseTable *table = database ? database->BaseTableByName(FTables->currentText()) : nullptr;
    if (!table)
        return;
    const QString text = FFields->currentText();
    QStringList names;
    TCFields &fields = *table->GetFields();
    for (int i = 0; i < fields.GetCount(); ++i)
        names.append(fields.GetField(i)->Name);
    const QSignalBlocker quiet(FFields);
    FFields->addItems(names);
    FFields->setEditText(text);
}

// Refuses a scope whose own name is empty, a selected host without text, and a right that overlaps
// another one of the account.
bool TDUserRight::OkAllowed()
{
    if (!User || !NewUserRight)
        return false;
    const int scope = Scope();
    if ((scope == psDatabase && FDatabases->currentText().isEmpty()) || (scope == psTable && FTables->currentText().isEmpty()) ||
        (scope == psColumn && FFields->currentText().isEmpty()))
        return false;
    if (FHostSelected->isChecked() && FHost->currentText().isEmpty())
        return false;
    // Built by the same rules as in Store, so the check sees what would be stored. At table scope
    // the database and table are taken and the field stays empty.
    TCUserRight typed;
    typed.Database = scope >= psDatabase ? FDatabases->currentText() : QString();
    typed.Table = scope >= psTable ? FTables->currentText() : QString();
    typed.Field = scope >= psColumn ? FFields->currentText() : QString();
    typed.Host = FHostSelected->isChecked() ? FHost->currentText() : QString();
    const TCUserRights &rights = *User->GetUserData()->Rights;
    for (int i = 0; i < rights.GetCount(); ++i)
        if (rights.GetRight(i) != Edited && RightsOverlap(*rights.GetRight(i), typed))
            return false;
    return true;
}

// Writes names, host and privileges into NewUserRight. Its other members keep what the caller
// copied in.
void TDUserRight::Store()
{
    TCUserRight &right = *NewUserRight;
    const auto scope = TCPrivilegeScope(Scope());
    right.Database = scope >= psDatabase ? FDatabases->currentText() : QString();
    right.Table = scope >= psTable ? FTables->currentText() : QString();
    right.Field = scope >= psColumn ? FFields->currentText() : QString();
    right.Host = FHostSelected->isChecked() ? FHost->currentText() : QString();
    // The scope goes in with the check mark, so a box checked under another scope is judged by the
    // one now chosen.
    for (const TPrivilegeBox &box : PrivilegeBoxes())
        right.Privileges[box.Privilege] = PrivilegeKept(Boxes[box.Privilege]->isChecked(), box.Privilege, scope);
}

} // namespace vx
