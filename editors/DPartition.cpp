/*
 * Edits one partition in a modal dialog. Load copies the partition into the fields, OkAllowed
 * first rejects unreadable row limits and then passes name and expression to PartitionOkAllowed,
 * and Store writes the fields back to the same object. Empty row limits stand for a negative value
 * in the partition, and the comment is converted to a single line for display and back on storing.
 */
#include "editors/DPartition.h"

#include "access/SQLUtils.h"
#include "editors/ObjectDialogRules.h"
#include "editors/OptionalIntEdit.h"
#include "model/Engines.h"
#include "model/Partitions.h"
#include "settings/Preferences.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// A partition comment, as the server takes it.
constexpr int CommentLimit = 1024;
// MySQL accepts partition names of up to 64 characters.
constexpr int NameLimit = 64;

} // namespace

TDPartition::TDPartition(TPPreferences &preferences, QWidget *parent) : TEditorDialog(preferences, parent, nullptr)
{
    setObjectName(u"DPartition"_s);
    GBasics = new QGroupBox(this);
    auto *form = new QFormLayout(GBasics);
    // Takes the label pointer by reference because it creates the label and sets the member. The
    // field must already exist, as it becomes the label's buddy.
    const auto row = [&](QLabel *&label, QWidget *field, const QString &name) {
        field->setObjectName(name);
        label = new QLabel(GBasics);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    FName = new QLineEdit(GBasics);
    FName->setMaxLength(NameLimit);
    row(FLName, FName, u"FName"_s);
    FEngine = new QComboBox(GBasics);
    // The box is not enabled again anywhere in this class, which is why it is absent from the
    // watched controls below.
    FEngine->setEnabled(false);
    row(FLEngine, FEngine, u"FEngine"_s);
    FExpression = new QLineEdit(GBasics);
    row(FLExpression, FExpression, u"FExpression"_s);
    FMinRows = new TOptionalIntEdit(GBasics);
    row(FLMinRows, FMinRows, u"FMinRows"_s);
    FMaxRows = new TOptionalIntEdit(GBasics);
    row(FLMaxRows, FMaxRows, u"FMaxRows"_s);
    FComment = new QLineEdit(GBasics);
    row(FLComment, FComment, u"FComment"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GBasics);
    AddButtons(layout);
    FBHelp->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FExpression, FMinRows, FMaxRows, FComment})
        Watch(control);
    SetDesignSize(360, 260);
    CMChangePreferences();
}

void TDPartition::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    GBasics->setTitle(p.LoadStr(85));
    FLName->setText(p.LoadStr(35) + u':');
    FLEngine->setText(p.LoadStr(110) + u':');
    FLExpression->setText(p.LoadStr(836) + u':');
    // Removing the ampersand leaves these two labels without a keyboard shortcut. Unlike the
    // others they get no colon added.
    FLMinRows->setText(p.LoadStr(837).remove(u'&'));
    FLMaxRows->setText(p.LoadStr(838).remove(u'&'));
    FLComment->setText(p.LoadStr(111) + u':');
}

// Without a partition the dialog does not open and the result is false; Load, OkAllowed and Store
// all use NewObject without a test.
bool TDPartition::Execute() { return NewObject && RunModal(); }

void TDPartition::Load()
{
    TPPreferences &p = Preferences();
    TCPartition &partition = *NewObject;
    setWindowTitle(IsNew ? p.LoadStr(839) : p.LoadStr(842, partition.Name));
    FEngine->clear();
    TCConnection *connection = Table && Table->Database ? Table->Database->Connection() : nullptr;
    // With a list of engines, the partition's engine is selected regardless of case, so innodb
    // finds InnoDB, and an unknown name selects nothing. Without a list the box is made editable,
    // because only then can it show a text that is not among its items.
    if (connection && connection->Engines && connection->Engines->Count() > 0) {
        FEngine->setEditable(false);
        for (int i = 0; i < connection->Engines->Count(); ++i)
            FEngine->addItem(connection->Engines->GetEngine(i)->Name);
        FEngine->setCurrentIndex(FEngine->findText(partition.Engine, Qt::MatchFixedString));
    } else {
        FEngine->setEditable(true);
        FEngine->setEditText(partition.Engine);
    }
    FName->setText(partition.Name);
    FExpression->setText(partition.ValuesExpr);
    // Any negative number means no limit is set and gives an empty field, whereas 0 is a real
    // value and is shown.
    FMinRows->SetValue(partition.MinRows >= 0 ? std::optional<qint64>(partition.MinRows) : std::nullopt);
    FMaxRows->SetValue(partition.MaxRows >= 0 ? std::optional<qint64>(partition.MaxRows) : std::nullopt);
    QString comment;
    SQLSingleLine(partition.Comment, comment);
    // A longer loaded comment is shown whole.
    FComment->setMaxLength(qMax<int>(CommentLimit, int(comment.size())));
    // The maximum length has to be raised before this, because QLineEdit cuts a text that exceeds
    // it.
    FComment->setText(comment);
    FBOk->setEnabled(false);
    FName->setFocus();
}

bool TDPartition::OkAllowed()
{
    // Both fields are read before deciding. A field that does not hold a valid value blocks OK
    // whatever the name and expression are.
    bool minValid = false, maxValid = false;
    FMinRows->Value(&minValid);
    FMaxRows->Value(&maxValid);
    if (!minValid || !maxValid)
        return false;
    TPartitionInput input;
    input.name = FName->text().trimmed();
    input.expression = FExpression->text().trimmed();
    // The names collected below are not filtered, so the name of an existing partition goes along
    // to tell it from the others. A new one has no name of its own yet.
    input.ownName = IsNew ? QString() : NewObject->Name;
    TCConnection *connection = Table && Table->Database ? Table->Database->Connection() : nullptr;
    input.lowerCaseNames = connection && connection->LowerCaseTableNames;
    if (Table && Table->Partitions)
        for (int i = 0; i < Table->Partitions->PartitionObjectCount(); ++i)
            input.takenNames.append(Table->Partitions->GetPartition(i)->Name);
    return PartitionOkAllowed(input);
}

// Writes all editable values without asking which were touched, so each value must survive the way
// through its field unchanged.
void TDPartition::Store()
{
    TCPartition &partition = *NewObject;
    partition.Name = FName->text().trimmed();
    // The engine is shown, never chosen here: it stays as it was.
    partition.ValuesExpr = FExpression->text().trimmed();
    // An empty field becomes -1, which Load turns into an empty field again.
    partition.MinRows = FMinRows->Value().value_or(-1);
    partition.MaxRows = FMaxRows->Value().value_or(-1);
    // The former comment is passed along with the edited line because the field held only its
    // single-line form.
    partition.Comment = SQLSingleLineEdit(partition.Comment, FComment->text());
}

} // namespace vx
