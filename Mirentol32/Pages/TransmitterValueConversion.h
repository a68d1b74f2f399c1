// Conversion of the transmitter values a document holds for one module into values of another
// module: the values of the old module are renamed to the new one (model prefix replaced), the
// values that only describe the old device are dropped, and the linearisation series Q, SKT and I
// are filled up with empty points to a common length.
#pragma once

#include <QString>
#include <QStringList>

class CTqsTransmitterData;

namespace TransmitterValueConversion
{
// The names (after the model) that are not carried over to another module.
const QStringList& DroppedNames();
// Converts the current values of oldModel into values of newModel.
void Convert(CTqsTransmitterData& values, const QString& oldModel, const QString& newModel);
// The groups with data that belong to another module than the
// model: every entry but the model itself and its predecessor "TavorD".
QStringList OtherModules(const QStringList& groups, const QString& model);
} // namespace TransmitterValueConversion
