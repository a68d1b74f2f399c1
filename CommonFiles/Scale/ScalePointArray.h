// Pairs of a flow value and its scale position, with the scale's quick sort (by flow value, equal
// flow values by scale position).
#pragma once

#include <QList>

// One point of a dynamic data set: flow value q (below 0 for a free entry) and scale position skt.
struct ScalePoint
{
    double q = -1.0;
    double skt = 0.0;

    bool operator==(const ScalePoint&) const = default;
};

class CScalePointArray
{
public:
    CScalePointArray() = default;
    explicit CScalePointArray(QList<ScalePoint> points) : m_points(std::move(points)) {}

    int GetSize() const { return static_cast<int>(m_points.size()); }
    const ScalePoint& GetAt(int index) const { return m_points[index]; }
    void Add(const ScalePoint& point) { m_points.append(point); }
    void RemoveAll() { m_points.clear(); }
    const QList<ScalePoint>& Points() const { return m_points; }

    // Nothing happens for fewer than two pairs.
    void Sort(bool ascending = true);

private:
    QList<ScalePoint> m_points;
};
