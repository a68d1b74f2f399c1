// A small chart control: one or more series of (x, y) points drawn as polylines with a cross at
// every point, over two axes with ten ticks each. The y range of a series starts at 0; an
// auto-scaled series follows its points after every change, with ranges that always include 0.
// A series whose x range is empty or whose y maximum is 0 has nothing to scale by and draws nothing.
//
// None of the operations repaints: the caller updates the control after a change.
#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <vector>

class CLineGraph : public QWidget
{
    Q_OBJECT

public:
    struct Series
    {
        std::vector<QPointF> points;
        double minX = 0;
        double maxX = 0;
        double maxY = 0;
        int pointCount = 0;
        bool autoScale = true;
        // Drawing size in 0.1 mm and the scale factors, set at each paint.
        double plotWidth = 0;
        double plotHeight = 0;
        double factorX = 0;
        double factorY = 0;
        QColor lineColour = QColor(255, 128, 128);
        QColor markerColour = QColor(64, 148, 64);
    };

    explicit CLineGraph(QWidget* parent = nullptr);
    ~CLineGraph() override;

    // Appends a series with the defaults; returns its index.
    int AddSeries();
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    // The series; null outside the list.
    const Series* GetSeries(int series) const;

    // Operations on a series (series 0 without the argument); a series or point index outside
    // the lists changes nothing.
    void ClearSeries(int series = 0);
    void SetSeriesAutoScale(int series, bool autoScale);
    void SetSeriesMinX(int series, double value);
    void SetSeriesMaxX(int series, double value);
    void SetSeriesMaxY(int series, double value);
    void SetSeriesColors(int series, const QColor& line, const QColor& marker);
    void AddPoint(int series, double x, double y);
    void AddPoint(double x, double y) { AddPoint(0, x, y); }
    void SetPoint(int series, int index, double x, double y);
    void SetPoint(int index, double x, double y) { SetPoint(0, index, x, y); }
    void RemovePoint(int series, int index);
    void RemovePoint(int index) { RemovePoint(0, index); }
    // Index of the first point of series 0 equal to (x, y); -1 when none.
    int FindPoint(double x, double y) const;
    // Auto-scaled series take the ranges of their points (always including 0).
    void UpdateRanges();

    // The drawing position of a point of a series in the last paint's 0.1 mm units (y upwards);
    // false when the series has no finite scale.
    static bool PlotPosition(const Series& series, const QPointF& point, QPointF& position);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Series* Find(int series);

    std::vector<Series> m_series;
};
