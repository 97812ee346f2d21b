#pragma once

// The bars of the result chart as one graphics item over the chart's plot area. A bar per
// record is a graphics item per record, which stalls above a few thousand records; this item
// paints each pixel column once, spanning the smallest and largest value of its records.

#include <QColor>
#include <QGraphicsItem>

#include <vector>

class QChart;

namespace vx {

class TChartBars : public QGraphicsItem {
public:
    explicit TChartBars(QChart *chart);

    void SetValues(std::vector<double> values);
    const std::vector<double> &Values() const { return values_; }
    void Clear();
    // The value axis' range; bars stand on 0, or on the range's edge nearest to it.
    void SetRange(double low, double high);
    void SetColors(const QColor &fill, const QColor &pen);
    // The plot area moved or the data changed.
    void Relayout();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *chart_;
    std::vector<double> values_;
    double low_ = 0, high_ = 1;
    QColor fill_, pen_;
    QRectF area_;
};

} // namespace vx
