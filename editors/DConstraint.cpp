/*
 * Shows one foreign key in a dialog and writes the user's changes back to it. Load copies
 * NewObject into the controls and Store copies them back, for an existing key only the parts that
 * were touched. The parent side is a chain: the database fills the table list, and the table fills
 * the column picker, so a change at one level resets those below it. OkAllowed gathers what the
 * controls hold and leaves the decision to ForeignKeyOkAllowed.
 */
#include "editors/DConstraint.h"

#include "editors/ColumnPicker.h"
#include "editors/KeyDialogRules.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/ForeignKeys.h"
#include "model/Tables.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int NameLimit = 64;

QString Label(TPPreferences &preferences, int number) { return preferences.LoadStr(number) + u':'; }

// The names in the order of the table's field list. A null table or one without a field list gives
// an empty list, so callers need not check first.
QStringList ColumnNames(TCTable *table)
{
    QStringList names;
    if (TCFields *fields = table ? table->GetFields() : nullptr)
        for (int i = 0; i < fields->GetCount(); ++i)
            names.append(fields->GetField(i)->Name);
    return names;
}

} // namespace

TDConstraint::TDConstraint(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DConstraint"_s);
    GBasics = new QGroupBox(this);
    auto *form = new QGridLayout(GBasics);
    // Adds one labelled line to the grid. The label gets its text later, in CMChangePreferences,
    // and its buddy makes a shortcut in that text lead to the field.
    const auto row = [&](int r, QLabel *&label, QWidget *field, const QString &name) {
        field->setObjectName(name);
        label = new QLabel(GBasics);
        label->setBuddy(field);
        form->addWidget(label, r, 0);
        form->addWidget(field, r, 1);
    };
    FName = new QLineEdit(GBasics);
    FName->setMaxLength(NameLimit);
    row(0, FLName, FName, u"FName"_s);
    FDatabase = new QLineEdit(GBasics);
    // The key's own database and table are only displayed; the combo boxes beside them choose the
    // parent.
    FDatabase->setEnabled(false);
    FParentDatabase = new QComboBox(GBasics);
    FParentDatabase->setObjectName(u"FParentDatabase"_s);
    auto *databases = new QHBoxLayout;
    databases->addWidget(FDatabase);
    databases->addWidget(FParentDatabase);
    FDatabase->setObjectName(u"FDatabase"_s);
    FLDatabase = new QLabel(GBasics);
    FLDatabase->setBuddy(FParentDatabase);
    form->addWidget(FLDatabase, 1, 0);
    form->addLayout(databases, 1, 1);
    FTable = new QLineEdit(GBasics);
    FTable->setObjectName(u"FTable"_s);
    FTable->setEnabled(false);
    FParentTable = new QComboBox(GBasics);
    FParentTable->setObjectName(u"FParentTable"_s);
    // Filled once a database is chosen: as wide as its names then, not as on first show.
    for (QComboBox *box : {FParentDatabase, FParentTable}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto *tables = new QHBoxLayout;
    tables->addWidget(FTable);
    tables->addWidget(FParentTable);
    FLTable = new QLabel(GBasics);
    FLTable->setBuddy(FParentTable);
    form->addWidget(FLTable, 2, 0);
    form->addLayout(tables, 2, 1);
    FLChild = new QLabel(GBasics);
    FFields = new TColumnPicker(u"FFields"_s, u"FAvailableFields"_s, GBasics);
    form->addWidget(FLChild, 3, 0, Qt::AlignTop);
    form->addWidget(FFields, 3, 1);
    FLParent = new QLabel(GBasics);
    FParentFields = new TColumnPicker(u"FParentFields"_s, u"FParentAvailableFields"_s, GBasics);
    form->addWidget(FLParent, 4, 0, Qt::AlignTop);
    form->addWidget(FParentFields, 4, 1);

    GAttributes = new QGroupBox(this);
    auto *attributes = new QFormLayout(GAttributes);
    auto *match = new QHBoxLayout;
    FMatchFull = new QCheckBox(GAttributes);
    FMatchFull->setObjectName(u"FMatchFull"_s);
    FMatchPartial = new QCheckBox(GAttributes);
    FMatchPartial->setObjectName(u"FMatchPartial"_s);
    match->addWidget(FMatchFull);
    match->addWidget(FMatchPartial);
    match->addStretch();
    FLMatch = new QLabel(GAttributes);
    attributes->addRow(FLMatch, match);
    FOnDelete = new QComboBox(GAttributes);
    FOnDelete->setObjectName(u"FOnDelete"_s);
    FLOnDelete = new QLabel(GAttributes);
    FLOnDelete->setBuddy(FOnDelete);
    attributes->addRow(FLOnDelete, FOnDelete);
    FOnUpdate = new QComboBox(GAttributes);
    FOnUpdate->setObjectName(u"FOnUpdate"_s);
    FLOnUpdate = new QLabel(GAttributes);
    FLOnUpdate->setBuddy(FOnUpdate);
    attributes->addRow(FLOnUpdate, FOnUpdate);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    layout->addWidget(GAttributes);
    AddButtons(layout);

    // The two column pickers are not in this list. They report a change by the user through their
    // Changed signal, which is passed to Touch below.
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FParentDatabase, FParentTable, FMatchFull,
                                                             FMatchPartial, FOnDelete, FOnUpdate})
        Watch(control);
    connect(FFields, &TColumnPicker::Changed, this, [this] { Touch(FFields); });
    connect(FParentFields, &TColumnPicker::Changed, this, [this] { Touch(FParentFields); });
    // activated is emitted for a choice by the user, not for setCurrentIndex. Load therefore has
    // to call these two steps itself.
    connect(FParentDatabase, &QComboBox::activated, this, [this] { ParentDatabaseChanged(); });
    // The empty list drops the chosen parent columns, as they belonged to the table chosen before.
    connect(FParentTable, &QComboBox::activated, this, [this] { ParentTableChanged({}); });
    // Full and Partial exclude each other.
    connect(FMatchFull, &QCheckBox::toggled, this, [this](bool on) {
        // Only ticking clears the other box. Unticking does nothing, so the two handlers cannot
        // call each other in a loop, and both boxes may be off.
        if (on)
            FMatchPartial->setChecked(false);
    });
    connect(FMatchPartial, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FMatchFull->setChecked(false);
    });
    SetDesignSize(480, 520);
    // Has to follow the creation of all the controls, because it writes to their labels, titles
    // and lists.
    CMChangePreferences();
}

void TDConstraint::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(28));
    GBasics->setTitle(p.LoadStr(85));
    FLName->setText(Label(p, 35));
    FLDatabase->setText(Label(p, 38));
    FLTable->setText(Label(p, 302));
    FLChild->setText(Label(p, 254));
    FLParent->setText(Label(p, 263));
    for (TColumnPicker *picker : {FFields, FParentFields}) {
        picker->LChosen->setText(Label(p, 253));
        picker->LAvailable->setText(Label(p, 156));
    }
    GAttributes->setTitle(p.LoadStr(86));
    FLMatch->setText(Label(p, 364));
    FMatchFull->setText(p.LoadStr(365));
    FMatchPartial->setText(p.LoadStr(366));
    FLOnDelete->setText(Label(p, 260));
    FLOnUpdate->setText(Label(p, 261));
    // New texts are no choice of the user's.
    TQuiet quiet(*this);
    for (QComboBox *box : {FOnDelete, FOnUpdate}) {
        // Rebuilding the list loses the choice, so its index is kept and set again. In the
        // constructor it is -1, which also undoes the automatic selection of the first entry.
        const int chosen = box->currentIndex();
        box->clear();
        // These five texts become entries 0 to 4. Load and Store convert between these positions
        // and the actions, so the order here must agree with ForeignKeyEntryOfAction and
        // ForeignKeyActionOfEntry.
        for (int number = 255; number <= 259; ++number)
            box->addItem(p.LoadStr(number));
        box->setCurrentIndex(chosen);
    }
}

bool TDConstraint::Execute() { return RunModal(); }

TCConnection *TDConstraint::DialogConnection() const
{
    // Null while the dialog has no table or the table has no database; the callers check for it.
    return Table && Table->Database ? Table->Database->Connection() : nullptr;
}

bool TDConstraint::Editable() const
{
    TCConnection *connection = DialogConnection();
    // Without a connection the rule is asked with server version 0.
    return !ForeignKeyReadOnly(IsNew, connection ? connection->ServerVersion : 0);
}

TCDatabase *TDConstraint::ParentDatabase() const
{
    // Null without a connection or with no database chosen. The object is looked up by the chosen
    // name at each call, so no pointer is held between calls.
    TCConnection *connection = DialogConnection();
    return connection && FParentDatabase->currentIndex() >= 0 ? connection->DatabaseByName(FParentDatabase->currentText())
                                                              : nullptr;
}

TCBaseTable *TDConstraint::ParentTable() const
{
    TCDatabase *database = ParentDatabase();
    // Needs a parent database as well: a table name shown while ParentDatabase() is null gives
    // null here.
    return database && FParentTable->currentIndex() >= 0 ? database->BaseTableByName(FParentTable->currentText())
                                                         : nullptr;
}

void TDConstraint::ParentDatabaseChanged()
{
    // Rebuilds the table list for the chosen database and leaves no table chosen, which also
    // empties the parent columns. Load relies on this and selects the key's table afterwards.
    FParentTable->clear();
    // By name, as the navigator lists them, whatever order the server sent.
    QStringList names;
    // Entries for which GetBaseTable returns null are left out. With no database chosen the list
    // stays empty.
    if (TCDatabase *database = ParentDatabase())
        if (database->Tables && database->Tables->GetCount() > 0)
            for (int i = 0; i < database->Tables->GetCount(); ++i)
                if (TCBaseTable *table = database->Tables->GetBaseTable(i))
                    names.append(table->Name);
    // Names that differ only in case compare as equal, and the stable sort leaves them in the
    // order they came in.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FParentTable->addItems(names);
    // Filling an empty combo box can select its first entry, which would look like a parent table
    // the user had picked.
    FParentTable->setCurrentIndex(-1);
    FParentTable->setEnabled(ParentDatabase() && Editable());
    ParentTableChanged({});
}

void TDConstraint::ParentTableChanged(const QStringList &chosen)
{
    // Columns the key names but the table does not list are added at the end, so the picker can
    // still offer them after a removal. With id and code in the table and old_ref in the key, the
    // list is id, code, old_ref.
    QStringList all = ColumnNames(ParentTable());
    for (const QString &name : chosen)
        if (!all.contains(name, Qt::CaseInsensitive))
            all.append(name);
    FParentFields->SetColumns(all, chosen);
    FParentFields->setEnabled(FParentTable->currentIndex() >= 0 && Editable());
    // SetColumns does not emit Changed, so the reset of the columns is recorded here. While
    // loading it is no change by the user and must not make Store write the parent.
    if (!Loading())
        Touch(FParentFields);
}

void TDConstraint::Load()
{
    // The parent controls are filled from the top down: databases, then tables, then columns, each
    // step reading the choice of the one before. NewObject must be set, as it is used without a
    // check.
    TPPreferences &p = Preferences();
    TCForeignKey &key = *NewObject;
    TCConnection *connection = DialogConnection();
    setWindowTitle(IsNew ? p.LoadStr(249) : p.LoadStr(842, key.Name));
    FDatabase->setText(Table && Table->Database ? Table->Database->Name : QString());
    FTable->setText(Table ? Table->Name : QString());
    // A line edit cuts its text to the maximum length, so the limit is raised for a longer loaded
    // name: 70 characters give a limit of 70, 20 give 64.
    FName->setMaxLength(qMax(NameLimit, int(key.Name.size())));
    FName->setText(key.Name);
    // As with the parent, key columns missing from the table's field list are added at the end.
    QStringList children = ColumnNames(Table);
    for (const QString &name : key.FieldNames)
        if (!children.contains(name, Qt::CaseInsensitive))
            children.append(name);
    FFields->SetColumns(children, key.FieldNames);

    FParentDatabase->clear();
    if (connection && connection->Databases)
        for (int i = 0; i < connection->Databases->Count(); ++i)
            FParentDatabase->addItem(connection->Databases->GetDatabase(i)->Name);
    // Nothing chosen while the key has no parent table, as a new one.
    QString parentDatabase = key.ParentTableName.isEmpty() ? QString() : key.ParentDatabaseName;
    // A parent table without a database name is taken to be in the key's own database: a key of a
    // table in shop that refers just to customers gets shop.
    if (parentDatabase.isEmpty() && !key.ParentTableName.isEmpty() && Table && Table->Database)
        parentDatabase = Table->Database->Name;
    FParentDatabase->setCurrentIndex(parentDatabase.isEmpty() ? -1 : FParentDatabase->findText(parentDatabase));
    // Fills the table list for the database just set, and must come before the search for the
    // parent table in it.
    ParentDatabaseChanged();
    FParentTable->setCurrentIndex(key.ParentTableName.isEmpty() ? -1 : FParentTable->findText(key.ParentTableName));
    if (FParentTable->currentIndex() < 0 && !key.ParentTableName.isEmpty()) {
        // A parent the model does not list stays as it is.
        FParentTable->addItem(key.ParentTableName);
        FParentTable->setCurrentIndex(FParentTable->count() - 1);
    }
    // ParentDatabaseChanged has already run this step with no table chosen, so it is repeated now
    // with the table selected and the key's own columns.
    ParentTableChanged(key.ParentFieldNames);
    FMatchFull->setChecked(key.Match == fmFull);
    FMatchPartial->setChecked(key.Match == fmPartial);
    // Selects the entry by its position in the list built in CMChangePreferences.
    FOnDelete->setCurrentIndex(ForeignKeyEntryOfAction(key.OnDelete));
    FOnUpdate->setCurrentIndex(ForeignKeyEntryOfAction(key.OnUpdate));

    // FParentTable and FParentFields are missing from this loop because ParentDatabaseChanged and
    // ParentTableChanged have already set them, and they also depend on whether a parent is
    // chosen.
    const bool editable = Editable();
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FLName, FLTable, FLChild, FLParent, FFields,
                                                             FMatchFull, FMatchPartial, FLMatch, FOnDelete, FOnUpdate,
                                                             FLOnDelete, FLOnUpdate})
        control->setEnabled(editable);
    FParentDatabase->setEnabled(editable);
    // For a key that cannot be edited, OK is hidden and the cancel button takes over its caption,
    // the default role and the focus.
    FBOk->setVisible(editable);
    FBCancel->setText(p.LoadStr(editable ? 30 : 231));
    FBOk->setDefault(editable);
    FBCancel->setDefault(!editable);
    (editable ? static_cast<QWidget *>(FName) : FBCancel)->setFocus();
    // Load ends with OK disabled, for a new key as well as an existing one.
    FBOk->setEnabled(false);
}

bool TDConstraint::OkAllowed()
{
    TForeignKeyOkInput input;
    input.isNew = IsNew;
    input.childCount = int(FFields->Chosen().size());
    input.parentTable = FParentTable->currentIndex() >= 0;
    input.parentCount = int(FParentFields->Chosen().size());
    input.name = FName->text().trimmed();
    input.ownName = NewObject ? NewObject->Name : QString();
    // All foreign key names of the table are collected, with the key's own among them if it is in
    // the list.
    if (TCForeignKeys *keys = Table ? Table->GetForeignKeys() : nullptr)
        for (int i = 0; i < keys->GetCount(); ++i)
            input.otherNames.append(keys->GetForeignKey(i)->Name);
    // An existing key may keep its name, so that name must not count as taken. For a new key
    // nothing is removed, and a name equal to any in the list is passed on as another key's.
    if (!IsNew)
        input.otherNames.removeAll(input.ownName);
    // A read-only key is refused whatever the input says.
    return Editable() && ForeignKeyOkAllowed(input);
}

void TDConstraint::Store()
{
    TCForeignKey &key = *NewObject;
    // A new key takes every value from the controls. For an existing one, each part the user left
    // alone keeps its loaded value, even if the control could not show it exactly.
    const bool all = IsNew;
    if (all || Touched(FName))
        key.Name = FName->text().trimmed();
    if (all || Touched(FFields))
        key.FieldNames = FFields->Chosen();
    // Database, table and columns are written together, as the columns only make sense with their
    // table. Choosing another table therefore also replaces the column names, and the object
    // pointers stay in step with the names.
    if (all || Touched(FParentDatabase) || Touched(FParentTable) || Touched(FParentFields)) {
        key.ParentDatabase = ParentDatabase();
        key.ParentDatabaseName = FParentDatabase->currentText();
        key.ParentTable = ParentTable();
        key.ParentTableName = FParentTable->currentText();
        key.ParentFieldNames = FParentFields->Chosen();
    }
    // Two boxes form one value, so touching either one writes it: Full ticked gives fmFull,
    // Partial gives fmPartial, and neither gives fmNone.
    if (all || Touched(FMatchFull) || Touched(FMatchPartial))
        key.Match = FMatchFull->isChecked() ? fmFull : FMatchPartial->isChecked() ? fmPartial : fmNone;
    // Each action is written on its own, so changing ON DELETE leaves the loaded ON UPDATE action
    // as it was.
    if (all || Touched(FOnDelete))
        key.OnDelete = ForeignKeyActionOfEntry(FOnDelete->currentIndex());
    if (all || Touched(FOnUpdate))
        key.OnUpdate = ForeignKeyActionOfEntry(FOnUpdate->currentIndex());
}

} // namespace vx
