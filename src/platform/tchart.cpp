/*
 * Keeps each line series' points sorted by x and shows them in a Qt chart whose axes follow the
 * data. Adding or clearing changes the series' own list and extremes at once; a queued sync then
 * copies the list into the Qt series and has the chart recompute its axes over all its series. The
 * drawn line therefore catches up only when the event loop runs.
 */
#include "platform/tchart.h"

#include <algorithm>
#include <limits>

#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

TLineSeries::TLineSeries(TChart& chart, const QColor& colour)
    : QObject(&chart), chart_(chart), colour_(colour), series_(new QLineSeries(this))
{
    series_->setColor(colour);
    series_->setPointsVisible(false);
    clear();
}

void TLineSeries::clear()
{
    // Infinities mark an empty series: the first point replaces them through min and max, and in
    // rescale they leave the other series' range untouched.
    minX_ = std::numeric_limits<double>::infinity();
    maxX_ = maxY_ = -minX_;
    points_.clear();
    scheduleSync();
}

void TLineSeries::scheduleSync()
{
    // However many points arrive before the event loop runs, they cost one replace and one
    // rescale.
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
    // A point goes after those with the same x: adding 2 to 1, 2, 2, 3 returns index 3.
    const auto at = std::upper_bound(points_.begin(), points_.end(), x,
                                     [](double v, const QPointF& p) { return v < p.x(); });
    const int index = static_cast<int>(at - points_.begin());
    points_.insert(at, QPointF(x, y));
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
    scheduleSync();
    return index;
}

TChart::TChart(QWidget* parent)
    : QChartView(parent), axisX_(new QValueAxis), axisY_(new QValueAxis)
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
    axisX_->setLabelFormat(QStringLiteral("%g"));
    axisY_->setLabelFormat(QStringLiteral("%g"));
    rescale();
}

QString TChart::title() const { return chart()->title(); }

void TChart::setTitle(const QString& title) { chart()->setTitle(title); }

TLineSeries* TChart::addSeries(const QColor& colour)
{
    auto* s = new TLineSeries(*this, colour);
    chart()->addSeries(s->series());
    // An axis can be attached only once the series belongs to the chart.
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
    // Without points the range is still inf to -inf, so 0 to 1 is shown; a single x of 5 gives 5
    // to 6.
    if (!(minX <= maxX)) {
        minX = 0;
        maxX = 1;
    }
    if (minX == maxX)
        maxX = minX + 1;
    // The left axis starts at 0; only its top follows the values.
    if (!(maxY > 0))
        maxY = 1;
    axisX_->setRange(minX, maxX);
    axisY_->setRange(0, maxY);
}

double TChart::leftAxisMin() const { return axisY_->min(); }

double TChart::leftAxisMax() const { return axisY_->max(); }
