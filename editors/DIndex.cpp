/*
 * Edits one index of a table in a modal dialog: Load fills the controls from NewObject, the
 * handlers keep them consistent while the user works, OkAllowed collects what the rules for OK
 * need, and Store writes back. One length field serves all columns, so lengths_ holds the prefix
 * of each column under its lower-case name; typing writes into it and ColumnChosen shows the entry
 * of the current column. For an existing index, Store assigns just the groups of values whose
 * controls were touched, and a new index gets everything.
 */
#include "editors/DIndex.h"

#include "editors/ColumnPicker.h"
#include "editors/KeyDialogRules.h"
#include "editors/OptionalIntEdit.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/Fields.h"
#include "model/IndexColumn.h"
#include "model/IndexColumns.h"
#include "model/Indices.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// MySQL accepts index names of up to 64 characters.
constexpr int NameLimit = 64;

QString Label(TPPreferences &preferences, int number) { return preferences.LoadStr(number) + u':'; }

} // namespace

TDIndex::TDIndex(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DIndex"_s);
    GBasics = new QGroupBox(this);
    auto *basics = new QGridLayout(GBasics);
    FPrimary = new QRadioButton(GBasics);
    FPrimary->setObjectName(u"FPrimary"_s);
    FOther = new QRadioButton(GBasics);
    FOther->setObjectName(u"FOther"_s);
    FName = new QLineEdit(GBasics);
    FName->setObjectName(u"FName"_s);
    FName->setMaxLength(NameLimit);
    basics->addWidget(FPrimary, 0, 0, 1, 2);
    basics->addWidget(FOther, 1, 0);
    basics->addWidget(FName, 1, 1);
    Picker = new TColumnPicker(u"FIndexedFields"_s, u"FAvailableFields"_s, GBasics);
    basics->addWidget(Picker, 2, 0, 1, 2);
    auto *length = new QHBoxLayout;
    FLLength = new QLabel(GBasics);
    FLength = new TOptionalIntEdit(GBasics);
    FLength->setObjectName(u"FLength"_s);
    FLLength->setBuddy(FLength);
    length->addWidget(FLLength);
    length->addWidget(FLength);
    length->addStretch();
    basics->addLayout(length, 3, 0, 1, 2);

    GAttributes = new QGroupBox(this);
    auto *attributes = new QHBoxLayout(GAttributes);
    FUnique = new QCheckBox(GAttributes);
    FUnique->setObjectName(u"FUnique"_s);
    FFulltext = new QCheckBox(GAttributes);
    FFulltext->setObjectName(u"FFulltext"_s);
    attributes->addWidget(FUnique);
    attributes->addWidget(FFulltext);
    attributes->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    layout->addWidget(GAttributes);
    AddButtons(layout);

    // Picker is missing from this list because it is no plain input control; its Changed handler
    // below calls Touch itself.
    for (QWidget *control : std::initializer_list<QWidget *>{FPrimary, FOther, FName, FLength, FUnique, FFulltext})
        Watch(control);
    connect(FPrimary, &QRadioButton::toggled, this, [this] { TypeChanged(); });
    // textEdited reports typing only, so the setText calls in Load leave the radio buttons alone.
    // Typing a name selects the named kind, since a primary key has none; emptying the field goes
    // back to primary, but only where that choice is open.
    connect(FName, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.isEmpty())
            FOther->setChecked(true);
        else if (FPrimary->isEnabled())
            FPrimary->setChecked(true);
    });
    // The set of chosen columns decides whether FULLTEXT is possible, and the current column may
    // have changed with it, so both displays are refreshed.
    connect(Picker, &TColumnPicker::Changed, this, [this] {
        Touch(Picker);
        UpdateFulltext();
        ColumnChosen();
    });
    connect(Picker, &TColumnPicker::CurrentChanged, this, &TDIndex::ColumnChosen);
    // The number belongs to the column current in the picker. An emptied field is kept as 0, which
    // means no prefix.
    connect(FLength, &QLineEdit::textEdited, this, [this] {
        const QString column = Picker->Current();
        if (!column.isEmpty())
            lengths_[Key(column)] = int(FLength->Value().value_or(0));
    });
    // Unique and Fulltext exclude each other.
    connect(FUnique, &QCheckBox::toggled, this, [this](bool on) {
        // Load sets both boxes one after the other. Without the Loading test, setting one could
        // clear the other and the dialog would not show what was loaded.
        if (on && !Loading())
            FFulltext->setChecked(false);
    });
    connect(FFulltext, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !Loading())
            FUnique->setChecked(false);
    });
    SetDesignSize(420, 380);
    // Sets the captions for the first time. It has to come last, as it uses nearly all the
    // controls created above.
    CMChangePreferences();
}

void TDIndex::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(26));
    GBasics->setTitle(p.LoadStr(85));
    FPrimary->setText(p.LoadStr(154));
    FOther->setText(Label(p, 35));
    Picker->LChosen->setText(Label(p, 155));
    Picker->LAvailable->setText(Label(p, 156));
    FLLength->setText(Label(p, 630));
    GAttributes->setTitle(p.LoadStr(157));
    FUnique->setText(p.LoadStr(158));
    FFulltext->setText(p.LoadStr(159));
}

bool TDIndex::Execute() { return RunModal(); }

// Gives null without a table. Each caller tests the result, because a column of the index need not
// be found among the fields.
TCField *TDIndex::Column(const QString &name) const
{
    TCFields *fields = Table ? Table->GetFields() : nullptr;
    return fields ? fields->FieldByName(name) : nullptr;
}

void TDIndex::Load()
{
    TPPreferences &p = Preferences();
    TCIndex &key = *NewObject;
    setWindowTitle(IsNew ? p.LoadStr(160) : p.LoadStr(842, key.GetCaption()));
    // Prefixes left from an earlier run of the dialog must not reach this table's columns.
    lengths_.clear();
    QStringList all, chosen;
    if (TCFields *fields = Table ? Table->GetFields() : nullptr)
        for (int i = 0; i < fields->GetCount(); ++i) {
            const TCField *field = fields->GetField(i);
            all.append(field->Name);
            // Every table column starts with a proposed prefix, so a column the user adds later
            // already has one. The columns of an existing index overwrite theirs below.
            lengths_[Key(field->Name)] = ProposedPrefix(field->FieldType, field->Size);
        }
    const TCIndex *primary = Table ? Table->Indices->GetPrimaryKey() : nullptr;
    FName->setText(QString());
    if (IsNew) {
        // A table has at most one primary key, so a new index can be primary only while there is
        // none.
        FPrimary->setEnabled(!primary);
        (primary ? FOther : FPrimary)->setChecked(true);
        FUnique->setChecked(false);
        FFulltext->setChecked(false);
    } else {
        // An existing index may also stay primary when it is itself the table's primary key.
        FPrimary->setEnabled(key.Primary || !primary);
        (key.Primary ? FPrimary : FOther)->setChecked(true);
        if (!key.Primary)
            FName->setText(key.Name);
        for (int i = 0; i < key.Columns->GetCount(); ++i) {
            const TCIndexColumn *column = key.Columns->GetColumn(i);
            const QString name = column->FieldName();
            chosen.append(name);
            // For a VARCHAR field of size 40, a Length of 10 gives 10 and a Length of 0 gives 40.
            // With Length 0, a field of another type, or a name without a field, gives 0, which
            // ColumnChosen shows as an empty field.
            const TCField *field = Column(name);
            // A whole CHAR or VARCHAR column shows its length; a loaded prefix as it is.
            lengths_[Key(name)] = column->Length > 0 ? column->Length
                                                      : field && (field->FieldType == mfChar || field->FieldType == mfVarChar)
                                                          ? qMax(field->Size, 0)
                                                          : 0;
            // The picker gets its full list from the table's fields; an index column absent there
            // is added so that the chosen list has no name unknown to the full one.
            if (!all.contains(name, Qt::CaseInsensitive))
                all.append(name);
        }
        FUnique->setChecked(key.Unique);
        FFulltext->setChecked(key.Fulltext);
    }
    FName->setMaxLength(qMax(NameLimit, int(FName->text().size())));
    // Must be set before UpdateFulltext runs below, which would otherwise clear the box of a
    // loaded FULLTEXT index whenever the rules do not allow one.
    loadedFulltext_ = !IsNew && key.Fulltext;
    Picker->SetColumns(all, chosen);
    TypeChanged();
    UpdateFulltext();
    ColumnChosen();
    (FPrimary->isChecked() ? static_cast<QWidget *>(FPrimary) : FName)->setFocus();
    // Comes after all filling, so that OK starts out disabled until something changes.
    FBOk->setEnabled(false);
}

// Ticking Unique for a primary key also runs the toggled handler, which outside loading clears
// Fulltext. Going back to the named kind only enables the box again; the tick remains.
void TDIndex::TypeChanged()
{
    // Every primary key is unique.
    FUnique->setEnabled(!FPrimary->isChecked());
    if (FPrimary->isChecked())
        FUnique->setChecked(true);
}

// Shows the stored prefix of the picker's current column. The field is disabled and empty when
// there is no current column, no matching field or a type that takes no prefix; lengths_ itself is
// not changed here.
void TDIndex::ColumnChosen()
{
    TQuiet quiet(*this);
    const QString name = Picker->Current();
    const TCField *field = name.isEmpty() ? nullptr : Column(name);
    const bool prefix = field && TakesPrefix(field->FieldType);
    FLength->setEnabled(prefix);
    FLLength->setEnabled(prefix);
    const int length = prefix ? lengths_.value(Key(name)) : 0;
    // A stored 10 appears as 10, while 0 appears as an empty field.
    FLength->SetValue(length > 0 ? std::optional<qint64>(length) : std::nullopt);
}

void TDIndex::UpdateFulltext()
{
    TCConnection *connection = Table && Table->Database ? Table->Database->Connection() : nullptr;
    QList<TCMySQLFieldType> types;
    // A name without a field counts as mfOther, so types keeps one entry for each chosen column.
    for (const QString &name : Picker->Chosen())
        types.append(Column(name) ? Column(name)->FieldType : mfOther);
    // A connection is found only through Table, so the right-hand side, which uses Table, runs
    // only when there is one.
    const bool allowed = connection
        && FulltextAllowed(Table->GetEngine(), connection->ServerVersion, connection->IsMariaDB(), types);
    // A flag the server had is never taken away.
    FFulltext->setEnabled(allowed || loadedFulltext_);
    if (!FFulltext->isEnabled())
        FFulltext->setChecked(false);
}

bool TDIndex::OkAllowed()
{
    TIndexOkInput input;
    input.isNew = IsNew;
    input.columnCount = int(Picker->Chosen().size());
    input.primary = FPrimary->isChecked();
    // Trimmed as in Store, so the name that is checked is the name that is written.
    input.name = FName->text().trimmed();
    input.tableHasPrimary = Table && Table->Indices->GetPrimaryKey();
    // The primary key is left out of the names because it is stored without one.
    if (Table)
        for (int i = 0; i < Table->Indices->GetCount(); ++i)
            if (!Table->Indices->GetIndex(i)->Primary)
                input.otherNames.append(Table->Indices->GetIndex(i)->Name);
    return IndexOkAllowed(input);
}

// The order matters: Primary is settled first because Unique, Fulltext and the name depend on it,
// and Fulltext comes before the columns because it decides whether they get a prefix.
void TDIndex::Store()
{
    TCIndex &key = *NewObject;
    const bool all = IsNew;
    if (all || Touched(FPrimary) || Touched(FOther) || Touched(FName)) {
        key.Primary = FPrimary->isChecked();
        key.Name = key.Primary ? QString() : FName->text().trimmed();
    }
    if (all || Touched(FUnique) || Touched(FFulltext) || Touched(FPrimary) || Touched(FOther)) {
        key.Unique = key.Primary || FUnique->isChecked();
        key.Fulltext = !key.Primary && FFulltext->isChecked();
    }
    // Switching Fulltext rewrites the columns too, since their prefixes depend on it.
    if (all || Touched(Picker) || Touched(FLength) || Touched(FFulltext)) {
        // Each column keeps its direction; a FULLTEXT key takes no prefix.
        QHash<QString, bool> descending;
        // The directions have to be collected before Clear drops the old columns.
        for (int i = 0; i < key.Columns->GetCount(); ++i)
            descending[Key(key.Columns->GetColumn(i)->FieldName())] = key.Columns->GetColumn(i)->Descending;
        key.Columns->Clear();
        for (const QString &name : Picker->Chosen()) {
            TCIndexColumn column(key.Columns.get());
            column.Field = Column(name);
            if (!column.Field)
                continue;
            column.Length = key.Fulltext || key.Spatial || !TakesPrefix(column.Field->FieldType)
                                ? 0
                                : StoredPrefix(column.Field->FieldType, column.Field->Size, lengths_.value(Key(name)));
            // A column that was not in the index before has no entry, and value then gives false,
            // so it is ascending.
            column.Descending = descending.value(Key(name));
            key.Columns->AddColumn(column);
        }
    }
}

} // namespace vx
