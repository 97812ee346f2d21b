/*
 * Fills and sizes the status bar's panels from three sources: short messages, an idle clock, and
 * the panes a window shows. UpdateStatusBar reads the panes for panels 0 to 2, while the times in
 * panels 3 and 4 come from connection_, which SetConnection sets separately. Every text passes
 * through SetPanelText. Panel 0 is shared: while the message timer runs, UpdateStatusBar leaves it
 * alone, and afterwards it shows the focused cell's value again. Widths come from sample texts
 * rather than live ones, so ApplyTexts has to run again whenever texts, formats or the font
 * change.
 */
#include "app/client/ClientStatusBar.h"

#include "access/MySQLConnection.h"
#include "access/MySQLTable.h"
#include "access/MySQLValues.h"
#include "app/base/ClientLayout.h"
#include "app/client/StatusPanel.h"
#include "app/editor/SQLMemo.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/EditorPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Fields.h"
#include "settings/Preferences.h"
#include "settings/Language.h"
#include "settings/forms/UIFunctions.h"

#include <QEvent>
#include <QLabel>
#include <QSizeGrip>
#include <QTime>
#include <QTreeView>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The idle tick and UpdateConnectedSince load the same numbers as ApplyTexts does for its samples,
// so the kept widths fit the words really shown.
constexpr int TextIdle = 518;
constexpr int TextConnectedSince = 519;
// Here only the sample for panel 2's width; UpdateStatusBar writes the live text of the same
// number through prefs.
constexpr int TextObjectsOf = 691;

} // namespace

// Builds labels 0 to 4 and the grip, starts the idle clock for the life of the bar, and measures
// the widths last, since ApplyTexts needs the labels in place.
TClientStatusBar::TClientStatusBar(QWidget *parent, TText text)
    : QStatusBar(parent), Text(std::move(text))
{
    setObjectName(u"StatusBar"_s);
    // Panel 5 is the grip; the bar's own would come on top of it.
    setSizeGripEnabled(false);
    for (int i = 0; i < PanelCount - 1; ++i) {
        // ApplyTexts casts panels 1 to 4 to TStatusPanel without a check, so only panel 0 may be a
        // plain QLabel.
        QLabel *label = i == 0 ? new QLabel(this) : new TStatusPanel(this);
        label->setObjectName(u"StatusBarPanel%1"_s.arg(i));
        // Cell values are shown as they are, never as markup.
        label->setTextFormat(Qt::PlainText);
        labels_[size_t(i)] = label;
    }
    // Panel 0 takes what the others leave, whatever its text.
    labels_[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Panel 0 is the only one with a stretch factor; the permanent widgets that follow stay at the
    // right in the order they are added.
    addWidget(labels_[0], 1);
    for (int i = 1; i < PanelCount - 1; ++i)
        addPermanentWidget(labels_[size_t(i)]);
    grip_ = new QSizeGrip(this);
    grip_->setObjectName(u"StatusBarPanel5"_s);
    grip_->setFixedWidth(GripPanelWidth);
    addPermanentWidget(grip_);

    messageTimer_.setSingleShot(true);
    messageTimer_.setInterval(MessageInterval);
    connect(&messageTimer_, &QTimer::timeout, this, &TClientStatusBar::MessageTimerTimeout);
    idleTimer_.setInterval(IdleInterval);
    connect(&idleTimer_, &QTimer::timeout, this, &TClientStatusBar::IdleTimerTick);
    idleTimer_.start();
    ApplyTexts();
}

TClientStatusBar::~TClientStatusBar() = default;

void TClientStatusBar::SetPanelText(int panel, const QString &text)
{
    QLabel *label = Panel(panel);
    if (label && label->text() != text)
        label->setText(text);
}

QString TClientStatusBar::PanelText(int panel) const
{
    const QLabel *label = Panel(panel);
    return label ? label->text() : QString();
}

QLabel *TClientStatusBar::Panel(int panel) const
{
    // Panel 5, -1 or any other number outside 0 to 4 gives null; SetPanelText then does nothing
    // and PanelText returns an empty string.
    return panel >= 0 && panel < PanelCount - 1 ? labels_[size_t(panel)] : nullptr;
}

void TClientStatusBar::ShowMessage(const QString &text)
{
    SetPanelText(0, text);
    // Starting a running timer begins its interval anew, so a second message gets its full five
    // seconds whatever was left of the first.
    messageTimer_.start();
}

// Leaves the text in panel 0: it stays until a receiver of the signal or the next UpdateStatusBar
// writes there.
void TClientStatusBar::MessageTimerTimeout()
{
    // Stopped first: whoever answers looks at MessageShown to know the panel is free again.
    messageTimer_.stop();
    emit MessageTimeout();
}

void TClientStatusBar::SetConnection(TMySQLConnection *connection)
{
    connection_ = connection;
    // The time formats come from the connection, so another connection can need other panel
    // widths. The texts of panels 3 and 4 are not touched here.
    ApplyTexts();
}

void TClientStatusBar::IdleTimerTick()
{
    // connection_ is a QPointer, so a connection destroyed meanwhile reads as null and ends up
    // here as well.
    if (!connection_ || !connection_->Connected()) {
        SetPanelText(3, {});
        SetPanelText(4, {});
        return;
    }
    // While a request runs, panel 4 stays as BeginRequest left it, empty; without a valid query
    // time there is nothing to count from.
    if (connection_->GetExecuting() || !connection_->LastQueryTime.isValid())
        return;
    const qint64 idle = connection_->LastQueryTime.msecsTo(Now());
    // Exactly 1000 ms still shows nothing new; 1001 ms gives 00:00:01. The text changes once a
    // second, so most of the ticks in between end in SetPanelText without a repaint.
    if (idle > 1000)
        SetPanelText(4, LoadText(TextIdle) + u": "_s + IdleTimeText(idle, connection_->FormatSettings.TimeSeparator));
}

void TClientStatusBar::UpdateConnectedSince()
{
    // The same test as in the idle tick, so the panels empty at once when this is called and do
    // not wait for the next tick.
    if (!connection_ || !connection_->Connected()) {
        SetPanelText(3, {});
        SetPanelText(4, {});
        return;
    }
    SetPanelText(3, LoadText(TextConnectedSince) + u": "_s
                        + TimePictureToStr(connection_->FormatSettings.ShortTimeFormat, connection_->FormatSettings,
                                           connection_->LastConnectTime.time()));
}

void TClientStatusBar::BeginRequest()
{
    // The tick does not fill the panel again before the request has ended and more than a second
    // has passed since LastQueryTime.
    SetPanelText(4, {});
}

QString TClientStatusBar::IdleTimeText(qint64 milliseconds, QChar timeSeparator)
{
    const qint64 seconds = milliseconds / 1000;
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    // Fractions of a second are cut off. 3725000 ms is 3725 s and gives 01:02:05; 90000000 ms is
    // 25 hours and gives 01:00:00.
    return two(seconds / 3600 % 24) + timeSeparator + two(seconds / 60 % 60) + timeSeparator + two(seconds % 60);
}

// Measures one wide sample for each of panels 1 to 4 and keeps that width, so the panels do not
// shift as their figures change. Called by the constructor, SetConnection and a font change;
// whoever changes Text has to call it too.
void TClientStatusBar::ApplyTexts()
{
    const TFormatSettings formats = Formats();
    const QString objects = LoadText(TextObjectsOf, u"9999"_s, u"999999999"_s);
    // For panels 1 to 4 only: the cast would be wrong for panel 0, which is no TStatusPanel.
    const auto keep = [this](int panel, const QString &sample) {
        static_cast<TStatusPanel *>(labels_[size_t(panel)])->SetKeptWidth(SampleWidth(panel, sample));
    };
    keep(1, u"9999 (999999999)"_s);
    keep(2, objects);
    keep(3, LoadText(TextConnectedSince) + u": "_s
                + TimePictureToStr(formats.ShortTimeFormat, formats, QTime(23, 59, 59, 999)));
    keep(4, LoadText(TextIdle) + u": "_s + TimePictureToStr(formats.LongTimeFormat, formats, QTime(0, 0)));
}

void TClientStatusBar::SetNormalState(bool normal)
{
    grip_->setVisible(normal);
}

void TClientStatusBar::changeEvent(QEvent *event)
{
    QStatusBar::changeEvent(event);
    // The widths are pixels measured in the old font, so they have to be taken again.
    if (event->type() == QEvent::FontChange)
        ApplyTexts();
}

QString TClientStatusBar::LoadText(int number, const QString &p1, const QString &p2) const
{
    // A set Text takes precedence; without one LoadStr gets no preferences and falls back to the
    // built-in texts.
    return Text ? Text(number, p1, p2) : LoadStr(nullptr, number, p1, p2);
}

TFormatSettings TClientStatusBar::Formats() const
{
    // Before a connection is set, or after it is destroyed, the locale's formats serve for the
    // samples.
    return connection_ ? connection_->FormatSettings : LocaleFormatSettings();
}

int TClientStatusBar::SampleWidth(int panel, const QString &sample) const
{
    const QLabel *label = labels_[size_t(panel)];
    const QMargins margins = label->contentsMargins();
    // The 15 pixels are spare room beyond text and margins: a sample 80 pixels wide with margins
    // of 2 on both sides keeps 99.
    return label->fontMetrics().horizontalAdvance(sample) + margins.left() + margins.right() + 15;
}

// ---------------------------------------------------------------------------------------------
// The panels for what the window shows

void TClientStatusBar::SetPanes(TNavigatorPane *navigator, TDataBrowserPane *dataBrowser, TEditorPane *editor)
{
    // UpdateStatusBar uses all three pointers without testing them, so this has to be called
    // first.
    navigator_ = navigator;
    dataBrowser_ = dataBrowser;
    editor_ = editor;
}

// Works out panel 2 by a fixed precedence, then panels 0, 3 and 1. What belongs to the focus
// (selection, cell value, position) is read only from the control passed as focused; the same data
// in an unfocused pane does not count.
void TClientStatusBar::UpdateStatusBar(TPPreferences &prefs, quint8 view, QWidget *focused, TCConnection *connection)
{
    const TDBMySQLGrid *grid = dataBrowser_->Grid();
    TMySQLDataSet *gridDataSet = dataBrowser_->GridDataSet();
    const TObjectListModel *list = navigator_->ListModel();
    TSQLMemo *memo = editor_->Memo();

    // The selection: several items of the focused object list, or rows of the focused grid.
    int selected = 0;
    // A list or grid without the focus leaves the count at 0, so its selection never hides the
    // figures of the view.
    if (navigator_->IsObjectList(focused) && list && navigator_->Report()->selectionModel())
        selected = int(navigator_->Report()->selectionModel()->selectedRows().size());
    else if (focused == grid && grid->selectionModel())
        selected = int(grid->selectionModel()->selectedRows().size());

    // Panel 2: the selection, the part of a table loaded, or the count of the view.
    const TCBaseTable *browsedTable = nullptr;
    if (view == vwDataBrowser && gridDataSet && gridDataSet->Active() && connection) {
        // Null when the grid shows a data set that is no table; the "part of" text then gives way
        // to the plain record count.
        auto *browsing = qobject_cast<TMySQLTable *>(gridDataSet);
        TCDatabase *database = connection->DatabaseByName(navigator_->SelectedDatabase());
        const TCBaseTable *table = database ? database->BaseTableByName(navigator_->SelectedTable()) : nullptr;
        // Under a filter the table's row count is no total of the rows that match.
        if (browsing && browsing->LimitedDataReceived() && browsing->FilterSQL().isEmpty() && table && table->Rows >= 0)
            browsedTable = table;
    }
    // From two rows on the selection wins over every other figure; a single selected row is the
    // normal case and leaves the view's own count on show.
    if (selected >= 2) {
        SetPanelText(2, prefs.LoadStr(688, QString::number(selected)));
    } else if (browsedTable) {
        // With 100 records received of a table of 5000 rows, the text gets 100 and 5000.
        SetPanelText(2, prefs.LoadStr(691, QString::number(gridDataSet->RecordCount()),
                                      QString::number(browsedTable->Rows)));
    } else if (view == vwSQLEditor) {
        // The text carries a mnemonic mark for use as a caption; a label in plain text would show
        // the ampersand.
        SetPanelText(2, QString::number(memo->lines()) + u' ' + prefs.LoadStr(600).remove(u'&'));
    } else if (view == vwObjectBrowser && list && !navigator_->ListPanel()->isHidden()) {
        // The list's objects: a grid left open by another view counts nothing here.
        SetPanelText(2, prefs.LoadStr(687, QString::number(list->rowCount())));
    } else if (gridDataSet && gridDataSet->Active()) {
        // Reached by views without a figure of their own and by a table that is filtered or not
        // limited: the records received are then the count.
        SetPanelText(2, prefs.LoadStr(687, QString::number(gridDataSet->RecordCount())));
    }

    // Panel 0: the focused cell's value, unless a message is on show.
    if (!MessageShown()) {
        // Stays empty unless the focused grid has a current cell, which also wipes a message whose
        // time is over.
        QString value;
        if (focused == grid && gridDataSet && gridDataSet->Active()) {
            const QModelIndex current = grid->currentIndex();
            if (current.isValid())
                value = current.data().toString();
        }
        SetPanelText(0, value);
    }

    // Panel 3: since when the connection stands.
    if (connection && connection->Connected())
        UpdateConnectedSince();
    else {
        SetPanelText(3, {});
        SetPanelText(4, {});
    }

    // Panel 1: where the caret or the current cell is.
    QString position;
    if (focused == memo) {
        int line = 0, column = 0;
        memo->getCursorPosition(&line, &column);
        // The memo counts from 0 and the panel from 1: a caret at the very start shows as 1:1.
        position = QString::number(line + 1) + u':' + QString::number(column + 1);
    } else if (navigator_->IsObjectList(focused) && list && navigator_->Report()->selectionModel()) {
        position = ListItemPosition(prefs, connection);
    } else if (focused == grid && grid->currentIndex().isValid()) {
        position = QString::number(grid->currentIndex().row() + 1) + u':'
                   + QString::number(grid->currentIndex().column());
    }
    // Written even when empty, so a position from the control focused before does not linger.
    SetPanelText(1, position);
}

// Looks the list's current object up in the table selected in the navigator and returns its
// caption and place, or an empty string when connection, database, table or object is not found.
QString TClientStatusBar::ListItemPosition(TPPreferences &prefs, TCConnection *connection) const
{
    const QModelIndex current = navigator_->Report()->selectionModel()->currentIndex();
    // The current index can outlive the selection, so the row must be selected as well; otherwise
    // the panel would name an item that no longer looks chosen.
    if (!current.isValid() || !navigator_->Report()->selectionModel()->isRowSelected(current.row(), {}) || !connection)
        return {};
    TCDatabase *database = connection->DatabaseByName(navigator_->SelectedDatabase());
    TCTable *table = database ? database->TableByName(navigator_->SelectedTable()) : nullptr;
    if (!table)
        return {};
    const TObjectListModel *list = navigator_->ListModel();
    const int itemKind = list->ItemKind(current.row());
    // An untyped pointer: the item's kind alone tells which cast below is valid, so the kind has
    // to be tested before the object is used.
    void *object = list->Object(current.row());
    if (itemKind == kind::Index) {
        // Only base tables have indices here; for any other table the cast gives null and the
        // position stays empty.
        auto *base = dynamic_cast<TCBaseTable *>(table);
        const TCIndices *indices = base ? base->GetIndices() : nullptr;
        const int at = indices && object ? indices->IndexOf(static_cast<const TCIndex *>(object)) : -1;
        return at >= 0 ? prefs.LoadStr(377) + u": "_s + QString::number(at) : QString();
    }
    if (itemKind == kind::Field) {
        const TCFields *fields = table->GetFields();
        const int at = fields && object ? fields->IndexOf(static_cast<const TCField *>(object)) : -1;
        return at >= 0 ? prefs.LoadStr(372) + u": "_s + QString::number(at) : QString();
    }
    // Items of other kinds have no place to show, so panel 1 is emptied.
    return {};
}

} // namespace vx
