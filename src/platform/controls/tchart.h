#pragma once

#include <vector>

#include <QChartView>
#include <QColor>
#include <QObject>

class QLineSeries;
class QValueAxis;
class TChart;

// A line series that keeps its points in ascending order of x.
class TLineSeries : public QObject {
    Q_OBJECT

public:
    TLineSeries(TChart& chart, const QColor& colour);

    void clear();
    // Inserted after any point of equal x, so equal x keep the order they came in.
    int addXY(double x, double y);
    int count() const { return static_cast<int>(points_.size()); }
    double xValue(int i) const { return points_.at(i).x(); }
    double yValue(int i) const { return points_.at(i).y(); }
    QColor color() const { return colour_; }
    QLineSeries* series() const { return series_; }
    // The extent of the points, kept as they come so the axes follow without a pass over them.
    double minX() const { return minX_; }
    double maxX() const { return maxX_; }
    double maxY() const { return maxY_; }

private:
    // The drawn series catches up with the points once the current handler has returned, as a
    // window repaints after its handler, so a profile of hundreds of points costs one update.
    void scheduleSync();
    void sync();

    TChart& chart_;
    QColor colour_;
    QLineSeries* series_;
    std::vector<QPointF> points_;
    double minX_, maxX_, maxY_;
    bool syncPending_ = false;
};

namespace axis {

// The smallest round step (1, 2 or 5 times a power of ten) that divides the span into at most
// `most` steps.
double roundStep(double span, int most);
// The decimals a label takes at that step: none where the step is whole.
int decimalsFor(double step);

} // namespace axis

// The profile chart: no legend, left axis from 0 up to the largest value shown, both axes labelled
// at round steps in the user's number format.
class TChart : public QChartView {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit TChart(QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    TLineSeries* addSeries(const QColor& colour);
    // Called by a series after each change: the axes follow the points shown.
    void rescale();
    double leftAxisMin() const;
    double leftAxisMax() const;
    QValueAxis* bottomAxis() const { return axisX_; }
    QValueAxis* leftAxis() const { return axisY_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The range, with ticks at round steps from 0, as many as the labels leave room for along
    // `length` pixels.
    static void setScale(QValueAxis* axis, double min, double max, int length, int pixelsPerLabel);

    std::vector<TLineSeries*> series_;
    QValueAxis* axisX_;
    QValueAxis* axisY_;
};
