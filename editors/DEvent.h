#pragma once

// The event editor: creates a scheduled event or changes one (name, one-time or recurring
// schedule, enabled, what follows the last run, comment, statement). It edits the working copy
// only; the window hands it to the model.

#include "app/base/ObjectDialog.h"
#include "editors/EditorDialog.h"
#include "model/Event.h"
#include "model/ValueTexts.h"

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace vx {

class TSQLMemo;
class TSourcePage;

class TDEvent : public TEditorDialog, public TObjectDialog<TCEvent> {
    Q_OBJECT
public:
    explicit TDEvent(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDEvent() override;

    bool Execute() override;

    static constexpr int DesignWidth = 540;
    static constexpr int DesignHeight = 560;
    // The server's largest interval quantity.
    static constexpr int IntervalLimit = 1000000000;

    QTabWidget *PageControl;
    QWidget *TSBasics;
    QGroupBox *GBasics;
    QLabel *FLName, *FLSingleExecution, *FLExecuteDateTime, *FLMultipleExecution, *FLIntervalDate, *FLIntervalWeeks,
        *FLIntervalTime, *FLStartDateTime, *FLEndDateTime, *FLEnabled, *FLPreserve, *FLComment, *FLStatement;
    QLineEdit *FName;
    QRadioButton *FSingleExecution, *FMultipleExecution;
    QDateEdit *FExecuteDate, *FStartDate, *FEndDate;
    QTimeEdit *FExecuteTime, *FStartTime, *FEndTime;
    QSpinBox *FIntervalYear, *FIntervalMonth, *FIntervalDay, *FIntervalQuarter, *FIntervalWeek, *FIntervalHour,
        *FIntervalMinute, *FIntervalSecond;
    QCheckBox *FStartEnabled, *FEndEnabled, *FEnabled;
    // Checked: the event is dropped after its last run.
    QCheckBox *FPreserve;
    QLineEdit *FComment;
    TSQLMemo *FStatement;
    QWidget *TSInformations;
    QGroupBox *GDefiner, *GDates;
    QLabel *FLDefiner, *FDefiner, *FLCreated, *FCreated, *FLUpdated, *FUpdated;
    TSourcePage *TSSource;

protected:
    void CMChangePreferences() override;
    void Load() override;
    bool OkAllowed() override;
    void AfterCheck() override;
    void Store() override;
    void Finish(bool accepted) override;

private:
    QWidget *BuildSchedule(QWidget *parent);
    void ExecutionClicked();
    TCIntervalParts Parts() const;
    void SetParts(const TCIntervalParts &parts);
};

} // namespace vx
