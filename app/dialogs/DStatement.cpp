/*
 * Shows a read-only window about one query, statement or server process. The inherited data
 * members, such as ViewType and Source, have to be set before Execute(); showEvent() turns them
 * into label texts and hides the groups, rows and source tab that do not apply. The constructor
 * builds the groups for all kinds once, so one window can serve them in turn.
 * CMChangePreferences() supplies the captions, not the data. The window's size is read from
 * preferences_ in the constructor and written back by hideEvent().
 */
#include "app/dialogs/DStatement.h"

#include "access/MySQLConnection.h"
#include "access/MySQLValues.h"
#include "app/editor/SQLMemo.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "settings/PreferenceSections.h"
#include "settings/Preferences.h"
#include "settings/forms/ImageList.h"
#include "settings/forms/UIFunctions.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

QLabel *ValueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Drops the "&" accelerator marks and adds a colon: "&Host" becomes "Host:".
QString Caption(TPPreferences &preferences, int number) { return preferences.LoadStr(number).remove(u'&') + u':'; }

} // namespace

TDStatement::TDStatement(TPPreferences &preferences, QWidget *parent)
    : TDialogForm_Ext(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowCloseButtonHint),
      preferences_(preferences)
{
    setObjectName(u"DStatement"_s);
    PageControl = new QTabWidget(this);
    TSInformations = new QWidget;
    TSSource = new QWidget;

    // Builds one group and writes the new widgets into the members whose addresses are passed, so
    // those members may be used only after the call. The value label must be a child of the box
    // that has the form layout, since ShowRow() finds the layout through the label's parent.
    const auto group = [this](QGroupBox *&box, std::initializer_list<std::pair<QLabel **, QLabel **>> rows) {
        box = new QGroupBox(TSInformations);
        auto *form = new QFormLayout(box);
        for (const auto &[caption, value] : rows) {
            *caption = new QLabel(box);
            *value = ValueLabel(box);
            form->addRow(*caption, *value);
        }
    };
    group(GBasics, {{&FLExecutionTime, &FExecutionTime}, {&FLDatabase, &FDatabase}});
    group(GQuery, {{&FLFieldCount, &FFieldCount}, {&FLRecordCount, &FRecordCount}, {&FLQueryTime, &FQueryTime}});
    group(GStatement, {{&FLRowsAffected, &FRowsAffected}, {&FLInfo, &FInfo}, {&FLStatementTime, &FStatementTime},
                       {&FLInsertId, &FInsertId}});
    group(GProcess, {{&FLUser, &FUser}, {&FLHost, &FHost}, {&FLId, &FId}});
    FInfo->setWordWrap(true);
    auto *informations = new QVBoxLayout(TSInformations);
    for (QGroupBox *box : {GBasics, GQuery, GStatement, GProcess})
        informations->addWidget(box);
    informations->addStretch();

    FSource = new TSQLMemo(TSSource);
    FSource->setObjectName(u"FSource"_s);
    FSource->setReadOnly(true);
    FSource->SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, QsciScintillaBase::CARETSTYLE_INVISIBLE);
    // Copy and select all, without their keys: the main window's actions hold those.
    auto *copy = new QAction(FSource);
    // CMChangePreferences() looks the two actions up by their object names, so a name has to be
    // changed in both places.
    copy->setObjectName(u"msCopy"_s);
    connect(copy, &QAction::triggered, FSource, &QsciScintilla::copy);
    auto *selectAll = new QAction(FSource);
    selectAll->setObjectName(u"msSelectAll"_s);
    connect(selectAll, &QAction::triggered, FSource, [this] { FSource->selectAll(true); });
    FSource->addActions({copy, selectAll});
    // Makes Qt build the context menu from the actions added above.
    FSource->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *source = new QVBoxLayout(TSSource);
    source->addWidget(FSource);

    PageControl->addTab(TSInformations, QString());
    PageControl->addTab(TSSource, QString());

    FBCancel = new QPushButton(this);
    FBCancel->setObjectName(u"FBCancel"_s);
    FBCancel->setDefault(true);
    connect(FBCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);

    setSizeGripEnabled(true);
    setMinimumSize(DesignWidth, DesignHeight);
    // A stored size counts only if both sides reach the design size: 500 x 300 fails on the
    // height, so the window opens at 333 x 381 and does not keep the 500.
    const TPStatement &stored = *preferences_.Statement;
    if (stored.Width >= DesignWidth && stored.Height >= DesignHeight)
        resize(stored.Width, stored.Height);
    else
        resize(DesignWidth, DesignHeight);
    // Has to come last, as it uses the tabs, labels and actions made above.
    CMChangePreferences();
}

void TDStatement::CMChangePreferences()
{
    PageControl->setTabText(PageControl->indexOf(TSInformations), preferences_.LoadStr(121));
    PageControl->setTabText(PageControl->indexOf(TSSource), preferences_.LoadStr(198));
    GBasics->setTitle(preferences_.LoadStr(85));
    GStatement->setTitle(preferences_.LoadStr(662));
    GQuery->setTitle(preferences_.LoadStr(662));
    GProcess->setTitle(preferences_.LoadStr(684));
    const std::pair<QLabel *, int> captions[] = {
        {FLExecutionTime, 520}, {FLDatabase, 38}, {FLStatementTime, 661}, {FLQueryTime, 661},
        {FLRowsAffected, 808}, {FLInfo, 274}, {FLInsertId, 84}, {FLFieldCount, 253},
        {FLRecordCount, 124}, {FLId, 269}, {FLUser, 561}, {FLHost, 271}};
    for (const auto &[label, number] : captions)
        label->setText(Caption(preferences_, number));
    FBCancel->setText(preferences_.LoadStr(231));
    // The memo's menu takes its wording from the main window's actions. Without program services
    // the entries keep the texts they have.
    if (TProgramServices *main = ProgramServices()) {
        for (const auto &[name, action] : {std::pair{u"msCopy"_s, u"aECopy"_s}, std::pair{u"msSelectAll"_s, u"aESelectAll"_s}})
            if (auto *item = FSource->findChild<QAction *>(name))
                item->setText(main->Action(action)->text());
    }
    FSource->ApplyPreferences(preferences_);
}

// The window's own button rejects, so closing with it returns false.
bool TDStatement::Execute() { return exec() == QDialog::Accepted; }

// Reads the flag that showEvent() sets from Source; before the first showing the tab still counts
// as visible.
bool TDStatement::SourceShown() const { return PageControl->isTabVisible(PageControl->indexOf(TSSource)); }

// Switches the whole form row, so that the caption disappears together with its value. Does
// nothing if the value's parent has no form layout.
void TDStatement::ShowRow(QLabel *value, bool visible)
{
    if (auto *form = qobject_cast<QFormLayout *>(value->parentWidget()->layout()))
        form->setRowVisible(value, visible);
}

// Sets every value anew, also in the groups that stay hidden, so nothing of an earlier showing
// remains. The base class gets the event after that.
void TDStatement::showEvent(QShowEvent *event)
{
    const bool process = ViewType == vtProcess;
    setWindowTitle(preferences_.LoadStr(process ? 562 : 794).remove(u'&'));
    setWindowIcon(SmallImages().Icon(process ? 43 : ViewType == vtStatement ? 83 : 82));

    if (DateTime.isValid()) {
        // The user's formats are pictures of their own, not Qt's.
        TMySQLDateTime dateTime;
        dateTime.Date = DateTime.date();
        // The cast comes before the multiplication because the product outgrows 32 bits: the last
        // millisecond of a day, 86399999, becomes 86399999000 microseconds.
        dateTime.Microseconds = qint64(DateTime.time().msecsSinceStartOfDay()) * 1000;
        FExecutionTime->setText(MySQLDateTimeToStr(LocaleFormatSettings(), dateTime));
    } else {
        FExecutionTime->setText(u"???"_s);
    }
    FDatabase->setText(DatabaseName);

    const QString time = ExecutionTimeToStr(2, StatementTime);
    GStatement->setVisible(ViewType == vtStatement);
    FStatementTime->setText(time);
    FRowsAffected->setText(QString::number(RowsAffected));
    // A negative count hides the row, while 0 is a result and stays visible. FieldCount and
    // RecordCount below follow the same rule.
    ShowRow(FRowsAffected, RowsAffected >= 0);
    FInfo->setText(Info);
    ShowRow(FInfo, !Info.isEmpty());
    FInsertId->setText(QString::number(Id));
    // Id serves two groups: here it is the insert id, shown only above 0, and in GProcess it is
    // the id of the process.
    ShowRow(FInsertId, Id > 0);

    GQuery->setVisible(ViewType == vtQuery);
    FQueryTime->setText(time);
    FFieldCount->setText(QString::number(FieldCount));
    ShowRow(FFieldCount, FieldCount >= 0);
    FRecordCount->setText(QString::number(RecordCount));
    ShowRow(FRecordCount, RecordCount >= 0);

    GProcess->setVisible(process);
    FId->setText(QString::number(Id));
    FUser->setText(User);
    FHost->setText(Host);

    PageControl->setTabVisible(PageControl->indexOf(TSSource), !Source.isEmpty());
    FSource->setText(Source.isEmpty() ? QString() : Source + u'\n');
    // Each showing starts on this page, even if the last one ended on the source page, whose tab
    // may now be hidden.
    PageControl->setCurrentWidget(TSInformations);
    TDialogForm_Ext::showEvent(event);
}

void TDStatement::hideEvent(QHideEvent *event)
{
    // width() and height() leave out the window frame, just as resize() in the constructor does,
    // so the size does not grow from one use to the next.
    preferences_.Statement->Width = width();
    preferences_.Statement->Height = height();
    TDialogForm_Ext::hideEvent(event);
}

} // namespace vx
