/*
 * Compares, empties, copies and formats the plain records of the document. The functions that take
 * a pointer to the record they change do nothing when it is null. The empty revision date is built
 * by RevisionDate too, so it is held as UTC like the others made there.
 */
#include "TqsRecords.h"

#include "DoubleFormat.h"

bool PhysicalValue::IsEqual(const PhysicalValue& other) const
{
    if (!IsNearlyEqual(Value, other.Value) || !IsNearlyEqual(MinRange, other.MinRange) ||
        !IsNearlyEqual(MaxRange, other.MaxRange) || !IsNearlyEqual(NormValue, other.NormValue) ||
        !IsNearlyEqual(ConversionFactor, other.ConversionFactor) ||
        !IsNearlyEqual(ConversionOffset, other.ConversionOffset) || UnitIndex != other.UnitIndex ||
        ConversionFlags != other.ConversionFlags)
        return false;
    // Only the text is left to compare here; for an index outside the list below, such as 0, a
    // different text makes the values unequal.
    if (UnitName == other.UnitName)
        return true;
    // Built-in units whose texts exist with superscript and with plain digits.
    switch (UnitIndex)
    {
    case 1:
    case 2:
    case 7:
    case 27:
    case 29:
    case 74:
        return true;
    default:
        return false;
    }
}

bool PhysicalValuesEqual(PhysicalValue a, PhysicalValue b)
{
    return a.IsEqual(b);
}

void ResetResults(CalculationResults* results, bool rowsOnly)
{
    if (!results)
        return;
    if (rowsOnly)
        results->ResultData.clear();
    else
        results->Reset();
}

void InitResultRows(CalculationResults* results, int n)
{
    if (!results)
        return;
    results->ResultData.clear();
    if (n > 0)
        results->ResultData.resize(n);
}

void CopySubstanceData(SubstanceData* destination, SubstanceData source)
{
    // source is this function's own copy, so moving from it leaves the caller's record intact,
    // even when destination points at that record.
    if (destination)
        *destination = std::move(source);
}

void CopyFlowData(FlowData* destination, FlowData source)
{
    if (destination)
        *destination = std::move(source);
}

QDateTime RevisionDate(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime EmptyRevisionDate()
{
    return RevisionDate(QDate(1899, 12, 30), QTime(0, 0));
}

void SecurityData::ClearRevisions(SecurityData* security)
{
    if (security)
        security->Revisions.clear();
}

void DeviceEntry::Reset()
{
    TagNo.clear();
    LifetimeSerialNo.clear();
    Scale.Reset();
    Transmitter.Clear(true);
}

QString TqsOrderKey::Format() const
{
    // One arg call fills all three places, so a "%2" inside BARC is not replaced by KOMN. POSI 7
    // gives "007", 1234 stays "1234".
    QString text = QStringLiteral("PA: %1, VK: %2, POS: %3").arg(BARC, KOMN, QStringLiteral("%1").arg(POSI, 3, 10, QLatin1Char('0')));
    if (Revision != 0)
        text += QStringLiteral(", rev: %1").arg(Revision);
    return text;
}
