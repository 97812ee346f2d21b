/*
 * Turns the loaded records of a data set into a bar chart in a modal window. Execute shows the
 * window and showEvent runs FormShow, which reads the given field through a ValueReader and passes
 * the numbers to Draw; Draw builds both axes and hands values and range to bars_. Hiding runs
 * FormHide, which drops the drawing, the data set and the fields, so the caller sets them before
 * each Execute. Dates and times travel as day numbers and become text again in DayNumberText for
 * the axis labels. Copying, saving and printing all draw through WithWhiteBackground.
 */
#include "app/dialogs/DChart.h"

#include "access/MySQLFields.h"
#include "access/MySQLTable.h"
#include "access/MySQLValues.h"
#include "app/base/MainAction.h"
#include "app/base/ProgramServices.h"
#include "app/dialogs/ChartBars.h"
#include "model/Connection.h"
#include "settings/Preferences.h"
#include "settings/Session.h"
#include "settings/forms/Dialogs_Ext.h"
#include "settings/forms/UIFunctions.h"

#include <QMainWindow>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// Day 0 of the date numbers the chart works in.
const QDate kDayZero(1899, 12, 30);
constexpr double kMicrosecondsPerDay = 86400.0 * 1e6;

bool IsDateKind(TFieldType type)
{
    return type == TFieldType::ftDate || type == TFieldType::ftTime || type == TFieldType::ftDateTime
           || type == TFieldType::ftTimeStamp;
}

// An invalid date gives 0, the same as day zero itself. 1900-01-01 at 06:00 gives 2.25: two days
// after 1899-12-30 and a quarter.
double DayNumber(const QDate &date, qint64 microseconds)
{
    return date.isValid() ? double(kDayZero.daysTo(date)) + double(microseconds) / kMicrosecondsPerDay : 0.0;
}

// Digits of a fixed-width run; nullopt when one is not a digit.
std::optional<int> Digits(QByteArrayView bytes, qsizetype from, qsizetype count)
{
    // The caller has checked that the run lies within the bytes. The longest run asked for is a
    // fraction of six digits, which an int holds; an empty run gives 0.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "YYYY-MM-DD" as the server sends it; nullopt for another form or the zero date.
std::optional<QDate> ServerDate(QByteArrayView bytes)
{
    if (bytes.size() != 10 || bytes[4] != '-' || bytes[7] != '-')
        return std::nullopt;
    const auto year = Digits(bytes, 0, 4), month = Digits(bytes, 5, 2), day = Digits(bytes, 8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    // QDate knows the calendar, so 2023-02-30 and 0000-00-00 have the right form and still give
    // nullopt.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// "hh:mm:ss[.f...]" of a day, in microseconds.
std::optional<qint64> ServerTime(QByteArrayView bytes)
{
    if (bytes.size() < 8 || bytes[2] != ':' || bytes[5] != ':')
        return std::nullopt;
    const auto hour = Digits(bytes, 0, 2), minute = Digits(bytes, 3, 2), second = Digits(bytes, 6, 2);
    if (!hour || !minute || !second || *hour > 23)
        return std::nullopt;
    qint64 microseconds = ((qint64(*hour) * 60 + *minute) * 60 + *second) * 1000000;
    if (bytes.size() > 8) {
        if (bytes[8] != '.' || bytes.size() > 15)
            return std::nullopt;
        const auto fraction = Digits(bytes, 9, bytes.size() - 9);
        if (!fraction)
            return std::nullopt;
        // Digits missing on the right count as zeros up to six places: for ".5" the 5 is
        // multiplied by ten five times and gives 500000.
        qint64 scaled = *fraction;
        for (qsizetype i = bytes.size() - 9; i < 6; ++i)
            scaled *= 10;
        microseconds += scaled;
    }
    return microseconds;
}

// 1, 2, 2.5 or 5 times a power of ten, at least the value.
double NiceStep(double value)
{
    if (!(value > 0))
        return 1;
    // For 23 the power is 10; 10 and 20 are too small, so the result is 25. The tolerance lets a
    // value that rounding pushed just over a step keep that step.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (factor * power >= value * (1 - 1e-9))
            return factor * power;
    return 10 * power;
}

// A date number as the user reads it: a date, a time or both.
QString DayNumberText(double value, TFieldType type)
{
    const TFormatSettings &settings = ProgramFormatSettings();
    // Floor rather than a cast, so that a value before day zero keeps a positive part of the day:
    // -0.25 is day -1 plus 0.75.
    const double days = std::floor(value);
    const QDate date = kDayZero.addDays(qint64(days));
    if (type == TFieldType::ftDate)
        return MySQLDateToStr(settings, TMySQLDate{false, date, {}});
    if (type == TFieldType::ftTime) {
        const qint64 microseconds = std::llround(value * kMicrosecondsPerDay);
        if (microseconds >= 0 && microseconds < qint64(kMicrosecondsPerDay))
            return TimePictureToStr(settings.LongTimeFormat, settings,
                                    QTime::fromMSecsSinceStartOfDay(int(microseconds / 1000)));
        return MySQLTimeToStr(microseconds, u"%H:%i:%s"_s);
    }
    // The upper bound is the last whole second of the day. Rounding could otherwise reach a full
    // 24 hours, which belong to the next date.
    const qint64 microseconds = std::clamp<qint64>(std::llround((value - days) * kMicrosecondsPerDay), 0,
                                                   qint64(kMicrosecondsPerDay) - 1000000);
    return MySQLDateTimeToStr(settings, TMySQLDateTime{false, date, microseconds / 1000000 * 1000000, {}});
}

} // namespace

TDChart::TDChart(TPPreferences &preferences, QWidget *parent) : TDialogForm_Ext(parent), preferences_(preferences)
{
    setObjectName(u"DChart"_s);
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FChart = new QChartView(this);
    FChart->setObjectName(u"FChart"_s);
    layout->addWidget(FChart);

    QChart *chart = FChart->chart();
    chart->legend()->hide();
    chart->setTitle(QString());
    chart->setBackgroundRoundness(0);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(true);
    bars_ = new TChartBars(chart);
    // Bars and record labels both depend on the size of the plot area. Before the first Draw
    // bottomAxis_ is null and UpdateBottomTicks does nothing.
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        bars_->Relayout();
        UpdateBottomTicks();
    });

    PopupMenu = new QMenu(this);
    pmCopy = PopupMenu->addAction(QString(), this, [this] { pmCopyClick(); });
    pmCopyTo = PopupMenu->addAction(QString(), this, [this] { pmCopyToClick(); });
    PopupMenu->addSeparator();
    pmPrint = PopupMenu->addAction(QString(), this, [this] { pmPrintClick(); });
    FChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(FChart->mapToGlobal(at)); });
    // Last, because it uses bars_ and the three menu actions made above.
    CMChangePreferences();
}

TDChart::~TDChart() = default;

QChart *TDChart::Chart() const
{
    return FChart->chart();
}

const std::vector<double> &TDChart::Values() const
{
    return bars_->Values();
}

void TDChart::CMChangePreferences()
{
    const QPalette colors = palette();
    Chart()->setBackgroundBrush(colors.color(QPalette::Base));
    // The info colour filled, the grey text colour around.
    bars_->SetColors(colors.color(QPalette::ToolTipBase), colors.color(QPalette::Disabled, QPalette::Text));
    // The popup items read as the main actions they stand for.
    if (TProgramServices *main = ProgramServices()) {
        pmCopy->setText(main->Action(u"aECopy"_s)->text());
        pmCopyTo->setText(main->Action(u"aECopyTo"_s)->text());
        pmPrint->setText(main->Action(u"aFPrint"_s)->text());
    }
}

// exec sends the show event that draws the chart and returns after the hide event has cleared it,
// so LeftAxis and BottomAxis are null again by then.
bool TDChart::Execute()
{
    return exec() == QDialog::Accepted;
}

bool TDChart::Chartable(const TField &field)
{
    if (IsBitField(field) || IsBlobField(field) || IsGeometryField(field))
        return false;
    return IsNumberField(field) || IsTimeField(field);
}

double TDChart::ChartValue(const TField &field, qint64 record)
{
    return ValueReader(field)(record);
}

// Looks at the field's class once and returns a function for that kind; a field of none of the
// four date and time classes is read as a number. The function holds a pointer to the data set and
// a reference to the field, so both must outlive it.
std::function<double(qint64)> TDChart::ValueReader(const TField &field)
{
    const TDataSet *dataSet = &field.DataSet();
    // Numbers and the server's date texts are read from the stored bytes without a copy: a
    // chart may walk a million records.
    const auto raw = [dataSet, &field](qint64 record, QByteArrayView &bytes) {
        return dataSet->GetFieldData(field, record, bytes);
    };
    if (auto *date = dynamic_cast<const TMySQLDateField *>(&field))
        return [raw, date](qint64 record) {
            QByteArrayView bytes;
            if (!raw(record, bytes))
                return 0.0;
            // A plain server text is decoded in place; only what ServerDate refuses goes through
            // the field's own conversion.
            if (const auto day = ServerDate(bytes))
                return DayNumber(*day, 0);
            const auto value = date->AsDate(record);
            return value && !value->Zero && !value->ZeroParts ? DayNumber(value->Date, 0) : 0.0;
        };
    if (auto *dateTime = dynamic_cast<const TMySQLDateTimeField *>(&field))
        return [raw, dateTime](qint64 record) {
            QByteArrayView bytes;
            if (!raw(record, bytes))
                return 0.0;
            // The byte after the date is skipped as a separator, so 2024-01-02 12:00:00 splits
            // into 2024-01-02 and 12:00:00. Ten bytes alone mean midnight. If either part is
            // refused, AsDateTime below decides.
            if (const auto day = ServerDate(bytes.first(std::min<qsizetype>(10, bytes.size())))) {
                if (bytes.size() == 10)
                    return DayNumber(*day, 0);
                if (const auto time = ServerTime(bytes.sliced(std::min<qsizetype>(11, bytes.size()))))
                    return DayNumber(*day, *time);
            }
            const auto value = dateTime->AsDateTime(record);
            return value && !value->Zero && !value->ZeroParts ? DayNumber(value->Date, value->Microseconds) : 0.0;
        };
    if (auto *time = dynamic_cast<const TMySQLTimeField *>(&field))
        return [time](qint64 record) {
            // A time is not tied to one day: 36 hours give 1.5.
            const auto value = time->AsTime(record);
            return value ? double(*value) / kMicrosecondsPerDay : 0.0;
        };
    if (auto *stamp = dynamic_cast<const TMySQLTimeStampField *>(&field))
        return [stamp](qint64 record) {
            const auto value = stamp->AsTimeStamp(record);
            if (!value)
                return 0.0;
            // No zero test is needed here: parts that make no real date give an invalid QDate, for
            // which DayNumber returns 0.
            return DayNumber(QDate(value->Year, value->Month, value->Day),
                             ((qint64(value->Hour) * 60 + value->Minute) * 60 + value->Second) * 1000000);
        };
    return [raw](qint64 record) {
        QByteArrayView bytes;
        if (!raw(record, bytes))
            return 0.0;
        double value = 0;
        // from_chars ignores the locale, so the decimal sign is a point. The text must be used up
        // to its end: 12.5 counts, while 12x, an empty text and a number too large for a double
        // give 0.
        const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
        return error == std::errc() && end == bytes.data() + bytes.size() ? value : 0.0;
    };
}

void TDChart::showEvent(QShowEvent *event)
{
    TDialogForm_Ext::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDChart::hideEvent(QHideEvent *event)
{
    // Spontaneous events come from the window system, as when the window is minimised. FormHide
    // would then drop DataSet while the dialog is still open.
    if (!event->spontaneous())
        FormHide();
    TDialogForm_Ext::hideEvent(event);
}

void TDChart::resizeEvent(QResizeEvent *event)
{
    TDialogForm_Ext::resizeEvent(event);
    UpdateMargins();
}

void TDChart::UpdateMargins()
{
    // 1 per cent below and left, 2 right, 3 above.
    const QSize size = FChart->size();
    // QMargins takes left, top, right, bottom. Whole-number division rounds down: a view of 640 by
    // 420 gets 6, 12, 12 and 4.
    Chart()->setMargins(QMargins(size.width() / 100, size.height() * 3 / 100, size.width() * 2 / 100, size.height() / 100));
}

void TDChart::FormShow()
{
    CMChangePreferences();
    // Each ChartField call replaces the drawing before it, so of several fields the last one that
    // is not null stays on show.
    if (DataSet && DataSet->Active())
        for (TField *field : Fields)
            if (field)
                ChartField(*field);
    // bottomAxis_ is null at each showing until Draw has run, so null here means that no field was
    // drawn; empty axes are shown then.
    if (!bottomAxis_)
        Draw({}, int(TFieldType::ftUnknown));
    UpdateMargins();
    FChart->update();
}

void TDChart::ChartField(TField &field)
{
    // Only the rows loaded so far: a table browser loads no further block meanwhile.
    auto *table = qobject_cast<TMySQLTable *>(DataSet);
    const bool loadNext = table && table->LoadNextRecords;
    if (table)
        table->LoadNextRecords = false;
    // The guard below undoes this and the LoadNextRecords change on every way out, also when
    // reading a value throws.
    DataSet->DisableControls();
    const auto restore = qScopeGuard([&] {
        if (table)
            table->LoadNextRecords = loadNext;
        DataSet->EnableControls();
    });
    const auto read = ValueReader(field);
    std::vector<double> values;
    values.reserve(size_t(DataSet->RecordCount()));
    // The walk ends at the first position without a record; RecordCount only sizes the
    // reservation. Position 0 becomes record number 1 on the axis.
    for (qint64 position = 0;; ++position) {
        const TRecordId record = DataSet->RecordAt(position);
        if (record == NoRecord)
            break;
        values.push_back(read(record));
    }
    Draw(std::move(values), int(field.DataType()));
}

void TDChart::Draw(std::vector<double> values, int fieldType)
{
    QChart *chart = Chart();
    // removeAllSeries deletes the series, but removeAxis hands the axis back to the caller, hence
    // the delete.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    leftAxis_ = nullptr;

    // The largest value, and the smallest positive one (which starts as the first value).
    double max = 0, min = 0, lowest = 0, highest = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double value = values[i];
        // A first value of 0 or less stays in min, since the test below asks for a positive value
        // smaller than min. Both cases lead to the automatic range.
        if (i == 0) {
            max = min = lowest = highest = value;
            continue;
        }
        max = std::max(max, value);
        if (value > 0 && value < min)
            min = value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    // A close range is stretched so that the bars differ visibly.
    const bool automatic = values.empty() || min == 0 || min < 0.9 * max;
    // For 95 and 100 the smallest is above 0.9 * 100, so the range runs from 95 - 100/95, about
    // 93.95, to about 101.05. With min 0 the division gives no usable number, but then the
    // automatic range replaces both bounds.
    double low = min - max / min, high = max + max / min;
    // The automatic range includes zero: 10 and 100 give 0 to 100, -5 and 20 give -5 to 20.
    if (automatic) {
        low = std::min(0.0, lowest);
        high = std::max(0.0, highest);
    }

    // The axes show only with a series attached: an empty line stands for the bars.
    auto *series = new QLineSeries;
    // Series and axis must both belong to the chart before attachAxis can join them.
    chart->addSeries(series);
    bottomAxis_ = new QValueAxis;
    const qsizetype count = qsizetype(values.size());
    // Sparse before the range is set: a label per record would be an item per record.
    bottomAxis_->setTickType(QValueAxis::TicksDynamic);
    bottomAxis_->setTickAnchor(1);
    bottomAxis_->setTickInterval(BottomTickInterval(double(count)));
    // Each record gets a slot one unit wide with its number in the middle: three records span 0.5
    // to 3.5. An empty chart keeps the width of one record.
    bottomAxis_->setRange(0.5, double(std::max<qsizetype>(count, 1)) + 0.5);
    bottomAxis_->setLabelFormat(u"%.0f"_s);
    bottomAxis_->setGridLineVisible(false);
    bottomAxis_->setMinorTickCount(0);
    chart->addAxis(bottomAxis_, Qt::AlignBottom);
    series->attachAxis(bottomAxis_);
    // values is moved away here, so count and the bounds had to be worked out above.
    // UpdateBottomTicks reads the number of values back from bars_ and so runs after this.
    bars_->SetValues(std::move(values));
    SetLeftAxis(low, high, automatic, fieldType);
    series->attachAxis(leftAxis_);
    UpdateBottomTicks();
}

void TDChart::SetLeftAxis(double low, double high, bool automatic, int fieldType)
{
    leftAutomatic_ = automatic;
    double step = NiceStep((high - low) / 5);
    if (automatic) {
        // Equal bounds, as with no values or only zeros, would leave no height to draw in.
        if (!(high > low))
            high = low + 1;
        step = NiceStep((high - low) / 5);
        // Both bounds move outward to whole steps: 0 to 47 has step 10 and becomes 0 to 50. The
        // tolerance keeps a bound already on a step from moving one further through rounding.
        low = std::floor(low / step + 1e-9) * step;
        high = std::ceil(high / step - 1e-9) * step;
    }
    const auto type = TFieldType(fieldType);
    QValueAxis *axis;
    if (IsDateKind(type)) {
        auto *dates = new QCategoryAxis;
        dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        dates->setRange(low, high);
        // The first category needs some width even when its tick lies at low itself, so the start
        // is put slightly below.
        dates->setStartValue(low - (high - low) * 1e-6);
        // Labels of a date axis fall on whole days: a step of 2.5 becomes 3 and one of 0.5 becomes
        // 1.
        if (type == TFieldType::ftDate)
            step = std::max(1.0, std::ceil(step));
        QString previous;
        for (double tick = std::ceil(low / step - 1e-9) * step; tick <= high + step * 1e-9; tick += step) {
            const QString label = DayNumberText(tick, type);
            // DayNumberText cuts date-times to whole seconds, so steps below a second repeat a
            // text. Labels of a category axis must be unique, so only the first of a run is added.
            if (label != previous)
                dates->append(label, tick);
            previous = label;
        }
        axis = dates;
    } else {
        axis = new QValueAxis;
        axis->setRange(low, high);
        axis->setLabelFormat(u"%.10g"_s);
        // Intervals plus one: 0 to 50 by 10 makes 6 ticks, each on a step. A stretched range has
        // bounds off the steps and keeps the axis's own tick count.
        if (automatic)
            axis->setTickCount(int(std::lround((high - low) / step)) + 1);
    }
    leftAxis_ = axis;
    Chart()->addAxis(axis, Qt::AlignLeft);
    // The bars get the same bounds as the axis, or their heights would not match its labels.
    bars_->SetRange(low, high);
}

// Until the plot area has a width, the view's width stands in for it.
double TDChart::BottomTickInterval(double count) const
{
    // About one record number per 60 pixels.
    const double width = Chart()->plotArea().width() > 0 ? Chart()->plotArea().width() : double(FChart->width());
    const double labels = std::max(1.0, std::floor(width / 60));
    // At 600 pixels 10 labels fit: 1000 records give 100, and 1234 give 124, which NiceStep raises
    // to 200. Rounding up to a whole number first means that 2.5 never comes out, so labels fall
    // on real record numbers.
    return std::max(1.0, NiceStep(std::ceil(count / labels)));
}

void TDChart::UpdateBottomTicks()
{
    if (!bottomAxis_)
        return;
    const double interval = BottomTickInterval(double(bars_->Values().size()));
    if (bottomAxis_->tickInterval() != interval)
        bottomAxis_->setTickInterval(interval);
}

void TDChart::FormHide()
{
    QChart *chart = Chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    // The axes were deleted above. UpdateBottomTicks and FormShow test bottomAxis_ for null, so it
    // must not keep the old address.
    leftAxis_ = nullptr;
    bottomAxis_ = nullptr;
    bars_->Clear();
    // The caller's data set may go with the window (a query of its own).
    DataSet = nullptr;
    Fields.clear();
}

template <class Paint> void TDChart::WithWhiteBackground(Paint paint)
{
    // The guard puts this copy of the brush back, also when paint throws, so the window keeps its
    // own background.
    const QBrush background = Chart()->backgroundBrush();
    Chart()->setBackgroundBrush(Qt::white);
    const auto restore = qScopeGuard([&] { Chart()->setBackgroundBrush(background); });
    paint();
}

QImage TDChart::ChartImage()
{
    QImage image(FChart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    WithWhiteBackground([&] {
        QPainter painter(&image);
        FChart->render(&painter);
    });
    return image;
}

void TDChart::SaveToFile(const QString &fileName)
{
    // The format is named, so the extension of the file name does not choose it.
    if (!ChartImage().save(fileName, "BMP"))
        throw EVxError(u"Cannot create file \"%1\"."_s.arg(QDir::toNativeSeparators(fileName)));
}

void TDChart::PrintTo(QPrinter &printer)
{
    // Set before the painter starts the first page, so that the viewport read below already has
    // the turned shape.
    if (width() > height())
        printer.setPageOrientation(QPageLayout::Landscape);
    WithWhiteBackground([&] {
        QPainter painter(&printer);
        const QRect page = painter.viewport();
        QSize size = FChart->size();
        // The chart keeps its proportions and starts at the top left corner: a view of 640 by 420
        // on a page of 3000 by 2000 is drawn 3000 by 1968.
        size.scale(page.size(), Qt::KeepAspectRatio);
        FChart->render(&painter, QRectF(QPointF(page.left(), page.top()), size));
    });
}

void TDChart::ShowError(const std::exception &error)
{
    if (TProgramServices *main = ProgramServices())
        main->ApplicationException(this, error);
}

void TDChart::pmCopyClick()
{
    QGuiApplication::clipboard()->setImage(ChartImage());
}

void TDChart::pmCopyToClick()
{
    // The session's Path is the folder offered here and, after a save that worked, the folder
    // remembered. Cancelling or a failed save leaves it as it was.
    TSSession *session = Connection ? Connection->Session() : nullptr;
    TSaveDialog_Ext dialog(this);
    dialog.Title = preferences_.LoadStr(182);
    dialog.InitialDir = session ? session->Path : QString();
    dialog.Filter = GetFileTypeDescription(u"bmp"_s, &preferences_) + u" (*.bmp)|*.bmp|"_s
                    + GetFileTypeDescription(u"*"_s, &preferences_) + u" (*.*)|*.*"_s;
    dialog.DefaultExt = u"bmp"_s;
    dialog.FileName = (Fields.isEmpty() || !Fields.first() ? QString() : Fields.first()->FieldName) + u".bmp"_s;
    if (!dialog.Execute())
        return;
    try {
        SaveToFile(dialog.FileName);
    } catch (const std::exception &error) {
        ShowError(error);
        return;
    }
    if (session)
        session->Path = QFileInfo(dialog.FileName).absolutePath() + u'/';
}

void TDChart::pmPrintClick()
{
    TPrintDialog_Ext dialog(this);
    dialog.FromPage = dialog.ToPage = dialog.MinPage = dialog.MaxPage = 1;
    dialog.PrintRange = TPrintRange::prAllPages;
    QPrinter printer;
    if (dialog.Execute(printer))
        PrintTo(printer);
}

TDChart *DChart()
{
    // The window is a child of the main frame and is deleted with it; the QPointer turns null
    // then, and a later call makes a new window.
    static QPointer<TDChart> instance;
    if (!instance) {
        TProgramServices *main = ProgramServices();
        if (!main)
            throw EVxError(u"The chart window needs the main window."_s);
        instance = new TDChart(main->Preferences(), main->Frame());
        SendMessage(instance, CM_CHANGEPREFERENCES);
    }
    return instance;
}

} // namespace vx
