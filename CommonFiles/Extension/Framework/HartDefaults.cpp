#include "HartDefaults.h"

#include "DoubleFormat.h"
#include "HartCommandHolder.h"

CNamedValueEmitter::CNamedValueEmitter(const CHartCommandHolder* holder, QString model)
    : m_holder(holder), m_model(std::move(model))
{
}

QString CNamedValueEmitter::Key(const QString& group, const QString& name) const
{
    return m_model + QLatin1Char('.') + group + QLatin1Char('.') + name;
}

void CNamedValueEmitter::Send(const QString& group, const QString& name, const QString& value)
{
    SendKey(Key(group, name), value);
}

void CNamedValueEmitter::Send(const QString& group, const QString& name, int value)
{
    SendKey(Key(group, name), QString::number(value));
}

void CNamedValueEmitter::SendKey(const QString& key, const QString& value, int tqsId)
{
    if (m_holder && m_holder->SendNamedValue(key, value, tqsId))
        ++m_sent;
}

QString HartDefaultNumber(double value, int digits) { return FormatSignificantPoint(value, digits, true); }

std::vector<HartDefaultRow> PackScaleRows(const QList<double>& scaleValues, const QString& restPoint, int rows)
{
    std::vector<HartDefaultRow> sends;
    const int n = static_cast<int>(scaleValues.size());
    int j = -1;
    for (int i = 0; i < rows; ++i)
    {
        QString text;
        if (i < n)
        {
            if (scaleValues[i] != 0.0)
            {
                ++j;
                text = HartDefaultNumber(scaleValues[i]);
            }
        }
        else if (i == n)
        {
            text = restPoint.isEmpty() ? QStringLiteral("0") : restPoint;
            ++j;
        }
        if (!text.isEmpty() && j != i)
        {
            sends.push_back({j, text});
            text.clear();
        }
        sends.push_back({i, text});
    }
    return sends;
}

std::vector<HartDefaultRow> CurrentRows(int pointCount, const std::function<QString(int)>& value, int rows)
{
    std::vector<HartDefaultRow> sends;
    for (int i = 0; i < rows; ++i)
        sends.push_back({i, i <= pointCount && value ? value(i) : QString()});
    return sends;
}

std::vector<HartDefaultRow> FlowPointRows(const QList<double>& points, double maximum, bool withFactor, double factor,
                                          int rows)
{
    std::vector<HartDefaultRow> sends;
    const int m = static_cast<int>(points.size());
    for (int i = 0; i < rows; ++i)
    {
        QString text;
        if (i < m)
        {
            if (!withFactor)
                text = HartDefaultNumber(points[i]);
            else if (i == 0)
                text = HartDefaultNumber(maximum, 5);
            else
                text = HartDefaultNumber(factor != 0.0 ? points[i] / factor : 0.0, 5);
        }
        else if (i == m)
            text = QStringLiteral("0");
        sends.push_back({i, text});
    }
    return sends;
}
