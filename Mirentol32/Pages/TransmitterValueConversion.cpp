/*
 * Moves a document's transmitter values from one model prefix to another and lists the groups that
 * belong to other models. Convert works from a copy of the values, because it clears the container
 * before refilling it. Values of other models go back first, the renamed ones follow, and the
 * empty series points come last.
 */
#include "TransmitterValueConversion.h"

#include "TqsTransmitterData.h"

#include <algorithm>

namespace TransmitterValueConversion
{
const QStringList& DroppedNames()
{
    // Each name starts with its dot because Convert compares it with the text from the first dot
    // on.
    static const QStringList names = {
        QStringLiteral(".Device.HartSerialNo"),      QStringLiteral(".Device.HartSwVersion"),
        QStringLiteral(".Device.HartSwVersionMin"),  QStringLiteral(".Device.ElectronicRevision"),
        QStringLiteral(".Device.IOModuleStatus"),    QStringLiteral(".Device.IOModuleSoftwareVersion"),
        QStringLiteral(".Device.IOSerialNo"),        QStringLiteral(".Factory.Manufacturer"),
        QStringLiteral(".Factory.DeviceType"),       QStringLiteral(".Factory.SerialNo")};
    return names;
}

void Convert(CTqsTransmitterData& values, const QString& oldModel, const QString& newModel)
{
    // The linearisation series in the order they are filled up.
    const QString series[] = {QStringLiteral(".Linearization.Q_"), QStringLiteral(".Linearization.SKT_"),
                              QStringLiteral(".Linearization.I_")};
    const char* const formats[] = {"%s.Linearization.Q_%02d", "%s.Linearization.SKT_%02d", "%s.Linearization.I_%02d"};
    int highest[3] = {-1, -1, -1};
    int overall = -1;
    const QList<TransmitterVariable> before = values.GetVariables();
    QList<TransmitterVariable> converted;
    values.Clear(false);
    for (const TransmitterVariable& variable : before)
    {
        const int dot = variable.name.indexOf(QLatin1Char('.'));
        if (dot <= 0 || variable.name.left(dot) != oldModel)
        {
            values.SetVariable(variable.name, variable);
            continue;
        }
        const QString rest = variable.name.mid(dot);
        for (int s = 0; s < 3; ++s)
            if (rest.startsWith(series[s]))
            {
                // The last two characters are the row, so "Q_07" gives 7; text that is no number
                // gives 0.
                const int index = rest.right(2).toInt();
                highest[s] = std::max(highest[s], index);
                overall = std::max(overall, index);
            }
        if (DroppedNames().contains(rest))
            continue;
        TransmitterVariable renamed = variable;
        renamed.name = newModel + rest;
        converted.append(renamed);
    }
    for (const TransmitterVariable& variable : converted)
        values.SetVariable(variable.name, variable);
    for (int s = 0; s < 3; ++s)
        while (highest[s] < overall && highest[s] < 13)
        {
            ++highest[s];
            TransmitterVariable point;
            point.name = QString::asprintf(formats[s], newModel.toUtf8().constData(), highest[s]);
            point.type = TRANSMITTER_TYPE_STRING;
            point.tqsid = -1;
            values.SetVariable(point.name, point);
        }
}

QStringList OtherModules(const QStringList& groups, const QString& model)
{
    QStringList others;
    for (const QString& group : groups)
        if (group != model && group != QLatin1String("TavorD"))
            others << group;
    return others;
}
} // namespace TransmitterValueConversion
