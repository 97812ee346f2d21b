#pragma once

// The chart window: the values of one numeric or date/time column as bars, one per record,
// labelled with the record number; copied as a picture, saved as a BMP file, printed.

#include "settings/forms/Forms_Ext.h"

#include <QList>

#include <functional>
#include <vector>

class QAbstractAxis;
class QAction;
class QChart;
class QChartView;
class QMenu;
class QPrinter;
class QValueAxis;

namespace vx {

class TCConnection;
class TChartBars;
class TField;
class TMySQLDataSet;
class TPPreferences;

class TDChart : public TDialogForm_Ext {
    Q_OBJECT
public:
    explicit TDChart(TPPreferences &preferences, QWidget *parent = nullptr);
    ~TDChart() override;

    // Set by the caller before Execute; forgotten when the window hides.
    TCConnection *Connection = nullptr;
    TMySQLDataSet *DataSet = nullptr;
    QList<TField *> Fields;

    // Shows the window modally; true when it closed with OK (it has no OK button).
    bool Execute();

    // Whether a field's values can be charted: numbers, dates and times.
    static bool Chartable(const TField &field);
    // A field's value of a record as a number: dates as days since 1899-12-30, times as parts
    // of a day; NULL and what does not convert give 0.
    static double ChartValue(const TField &field, qint64 record);
    // The same as a reader of one field, its kind looked at once.
    static std::function<double(qint64)> ValueReader(const TField &field);

    QChartView *FChart = nullptr;
    QChart *Chart() const;
    QAbstractAxis *LeftAxis() const { return leftAxis_; }
    QValueAxis *BottomAxis() const { return bottomAxis_; }
    bool LeftAxisAutomatic() const { return leftAutomatic_; }
    // The charted values, in record order.
    const std::vector<double> &Values() const;

    QMenu *PopupMenu = nullptr;
    QAction *pmCopy = nullptr;
    QAction *pmCopyTo = nullptr;
    QAction *pmPrint = nullptr;
    void pmCopyClick();
    void pmCopyToClick();
    void pmPrintClick();

    // The chart on a white background, as copied and saved.
    QImage ChartImage();
    // Raises when the file cannot be written.
    void SaveToFile(const QString &fileName);
    // Landscape when the window is wider than tall, else the printer's orientation.
    void PrintTo(QPrinter &printer);

protected:
    void CMChangePreferences() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void ChartField(TField &field);
    // The series with its axes for these values of a field of that type.
    void Draw(std::vector<double> values, int fieldType);
    void SetLeftAxis(double low, double high, bool automatic, int fieldType);
    // Tick spacing of the record axis: sparse enough for the plot's width.
    void UpdateBottomTicks();
    double BottomTickInterval(double count) const;
    void UpdateMargins();
    // Runs a paint of the chart on a white background.
    template <class Paint> void WithWhiteBackground(Paint paint);
    void ShowError(const std::exception &error);

    TPPreferences &preferences_;
    TChartBars *bars_ = nullptr;
    QAbstractAxis *leftAxis_ = nullptr;
    QValueAxis *bottomAxis_ = nullptr;
    bool leftAutomatic_ = true;
};

// The one instance, made on first use with the main window's preferences.
TDChart *DChart();

} // namespace vx
