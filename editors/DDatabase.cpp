/*
 * Builds the tabbed dialog once and leaves it to Load to fill the controls from the working copy
 * in NewObject. OkAllowed judges the typed name against the connection's databases, and Store
 * writes name, character set and collation back. The character set and collation boxes are driven
 * as a pair by charsets_. Creation time, update time and size are read when their page is opened,
 * not in Load. NewObject and Connection must be set before Execute, because Load and OkAllowed use
 * them unchecked.
 */
#include "editors/DDatabase.h"

#include "editors/CharsetCollationPair.h"
#include "editors/DropDownComboBox.h"
#include "editors/EditorParts.h"
#include "editors/NewName.h"
#include "editors/ObjectDialogRules.h"
#include "editors/SourcePage.h"
#include "editors/TableDialogRules.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int NameLimit = 64;

QString TimeText(const QDateTime &time)
{
    return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : u"???"_s;
}

} // namespace

TDDatabase::TDDatabase(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Database.get())
{
    setObjectName(u"DDatabase"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    QFormLayout *form = AddGroupForm(TSBasics, GBasics);
    FName = new QLineEdit(GBasics);
    FName->setMaxLength(NameLimit);
    AddFormRow(form, FLName, FName, u"FName"_s);
    FDefaultCharset = new QComboBox(GBasics);
    AddFormRow(form, FLDefaultCharset, FDefaultCharset, u"FDefaultCharset"_s);
    FCollation = new TDropDownComboBox(GBasics);
    AddFormRow(form, FLCollation, FCollation, u"FCollation"_s);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GBasics);
    basics->addStretch();

    TSInformations = AddPage(PageControl, u"TSInformations"_s);
    auto *informations = new QVBoxLayout(TSInformations);
    AddValueGroup(informations, GDates, {{&FLCreated, &FCreated, u"FCreated"_s}, {&FLUpdated, &FUpdated, u"FUpdated"_s}});
    AddValueGroup(informations, GSize, {{&FLSize, &FSize, u"FSize"_s}});
    informations->addStretch();

    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // Looks up NewObject on each call, so the page follows the object of the current run. An empty
    // source stays empty rather than becoming a lone line break.
    TSSource->Text = [this] {
        const QString text = NewObject ? NewObject->GetSourceText() : QString();
        return text.isEmpty() ? QString() : text + u'\n';
    };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    charsets_ = std::make_unique<TCharsetCollationPair>(FDefaultCharset, FCollation);
    // textEdited fires for typing but not for setText, so the lower-casing does not call itself.
    connect(FName, &QLineEdit::textEdited, this, &TDDatabase::LowerCaseInput);
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FDefaultCharset, FCollation})
        Watch(control);
    OnLeave(FDefaultCharset, [this] { charsets_->LeaveCharset(); });
    // The charset's collations follow a choice; the collation box only with a charset.
    connect(FDefaultCharset, &QComboBox::currentIndexChanged, this, [this] {
        const bool chosen = !FDefaultCharset->currentText().isEmpty();
        FCollation->setEnabled(chosen);
        FLCollation->setEnabled(chosen);
    });
    // The values are fetched on switching to the page, which spares Load the calls for size and
    // times when nobody looks.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TSInformations)
            ShowInformations();
    });
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

// Defined here, where TCharsetCollationPair is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TDDatabase::~TDDatabase() = default;

void TDDatabase::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(24));
    const auto tab = [this](QWidget *page, const QString &text) { PageControl->setTabText(PageControl->indexOf(page), text); };
    tab(TSBasics, p.LoadStr(108));
    tab(TSInformations, p.LoadStr(121));
    tab(TSSource, p.LoadStr(198));
    GBasics->setTitle(p.LoadStr(85));
    FLName->setText(p.LoadStr(35) + u':');
    FLDefaultCharset->setText(p.LoadStr(682) + u':');
    FLCollation->setText(p.LoadStr(702) + u':');
    GDates->setTitle(p.LoadStr(122));
    FLCreated->setText(p.LoadStr(118) + u':');
    FLUpdated->setText(p.LoadStr(119) + u':');
    GSize->setTitle(p.LoadStr(125));
    FLSize->setText(p.LoadStr(67) + u':');
    TSSource->ApplyPreferences(p);
}

// Returns false without opening the dialog when the object or the connection is missing.
bool TDDatabase::Execute() { return NewObject && Connection && RunModal(); }

void TDDatabase::LowerCaseInput(const QString &text)
{
    if (!Connection || !Connection->LowerCaseTableNames || text == text.toLower())
        return;
    // setText moves the cursor to the end, so its place is put back. Typing D in the middle of a
    // name then leaves the cursor right after the d.
    const int cursor = FName->cursorPosition();
    FName->setText(text.toLower());
    FName->setCursorPosition(cursor);
}

void TDDatabase::Load()
{
    TPPreferences &p = Preferences();
    TCDatabase &database = *NewObject;
    // The information page is left out for information_schema, in whatever case its name is
    // spelled.
    const bool informationSchema = database.Name.compare(u"information_schema"_s, Qt::CaseInsensitive) == 0;
    setWindowTitle(IsNew ? p.LoadStr(147) : p.LoadStr(842, database.Name));
    TSSource->Reset();
    charsets_->Fill(Connection);
    QString name = database.Name.isEmpty() ? p.LoadStr(145) : database.Name;
    // A new database gets a free name, also when the one typed before was taken meanwhile.
    if (IsNew)
        name = FreeName(name, [this](const QString &candidate) { return Connection->DatabaseByName(candidate); });
    FName->setText(name);
    // A database not yet created has nothing to read on the server.
    if (IsNew)
        charsets_->SetValues(database.KnownDefaultCharset(), database.DefaultCollation);
    else
        charsets_->SetValues(database.GetDefaultCharset(), database.GetDefaultCollation());
    FName->setEnabled(DatabaseNameEditable(IsNew, Connection->ServerVersion, Connection->IsMariaDB()));
    // A ServerVersion of exactly 40100 still counts as one without character sets. Store tests the
    // hidden state set here, so the two must stay in step.
    const bool charsets = Connection->ServerVersion > 40100;
    for (QWidget *control : std::initializer_list<QWidget *>{FLDefaultCharset, FDefaultCharset, FLCollation, FCollation})
        control->setVisible(charsets);
    // currentIndexChanged fires only when the index changes, so the collation's state is set here
    // too in case the box kept its index.
    const bool chosen = !FDefaultCharset->currentText().isEmpty();
    FCollation->setEnabled(chosen);
    FLCollation->setEnabled(chosen);
    PageControl->setTabVisible(PageControl->indexOf(TSInformations), !IsNew && !informationSchema);
    PageControl->setTabVisible(PageControl->indexOf(TSSource), !IsNew);
    PageControl->setCurrentWidget(TSBasics);
    if (IsNew)
        FName->setFocus();
    else
        FBCancel->setFocus();
    FBOk->setEnabled(IsNew);
}

bool TDDatabase::OkAllowed()
{
    // The same rule as a table's name: free, or the database's own.
    TTableNameInput input;
    input.name = FName->text().trimmed();
    input.isNew = IsNew;
    input.ownName = IsNew ? QString() : NewObject->Name;
    input.lowerCaseNames = Connection->LowerCaseTableNames;
    // The found object's own spelling is added, so the rule can compare it with ownName: keeping
    // one's own name must not count as taken. takenNames holds at most this one entry.
    if (!input.name.isEmpty())
        if (TCDatabase *found = Connection->DatabaseByName(input.name))
            input.takenNames.append(found->Name);
    return TableNameAllowed(input);
}

// Load shows the page again for an existing database.
void TDDatabase::AfterCheck() { PageControl->setTabVisible(PageControl->indexOf(TSSource), false); }

void TDDatabase::Store()
{
    TCDatabase &database = *NewObject;
    database.Name = FName->text().trimmed();
    // isHidden tells only whether the box itself was hidden by Load; isVisible would also be false
    // while another page is in front, and the character set would be lost.
    const bool charsets = !FDefaultCharset->isHidden();
    database.SetDefaultCharset(charsets ? charsets_->Charset() : QString());
    database.DefaultCollation = charsets ? charsets_->Collation() : QString();
}

void TDDatabase::Finish(bool) { PageControl->setCurrentWidget(TSBasics); }

// The placeholders go in first, so that an early return leaves no values of an earlier database on
// show.
void TDDatabase::ShowInformations()
{
    for (QLabel *label : {FCreated, FUpdated, FSize})
        label->setText(u"???"_s);
    if (!NewObject || IsNew)
        return;
    FCreated->setText(TimeText(NewObject->GetCreated()));
    FUpdated->setText(TimeText(NewObject->GetUpdated()));
    FSize->setText(DatabaseSizeText(NewObject->GetSize(), QLocale()));
}

} // namespace vx
