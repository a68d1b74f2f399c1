// What the last transfer of the record held back because the calculation gave no value for it, and
// the check that keeps a write from carrying such a value into the device: the device would take a
// number nobody calculated (its own range with another unit, a range read from another device).
// The values held belong to the record they came from; one the operator types counts as chosen.
#include "HartDeviceModule.h"

#include "HartCommandHolder.h"
#include "HartControl.h"
#include "HartDefaults.h"
#include "HartPage.h"
#include "HartTextIds.h"
#include "TqsData.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace
{
// The same text, or the same number however it is written ("1" and "1.000000").
bool SameHeldValue(const QString& a, const QString& b)
{
    if (a.trimmed() == b.trimmed())
        return true;
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.trimmed().toDouble(&aNumber);
    const double y = b.trimmed().toDouble(&bNumber);
    return aNumber && bNumber && x == y;
}

// Calls typed whenever the operator changes the control's value (an edit's text, a list's choice,
// a box's tick); never for a value the program sets.
void WatchTyping(CHartControl* control, QObject* context, const std::function<void()>& typed)
{
    QWidget* widget = control ? control->Widget() : nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QObject::connect(edit, &QLineEdit::textEdited, context, typed);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        QObject::connect(combo, &QComboBox::activated, context, typed);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, context, typed);
}
} // namespace

void CHartDeviceModule::NoteNotCalculated(const CNamedValueEmitter& sender)
{
    ForgetNotCalculated();
    m_notCalculatedDevice = m_hostData ? m_hostData->m_CurrentDevice : -1;
    if (!m_hostData || m_notCalculatedDevice < 0 || m_notCalculatedDevice >= m_hostData->m_Devices.size())
        return;
    const int calculation = m_hostData->m_CurrentCalculation;
    m_notCalculatedWithoutDensity = calculation >= 0 && calculation < m_hostData->m_Calculations.size() &&
                                    m_hostData->m_Calculations[calculation].Substance[0].Density.NormValue <= 0.0;
    m_notCalculatedWatch = std::make_unique<QObject>();
    for (const QString& key : sender.GetNotCalculated())
        m_notCalculated.push_back({key, m_hostData->m_Devices[m_notCalculatedDevice].Transmitter.GetText(key), false});
    for (size_t i = 0; i < m_notCalculated.size(); ++i)
        for (int p = 0; CHartPage* page = GetHartPage(p); ++p)
            for (CHartControl* control : page->GetDataBoundControls())
                if (control && control->GetDataKey() == m_notCalculated[i].key)
                    WatchTyping(control, m_notCalculatedWatch.get(), [this, i] {
                        if (i < m_notCalculated.size() && !m_notCalculated[i].typed)
                        {
                            m_notCalculated[i].typed = true;
                            m_moduleLogger.Info("%s[%d] %s typed by the operator: the writes may carry it", TRACE_FILE,
                                                __LINE__, qUtf8Printable(m_notCalculated[i].key));
                        }
                    });
}

void CHartDeviceModule::ForgetNotCalculated()
{
    m_notCalculatedWatch.reset();
    m_notCalculated.clear();
    m_notCalculatedDevice = -1;
    m_notCalculatedWithoutDensity = false;
}

QString CHartDeviceModule::NotCalculatedReason() const
{
    return m_notCalculated.empty() || !m_notCalculatedWithoutDensity ? QString() : HartText(GetHartTextIds().noDensity);
}

QString CHartDeviceModule::JoinFieldNames(const QStringList& names)
{
    // "Q(soll) 1", "Q(soll) 2", "Q(soll) 3" become "Q(soll) 1-3"; other names stay as they are.
    QStringList joined;
    QString column;
    int first = -1;
    int last = -1;
    const auto flush = [&] {
        if (first < 0)
            return;
        joined << (first == last ? QStringLiteral("%1 %2").arg(column).arg(first)
                                 : QStringLiteral("%1 %2-%3").arg(column).arg(first).arg(last));
        first = last = -1;
    };
    for (const QString& name : names)
    {
        const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
        bool isRow = false;
        const int row = blank > 0 ? name.mid(blank + 1).toInt(&isRow) : 0;
        if (isRow && first >= 0 && name.left(blank) == column && row == last + 1)
        {
            last = row;
            continue;
        }
        flush();
        if (isRow)
        {
            column = name.left(blank);
            first = last = row;
        }
        else
            joined << name;
    }
    flush();
    return joined.join(QStringLiteral(", "));
}

QStringList CHartDeviceModule::NotCalculatedInWrite(const std::vector<CHartPage*>& pages, bool writesTable) const
{
    QStringList names;
    if (m_notCalculated.empty() || !m_hostData || m_hostData->m_CurrentDevice != m_notCalculatedDevice)
        return names;
    for (const NotCalculatedValue& value : m_notCalculated)
    {
        // A value the operator typed (whatever number) is the operator's own.
        if (value.typed)
            continue;
        bool carried = false;
        QString name;
        for (CHartPage* page : pages)
            for (const CHartCommand* command : m_commandList)
                for (CHartControl* control : page->ControlsWrittenBy(command))
                {
                    if (!control || control->GetDataKey() != value.key)
                        continue;
                    // A value the pages got since (a read of the device) is not the one held back.
                    if (!SameHeldValue(control->NormalizeValue(control->GetGuiValue()), control->NormalizeValue(value.held)))
                        continue;
                    carried = true;
                    if (name.isEmpty())
                        name = page->FieldName(value.key);
                }
        // A flow point of the table goes with every write of the table.
        if (!carried && writesTable && value.key.contains(QLatin1String(".Linearization.Q_")))
        {
            carried = true;
            for (CHartPage* page : pages)
                if (name.isEmpty())
                    name = page->FieldName(value.key);
        }
        if (!carried)
            continue;
        if (name.isEmpty())
            name = value.key.section(QLatin1Char('.'), -1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}
