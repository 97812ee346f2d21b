/*
 * Draws a chart's values as bars in a single graphics item. Setters store the values, range or
 * colours and ask for a repaint; paint then works from that state alone. The plot area is a stored
 * copy, so Relayout has to be called whenever the chart's area moves. Few records get a bar each,
 * many are merged by pixel column.
 */
#include "app/dialogs/ChartBars.h"

#include <QChart>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vx {

TChartBars::TChartBars(QChart *chart) : QGraphicsItem(chart), chart_(chart)
{
    // Above the grid lines, below the axes' labels (which sit outside the plot area anyway).
    setZValue(4);
    setFlag(QGraphicsItem::ItemClipsToShape);
}

void TChartBars::SetValues(std::vector<double> values)
{
    values_ = std::move(values);
    Relayout();
}

void TChartBars::Clear()
{
    values_.clear();
    values_.shrink_to_fit();
    Relayout();
}

void TChartBars::SetRange(double low, double high)
{
    low_ = low;
    high_ = high;
    update();
}

void TChartBars::SetColors(const QColor &fill, const QColor &pen)
{
    fill_ = fill;
    pen_ = pen;
    update();
}

void TChartBars::Relayout()
{
    // Qt must hear of the change while boundingRect still returns the old area, or its index of
    // the scene goes stale.
    prepareGeometryChange();
    area_ = chart_->plotArea();
    update();
}

QRectF TChartBars::boundingRect() const
{
    return area_;
}

void TChartBars::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const qsizetype n = qsizetype(values_.size());
    // Written as a negation so that a NaN limit is turned away too, as is an empty range that
    // would divide by zero.
    if (n == 0 || area_.width() < 1 || area_.height() < 1 || !(high_ > low_))
        return;
    painter->save();
    painter->setClipRect(area_);
    const double scale = area_.height() / (high_ - low_);
    const auto y = [&](double value) { return area_.bottom() - (std::clamp(value, low_, high_) - low_) * scale; };
    // For a range of 10 to 50 the bars stand on 10, for -5 to 20 on 0.
    const double base = y(std::clamp(0.0, low_, high_));
    const double slot = area_.width() / double(n);

    if (slot >= 3) {
        // Wide enough for each record's own outlined bar.
        painter->setPen(QPen(pen_, 0));
        painter->setBrush(fill_);
        // A slot of 10 gives a bar 7 wide with 1.5 free on either side.
        const double width = std::max(1.0, std::floor(slot * 0.7));
        for (qsizetype i = 0; i < n; ++i) {
            const double left = std::round(area_.left() + i * slot + (slot - width) / 2);
            const double top = y(values_[size_t(i)]);
            painter->drawRect(QRectF(left, std::min(top, base), width, std::abs(base - top)));
        }
    } else {
        // One line per pixel column over the range of its records.
        painter->setPen(QPen(pen_, 0));
        const int columns = int(std::ceil(area_.width()));
        for (int column = 0; column < columns; ++column) {
            // With 1000 records on 400 pixels, column 10 covers records 25 and 26. When columns
            // outnumber records, first + 1 keeps each column from being empty.
            const qsizetype first = qsizetype(double(column) * double(n) / area_.width());
            const qsizetype end = std::min(n, std::max(first + 1, qsizetype(double(column + 1) * double(n) / area_.width())));
            if (first >= n)
                break;
            const auto [lo, hi] = std::minmax_element(values_.begin() + first, values_.begin() + end);
            const double x = area_.left() + column + 0.5;
            painter->drawLine(QPointF(x, std::min(base, y(*hi))), QPointF(x, std::max(base, y(*lo))));
        }
    }
    painter->restore();
}

} // namespace vx
