/*
 * Edits one table, new or existing, or the common settings of several tables in a single modal
 * dialog. The Build methods create the pages once; Load clears the state of the last showing,
 * fills the fields through LoadOne or LoadSeveral and lets SetPages choose the visible tabs. For
 * one table everything works on NewObject: the list pages change it as soon as a sub-editor ends
 * with OK, the plain fields reach it in Store. For several tables Store fills Engine, Charset,
 * Collation and RowType for the caller instead. Touched tells Store which fields the user changed,
 * so that the others keep their stored values. Database and either NewObject or TableNames have to
 * be set before Execute.
 */
#include "editors/DTable.h"

#include "access/Errors.h"
#include "access/SQLUtils.h"
#include "app/navigator/ObjectDialogs.h"
#include "app/editor/SQLMemo.h"
#include "editors/CharsetCollationPair.h"
#include "editors/DPartition.h"
#include "editors/DTableServiceSmall.h"
#include "editors/DropDownComboBox.h"
#include "editors/ListPage.h"
#include "editors/NewName.h"
#include "editors/OptionalIntEdit.h"
#include "editors/SourcePage.h"
#include "editors/TableDialogRules.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/IndexColumns.h"
#include "model/Tables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"
#include "settings/forms/UIFunctions.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/TextTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// A table name, as the server takes it.
constexpr int NameLimit = 64;
// A table comment on servers from 5.5.3 on.
constexpr int CommentLimit = 2048;

// The '&' is kept, since it gives the field joined to the label by AddRow its shortcut key.
QString Label(TPPreferences &preferences, int number) { return preferences.LoadStr(number) + u':'; }

// A header would show the '&' as a character, so it is removed here.
void SetHeaders(QTreeView *list, TPPreferences &preferences, std::initializer_list<int> numbers)
{
    QStringList headers;
    for (int number : numbers)
        headers.append(preferences.LoadStr(number).remove(u'&'));
    TTextTableModel::Of(list)->SetHeaders(headers);
}

// The tab handler takes zero rows to mean that a list has not been read yet.
int RowCount(const QTreeView *list) { return list->model()->rowCount(); }

// A sub-editor on a copy of a part of the working copy; true on OK.
template <class Part, class Copy>
bool RunPartEditor(TObjectDialog<Part> *editor, bool isNew, TCBaseTable *table, TCDatabase *database,
                   std::unique_ptr<Copy> copy)
{
    // The editor must exist; callers make sure of that before they offer New or Properties. After
    // OK the result stays in the editor's NewObject, and the caller decides how to put it into the
    // table.
    editor->IsNew = isNew;
    editor->Table = table;
    editor->Database = database;
    // Ownership of the copy passes to the editor, which thereby frees the one from its previous
    // use.
    editor->NewObject = std::move(copy);
    return editor->Execute();
}

// A labelled field of a form, named as the program names its controls.
void AddRow(QFormLayout *form, QLabel *&label, QWidget *field, const QString &name)
{
    // The field needs its parent already, because the label is created in the same one. The label
    // is returned through the reference into the dialog's member.
    field->setObjectName(name);
    label = new QLabel(field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
}

// A value the box does not contain gives index -1, which leaves the box without a choice instead
// of showing a wrong one.
void SelectData(QComboBox *box, int value)
{
    box->setCurrentIndex(box->findData(value));
}

} // namespace

// Texts come last, in CMChangePreferences, because it writes to widgets from every Build method.
TDTable::TDTable(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Table.get())
{
    setObjectName(u"DTable"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);
    // Each Build method appends its tabs, so the order of these calls is the order of the tabs on
    // screen.
    BuildGeneral();
    BuildSeveral();
    BuildInformations();
    BuildLists();
    BuildPartitions();
    BuildExtras();
    // Created without a parent; addTab below makes it a child of the page control, which then owns
    // it.
    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // The page gets a function instead of a text, so it can ask for the source of the table as it
    // stands at that moment.
    TSSource->Text = [this] { return SourceText(); };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);
    // Pages are filled when they are opened. Information and extras are refreshed on every visit,
    // the lists while they are empty. Partitions need a flag of their own, because a table divided
    // by number alone has a rightly empty list. Connecting after the tabs are added keeps this
    // from running during construction.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = PageControl->currentWidget();
        if (page == TSInformations)
            ShowInformations();
        else if (page == TSExtras)
            ShowExtras();
        else if (page == TSFields && !RowCount(FFields))
            RefreshFields();
        else if (page == TSIndices && !RowCount(FIndices))
            RefreshIndices();
        else if (page == TSForeignKeys && !RowCount(FForeignKeys))
            RefreshForeignKeys();
        else if (page == TSTriggers && !RowCount(FTriggers))
            RefreshTriggers();
        else if (page == TSReferenced && !RowCount(FReferenced))
            RefreshReferenced();
        else if (page == TSPartitions && !partitionsShown_)
            RefreshPartitions();
    });
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

TDTable::~TDTable() = default;

// Builds the page for a single table. Each input is given to Watch, and Store later asks Touched
// about the same widgets; an input left out of Watch would not be saved for an existing table.
void TDTable::BuildGeneral()
{
    TSTable = new QWidget;
    TSTable->setObjectName(u"TSTable"_s);
    GBasics = new QGroupBox(TSTable);
    auto *basics = new QFormLayout(GBasics);
    FName = new QLineEdit(GBasics);
    // The usual limit; LoadOne raises it when a loaded name is longer.
    FName->setMaxLength(NameLimit);
    AddRow(basics, FLName, FName, u"FName"_s);
    FEngine = new QComboBox(GBasics);
    AddRow(basics, FLEngine, FEngine, u"FEngine"_s);
    FDefaultCharset = new QComboBox(GBasics);
    AddRow(basics, FLDefaultCharset, FDefaultCharset, u"FDefaultCharset"_s);
    FCollation = new TDropDownComboBox(GBasics);
    AddRow(basics, FLCollation, FCollation, u"FCollation"_s);
    FComment = new QLineEdit(GBasics);
    AddRow(basics, FLComment, FComment, u"FComment"_s);
    GRecords = new QGroupBox(TSTable);
    GRecords->setObjectName(u"GRecords"_s);
    auto *records = new QFormLayout(GRecords);
    FRowType = new QComboBox(GRecords);
    // The words are the server's own and are not translated. The enum value is kept as item data,
    // so the order of the entries is free and SelectData can find them by value.
    const std::pair<const char16_t *, TCRowType> rowTypes[] = {
        {u"Fixed", rfFixed}, {u"Dynamic", rfDynamic}, {u"Compressed", rfCompressed}, {u"Redundant", rfRedundant},
        {u"Compact", rfCompact}};
    for (const auto &[text, type] : rowTypes)
        FRowType->addItem(QString::fromUtf16(text), int(type));
    AddRow(records, FLRowType, FRowType, u"FRowType"_s);
    FAutoIncrement = new TOptionalIntEdit(GRecords);
    AddRow(records, FLAutoIncrement, FAutoIncrement, u"FAutoIncrement"_s);
    auto *layout = new QVBoxLayout(TSTable);
    layout->addWidget(GBasics);
    layout->addWidget(GRecords);
    layout->addStretch();
    PageControl->addTab(TSTable, QString());

    charsets_ = std::make_unique<TCharsetCollationPair>(FDefaultCharset, FCollation);
    // textEdited is sent for typing but not for setText, so the correction in LowerCaseInput does
    // not call itself.
    connect(FName, &QLineEdit::textEdited, this, &TDTable::LowerCaseInput);
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FEngine, FDefaultCharset, FCollation, FComment,
                                                             FRowType, FAutoIncrement})
        Watch(control);
    OnLeave(FDefaultCharset, [this] { charsets_->LeaveCharset(); });
    // A text that is no number puts the stored value back.
    OnLeave(FAutoIncrement, [this] {
        bool valid = false;
        // An entry without a usable value is replaced when the focus leaves the field, not while
        // the user is still typing.
        const std::optional<quint64> value = FAutoIncrement->UnsignedValue(&valid);
        if (!valid || !value)
            FAutoIncrement->SetUnsignedValue(NewObject ? NewObject->AutoIncrement : 0);
    });
}

// Builds the counterpart of the general page for several tables. Only settings that make sense for
// all of them together are here; there is no name or comment.
void TDTable::BuildSeveral()
{
    TSTables = new QWidget;
    TSTables->setObjectName(u"TSTables"_s);
    GTables = new QGroupBox(TSTables);
    auto *form = new QFormLayout(GTables);
    FTablesCount = new QLabel(GTables);
    AddRow(form, FLTablesCount, FTablesCount, u"FTablesCount"_s);
    FDatabase = new QLineEdit(GTables);
    // Shown for information and not editable.
    FDatabase->setEnabled(false);
    AddRow(form, FLDatabase, FDatabase, u"FDatabase"_s);
    FTablesEngine = new QComboBox(GTables);
    AddRow(form, FLTablesEngine, FTablesEngine, u"FTablesEngine"_s);
    FTablesCharset = new QComboBox(GTables);
    AddRow(form, FLTablesCharset, FTablesCharset, u"FTablesCharset"_s);
    FTablesCollation = new TDropDownComboBox(GTables);
    AddRow(form, FLTablesCollation, FTablesCollation, u"FTablesCollation"_s);
    GTablesRecords = new QGroupBox(TSTables);
    auto *records = new QFormLayout(GTablesRecords);
    FTablesRowFormat = new QComboBox(GTablesRecords);
    // The empty first entry carries rfUnknown and stands for leaving the format alone. LoadSeveral
    // selects it, at index 0, when the tables differ.
    const std::pair<const char16_t *, TCRowType> rowTypes[] = {
        {u"", rfUnknown}, {u"Fixed", rfFixed}, {u"Dynamic", rfDynamic}, {u"Compressed", rfCompressed},
        {u"Compact", rfCompact}};
    for (const auto &[text, type] : rowTypes)
        FTablesRowFormat->addItem(QString::fromUtf16(text), int(type));
    AddRow(records, FLTablesRowFormat, FTablesRowFormat, u"FTablesRowFormat"_s);
    auto *layout = new QVBoxLayout(TSTables);
    layout->addWidget(GTables);
    layout->addWidget(GTablesRecords);
    layout->addStretch();
    PageControl->addTab(TSTables, QString());
    // A second pair of its own, so the boxes for several tables do not affect those of the single
    // table.
    tablesCharsets_ = std::make_unique<TCharsetCollationPair>(FTablesCharset, FTablesCollation);
    for (QWidget *control : std::initializer_list<QWidget *>{FTablesEngine, FTablesCharset, FTablesCollation,
                                                             FTablesRowFormat})
        Watch(control);
}

// Creates empty labels; ShowInformations is called for their values each time the page is opened.
void TDTable::BuildInformations()
{
    TSInformations = new QWidget;
    TSInformations->setObjectName(u"TSInformations"_s);
    auto *layout = new QVBoxLayout(TSInformations);
    // The rows hold pointers to the label members, so one call creates the labels and stores them
    // in the dialog.
    const auto group = [&](QGroupBox *&box, std::initializer_list<std::pair<QLabel **, QLabel **>> rows) {
        box = new QGroupBox(TSInformations);
        auto *form = new QFormLayout(box);
        for (const auto &[caption, value] : rows) {
            *caption = new QLabel(box);
            *value = new QLabel(box);
            (*value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(*caption, *value);
        }
        layout->addWidget(box);
    };
    group(GDates, {{&FLCreated, &FCreated}, {&FLUpdated, &FUpdated}});
    group(GMemory, {{&FLIndexSize, &FIndexSize}, {&FLDataSize, &FDataSize}});
    group(GRecordCount, {{&FLRecordCount, &FRecordCount}});
    FRecordCount->setObjectName(u"FRecordCount"_s);
    layout->addStretch();
    PageControl->addTab(TSInformations, QString());
}

// Connects the list pages with the working copy. The create and edit actions follow one pattern:
// run the sub-editor on a copy, put the result into NewObject, read the rows again and mark the
// list as edited. Cancel in a sub-editor changes nothing.
void TDTable::BuildLists()
{
    TPPreferences &preferences = Preferences();
    // FFields, FIndices and FForeignKeys are shortcuts to the list inside the page; the page owns
    // it.
    const auto page = [&](TListPage *&listPage, QTreeView *&list, const QString &name, const QString &listName,
                          int question, bool movable) {
        listPage = new TListPage(preferences, question, movable);
        listPage->setObjectName(name);
        list = listPage->List;
        list->setObjectName(listName);
        PageControl->addTab(listPage, QString());
    };
    page(TSFields, FFields, u"TSFields"_s, u"FFields"_s, 100, true);
    page(TSIndices, FIndices, u"TSIndices"_s, u"FIndices"_s, 162, false);
    page(TSForeignKeys, FForeignKeys, u"TSForeignKeys"_s, u"FForeignKeys"_s, 692, false);
    // A table cannot do without a column, so the page must not remove the last one.
    TSFields->KeepOne = true;
    TSFields->OnCreate = [this] {
        TObjectDialog<TCField> *editor = DField();
        // Taken from NewObject at each call. The functions live as long as the dialog while
        // NewObject changes between showings, so a stored reference would go stale.
        TCFields &fields = *NewObject->GetFields();
        if (RunPartEditor(editor, true, NewObject.get(), Database, std::make_unique<TCBaseTableField>(&fields))) {
            fields.AddField(*editor->NewObject);
            RefreshFields();
            ListEdited(FFields);
        }
    };
    TSFields->OnEdit = [this](int row) {
        TObjectDialog<TCField> *editor = DField();
        auto &fields = *NewObject->GetBaseFields();
        TCField *field = fields.GetField(row);
        auto copy = std::make_unique<TCBaseTableField>(&fields);
        copy->Assign(*field);
        if (RunPartEditor(editor, false, NewObject.get(), Database, std::move(copy))) {
            // The editor returns the wanted position in FieldBefore. The table's own field is
            // moved there first and then takes over the edited values.
            fields.MoveField(field, editor->NewObject->FieldBefore);
            field->Assign(*editor->NewObject);
            RefreshFields();
            ListEdited(FFields);
        }
    };
    TSIndices->OnCreate = [this] {
        TObjectDialog<TCIndex> *editor = DIndex();
        if (RunPartEditor(editor, true, NewObject.get(), Database, std::make_unique<TCIndex>(NewObject->Indices.get()))) {
            NewObject->Indices->AddIndex(*editor->NewObject);
            RefreshIndices();
            ListEdited(FIndices);
        }
    };
    TSIndices->OnEdit = [this](int row) {
        TObjectDialog<TCIndex> *editor = DIndex();
        TCIndex *key = NewObject->Indices->GetIndex(row);
        auto copy = std::make_unique<TCIndex>(NewObject->Indices.get());
        copy->Assign(*key);
        if (RunPartEditor(editor, false, NewObject.get(), Database, std::move(copy))) {
            // Assigning to the existing index keeps the object and its place in the list; adding
            // the copy would give a second index.
            key->Assign(*editor->NewObject);
            RefreshIndices();
            ListEdited(FIndices);
        }
    };
    TSForeignKeys->OnCreate = [this] {
        TObjectDialog<TCForeignKey> *editor = DConstraint();
        // The new key is created for the table's own list, and only after OK is it added there.
        if (RunPartEditor(editor, true, NewObject.get(), Database, std::make_unique<TCForeignKey>(NewObject->GetForeignKeys()))) {
            NewObject->GetForeignKeys()->AddForeignKey(*editor->NewObject);
            RefreshForeignKeys();
            ListEdited(FForeignKeys);
        }
    };
    TSForeignKeys->OnEdit = [this](int row) {
        TObjectDialog<TCForeignKey> *editor = DConstraint();
        TCForeignKey *key = NewObject->GetForeignKeys()->GetForeignKey(row);
        auto copy = std::make_unique<TCForeignKey>(NewObject->GetForeignKeys());
        copy->Assign(*key);
        if (RunPartEditor(editor, false, NewObject.get(), Database, std::move(copy))) {
            // As with the indices, the stored key is overwritten in place.
            key->Assign(*editor->NewObject);
            RefreshForeignKeys();
            ListEdited(FForeignKeys);
        }
    };
    TSFields->OnRemove = [this](const QList<int> &rows) {
        TCFields &fields = *NewObject->GetFields();
        // Removes from the last row to the first so that the remaining row numbers stay right. For
        // rows 1 and 3, removing 1 first would turn the old row 3 into row 2. This relies on the
        // rows arriving in ascending order.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            fields.DeleteField(fields.GetField(*it));
        RefreshFields();
        ListEdited(FFields);
    };
    const auto moveField = [this](int row, bool up) {
        auto &fields = *NewObject->GetBaseFields();
        TCField *field = fields.GetField(row);
        // The second argument is the field to stand behind. Moving row 3 up puts it behind row 1,
        // so it becomes row 2; row 1 has nothing two places before it, and the null pointer makes
        // it the first.
        fields.MoveField(field, up ? (row >= 2 ? fields.GetField(row - 2) : nullptr) : field);
        RefreshFields();
        ListEdited(FFields);
    };
    TSFields->OnUp = [moveField](int row) { moveField(row, true); };
    TSFields->OnDown = [moveField](int row) { moveField(row, false); };
    TSIndices->OnRemove = [this](const QList<int> &rows) {
        TCIndices &indices = *NewObject->Indices;
        // Backwards for the same reason as with the fields: each removal shifts the rows after it.
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            indices.DeleteIndex(indices.GetIndex(*it));
        RefreshIndices();
        ListEdited(FIndices);
    };
    TSForeignKeys->OnRemove = [this](const QList<int> &rows) {
        TCForeignKeys &keys = *NewObject->GetForeignKeys();
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            keys.DeleteForeignKey(keys.GetForeignKey(*it));
        RefreshForeignKeys();
        ListEdited(FForeignKeys);
    };

    // Builds a page with a plain list and no edit functions: triggers and referencing keys are
    // shown here but not changed.
    const auto readOnly = [&](QWidget *&listPage, QTreeView *&list, const QString &name, const QString &listName) {
        listPage = new QWidget;
        listPage->setObjectName(name);
        list = new QTreeView(listPage);
        // The list is the model's parent, since setModel does not take ownership.
        list->setModel(new TTextTableModel(list));
        list->setObjectName(listName);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto *layout = new QVBoxLayout(listPage);
        layout->addWidget(list);
        PageControl->addTab(listPage, QString());
    };
    readOnly(TSTriggers, FTriggers, u"TSTriggers"_s, u"FTriggers"_s);
    readOnly(TSReferenced, FReferenced, u"TSReferenced"_s, u"FReferenced"_s);
}

// The upper group describes the partitioning as a whole, the list below it the partitions defined
// one by one. Both belong to the same TCPartitions object of the working copy.
void TDTable::BuildPartitions()
{
    TSPartitions = new QWidget;
    TSPartitions->setObjectName(u"TSPartitions"_s);
    GPartitions = new QGroupBox(TSPartitions);
    auto *form = new QFormLayout(GPartitions);
    FPartitionType = new QComboBox(GPartitions);
    AddRow(form, FLPartitionType, FPartitionType, u"FPartitionType"_s);
    FLinear = new QCheckBox(GPartitions);
    FLinear->setObjectName(u"FLinear"_s);
    form->addRow(QString(), FLinear);
    FPartitionExpr = new QLineEdit(GPartitions);
    AddRow(form, FLPartitionExpr, FPartitionExpr, u"FPartitionExpr"_s);
    FPartitionCount = new QSpinBox(GPartitions);
    // The server's own limit: a loaded count is never cut.
    FPartitionCount->setRange(1, 8192);
    AddRow(form, FLPartitionCount, FPartitionCount, u"FPartitionCount"_s);
    FLPartitions = new QLabel(TSPartitions);
    PartitionsList = new TListPage(Preferences(), 841, false, TSPartitions);
    FPartitions = PartitionsList->List;
    FPartitions->setObjectName(u"FPartitions"_s);
    FLPartitions->setBuddy(FPartitions);
    PartitionsList->OnRemove = [this](const QList<int> &rows) {
        TCPartitions &partitions = *NewObject->Partitions;
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            partitions.DeletePartition(partitions.GetPartition(*it));
        RefreshPartitions();
        ListEdited(FPartitions);
    };
    // Row -1 asks EditPartition for a new partition; a row of the list opens that one.
    PartitionsList->OnCreate = [this] { EditPartition(-1); };
    PartitionsList->OnEdit = [this](int row) { EditPartition(row); };
    auto *layout = new QVBoxLayout(TSPartitions);
    layout->addWidget(GPartitions);
    layout->addWidget(FLPartitions);
    layout->addWidget(PartitionsList);
    PageControl->addTab(TSPartitions, QString());
    // Store takes over the partitioning only if one of these four was touched.
    for (QWidget *control : std::initializer_list<QWidget *>{FPartitionType, FLinear, FPartitionExpr, FPartitionCount})
        Watch(control);
    connect(FPartitionType, &QComboBox::currentIndexChanged, this, [this] {
        // Filling the page also changes this box, and that must not be treated as a choice by the
        // user.
        if (!Loading())
            PartitionTypeChosen();
    });
}

// Builds the maintenance page, whose buttons act through their own click methods and not through
// Store.
void TDTable::BuildExtras()
{
    TSExtras = new QWidget;
    TSExtras->setObjectName(u"TSExtras"_s);
    auto *layout = new QVBoxLayout(TSExtras);
    // Caption and value are given together or not at all. The group for flushing has no value to
    // show and passes null for both.
    const auto group = [&](QGroupBox *&box, QLabel **caption, QLabel **value, QPushButton *&button, const QString &name) {
        box = new QGroupBox(TSExtras);
        auto *form = new QFormLayout(box);
        if (caption) {
            *caption = new QLabel(box);
            *value = new QLabel(box);
            form->addRow(*caption, *value);
        }
        button = new QPushButton(box);
        button->setObjectName(name);
        // Keeps Enter in another field from starting a maintenance operation on the table.
        button->setAutoDefault(false);
        form->addRow(QString(), button);
        layout->addWidget(box);
    };
    group(GOptimize, &FLUnusedSize, &FUnusedSize, FBOptimize, u"FBOptimize"_s);
    group(GCheck, &FLChecked, &FChecked, FBCheck, u"FBCheck"_s);
    group(GFlush, nullptr, nullptr, FBFlush, u"FBFlush"_s);
    connect(FBOptimize, &QPushButton::clicked, this, &TDTable::OptimizeClick);
    connect(FBCheck, &QPushButton::clicked, this, &TDTable::CheckClick);
    connect(FBFlush, &QPushButton::clicked, this, &TDTable::FlushClick);
    layout->addStretch();
    PageControl->addTab(TSExtras, QString());
}

// Sets all texts and can run while the dialog holds values, so it must not disturb a choice. Only
// the partition types need care, as their entries are translated texts.
void TDTable::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(25));
    const auto tab = [this](QWidget *page, const QString &text) { PageControl->setTabText(PageControl->indexOf(page), text); };
    tab(TSTable, p.LoadStr(108));
    tab(TSTables, p.LoadStr(108));
    tab(TSInformations, p.LoadStr(121));
    tab(TSFields, p.LoadStr(253));
    tab(TSIndices, p.LoadStr(458));
    tab(TSForeignKeys, p.LoadStr(459));
    tab(TSTriggers, p.LoadStr(797));
    tab(TSReferenced, p.LoadStr(782));
    tab(TSPartitions, p.LoadStr(830).remove(u'&'));
    tab(TSExtras, p.LoadStr(73).remove(u'&'));
    tab(TSSource, p.LoadStr(198));
    GBasics->setTitle(p.LoadStr(85));
    GTables->setTitle(p.LoadStr(85));
    FLName->setText(Label(p, 35));
    FLEngine->setText(Label(p, 110));
    FLDefaultCharset->setText(Label(p, 682));
    FLCollation->setText(Label(p, 702));
    FLComment->setText(Label(p, 111));
    GRecords->setTitle(p.LoadStr(124));
    GTablesRecords->setTitle(p.LoadStr(124));
    FLAutoIncrement->setText(Label(p, 117));
    FLRowType->setText(Label(p, 129));
    FLTablesCount->setText(Label(p, 617));
    // The field is disabled and cannot take the focus, so its label has no use for a shortcut key.
    FLDatabase->setText(Label(p, 38).remove(u'&'));
    FLTablesEngine->setText(Label(p, 110));
    FLTablesCharset->setText(Label(p, 682));
    FLTablesCollation->setText(Label(p, 702));
    FLTablesRowFormat->setText(Label(p, 129));
    GDates->setTitle(p.LoadStr(122));
    FLCreated->setText(Label(p, 118));
    FLUpdated->setText(Label(p, 119));
    GMemory->setTitle(p.LoadStr(125));
    FLIndexSize->setText(Label(p, 126));
    FLDataSize->setText(Label(p, 127));
    GRecordCount->setTitle(p.LoadStr(170));
    FLRecordCount->setText(Label(p, 116));
    SetHeaders(FFields, p, {35, 69, 71, 72, 73});
    SetHeaders(FIndices, p, {35, 69, 73});
    SetHeaders(FForeignKeys, p, {35, 69, 73});
    SetHeaders(FTriggers, p, {35, 69});
    SetHeaders(FReferenced, p, {35, 69, 73});
    SetHeaders(FPartitions, p, {35, 836, 837, 838, 111});
    for (TListPage *listPage : {TSFields, TSIndices, TSForeignKeys, PartitionsList})
        listPage->Retranslate();
    GPartitions->setTitle(p.LoadStr(85));
    FLPartitionType->setText(Label(p, 110));
    {
        // Clearing and refilling would look like a change of type and could reset the page, so
        // signals are held back.
        const QSignalBlocker blocker(FPartitionType);
        const int chosen = FPartitionType->currentIndex();
        FPartitionType->clear();
        const std::pair<int, TCPartitionType> types[] = {{831, ptHash}, {832, ptKey}, {833, ptRange}, {834, ptList}};
        for (const auto &[number, type] : types)
            FPartitionType->addItem(p.LoadStr(number), int(type));
        // The entries are added in the same order each time, so the old index still means the same
        // type. On the first run it is -1 and stays without a choice.
        FPartitionType->setCurrentIndex(chosen);
    }
    FLinear->setText(p.LoadStr(835));
    FLPartitionExpr->setText(Label(p, 836));
    FLPartitionCount->setText(Label(p, 617));
    FLPartitions->setText(Label(p, 830));
    GOptimize->setTitle(p.LoadStr(171));
    FLUnusedSize->setText(Label(p, 128));
    FBOptimize->setText(p.LoadStr(130));
    GCheck->setTitle(p.LoadStr(172));
    FLChecked->setText(Label(p, 120));
    FBCheck->setText(p.LoadStr(131));
    GFlush->setTitle(p.LoadStr(328));
    FBFlush->setText(p.LoadStr(329));
    TSSource->ApplyPreferences(p);
}

bool TDTable::Execute() { return RunModal(); }

// Null without a database or a connection; the methods here test the result before they use it.
TCConnection *TDTable::DialogConnection() const { return Database ? Database->Connection() : nullptr; }

void TDTable::ShowPage(QWidget *page, bool visible) { PageControl->setTabVisible(PageControl->indexOf(page), visible); }

// Follows the server's rule for table names while the user types: Orders becomes orders.
void TDTable::LowerCaseInput(const QString &text)
{
    TCConnection *connection = DialogConnection();
    if (!connection || !connection->LowerCaseTableNames || text == text.toLower())
        return;
    // setText moves the cursor to the end, which would disturb typing in the middle of a name, so
    // the position is saved and put back.
    const int cursor = FName->cursorPosition();
    FName->setText(text.toLower());
    FName->setCursorPosition(cursor);
}

// The order counts: old state is dropped, the boxes get their entries, then the values are chosen,
// and only then can SetPages judge by the chosen engine. Focus and OK are set at the end.
void TDTable::Load()
{
    TPPreferences &p = Preferences();
    TCConnection *connection = DialogConnection();
    edited_ = false;
    recordCount_ = -1;
    // Left true from an earlier showing, this would let Store take partition fields from a page
    // that was not filled for this table.
    partitionsShown_ = false;
    // The tab handler reads a list only while it has no rows, so rows of the previous table have
    // to go.
    for (QTreeView *list : {FFields, FIndices, FForeignKeys, FTriggers, FReferenced, FPartitions})
        TTextTableModel::Of(list)->Clear();
    TSSource->Reset();
    for (QPushButton *button : {FBOptimize, FBCheck, FBFlush})
        button->setEnabled(true);
    // New and Properties need the sub-editors' own dialogs.
    TSFields->EditorAvailable = DField() != nullptr;
    TSIndices->EditorAvailable = DIndex() != nullptr;
    TSForeignKeys->EditorAvailable = DConstraint() != nullptr;

    if (IsNew && !Several())
        setWindowTitle(p.LoadStr(383));
    else if (Several())
        setWindowTitle(p.LoadStr(107));
    else
        setWindowTitle(p.LoadStr(842, NewObject ? NewObject->Name : QString()));

    FEngine->clear();
    FTablesEngine->clear();
    // The empty entry lets the user leave the engines alone; Store passes it on as an empty name.
    FTablesEngine->addItem(QString());
    if (connection && connection->Engines)
        for (int i = 0; i < connection->Engines->Count(); ++i) {
            FEngine->addItem(connection->Engines->GetEngine(i)->Name);
            FTablesEngine->addItem(connection->Engines->GetEngine(i)->Name);
        }
    // A box selects its first entry by itself when it is filled. Without this a table with no
    // known engine would appear to have the first one.
    FEngine->setCurrentIndex(-1);
    FTablesEngine->setCurrentIndex(-1);
    // Both pairs need their entries before LoadOne or LoadSeveral can choose values in them.
    charsets_->Fill(connection);
    tablesCharsets_->Fill(connection);
    FTablesRowFormat->setCurrentIndex(-1);
    FPartitionType->setCurrentIndex(-1);

    if (Several())
        LoadSeveral();
    else
        LoadOne();

    // Servers up to 4.1.0 (40100) show no character set or collation; captions and boxes are
    // hidden together.
    const bool charsets = connection && connection->ServerVersion > 40100;
    for (QWidget *control : std::initializer_list<QWidget *>{FLDefaultCharset, FDefaultCharset, FLCollation, FCollation,
                                                             FLTablesCharset, FTablesCharset, FLTablesCollation,
                                                             FTablesCollation})
        control->setVisible(charsets);
    // Row format and counter belong to existing tables. Store gives a new table neutral values for
    // both.
    GRecords->setVisible(!IsNew);
    SetPages();
    if (Several()) {
        PageControl->setCurrentWidget(TSTables);
        FTablesEngine->setFocus();
    } else {
        PageControl->setCurrentWidget(TSTable);
        FName->setFocus();
    }
    // If this same working copy was accepted in the last showing, the dialog has been opened again
    // with it. OK is then available at once, so the user can send it again without an extra
    // change. The mark is good for one showing.
    const bool repeated = !Several() && NewObject && NewObject.get() == sentCopy_;
    sentCopy_ = nullptr;
    // A new table can be created with the proposed values as they are, while an existing one needs
    // a change first.
    FBOk->setEnabled((IsNew && !Several()) || repeated);
}

// A setting is shown only where all tables found agree. With one table in InnoDB and another in
// MyISAM the engine stays without a choice, while a character set they share is still selected.
void TDTable::LoadSeveral()
{
    FTablesCount->setText(QString::number(TableNames.size()));
    FDatabase->setText(Database ? Database->Name : QString());
    if (!Database)
        return;
    QString engine, charset, rowType;
    bool sameEngine = true, sameCharset = true, sameRowType = true;
    for (qsizetype i = 0; i < TableNames.size(); ++i) {
        TCBaseTable *table = Database->BaseTableByName(TableNames.at(i));
        // A name the database no longer knows takes no part in the comparison.
        if (!table)
            continue;
        const QString tableEngine = table->Engine ? table->Engine->Name : QString();
        const QString tableCharset = table->GetDefaultCharset();
        const QString tableRowType = table->DBRowTypeStr();
        // The first table sets the values the others are compared with.
        if (i == 0) {
            engine = tableEngine;
            charset = tableCharset;
            rowType = tableRowType;
            continue;
        }
        sameEngine = sameEngine && tableEngine == engine;
        sameCharset = sameCharset && tableCharset.compare(charset, Qt::CaseInsensitive) == 0;
        sameRowType = sameRowType && tableRowType.compare(rowType, Qt::CaseInsensitive) == 0;
    }
    // MatchFixedString finds the whole text without regard to case, so the spelling may differ
    // from the engine list.
    if (sameEngine && !engine.isEmpty())
        FTablesEngine->setCurrentIndex(FTablesEngine->findText(engine, Qt::MatchFixedString));
    // The collations were not compared, so none is passed and only the character set is
    // preselected.
    if (sameCharset && !charset.isEmpty())
        tablesCharsets_->SetValues(charset, QString());
    // A format the list lacks (REDUNDANT, PAGE) leaves it without a choice.
    FTablesRowFormat->setCurrentIndex(sameRowType && !rowType.isEmpty()
                                          ? FTablesRowFormat->findText(rowType, Qt::MatchFixedString)
                                          : 0);
}

// Gives a new table its first content: the user's template if there is one that can be parsed,
// otherwise a single number column as the primary key.
void TDTable::ApplyTemplate()
{
    TCBaseTable &table = *NewObject;
    TCConnection *connection = DialogConnection();
    const QString text = ReadNewTableTemplate(NewTableTemplateFolders());
    if (!text.trimmed().isEmpty()) {
        try {
            if (table.ParseSource(Database, text)) {
                table.SkipRead = true;
                // A template may name no engine; the server's default then fills the gap so that
                // the general page has one to select.
                if (!table.Engine && connection && connection->Engines)
                    table.Engine = connection->Engines->GetDefaultEngine();
                return;
            }
        } catch (const EDatabaseError &error) {
            // One box; the built-in table instead.
            table.Clear(Database);
            // Parsing may have set a name before it failed. Emptied, it makes LoadOne fall back to
            // the default name.
            table.Name.clear();
            table.SkipRead = true;
            if (connection)
                connection->ShowError(error);
        }
    }
    // The built-in column corresponds to Id int(11) NOT NULL AUTO_INCREMENT. An automatic counter
    // has to be part of a key, so the primary index below belongs with it.
    TCBaseTableFields &fields = *table.GetBaseFields();
    TCBaseTableField id(&fields);
    id.Name = connection && connection->LowerCaseTableNames ? u"id"_s : u"Id"_s;
    id.FieldType = mfInt;
    id.Size = 11;
    id.Unsigned = false;
    id.NullAllowed = false;
    id.AutoIncrement = true;
    fields.AddField(id);
    TCIndex primary(table.Indices.get());
    primary.Primary = true;
    TCIndexColumn column(primary.Columns.get());
    // Must point to the field inside the table, not to the local id, which ceases to exist when
    // this method returns.
    column.Field = fields.GetField(0);
    primary.Columns->AddColumn(column);
    table.Indices->AddIndex(primary);
}

// Fills the general page from the working copy. The lists are left to their tabs.
void TDTable::LoadOne()
{
    if (!NewObject)
        return;
    TCBaseTable &table = *NewObject;
    TCConnection *connection = DialogConnection();
    QString name = table.Name;
    // Only a new table that has no name yet gets the template. A copy that comes back after an
    // earlier OK already has one, so its content is not overwritten.
    if (IsNew && name.isEmpty()) {
        ApplyTemplate();
        name = table.Name.isEmpty() ? Preferences().LoadStr(114) : table.Name;
        // Done before the search for a free name, so that the names tried have the form the server
        // will use.
        if (connection && connection->LowerCaseTableNames)
            name = name.toLower();
        // The function tells whether a candidate is taken; without a database each name counts as
        // free.
        name = FreeName(name, [this](const QString &candidate) { return Database && Database->TableByName(candidate); });
    }
    // Never cut below what was loaded.
    FName->setMaxLength(qMax(NameLimit, int(name.size())));
    FName->setText(name);
    FEngine->setCurrentIndex(table.Engine ? FEngine->findText(table.Engine->Name, Qt::MatchFixedString) : -1);
    charsets_->SetValues(table.GetDefaultCharset(), table.Collation);
    QString comment;
    // The field has a single line, so the comment is converted for it. Store uses the matching
    // function, with the old comment at hand, for the way back.
    SQLSingleLine(table.Comment, comment);
    // A loaded comment of 3000 characters raises the limit to 3000; a shorter one leaves it at
    // 2048.
    FComment->setMaxLength(qMax(CommentLimit, int(comment.size())));
    FComment->setText(comment);
    // A format missing from the list leaves the box empty, and Store then keeps the table's value.
    SelectData(FRowType, int(table.RowType));
    FAutoIncrement->SetUnsignedValue(table.AutoIncrement);
    // A value of 0 means there is no counter to change, so label and field are hidden.
    FLAutoIncrement->setVisible(table.AutoIncrement > 0);
    FAutoIncrement->setVisible(table.AutoIncrement > 0);
}

// Collects the facts and leaves the decision to TablePages. It runs after loading and again after
// an edit, since both can change the answer.
void TDTable::SetPages()
{
    TCConnection *connection = DialogConnection();
    TTablePagesInput input;
    input.several = Several();
    input.isNew = IsNew;
    // This is the engine chosen in the box, while the next one is that of the working copy. They
    // differ between the user's choice and Store, and TablePages gets both.
    TCEngine *engine = connection ? connection->EngineByName(FEngine->currentText().trimmed()) : nullptr;
    input.engineInnoDB = engine && engine->IsInnoDB();
    input.storedEngineInnoDB = !Several() && NewObject && NewObject->Engine
                               && NewObject->Engine->Name.compare(u"InnoDB"_s, Qt::CaseInsensitive) == 0;
    input.hasTriggerList = Database && Database->Triggers;
    // Needs an existing partitioning as well as a server version that supports it.
    input.partitioned = !Several() && NewObject && NewObject->Partitions && NewObject->Partitions->IsPartitioned()
                        && connection && TCBaseTable::ServerPartitions(connection->ServerVersion);
    input.edited = edited_;
    const TTablePages pages = TablePages(input);
    ShowPage(TSTable, pages.general);
    ShowPage(TSTables, pages.generalSeveral);
    ShowPage(TSInformations, pages.informations);
    ShowPage(TSFields, pages.fields);
    ShowPage(TSIndices, pages.indices);
    ShowPage(TSForeignKeys, pages.foreignKeys);
    ShowPage(TSTriggers, pages.triggers);
    ShowPage(TSReferenced, pages.referenced);
    ShowPage(TSPartitions, pages.partitions);
    ShowPage(TSExtras, pages.extras);
    ShowPage(TSSource, pages.source);
}

// For several tables a change to one of the listed settings is enough. For one table the name
// decides: it is checked against the rules in TableNameAllowed.
bool TDTable::OkAllowed()
{
    if (Several())
        return Touched(FTablesEngine) || Touched(FTablesCharset) || Touched(FTablesRowFormat);
    TTableNameInput input;
    input.name = FName->text().trimmed();
    input.isNew = IsNew;
    // An existing table finds its own name in the database; passing it along keeps that from
    // counting as taken.
    input.ownName = NewObject && !IsNew ? NewObject->Name : QString();
    TCConnection *connection = DialogConnection();
    input.lowerCaseNames = connection && connection->LowerCaseTableNames;
    // Only the name typed is looked up: the list is not copied for each key.
    if (Database && !input.name.isEmpty())
        if (TCTable *table = Database->TableByName(input.name))
            input.takenNames.append(table->Name);
    return TableNameAllowed(input);
}

// From the first edit on, the working copy may differ from the table on the server. TablePages is
// told so and can change which pages are offered.
void TDTable::AfterCheck()
{
    edited_ = true;
    SetPages();
}

// A list has no input signal for Watch to follow, so its change is reported by hand and then
// counts like a change in a field.
void TDTable::ListEdited(QWidget *list)
{
    Touch(list);
}

// Writes the fields and nothing else; fields, indices and keys are already in the working copy.
// Existing tables get touched values only.
void TDTable::Store()
{
    TCConnection *connection = DialogConnection();
    if (Several()) {
        // An empty text means that the tables keep what they have. Character set and collation
        // depend on each other, so touching either one hands over both.
        Charset = Touched(FTablesCharset) || Touched(FTablesCollation) ? tablesCharsets_->Charset() : QString();
        Collation = Touched(FTablesCharset) || Touched(FTablesCollation) ? tablesCharsets_->Collation() : QString();
        Engine = Touched(FTablesEngine) ? FTablesEngine->currentText().trimmed() : QString();
        // An untouched box, one without a choice and the empty entry all end as rfUnknown, which
        // stands for no change.
        RowType = Touched(FTablesRowFormat) && FTablesRowFormat->currentIndex() >= 0
                      ? TCRowType(FTablesRowFormat->currentData().toInt())
                      : rfUnknown;
        return;
    }
    if (!NewObject)
        return;
    TCBaseTable &table = *NewObject;
    // In a new table the proposed values count too, although the user touched none of them.
    const bool all = IsNew;
    if (all || Touched(FName))
        table.Name = FName->text().trimmed();
    // Without a choice in the box the engine already in the working copy stays.
    if ((all || Touched(FEngine)) && connection && FEngine->currentIndex() >= 0)
        table.Engine = connection->EngineByName(FEngine->currentText().trimmed());
    if (all || Touched(FDefaultCharset) || Touched(FCollation)) {
        // The collation is written second, so the one chosen in its box is what remains.
        table.SetDefaultCharset(charsets_->Charset());
        table.Collation = charsets_->Collation();
    }
    if (all || Touched(FComment))
        table.Comment = SQLSingleLineEdit(table.Comment, FComment->text());
    if (all) {
        // These fields are hidden for a new table, so values brought in by a template are reset
        // instead of being applied unseen.
        table.RowType = rfUnknown;
        table.AutoIncrement = 0;
    } else {
        if (Touched(FRowType) && FRowType->currentIndex() >= 0)
            table.RowType = TCRowType(FRowType->currentData().toInt());
        if (Touched(FAutoIncrement))
            if (const std::optional<quint64> value = FAutoIncrement->UnsignedValue())
                table.AutoIncrement = *value;
    }
    // The partitioning only when its page was shown and the user changed it there.
    TCPartitions *partitions = table.Partitions.get();
    // All conditions must hold. A definition kept as raw text is left alone, since these fields do
    // not describe it, and so is one whose page was not opened or not changed.
    if (partitionsShown_ && partitions && partitions->Raw.isEmpty()
        && (Touched(FPartitionType) || Touched(FLinear) || Touched(FPartitionExpr) || Touched(FPartitionCount))
        && FPartitionType->currentIndex() >= 0) {
        partitions->PartitionType = TCPartitionType(FPartitionType->currentData().toInt());
        // A mark left in a disabled box does not count, as the chosen type has no use for it.
        partitions->Linear = FLinear->isEnabled() && FLinear->isChecked();
        partitions->Expression = FPartitionExpr->text().trimmed();
        // The list shows what stays of the partitions defined one by one.
        if (!RowCount(FPartitions))
            while (partitions->PartitionObjectCount())
                partitions->DeletePartition(partitions->GetPartition(partitions->PartitionObjectCount() - 1));
        // The number applies only without individually defined partitions: an empty list and a
        // count of 8 give 8, while three listed partitions speak for themselves.
        if (!partitions->PartitionObjectCount())
            partitions->PartitionsNumber = FPartitionCount->value();
    }
}

// Remembers an accepted working copy, so that Load can recognise it if the dialog is opened with
// it again. A cancelled one is not remembered.
void TDTable::Finish(bool accepted)
{
    if (accepted && !Several())
        sentCopy_ = NewObject.get();
    // The rows describe a working copy that passes to the caller now; the next showing reads them
    // afresh.
    for (QTreeView *list : {FFields, FIndices, FForeignKeys})
        TTextTableModel::Of(list)->Clear();
    // These two pages have no branch in the tab handler, so switching to them does not refill the
    // lists just emptied.
    PageControl->setCurrentWidget(Several() ? TSTables : TSTable);
}

// ---------------------------------------------------------------------------------------------
// The partition editor

TDPartition *TDTable::PartitionEditor()
{
    // Created on first use and kept. The dialog is its parent and deletes it.
    if (!partitionEditor_)
        partitionEditor_ = new TDPartition(Preferences(), this);
    return partitionEditor_;
}

// A negative row means a new partition. The sub-editor gets a copy, so the table's partition
// changes only after OK.
void TDTable::EditPartition(int row)
{
    TCPartitions *partitions = NewObject ? NewObject->Partitions.get() : nullptr;
    if (!partitions)
        return;
    TCPartition *partition = row >= 0 ? partitions->GetPartition(row) : nullptr;
    auto copy = std::make_unique<TCPartition>(NewObject.get());
    if (partition)
        copy->Assign(*partition);
    TDPartition *editor = PartitionEditor();
    if (!RunPartEditor(static_cast<TObjectDialog<TCPartition> *>(editor), !partition, NewObject.get(), Database,
                       std::move(copy)))
        return;
    // An existing partition is overwritten in place and keeps its position; a new one is added to
    // the list.
    if (partition)
        partition->Assign(*editor->NewObject);
    else
        partitions->AddPartition(*editor->NewObject);
    RefreshPartitions();
    // Reading the rows again does not count as a change, so the edit is reported separately.
    ListEdited(FPartitions);
}

} // namespace vx
