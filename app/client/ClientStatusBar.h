#pragma once

// The status bar of a client window: six panels (0 messages or the cell value, 1 position,
// 2 counter, 3 connected since, 4 idle time, 5 room for the size grip), the idle clock that
// runs every 100 ms and the timer that keeps a message on show for five seconds.

#include "access/FormatSettings.h"

#include <QDateTime>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <utility>

class QLabel;

namespace vx {

class TCConnection;
class TDataBrowserPane;
class TEditorPane;
class TMySQLConnection;
class TNavigatorPane;
class TPPreferences;

class TClientStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;
    static constexpr int GripPanelWidth = 23;
    static constexpr int MessageInterval = 5000;
    static constexpr int IdleInterval = 100;

    // A language text by number with "%1" and "%2" filled in, as TPPreferences::LoadStr does.
    using TText = std::function<QString(int number, const QString &p1, const QString &p2)>;

    // text unset: the built-in texts.
    explicit TClientStatusBar(QWidget *parent = nullptr, TText text = {});
    ~TClientStatusBar() override;

    // Writes a label only when its text changes: many windows update their bars ten times a
    // second. Panel 5 has no text.
    void SetPanelText(int panel, const QString &text);
    QString PanelText(int panel) const;
    // The label of a text panel (0 to 4); null for the others.
    QLabel *Panel(int panel) const;

    // A message in panel 0, on show for five seconds from now.
    void ShowMessage(const QString &text);
    bool MessageShown() const { return messageTimer_.isActive(); }
    QTimer &MessageTimer() { return messageTimer_; }
    // The message's time is over: stops the timer, then says so.
    void MessageTimerTimeout();

    // The connection the times come from; none empties panels 3 and 4 on the next tick.
    void SetConnection(TMySQLConnection *connection);
    TMySQLConnection *Connection() const { return connection_; }
    QTimer &IdleTimer() { return idleTimer_; }
    // Disconnected: panels 3 and 4 emptied; connected and idle for more than a second:
    // panel 4 shows the idle time; otherwise panel 4 is left as it is.
    void IdleTimerTick();
    // Panel 3 for the connection's state: connected since, or panels 3 and 4 emptied.
    void UpdateConnectedSince();
    // A request begins: its idle time is over.
    void BeginRequest();

    // The panes whose figures the panels show; set once they are made.
    void SetPanes(TNavigatorPane *navigator, TDataBrowserPane *dataBrowser, TEditorPane *editor);
    // Panels 0 to 3 for the view and the control with the focus: the selection, the part of a
    // table loaded or the count of the view, the focused cell's value, the place of the caret
    // or of the current cell or item, the time connected.
    void UpdateStatusBar(TPPreferences &prefs, quint8 view, QWidget *focused, TCConnection *connection);

    // The widths of panels 1 to 4 from their sample texts; on new texts or formats. The grip
    // panel shows only while the window is in its normal state.
    void ApplyTexts();
    void SetNormalState(bool normal);

    TText Text;
    // The clock of the idle time; replaced in tests.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // The idle time "hh:nn:ss" with the separator; hours wrap at a day.
    static QString IdleTimeText(qint64 milliseconds, QChar timeSeparator);

signals:
    void MessageTimeout();

protected:
    void changeEvent(QEvent *event) override;

private:
    QString LoadText(int number, const QString &p1 = {}, const QString &p2 = {}) const;
    TFormatSettings Formats() const;
    int SampleWidth(int panel, const QString &sample) const;
    // Panel 1 for the object list: the selected key's or field's place in its table.
    QString ListItemPosition(TPPreferences &prefs, TCConnection *connection) const;

    std::array<QLabel *, PanelCount - 1> labels_{};
    QWidget *grip_ = nullptr;
    QPointer<TMySQLConnection> connection_;
    QTimer messageTimer_;
    QTimer idleTimer_;
    TNavigatorPane *navigator_ = nullptr;
    TDataBrowserPane *dataBrowser_ = nullptr;
    TEditorPane *editor_ = nullptr;
};

} // namespace vx
