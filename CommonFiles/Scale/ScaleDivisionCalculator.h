// Division series of a reference scale: flow values at even steps of 1, 2, 2.5 or 5 times a power of
// ten between the smallest and the largest flow of a device. Calculate proposes up to eight series
// for a flow range, each from the maximum down to the minimum; the two static functions serve the
// mark placement (the subdivisions that suit a step, and the step a series actually uses).
#pragma once

#include "WinTypes.h"

#include <QList>

class CScaleDivisionCalculator
{
public:
    static constexpr int kSeriesCount = 8;

    CScaleDivisionCalculator();
    ~CScaleDivisionCalculator();

    // The number of series found (0 to 8); the first that many series hold them in the order of the
    // step multipliers 1, 2, 2.5, 5, 10, 20, 25, 50. A range of 0 or less, or a value that is not
    // a number, gives none.
    int Calculate(double maximum, double minimum);
    int CalculateForMax(double maximum) { return Calculate(maximum, maximum / 10.0); }
    // A copy of series n (0 to 7) into out (emptied first); FALSE for any other n.
    BOOL GetSeries(int n, QList<double>& out) const;
    // Index of the first stored series with as many values, each within 0.001 of the given one;
    // -1 when none matches or the array is missing or empty.
    int FindSeries(const QList<double>* values) const;
    // GetSeriesStep of series n; step 0 and factor 1 for any other n.
    void GetStepInfo(int n, int& step, double& factor) const;
    void ClearAll();

    // Intervals between two labelled marks for a whole step: 5 for digits with a "1", 4 for a "2"
    // but not "25", 5 for "25" or "5", else 1 (and 1 below 1).
    static int SubdivisionsForStep(int step);
    // The step that occurs most often in the series (the first interval not counted) as a whole
    // number, and the power of ten it was multiplied by: flow step = step / factor.
    static void GetSeriesStep(const QList<double>* series, int& step, double& factor);

private:
    QList<double> m_series[kSeriesCount];
};
