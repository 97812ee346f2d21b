/*
 * Fills the pages of the table designer from NewObject, the working copy, or from the stored
 * tables in TableNames when several are edited together. The Refresh methods rebuild their lists
 * from scratch: row texts go to the TTextTableModel behind a tree view, and the field, index and
 * foreign key lists then get their selection back by caption. The partition methods form a chain
 * in which RefreshPartitions calls PartitionTypeChosen, which calls PartitionListChanged, and the
 * last one settles which controls are enabled. ShowInformations keeps the row count in
 * recordCount_, where a negative value means not counted yet.
 */
#include "editors/DTable.h"

// The table editor's pages as they show the working copy: the figures of the information and
// extras pages and the lists of fields, indices, foreign keys, triggers and partitions.

#include "editors/DPartition.h"
#include "editors/ListPage.h"
#include "editors/OptionalIntEdit.h"
#include "editors/TableDialogRules.h"
#include "model/Database.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/IndexColumns.h"
#include "model/Tables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"
#include "settings/forms/UIFunctions.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/TextTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Image numbers of the shared small images, which also tell a row's kind.
constexpr int FieldImage = 27, KeyImage = 26, ForeignKeyImage = 28, TriggerImage = 78, PartitionImage = 25;

// Shows rows whose texts are made in advance: the short lists.
void ShowRows(QTreeView *list, int image, QList<QStringList> rows)
{
    TTextTableModel *model = TTextTableModel::Of(list);
    model->SetIcon(SmallImages().Icon(image));
    // The count is taken before the rows move into the lambda. Read inside the Reset call, it
    // could come from a list already emptied, since the order in which arguments are evaluated is
    // not fixed.
    const int count = int(rows.size());
    // The lambda owns the rows, so they live as long as the model keeps it. A row may hold fewer
    // texts than the list has columns, because value() yields an empty string for a missing one.
    model->Reset(count, [rows = std::move(rows)](int row, int column) { return rows.at(row).value(column); });
}

// Names the action together with its event, so faCascade with onDelete gives "cascade on delete".
// RESTRICT gives an empty text, which the caller leaves out.
QString ForeignKeyActionText(TCForeignKeyAction action, bool onDelete)
{
    const QString on = onDelete ? u" on delete"_s : u" on update"_s;
    switch (action) {
    case faCascade: return u"cascade"_s + on;
    case faSetNull: return u"set null"_s + on;
    case faSetDefault: return u"set default"_s + on;
    case faNoAction: return u"no action"_s + on;
    case faRestrict: break;
    }
    return {};
}

// Joins the delete and update actions, in that order. A key with CASCADE on delete and SET NULL on
// update gives "cascade on delete, set null on update", and one with RESTRICT for both gives an
// empty string.
QString ForeignKeyExtras(const TCForeignKey &key)
{
    QStringList texts;
    for (const QString &text : {ForeignKeyActionText(key.OnDelete, true), ForeignKeyActionText(key.OnUpdate, false)})
        if (!text.isEmpty())
            texts.append(text);
    return texts.join(u", "_s);
}

// Prints the number as passed, without dividing it: 2048 reads 2,048 KB under an English locale.
QString SizeText(qint64 kib) { return QLocale::system().toString(kib) + u" KB"_s; }
QString TimeText(const QDateTime &time)
{
    return time.isValid() ? QLocale::system().toString(time, QLocale::ShortFormat) : u"???"_s;
}

} // namespace


void TDTable::ShowInformations()
{
    const auto unknown = {FCreated, FUpdated, FIndexSize, FDataSize, FRecordCount};
    for (QLabel *label : unknown)
        label->setText(u"???"_s);
    if (!Database)
        return;
    if (Several()) {
        // For several tables the page shows the earliest creation, the latest update and the sums
        // of the sizes.
        QDateTime created, updated;
        bool createdKnown = true;
        qint64 index = 0, data = 0;
        // Rows are counted only while recordCount_ is negative. It is set to 0 before the loop
        // because a sum started at -1 would come out one too low.
        const bool count = recordCount_ < 0;
        if (count)
            recordCount_ = 0;
        for (const QString &name : TableNames) {
            TCBaseTable *table = Database->BaseTableByName(name);
            if (!table)
                continue;
            // One table without a creation time makes the whole date unknown, as the earliest of
            // the others might not be the earliest of all. A missing update time is merely skipped
            // further down.
            createdKnown = createdKnown && table->Created.isValid();
            if (table->Created.isValid() && (!created.isValid() || table->Created < created))
                created = table->Created;
            if (table->Updated.isValid() && (!updated.isValid() || table->Updated > updated))
                updated = table->Updated;
            index += table->IndexSize;
            data += table->DataSize;
            // A negative count adds nothing instead of lowering the sum: counts of 10, -1 and 5
            // give 15.
            if (count)
                recordCount_ += qMax<qint64>(0, table->CountRecords());
        }
        FCreated->setText(createdKnown ? TimeText(created) : u"???"_s);
        FUpdated->setText(TimeText(updated));
        FIndexSize->setText(SizeText(index));
        FDataSize->setText(SizeText(data));
    } else if (NewObject) {
        FCreated->setText(TimeText(NewObject->Created));
        FUpdated->setText(TimeText(NewObject->Updated));
        FIndexSize->setText(SizeText(NewObject->IndexSize));
        FDataSize->setText(SizeText(NewObject->DataSize));
        if (recordCount_ < 0)
            if (TCBaseTable *stored = Database->BaseTableByName(NewObject->Name))
                recordCount_ = stored->CountRecords();
    }
    if (recordCount_ >= 0)
        FRecordCount->setText(QLocale::system().toString(recordCount_));
}

// Runs again after the optimize and check buttons, which first copy the fresh figures of the
// stored table into NewObject. Without that copy the page of a single table would go on showing
// the old values.
void TDTable::ShowExtras()
{
    FUnusedSize->setText(u"???"_s);
    FChecked->setText(u"???"_s);
    if (!Database)
        return;
    if (Several()) {
        qint64 unused = 0;
        QDateTime checked;
        bool checkedKnown = true;
        for (const QString &name : TableNames)
            if (TCBaseTable *table = Database->BaseTableByName(name)) {
                unused += table->DataFree;
                checkedKnown = checkedKnown && table->Checked.isValid();
                if (table->Checked.isValid() && (!checked.isValid() || table->Checked < checked))
                    checked = table->Checked;
            }
        FUnusedSize->setText(SizeText(unused));
        FChecked->setText(checkedKnown ? TimeText(checked) : u"???"_s);
    } else if (NewObject) {
        FUnusedSize->setText(SizeText(NewObject->DataFree));
        FChecked->setText(TimeText(NewObject->Checked));
    }
}

void TDTable::RefreshFields()
{
    // The selection is remembered by its caption and read before the reset, because row numbers
    // can shift when a field is added, moved or dropped.
    const QString selected = TSFields->SelectedCaption();
    // The index list is emptied along with the fields and stays so until RefreshIndices runs,
    // which therefore has to come after this method.
    TTextTableModel::Of(FIndices)->Clear();
    if (!NewObject) {
        TSFields->Rows->Clear();
        return;
    }
    TPPreferences &p = Preferences();
    // These texts are captured by value in the lambda below, so a change of language reaches the
    // cells only when the fields are listed again.
    const QString null = u'<' + p.LoadStr(71) + u'>', yes = p.LoadStr(74), no = p.LoadStr(75);
    TSFields->Rows->SetIcon(SmallImages().Icon(FieldImage));
    // A table may have thousands of columns: the texts are read from the working copy when
    // they are shown. Every change of its fields lists them anew.
    TSFields->Rows->Reset(NewObject->GetFields()->GetCount(), [this, null, yes, no](int row, int column) {
        // The lambda outlives this call, and the working copy can be gone or have fewer fields by
        // the time a cell is drawn. Both are checked on each read, and a row past the end yields
        // an empty text.
        const TCFields *fields = NewObject ? NewObject->GetFields() : nullptr;
        if (!fields || row >= fields->GetCount())
            return QString();
        const TCField *field = fields->GetField(row);
        switch (column) {
        case 0: return field->Name;
        case 1: return field->DBTypeStr();
        case 2: return field->NullAllowed ? yes : no;
        case 3:
            if (field->AutoIncrement || field->Default.isEmpty())
                return QString();
            // A default of the bare word NULL, in upper or lower case, shows the marker in angle
            // brackets. Any other default is unescaped for display, and an empty one has already
            // been left blank above.
            return field->Default.compare(u"NULL"_s, Qt::CaseInsensitive) != 0 ? field->UnescapeValue(field->Default)
                                                                                 : null;
        case 4: return field->AutoIncrement ? u"auto_increment"_s : QString();
        }
        return QString();
    });
    TSFields->SelectCaption(selected);
    TSFields->UpdateActions();
}

void TDTable::RefreshIndices()
{
    const QString selected = TSIndices->SelectedCaption();
    QList<QStringList> rows;
    // Without a working copy or its indices the loop does not run, and ShowRows then empties the
    // list.
    const TCIndices *indices = NewObject ? NewObject->Indices.get() : nullptr;
    for (int i = 0; indices && i < indices->GetCount(); ++i) {
        const TCIndex *key = indices->GetIndex(i);
        QStringList columns;
        for (int c = 0; c < key->Columns->GetCount(); ++c)
            columns.append(key->Columns->GetColumn(c)->FieldName());
        // An index over a and b shows its columns as a,b. The kind column holds one word at most:
        // unique is tested first, then fulltext, and a plain index leaves it blank.
        rows.append({key->GetCaption(), columns.join(u','),
                     key->Unique ? u"unique"_s : key->Fulltext ? u"fulltext"_s : QString()});
    }
    ShowRows(FIndices, KeyImage, std::move(rows));
    TSIndices->SelectCaption(selected);
    TSIndices->UpdateActions();
}

void TDTable::RefreshForeignKeys()
{
    const QString selected = TSForeignKeys->SelectedCaption();
    QList<QStringList> rows;
    // A null list skips the loop, so the page is emptied rather than left with the keys of an
    // earlier table.
    TCForeignKeys *keys = NewObject ? NewObject->GetForeignKeys() : nullptr;
    for (int i = 0; keys && i < keys->GetCount(); ++i) {
        const TCForeignKey *key = keys->GetForeignKey(i);
        rows.append({key->Name, key->GetCaption(), ForeignKeyExtras(*key)});
    }
    ShowRows(FForeignKeys, ForeignKeyImage, std::move(rows));
    TSForeignKeys->SelectCaption(selected);
    TSForeignKeys->UpdateActions();
}

void TDTable::RefreshTriggers()
{
    QList<QStringList> rows;
    if (Database && Database->Triggers && NewObject) {
        TCTriggers &triggers = *Database->Triggers;
        for (int i = 0; i < triggers.Count(); ++i) {
            const TCTrigger *trigger = triggers.GetTrigger(i);
            // The database keeps its triggers in one list, so those of other tables are filtered
            // out by an exact, case-sensitive comparison of the table name.
            if (trigger->TableName != NewObject->Name)
                continue;
            // Whatever is neither insert nor update reads as delete. With the timing in front, a
            // row says for example "before insert".
            const QString event = trigger->Event == teInsert   ? u"insert"_s
                                  : trigger->Event == teUpdate ? u"update"_s
                                                               : u"delete"_s;
            rows.append({trigger->Name, (trigger->Timing == tmBefore ? u"before "_s : u"after "_s) + event});
        }
    }
    ShowRows(FTriggers, TriggerImage, std::move(rows));
}

void TDTable::RefreshReferenced()
{
    // Cleared before the checks, so each early return leaves an empty page and not the references
    // to another table.
    TTextTableModel::Of(FReferenced)->Clear();
    if (!Database || !Database->Tables || !NewObject || IsNew)
        return;
    // The definitions of every table: when they cannot be read, the page stays empty.
    if (!Database->Tables->ReadSources(nullptr))
        return;
    QList<QStringList> rows;
    const QString own = NewObject->Name;
    TCTables &tables = *Database->Tables;
    for (int t = 0; t < tables.GetCount(); ++t) {
        // The cast yields null for entries that are not base tables, and these are skipped. So is
        // the table itself, which keeps its self-references off this page.
        auto *other = dynamic_cast<TCBaseTable *>(tables.GetTable(t));
        if (!other || other->Name == own)
            continue;
        TCForeignKeys &keys = *other->GetForeignKeys();
        for (int k = 0; k < keys.GetCount(); ++k) {
            const TCForeignKey *key = keys.GetForeignKey(k);
            // An empty parent database name stands for the database of the table that holds the
            // key. A key that names another database points to a different table, even if the
            // table name matches.
            const bool here = key->ParentTableName == own
                              && (key->ParentDatabaseName.isEmpty() || key->ParentDatabaseName == Database->Name);
            if (!here)
                continue;
            // Parentheses appear only for keys over more than one column: orders.customer -> id,
            // but orders.(a, b) -> (x, y). The number of child columns decides for both sides.
            const bool several = key->FieldNames.size() > 1;
            const auto names = [several](const QStringList &list) {
                const QString joined = list.join(u", "_s);
                return several ? u'(' + joined + u')' : joined;
            };
            rows.append({other->Name + u'.' + key->Name,
                         other->Name + u'.' + names(key->FieldNames) + u" -> "_s + names(key->ParentFieldNames),
                         ForeignKeyExtras(*key)});
        }
    }
    ShowRows(FReferenced, ForeignKeyImage, std::move(rows));
}

void TDTable::RefreshPartitions()
{
    TTextTableModel::Of(FPartitions)->Clear();
    TCPartitions *partitions = NewObject ? NewObject->Partitions.get() : nullptr;
    if (!partitions)
        return;
    partitionsShown_ = true;
    {
        TQuiet quiet(*this);
        // The type is set before the expression, the count and the rows, because
        // PartitionTypeChosen can clear the expression and the list. In the reverse order the
        // loaded values could be lost.
        FPartitionType->setCurrentIndex(FPartitionType->findData(int(partitions->PartitionType)));
        PartitionTypeChosen();
        FLinear->setChecked(partitions->Linear);
        FPartitionExpr->setText(partitions->Expression);
        // The spin box starts at 1 even when there are no partitions. It goes by GetCount and not
        // by the rows below, since HASH and KEY partitions can have a count without being listed.
        FPartitionCount->setValue(qMax(1, partitions->GetCount()));
        QList<QStringList> rows;
        for (int i = 0; i < partitions->PartitionObjectCount(); ++i) {
            const TCPartition *partition = partitions->GetPartition(i);
            // A negative row limit means none was given and shows as blank, while a limit of 0 is
            // shown as 0.
            rows.append({partition->Name, partition->ValuesExpr,
                         partition->MinRows >= 0 ? QString::number(partition->MinRows) : QString(),
                         partition->MaxRows >= 0 ? QString::number(partition->MaxRows) : QString(), partition->Comment});
        }
        ShowRows(FPartitions, PartitionImage, std::move(rows));
    }
    // Called again although PartitionTypeChosen already did so, because at that moment the list
    // was still empty and the controls were set for a table without defined partitions.
    PartitionListChanged();
    PartitionsList->UpdateActions();
}

void TDTable::PartitionTypeChosen()
{
    const auto type = TCPartitionType(FPartitionType->currentData().toInt());
    const bool hashOrKey = type == ptHash || type == ptKey;
    // LINEAR exists only for HASH and KEY, so the box is disabled for the other types. Its check
    // mark is left as it is.
    FLinear->setEnabled(hashOrKey);
    if (!Loading()) {
        // A new kind of partitioning starts from nothing.
        FPartitionExpr->clear();
        TTextTableModel::Of(FPartitions)->Clear();
    }
    // HASH and KEY partitions are counted, never defined one by one.
    PartitionsList->setEnabled(!hashOrKey);
    FLPartitions->setEnabled(!hashOrKey);
    // This has to come last: for a partitioning kept as text it disables FLinear and the list
    // again, which the lines above may just have enabled.
    PartitionListChanged();
}

void TDTable::PartitionListChanged()
{
    const int rows = FPartitions->model()->rowCount();
    // Defined partitions dictate the count, so three rows set it to 3. An empty list leaves the
    // number in the box alone.
    if (rows) {
        TQuiet quiet(*this);
        FPartitionCount->setValue(rows);
    }
    // Defined partitions fix the kind, the expression and the count; a partitioning kept as
    // text is not edited at all.
    const bool raw = NewObject && NewObject->Partitions && !NewObject->Partitions->Raw.isEmpty();
    for (QWidget *control : std::initializer_list<QWidget *>{FLPartitionType, FPartitionType, FLPartitionExpr,
                                                             FPartitionExpr, FLPartitionCount, FPartitionCount})
        control->setEnabled(!rows && !raw);
    // These two are only ever switched off here. Enabling them again is the work of
    // PartitionTypeChosen, so after leaving a partitioning kept as text that method must run.
    if (raw) {
        FLinear->setEnabled(false);
        PartitionsList->setEnabled(false);
    }
}

QString TDTable::SourceText()
{
    if (!Database)
        return {};
    if (Several()) {
        QStringList texts;
        for (const QString &name : TableNames)
            if (TCBaseTable *table = Database->BaseTableByName(name))
                texts.append(table->GetSourceText() + u'\n');
        return texts.join(u'\n');
    }
    if (!NewObject)
        return {};
    // The stored definition is preferred, so the source page does not follow unsaved edits. The
    // working copy supplies the text only when the database has no table of that name.
    TCBaseTable *stored = Database->BaseTableByName(NewObject->Name);
    const QString text = stored ? stored->GetSourceText() : NewObject->GetSourceText();
    return text.isEmpty() ? QString() : text + u'\n';
}

} // namespace vx
