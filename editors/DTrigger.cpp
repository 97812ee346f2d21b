/*
 * Shows the dialog that creates a trigger or edits an existing one. Load copies NewObject into the
 * controls, OkAllowed collects the input for the rule in TriggerOkAllowed, and Store writes the
 * controls back into NewObject. IsNew decides whether Load starts from defaults or from the
 * trigger's own values, and whether the information and source pages are visible. NewObject has to
 * be set before Execute, which returns false without it; the other steps rely on that and use it
 * directly.
 */
#include "editors/DTrigger.h"

#include "access/SQLUtils.h"
#include "app/editor/SQLMemo.h"
#include "editors/NewName.h"
#include "editors/ObjectDialogRules.h"
#include "editors/SourcePage.h"
#include "model/Connection.h"
#include "model/Triggers.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Counted in characters of the name field, which accepts no further typing beyond it and cuts
// longer pasted text.
constexpr int NameLimit = 64;

} // namespace

TDTrigger::TDTrigger(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Trigger.get())
{
    setObjectName(u"DTrigger"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl"_s);

    TSBasics = new QWidget;
    TSBasics->setObjectName(u"TSBasics"_s);
    GBasics = new QGroupBox(TSBasics);
    auto *form = new QFormLayout(GBasics);
    // Creates the caption, stores it in the member passed by reference and returns it for addRow.
    // The buddy has to exist already, as its pointer is copied at this moment.
    const auto label = [&](QLabel *&caption, QWidget *buddy) {
        caption = new QLabel(GBasics);
        caption->setBuddy(buddy);
        return caption;
    };
    FName = new QLineEdit(GBasics);
    FName->setObjectName(u"FName"_s);
    FName->setMaxLength(NameLimit);
    form->addRow(label(FLName, FName), FName);
    const auto radios = [&](std::initializer_list<std::pair<QRadioButton **, const char16_t *>> buttons) {
        auto *row = new QWidget(GBasics);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        // Each row gets a button group of its own, so choosing an event does not uncheck the
        // timing.
        auto *group = new QButtonGroup(row);
        for (const auto &[button, name] : buttons) {
            *button = new QRadioButton(row);
            (*button)->setObjectName(QString::fromUtf16(name));
            group->addButton(*button);
            layout->addWidget(*button);
        }
        layout->addStretch();
        return row;
    };
    // The row is built before its caption because this call creates FBefore, which the caption on
    // the next line takes as its buddy. The same holds for FInsert below.
    QWidget *timing = radios({{&FBefore, u"FBefore"}, {&FAfter, u"FAfter"}});
    form->addRow(label(FLTiming, FBefore), timing);
    QWidget *event = radios({{&FInsert, u"FInsert"}, {&FUpdate, u"FUpdate"}, {&FDelete, u"FDelete"}});
    form->addRow(label(FLEvent, FInsert), event);
    FStatement = new TSQLMemo(GBasics);
    FStatement->setObjectName(u"FStatement"_s);
    form->addRow(label(FLStatement, FStatement));
    // Added without a caption, the memo spans both columns of the form and sits under its label
    // instead of beside it.
    form->addRow(FStatement);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GBasics);
    PageControl->addTab(TSBasics, QString());

    TSInformations = new QWidget;
    TSInformations->setObjectName(u"TSInformations"_s);
    auto *informations = new QVBoxLayout(TSInformations);
    const auto group = [&](QGroupBox *&box, QLabel *&caption, QLabel *&value, const QString &name) {
        box = new QGroupBox(TSInformations);
        auto *groupForm = new QFormLayout(box);
        caption = new QLabel(box);
        value = new QLabel(box);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        groupForm->addRow(caption, value);
        informations->addWidget(box);
    };
    group(GDefiner, FLDefiner, FDefiner, u"FDefiner"_s);
    group(GSize, FLSize, FSize, u"FSize"_s);
    informations->addStretch();
    PageControl->addTab(TSInformations, QString());

    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // The text is fetched through a callback when the page asks for it, so it belongs to whatever
    // NewObject is at that time, not to the one at construction.
    TSSource->Text = [this] { return NewObject ? NewObject->Source : QString(); };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);
    for (QWidget *control : std::initializer_list<QWidget *>{FName, FBefore, FAfter, FInsert, FUpdate, FDelete})
        Watch(control);
    // The memo is connected by hand, and changes made while Load fills it are ignored. Otherwise
    // opening a trigger would already count as an edit.
    connect(FStatement, &TSQLMemo::textChanged, this, [this] {
        if (!Loading())
            Touch(FStatement);
    });
    SetDesignSize(DesignWidth, DesignHeight);
    // Sets the captions, so it must follow the creation of the last widget.
    CMChangePreferences();
}

void TDTrigger::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(78));
    const auto tab = [this](QWidget *page, const QString &text) { PageControl->setTabText(PageControl->indexOf(page), text); };
    tab(TSBasics, p.LoadStr(108));
    tab(TSInformations, p.LoadStr(121));
    tab(TSSource, p.LoadStr(198));
    GBasics->setTitle(p.LoadStr(85));
    FLName->setText(p.LoadStr(35) + u':');
    FLTiming->setText(p.LoadStr(790) + u':');
    FLEvent->setText(p.LoadStr(793) + u':');
    FLStatement->setText(p.LoadStr(794) + u':');
    FBefore->setText(p.LoadStr(791));
    FAfter->setText(p.LoadStr(792));
    FInsert->setText(p.LoadStr(308));
    FUpdate->setText(p.LoadStr(309));
    FDelete->setText(p.LoadStr(310));
    // An ampersand in a Qt group title marks a shortcut letter, so it is taken out here and in the
    // caption below.
    GDefiner->setTitle(p.LoadStr(561).remove(u'&'));
    FLDefiner->setText(p.LoadStr(799).remove(u'&') + u':');
    GSize->setTitle(p.LoadStr(67));
    FLSize->setText(p.LoadStr(67) + u':');
    FStatement->ApplyPreferences(p);
    TSSource->ApplyPreferences(p);
}

bool TDTrigger::Execute() { return NewObject && RunModal(); }

// The database of the table comes first and that of the trigger is the fallback. The result can be
// null, which the callers check for.
TCDatabase *TDTrigger::TriggerDatabase() const
{
    if (Table && Table->Database)
        return Table->Database;
    return NewObject ? NewObject->Database : nullptr;
}

void TDTrigger::Load()
{
    TPPreferences &p = Preferences();
    TCTrigger &trigger = *NewObject;
    TCDatabase *database = TriggerDatabase();
    TSSource->Reset();
    if (IsNew) {
        setWindowTitle(p.LoadStr(795));
        // FreeName is given a test that tells whether a name is taken. Without a database no name
        // counts as taken.
        FName->setText(FreeName(p.LoadStr(789), [database](const QString &name) {
            return database && database->TriggerByName(name);
        }));
        FBefore->setChecked(true);
        FInsert->setChecked(true);
        FStatement->clear();
        FDefiner->clear();
        FSize->clear();
    } else {
        setWindowTitle(p.LoadStr(842, trigger.Name));
        FName->setText(trigger.Name);
        (trigger.Timing == tmBefore ? FBefore : FAfter)->setChecked(true);
        (trigger.Event == teInsert ? FInsert : trigger.Event == teUpdate ? FUpdate : FDelete)->setChecked(true);
        FStatement->setText(trigger.Stmt);
        FDefiner->setText(trigger.Definer);
        // This is the length of the source in UTF-16 units, as QString counts it, and not in
        // bytes.
        FSize->setText(QLocale().toString(qint64(trigger.Source.size())));
    }
    PageControl->setTabVisible(PageControl->indexOf(TSInformations), !IsNew);
    // AfterCheck hides the source page once the input has changed. The dialog can be shown again,
    // so the page is brought back here for an existing trigger.
    PageControl->setTabVisible(PageControl->indexOf(TSSource), !IsNew);
    PageControl->setCurrentWidget(TSBasics);
    FBOk->setEnabled(false);
    FName->setFocus();
}

bool TDTrigger::OkAllowed()
{
    TTriggerInput input;
    // Trimmed exactly as in Store, so the name that is checked is the name that gets stored.
    input.name = FName->text().trimmed();
    input.statement = FStatement->text();
    input.isNew = IsNew;
    input.ownName = NewObject->Name;
    TCDatabase *database = TriggerDatabase();
    input.lowerCaseNames = database && database->Connection() && database->Connection()->LowerCaseTableNames;
    if (database && database->Connection())
        input.quoting = database->Connection()->SessionQuoting();
    // The names are not filtered: for an existing trigger the list can contain its own name too,
    // which is why ownName and isNew go along with it.
    if (database && database->Triggers)
        for (int i = 0, count = database->Triggers->Count(); i < count; ++i)
            input.takenNames.append(database->Triggers->GetTrigger(i)->Name);
    return TriggerOkAllowed(input);
}

void TDTrigger::AfterCheck()
{
    // The stored text no longer matches the input.
    PageControl->setTabVisible(PageControl->indexOf(TSSource), false);
}

void TDTrigger::Store()
{
    TCTrigger &trigger = *NewObject;
    trigger.Name = FName->text().trimmed();
    // Without a table the trigger keeps the table name it already has.
    if (Table)
        trigger.TableName = Table->Name;
    trigger.Timing = FBefore->isChecked() ? tmBefore : tmAfter;
    // Delete is what remains when neither insert nor update is checked, just as Load checks
    // FDelete for any other event.
    trigger.Event = FInsert->isChecked() ? teInsert : FUpdate->isChecked() ? teUpdate : teDelete;
    trigger.Stmt = SQLTrimStmt(FStatement->text());
}

// Returns to the first page whether the dialog was accepted or not.
void TDTrigger::Finish(bool) { PageControl->setCurrentWidget(TSBasics); }

} // namespace vx
