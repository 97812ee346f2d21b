/*
 * Turns a scheduled event into form controls and back. The constructor lays out the pages, with
 * BuildSchedule making the schedule part, and connects the change signals. Load fills the controls
 * from NewObject or with proposals for a new event; ExecutionClicked then enables the pickers and
 * spin boxes that fit the chosen kind of schedule. Parts and SetParts carry the interval
 * quantities between the spin boxes and the connection's EncodeInterval and DecodeInterval.
 * OkAllowed gathers the input for the shared rule, and Store writes the controls to NewObject,
 * leaving out what the chosen schedule does not use.
 */
#include "editors/DEvent.h"

#include "access/Errors.h"
#include "access/SQLUtils.h"
#include "app/editor/SQLMemo.h"
#include "editors/EditorParts.h"
#include "editors/NewName.h"
#include "editors/SourcePage.h"
#include "editors/StoredObjectRules.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr int EventImage = 85;
// An event's name and comment, as the server takes them.
constexpr int NameLimit = 64;
constexpr int CommentLimit = 64;

// 0 gives the start of today, 1 the start of tomorrow, in local time.
QDateTime Midnight(int daysFromToday) { return QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(0, 0)); }

} // namespace

TDEvent::TDEvent(TPPreferences &preferences, QWidget *parent)
    : TEditorDialog(preferences, parent, preferences.Event.get())
{
    setObjectName(u"DEvent"_s);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(u"PageControl_DEvent"_s);

    TSBasics = AddPage(PageControl, u"TSBasics"_s);
    QFormLayout *form = AddGroupForm(TSBasics, GBasics);
    AddFormRow(form, FLName, FName = new QLineEdit(GBasics), u"FName"_s);
    // BuildSchedule creates the radio buttons, spin boxes and pickers that the connections below
    // use, so it has to run before them.
    form->addRow(BuildSchedule(GBasics));
    AddFormRow(form, FLEnabled, FEnabled = new QCheckBox(GBasics), u"FEnabled"_s);
    AddFormRow(form, FLPreserve, FPreserve = new QCheckBox(GBasics), u"FPreserve"_s);
    AddFormRow(form, FLComment, FComment = new QLineEdit(GBasics), u"FComment"_s);
    FLStatement = new QLabel(TSBasics);
    FStatement = new TSQLMemo(TSBasics);
    FStatement->setObjectName(u"FStatement"_s);
    FLStatement->setBuddy(FStatement);
    auto *basics = new QVBoxLayout(TSBasics);
    basics->addWidget(GBasics);
    basics->addWidget(FLStatement);
    basics->addWidget(FStatement, 1);

    TSInformations = AddPage(PageControl, u"TSInformations"_s);
    auto *informations = new QVBoxLayout(TSInformations);
    AddValueGroup(informations, GDefiner, {{&FLDefiner, &FDefiner, u"FDefiner"_s}});
    AddValueGroup(informations, GDates, {{&FLCreated, &FCreated, u"FCreated"_s}, {&FLUpdated, &FUpdated, u"FUpdated"_s}});
    informations->addStretch();

    TSSource = new TSourcePage;
    TSSource->setObjectName(u"TSSource"_s);
    // A new event has no source to show, and an empty text is passed on without the added line
    // break.
    TSSource->Text = [this] {
        const QString text = NewObject && !IsNew ? NewObject->GetSourceText() : QString();
        return text.isEmpty() ? text : text + u'\n';
    };
    PageControl->addTab(TSSource, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    AddButtons(layout);

    for (QWidget *control : std::initializer_list<QWidget *>{
             FName, FSingleExecution, FMultipleExecution, FIntervalYear, FIntervalMonth, FIntervalDay, FIntervalQuarter,
             FIntervalWeek, FIntervalHour, FIntervalMinute, FIntervalSecond, FStartEnabled, FEndEnabled, FEnabled,
             FPreserve, FComment})
        Watch(control);
    // The pickers and the statement are connected by hand rather than through Watch. The Loading
    // test keeps values set by Load from counting as the user's changes.
    for (QDateTimeEdit *picker : std::initializer_list<QDateTimeEdit *>{FExecuteDate, FExecuteTime, FStartDate, FStartTime,
                                                                        FEndDate, FEndTime})
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, picker] {
            if (!Loading())
                Touch(picker);
        });
    connect(FStatement, &QsciScintilla::textChanged, this, [this] {
        if (!Loading())
            Touch(FStatement);
    });
    // toggled, unlike clicked, also fires when code changes the state. Choosing one radio button
    // unchecks the other, so the handler may run twice; it derives everything from the current
    // states, so the last run leaves the right result.
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{FSingleExecution, FMultipleExecution,
                                                                            FStartEnabled, FEndEnabled})
        connect(button, &QAbstractButton::toggled, this, &TDEvent::ExecutionClicked);
    SetDesignSize(DesignWidth, DesignHeight);
    CMChangePreferences();
}

TDEvent::~TDEvent() = default;

// Fills a two-column grid, caption left and control right. The row counter moves on with the
// control, so a caption and its control share a row. The widget pointers are members passed by
// reference or address, which lets the local helpers both create a widget and store it.
QWidget *TDEvent::BuildSchedule(QWidget *parent)
{
    auto *schedule = new QWidget(parent);
    auto *grid = new QGridLayout(schedule);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto label = [&](QLabel *&caption) {
        caption = new QLabel(schedule);
        return caption;
    };
    // The name is a stem: FExecute gives the object names FExecuteDate and FExecuteTime.
    const auto pair = [&](QDateEdit *&date, QTimeEdit *&time, const QString &name) {
        auto *box = new QWidget(schedule);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        date = new QDateEdit(box);
        date->setObjectName(name + u"Date"_s);
        date->setCalendarPopup(true);
        time = new QTimeEdit(box);
        time->setObjectName(name + u"Time"_s);
        time->setDisplayFormat(u"HH:mm:ss"_s);
        line->addWidget(date);
        line->addWidget(time);
        line->addStretch();
        return box;
    };
    const auto spins = [&](std::initializer_list<std::pair<QSpinBox **, QString>> parts) {
        auto *box = new QWidget(schedule);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        for (const auto &[spin, name] : parts) {
            *spin = new QSpinBox(box);
            (*spin)->setObjectName(name);
            // Loaded quantities are never cut: the server's own limit.
            (*spin)->setRange(0, IntervalLimit);
            line->addWidget(*spin);
        }
        line->addStretch();
        return box;
    };

    // Both radio buttons have the same parent, which is what makes Qt treat them as alternatives.
    // Placed in boxes of their own they could both be checked.
    FSingleExecution = new QRadioButton(schedule);
    FSingleExecution->setObjectName(u"FSingleExecution"_s);
    grid->addWidget(label(FLSingleExecution), row, 0);
    grid->addWidget(FSingleExecution, row++, 1);
    grid->addWidget(label(FLExecuteDateTime), row, 0);
    grid->addWidget(pair(FExecuteDate, FExecuteTime, u"FExecute"_s), row++, 1);
    FMultipleExecution = new QRadioButton(schedule);
    FMultipleExecution->setObjectName(u"FMultipleExecution"_s);
    grid->addWidget(label(FLMultipleExecution), row, 0);
    grid->addWidget(FMultipleExecution, row++, 1);
    grid->addWidget(label(FLIntervalDate), row, 0);
    grid->addWidget(spins({{&FIntervalYear, u"FIntervalYear"_s}, {&FIntervalMonth, u"FIntervalMonth"_s},
                           {&FIntervalDay, u"FIntervalDay"_s}}),
                    row++, 1);
    grid->addWidget(label(FLIntervalWeeks), row, 0);
    grid->addWidget(spins({{&FIntervalQuarter, u"FIntervalQuarter"_s}, {&FIntervalWeek, u"FIntervalWeek"_s}}), row++, 1);
    grid->addWidget(label(FLIntervalTime), row, 0);
    grid->addWidget(spins({{&FIntervalHour, u"FIntervalHour"_s}, {&FIntervalMinute, u"FIntervalMinute"_s},
                           {&FIntervalSecond, u"FIntervalSecond"_s}}),
                    row++, 1);
    // A date and time that may be absent: the check box in front says whether the pair counts. The
    // stem FStart gives FStartEnabled, FStartDate and FStartTime. The caption's buddy is the check
    // box, because the pickers may be disabled.
    const auto optional = [&](QCheckBox *&enabled, QLabel *&caption, QDateEdit *&date, QTimeEdit *&time,
                              const QString &name) {
        auto *box = new QWidget(schedule);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        enabled = new QCheckBox(box);
        enabled->setObjectName(name + u"Enabled"_s);
        line->addWidget(enabled);
        line->addWidget(pair(date, time, name));
        grid->addWidget(label(caption), row, 0);
        caption->setBuddy(enabled);
        grid->addWidget(box, row++, 1);
    };
    optional(FStartEnabled, FLStartDateTime, FStartDate, FStartTime, u"FStart"_s);
    optional(FEndEnabled, FLEndDateTime, FEndDate, FEndTime, u"FEnd"_s);
    grid->setColumnStretch(1, 1);
    return schedule;
}

// Needs neither NewObject nor Database to open; the methods below test both before using them.
bool TDEvent::Execute() { return RunModal(); }

void TDEvent::CMChangePreferences()
{
    TEditorDialog::CMChangePreferences();
    TPPreferences &p = Preferences();
    setWindowIcon(SmallImages().Icon(EventImage));
    NameCommonPages(p, PageControl, TSBasics, TSInformations, TSSource, GBasics);
    FLName->setText(LabelText(p, 35));
    // These captions have no buddy, so Qt would print an ampersand as it stands instead of
    // underlining a shortcut letter. Both rows share one caption text; the radio buttons carry the
    // differing words.
    FLSingleExecution->setText(LabelText(p, 174).remove(u'&'));
    FLMultipleExecution->setText(LabelText(p, 174).remove(u'&'));
    FSingleExecution->setText(p.LoadStr(815) + u" ..."_s);
    FLExecuteDateTime->setText(LabelText(p, 520));
    FMultipleExecution->setText(p.LoadStr(816) + u" ..."_s);
    FLIntervalDate->setText(p.LoadStr(822) + u" / "_s + p.LoadStr(823) + u" / "_s + p.LoadStr(824) + u':');
    FLIntervalWeeks->setText(p.LoadStr(825) + u" / "_s + p.LoadStr(826) + u':');
    FLIntervalTime->setText(p.LoadStr(827) + u" / "_s + p.LoadStr(828) + u" / "_s + p.LoadStr(829) + u':');
    FLStartDateTime->setText(LabelText(p, 817));
    FLEndDateTime->setText(LabelText(p, 818));
    FLEnabled->setText(LabelText(p, 812));
    FEnabled->setText(p.LoadStr(529));
    FLPreserve->setText(LabelText(p, 819));
    FPreserve->setText(p.LoadStr(177).remove(u'&'));
    FLComment->setText(LabelText(p, 111));
    FLStatement->setText(LabelText(p, 794));
    GDefiner->setTitle(p.LoadStr(561).remove(u'&'));
    FLDefiner->setText(LabelText(p, 799).remove(u'&'));
    GDates->setTitle(p.LoadStr(122));
    FLCreated->setText(LabelText(p, 118));
    FLUpdated->setText(LabelText(p, 119));
    FStatement->ApplyPreferences(p);
    TSSource->ApplyPreferences(p);
}

// The spin boxes run from 0 to IntervalLimit, so the values are not negative and fit both int and
// quint32.
TCIntervalParts TDEvent::Parts() const
{
    TCIntervalParts parts;
    parts.Year = quint32(FIntervalYear->value());
    parts.Month = quint32(FIntervalMonth->value());
    parts.Day = quint32(FIntervalDay->value());
    parts.Quarter = quint32(FIntervalQuarter->value());
    parts.Week = quint32(FIntervalWeek->value());
    parts.Hour = quint32(FIntervalHour->value());
    parts.Minute = quint32(FIntervalMinute->value());
    parts.Second = quint32(FIntervalSecond->value());
    return parts;
}

// setValue holds each quantity within 0 to IntervalLimit. Load passes empty parts so that no
// quantities of an earlier event stay behind.
void TDEvent::SetParts(const TCIntervalParts &parts)
{
    FIntervalYear->setValue(int(parts.Year));
    FIntervalMonth->setValue(int(parts.Month));
    FIntervalDay->setValue(int(parts.Day));
    FIntervalQuarter->setValue(int(parts.Quarter));
    FIntervalWeek->setValue(int(parts.Week));
    FIntervalHour->setValue(int(parts.Hour));
    FIntervalMinute->setValue(int(parts.Minute));
    FIntervalSecond->setValue(int(parts.Second));
}

// Works from the states of the buttons alone. For a recurring event with an unticked start, the
// interval boxes and both check boxes are on while the start pickers stay off. With neither radio
// button checked, everything here is disabled. Values of disabled controls are kept, so switching
// to the other kind and back loses nothing.
void TDEvent::ExecutionClicked()
{
    const bool single = FSingleExecution->isChecked(), recurring = FMultipleExecution->isChecked();
    FExecuteDate->setEnabled(single);
    FExecuteTime->setEnabled(single);
    for (QWidget *control : std::initializer_list<QWidget *>{FIntervalYear, FIntervalMonth, FIntervalDay, FIntervalQuarter,
                                                             FIntervalWeek, FIntervalHour, FIntervalMinute,
                                                             FIntervalSecond, FStartEnabled, FEndEnabled})
        control->setEnabled(recurring);
    FStartDate->setEnabled(recurring && FStartEnabled->isChecked());
    FStartTime->setEnabled(recurring && FStartEnabled->isChecked());
    FEndDate->setEnabled(recurring && FEndEnabled->isChecked());
    FEndTime->setEnabled(recurring && FEndEnabled->isChecked());
}

void TDEvent::Load()
{
    TPPreferences &p = Preferences();
    TSSource->Reset();
    setWindowTitle(IsNew ? p.LoadStr(820) : p.LoadStr(842, NewObject ? NewObject->Name : QString()));
    TCEvent *event = NewObject.get();
    // A new event's first showing proposes; a refused one shows what was entered.
    const bool proposal = IsNew && (!event || event->Name.isEmpty());
    QString name, comment, statement;
    if (proposal) {
        // Without a Database no name counts as taken.
        name = FreeName(p.LoadStr(814), [this](const QString &candidate) { return Database && Database->EventByName(candidate); });
        FSingleExecution->setChecked(true);
        // Opened on the 10th, the proposal is a single run on the 11th at 00:00. The start on the
        // 11th and the end on the 12th are filled in too but stay unticked, so they are ready if
        // the user turns them on.
        FExecuteDate->setDate(Midnight(1).date());
        FExecuteTime->setTime(QTime(0, 0));
        SetParts({});
        FStartDate->setDate(Midnight(1).date());
        FStartTime->setTime(QTime(0, 0));
        FEndDate->setDate(Midnight(2).date());
        FEndTime->setTime(QTime(0, 0));
        FStartEnabled->setChecked(false);
        FEndEnabled->setChecked(false);
        FEnabled->setChecked(true);
        // A new event is dropped after its last run.
        FPreserve->setChecked(true);
        FDefiner->clear();
        FCreated->clear();
        FUpdated->clear();
    } else if (event) {
        name = event->Name;
        FSingleExecution->setChecked(event->EventType == etSingle);
        FMultipleExecution->setChecked(event->EventType == etMultiple);
        FExecuteDate->setDate(event->ExecuteAt.isValid() ? event->ExecuteAt.date() : QDate::currentDate());
        FExecuteTime->setTime(event->ExecuteAt.isValid() ? event->ExecuteAt.time() : QTime(0, 0));
        TCIntervalParts parts;
        TCConnection *connection = Database ? Database->Connection() : nullptr;
        try {
            if (event->EventType == etMultiple && connection)
                connection->DecodeInterval(event->IntervalValue, event->IntervalType, parts);
        } catch (const EConvertError &) {
            // A quantity the parts cannot hold leaves them empty, which OK refuses.
            parts = {};
        }
        SetParts(parts);
        // A missing start or end leaves its check box unticked. Its pickers still get a usable
        // date: today for the start, tomorrow for the end, both at midnight.
        FStartDate->setDate(event->StartDateTime.isValid() ? event->StartDateTime.date() : QDate::currentDate());
        FStartTime->setTime(event->StartDateTime.isValid() ? event->StartDateTime.time() : QTime(0, 0));
        FStartEnabled->setChecked(event->StartDateTime.isValid());
        FEndDate->setDate(event->EndDateTime.isValid() ? event->EndDateTime.date() : QDate::currentDate().addDays(1));
        FEndTime->setTime(event->EndDateTime.isValid() ? event->EndDateTime.time() : QTime(0, 0));
        FEndEnabled->setChecked(event->EndDateTime.isValid());
        FEnabled->setChecked(event->Enabled);
        // The sense is reversed: the box asks for dropping, the field records keeping. Store
        // reverses it again.
        FPreserve->setChecked(!event->Preserve);
        // The edit holds a single line, so the comment is converted for it. Store later gives
        // SQLSingleLineEdit both the stored comment and the edited text.
        SQLSingleLine(event->Comment, comment);
        statement = event->Stmt;
        FDefiner->setText(event->Definer);
        FCreated->setText(LocaleTimeText(event->Created));
        FUpdated->setText(LocaleTimeText(event->Updated));
    }
    // A QLineEdit cuts text to its maximum length, so the limit is raised before the text goes in.
    // A stored comment of 80 characters gets a limit of 80, one of 10 keeps 64.
    FName->setMaxLength(qMax(NameLimit, int(name.size())));
    FName->setText(name);
    FComment->setMaxLength(qMax(CommentLimit, int(comment.size())));
    FComment->setText(comment);
    FStatement->setText(statement);
    // toggled stays silent when a button already has the wanted state, so the enabling is worked
    // out here in any case.
    ExecutionClicked();
    PageControl->setTabVisible(PageControl->indexOf(TSInformations), !IsNew);
    PageControl->setTabVisible(PageControl->indexOf(TSSource), !IsNew);
    PageControl->setCurrentWidget(TSBasics);
    // OK starts disabled for a new event too, whose statement is still empty at its first showing.
    FBOk->setEnabled(false);
    FName->setFocus();
}

bool TDEvent::OkAllowed()
{
    TEventInput input;
    input.name = FName->text().trimmed();
    input.statement = FStatement->text();
    input.recurring = FMultipleExecution->isChecked();
    input.parts = Parts();
    if (TCConnection *connection = Database ? Database->Connection() : nullptr)
        input.quoting = connection->SessionQuoting();
    // Only an existing event is checked for a name clash here. If Job is renamed to job and the
    // lookup finds the event itself, the comparison without regard to case lets that pass.
    if (!IsNew && Database && NewObject && !input.name.isEmpty())
        input.nameTaken = Database->EventByName(input.name) && input.name.compare(NewObject->Name, Qt::CaseInsensitive) != 0;
    return EventOkAllowed(input);
}

// Load brings the page back when an existing event is opened again.
void TDEvent::AfterCheck() { PageControl->setTabVisible(PageControl->indexOf(TSSource), false); }

void TDEvent::Store()
{
    if (!NewObject)
        return;
    TCEvent &event = *NewObject;
    // Worked out before Clear, because it draws on the comment the event had until now.
    const QString comment = SQLSingleLineEdit(event.Comment, FComment->text());
    if (IsNew)
        event.Clear(nullptr);
    event.Name = FName->text().trimmed();
    event.EventType = FSingleExecution->isChecked() ? etSingle : FMultipleExecution->isChecked() ? etMultiple : etUnknown;
    // Fields of the schedule are emptied before those of the chosen kind are written. An event
    // switched from recurring to single therefore keeps no interval, start or end.
    event.ExecuteAt = event.EventType == etSingle ? QDateTime(FExecuteDate->date(), FExecuteTime->time()) : QDateTime();
    event.StartDateTime = event.EndDateTime = QDateTime();
    event.IntervalValue.clear();
    event.IntervalType = itUnknown;
    if (event.EventType == etMultiple) {
        TCConnection *connection = Database ? Database->Connection() : nullptr;
        if (connection)
            connection->EncodeInterval(Parts(), event.IntervalValue, event.IntervalType);
        // An invalid QDateTime stands for no start or end, and Load reads it back as an unticked
        // box.
        if (FStartEnabled->isChecked())
            event.StartDateTime = QDateTime(FStartDate->date(), FStartTime->time());
        if (FEndEnabled->isChecked())
            event.EndDateTime = QDateTime(FEndDate->date(), FEndTime->time());
    }
    event.Enabled = FEnabled->isChecked();
    event.Preserve = !FPreserve->isChecked();
    event.Comment = comment;
    event.Stmt = FStatement->text();
}

// Does the same whether the dialog was accepted or not; the source text of this event is dropped
// either way.
void TDEvent::Finish(bool)
{
    TSSource->Reset();
    PageControl->setCurrentWidget(TSBasics);
}

} // namespace vx
