#include "platform/controls/tchart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>

namespace axis {

double roundStep(double span, int most)
{
    if (!(span > 0) || most < 1)
        return 1;
    const double least = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= least * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

int decimalsFor(double step)
{
    if (step >= 1)
        return 0;
    return static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

} // namespace axis

namespace {

// Room a label needs along an axis: four digits of the small font and a gap across, a line of it
// and as much again upright.
constexpr int pixelsPerBottomLabel = 28;
constexpr int pixelsPerLeftLabel = 16;

} // namespace

TLineSeries::TLineSeries(TChart& chart, const QColor& colour)
    : QObject(&chart), chart_(chart), colour_(colour), series_(new QLineSeries(this))
{
    series_->setColor(colour);
    series_->setPointsVisible(false);
    clear();
}

void TLineSeries::clear()
{
    minX_ = std::numeric_limits<double>::infinity();
    maxX_ = maxY_ = -minX_;
    points_.clear();
    scheduleSync();
}

void TLineSeries::scheduleSync()
{
    if (syncPending_)
        return;
    syncPending_ = true;
    QMetaObject::invokeMethod(this, &TLineSeries::sync, Qt::QueuedConnection);
}

void TLineSeries::sync()
{
    syncPending_ = false;
    series_->replace(QList<QPointF>(points_.begin(), points_.end()));
    chart_.rescale();
}

int TLineSeries::addXY(double x, double y)
{
    // Profiles come in order of x: a point at or past the last one goes at the end without a search.
    const auto at =
        points_.empty() || x >= points_.back().x()
            ? points_.end()
            : std::upper_bound(points_.begin(), points_.end(), x, [](double v, const QPointF& p) { return v < p.x(); });
    const int index = static_cast<int>(at - points_.begin());
    points_.insert(at, QPointF(x, y));
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
    scheduleSync();
    return index;
}

TChart::TChart(QWidget* parent) : QChartView(parent), axisX_(new QValueAxis), axisY_(new QValueAxis)
{
    QChart* c = chart();
    c->legend()->hide();
    c->setBackgroundRoundness(0);
    c->setMargins(QMargins(2, 2, 2, 2));
    c->addAxis(axisX_, Qt::AlignBottom);
    c->addAxis(axisY_, Qt::AlignLeft);
    QFont small = font();
    small.setPixelSize(8);
    axisX_->setLabelsFont(small);
    axisY_->setLabelsFont(small);
    // Labels take the user's decimal separator and, as every other number of the window, no grouping.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    c->setLocalizeNumbers(true);
    c->setLocale(numbers);
    for (QValueAxis* axis : {axisX_, axisY_}) {
        axis->setTickAnchor(0);
        axis->setTickInterval(1);
        axis->setTickType(QValueAxis::TicksDynamic);
    }
    rescale();
}

void TChart::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    rescale();
}

void TChart::setScale(QValueAxis* axis, double min, double max, int length, int pixelsPerLabel)
{
    const double step = axis::roundStep(max - min, std::max(1, length / pixelsPerLabel));
    // The axis lays out its ticks at each change: a wider range with the old, finer step would
    // make a tick for every step of it first.
    if (step >= axis->tickInterval()) {
        axis->setTickInterval(step);
        axis->setRange(min, max);
    } else {
        axis->setRange(min, max);
        axis->setTickInterval(step);
    }
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(axis::decimalsFor(step)));
}

QString TChart::title() const
{
    return chart()->title();
}

void TChart::setTitle(const QString& title)
{
    chart()->setTitle(title);
}

TLineSeries* TChart::addSeries(const QColor& colour)
{
    auto* s = new TLineSeries(*this, colour);
    chart()->addSeries(s->series());
    s->series()->attachAxis(axisX_);
    s->series()->attachAxis(axisY_);
    series_.push_back(s);
    rescale();
    return s;
}

void TChart::rescale()
{
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, maxY = -minX;
    for (const TLineSeries* s : series_) {
        minX = std::min(minX, s->minX());
        maxX = std::max(maxX, s->maxX());
        maxY = std::max(maxY, s->maxY());
    }
    if (!(minX <= maxX)) {
        minX = 0;
        maxX = 1;
    }
    if (minX == maxX)
        maxX = minX + 1;
    // The left axis starts at 0; only its top follows the values.
    if (!(maxY > 0))
        maxY = 1;
    // Before the first layout the plot area is unknown; the widget's size stands in for it.
    const QRectF plot = chart()->plotArea();
    setScale(axisX_, minX, maxX, plot.isEmpty() ? width() : int(plot.width()), pixelsPerBottomLabel);
    setScale(axisY_, 0, maxY, plot.isEmpty() ? height() : int(plot.height()), pixelsPerLeftLabel);
}

double TChart::leftAxisMin() const
{
    return axisY_->min();
}

double TChart::leftAxisMax() const
{
    return axisY_->max();
}
