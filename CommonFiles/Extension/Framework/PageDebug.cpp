/*
 * Builds a service page of thirteen point rows, a status field and seven sensor values, and
 * exchanges them with the device through numbered commands. Reading uses the page's read list: the
 * constructor enters the commands and BindCommandFields ties their fields to the edits. Writing
 * goes past the lists: each click handler loads its commands afresh, fills them and runs them at
 * once. The status links both ways: a 1, whether read or just written, opens the x fields and the
 * point buttons through EnablePointWriting.
 */
#include "PageDebug.h"

#include "HartButtonRun.h"
#include "HartDeviceModule.h"
#include "HartEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int kDebugTableStatusRead = 210;
constexpr int kDebugTableStatusWrite = 211;
constexpr int kDebugPointRead = 212;
constexpr int kDebugPointWrite = 213;
constexpr int kDebugSoftwareUpdate = 222;
constexpr int kDebugSensorRead = 223;
constexpr int kDebugFixTemperature = 224;

// Field names of command 223, matched by index with kDebugSensorLabels, SensorIds and
// SensorLabelIds; reordering one array alone would show a value beside the wrong label.
const char* const kDebugSensorFields[7] = {"Sensor A value",    "Sensor B value",    "Sensor Difference",    "Temperature",
                                           "Sensor A TT value", "Sensor B TT value", "Reference temperature"};
const char* const kDebugSensorLabels[7] = {"Sensor A", "Sensor B", "Sensor Diff.", "Temperatur",
                                           "Sensor A / Tk-Lernphase", "Sensor B / Tk-Lernphase", "Referenztemperatur"};
} // namespace

const int CPageDebug::SensorIds[7] = {1523, 1525, 1527, 1393, 1531, 1533, 1535};
const int CPageDebug::SensorLabelIds[7] = {1524, 1526, 1528, 1530, 1532, 1534, 1536};

// The point read is entered thirteen times under one number; BindCommandFields tells the entries
// apart by their occurrence, 0 to 12.
CPageDebug::CPageDebug(CHartDeviceModule* module, QWidget* parent, const HartPageDescriptor& descriptor)
    : CHartPage(descriptor, module, parent)
{
    BuildLayout();
    AddReadEntry(kDebugTableStatusRead, 1);
    for (int i = 0; i < PointCount; ++i)
        AddReadEntry(kDebugPointRead, 0);
    AddReadEntry(kDebugSensorRead, 1);
}

CPageDebug::~CPageDebug() = default;

// The ids of a row are a first id plus k, and the ranges touch: with k = 12 the last x edit is
// 1479 + 12 = 1491, just before IDC_Y_HEADER at 1492. A fourteenth point would take ids already in
// use, so PointCount cannot grow without new ranges.
void CPageDebug::BuildLayout()
{
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(1);
    table->setVerticalSpacing(1);
    table->addWidget(NewLabel(IDC_POINT_HEADER, QStringLiteral("Pkt.")), 0, 0);
    table->addWidget(NewLabel(IDC_X_HEADER, QStringLiteral("Vorgabe(x)")), 0, 1);
    table->addWidget(NewLabel(IDC_Y_HEADER, QStringLiteral("Gemessen (y)")), 0, 2);
    table->addWidget(NewLabel(IDC_BUTTON_HEADER, QStringLiteral(" ")), 0, 3);
    for (int k = 0; k < PointCount; ++k)
    {
        m_x[k] = NewEdit(IDC_X_FIRST + k);
        m_y[k] = NewEdit(IDC_Y_FIRST + k, true);
        m_point[k] = new QPushButton(QStringLiteral("X"), this);
        Platform::SetControlId(m_point[k], IDC_POINT_FIRST + k);
        m_point[k]->setFixedWidth(28);
        // Grid row 0 holds the headers, so point k stands in grid row k + 1, while its label shows
        // k itself, the index sent to the device.
        table->addWidget(NewLabel(IDC_ROW_LABEL_FIRST + k, QString::number(k)), k + 1, 0);
        table->addWidget(m_x[k], k + 1, 1);
        table->addWidget(m_y[k], k + 1, 2);
        table->addWidget(m_point[k], k + 1, 3);
        // The row is captured by value; a reference would outlive the loop variable.
        connect(m_point[k], &QPushButton::clicked, this, [this, k] { OnBnClickedPoint(k); });
    }
    m_status = NewEdit(IDC_STATUS);
    m_writeStatus = new QPushButton(QStringLiteral("X"), this);
    Platform::SetControlId(m_writeStatus, IDC_WRITE_STATUS);
    m_writeStatus->setFixedWidth(28);
    table->addWidget(NewLabel(IDC_STATUS_LABEL, QStringLiteral("Status (u8)")), PointCount + 1, 1);
    table->addWidget(m_status, PointCount + 1, 2);
    table->addWidget(m_writeStatus, PointCount + 1, 3);
    connect(m_writeStatus, &QPushButton::clicked, this, [this] { OnBnClickedWriteTableStatus(); });

    auto* sensors = new QGridLayout;
    for (int i = 0; i < 7; ++i)
    {
        m_sensor[i] = NewEdit(SensorIds[i], true);
        sensors->addWidget(NewLabel(SensorLabelIds[i], QString::fromUtf8(kDebugSensorLabels[i])), i, 0);
        sensors->addWidget(m_sensor[i], i, 1);
    }
    m_softwareUpdate = new QPushButton(QStringLiteral("Anforderung Software Update"), this);
    Platform::SetControlId(m_softwareUpdate, IDC_SOFTWARE_UPDATE);
    m_fixTemperature = new QPushButton(QStringLiteral("Fix Temperatur Kompensation"), this);
    Platform::SetControlId(m_fixTemperature, IDC_FIX_TEMPERATURE);
    connect(m_softwareUpdate, &QPushButton::clicked, this, [this] { OnBnClickedSoftwareUpdate(); });
    connect(m_fixTemperature, &QPushButton::clicked, this, [this] { OnBnClickedFixTemperatureCompensation(); });

    auto* left = new QVBoxLayout;
    left->addWidget(NewLabel(IDC_TABLE_CAPTION, QStringLiteral("Sensor A/D Werte (u16)")));
    left->addLayout(table);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(NewLabel(IDC_SENSOR_CAPTION, QStringLiteral("Sensor Daten (u16)")));
    right->addLayout(sensors);
    right->addSpacing(12);
    right->addWidget(m_softwareUpdate);
    right->addWidget(m_fixTemperature);
    right->addStretch(1);
    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(9, 9, 9, 9);
    page->addLayout(left, 1);
    page->addSpacing(24);
    page->addLayout(right, 1);
}

void CPageDebug::SetEditFilters()
{
    for (int k = 0; k < PointCount; ++k)
    {
        m_x[k]->SetNumeric(true);
        m_y[k]->SetNumeric(true);
    }
    m_status->SetNumeric(true);
}

// The same point command arrives once per occurrence. Occurrence 4 is given Index 4 and its answer
// goes to m_x[4] and m_y[4], so request and edits stay paired.
void CPageDebug::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence)
{
    // Nothing is bound for a write list; values leave this page only through the button handlers.
    if (!readList)
        return;
    switch (command.number)
    {
    case kDebugTableStatusRead: Bind(bindings, m_status, QStringLiteral("Status")); break;
    case kDebugPointRead:
        if (occurrence < PointCount)
        {
            command.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(occurrence));
            Bind(bindings, m_x[occurrence], QStringLiteral("X Value"));
            Bind(bindings, m_y[occurrence], QStringLiteral("Y Value"));
        }
        break;
    case kDebugSensorRead:
        for (int i = 0; i < 7; ++i)
            Bind(bindings, m_sensor[i], QLatin1String(kDebugSensorFields[i]));
        break;
    default: break;
    }
}

// Naming CDialogPage skips what CHartPage itself would do on entering; leaving is handled alike.
LRESULT CPageDebug::OnEnterDialog(WPARAM wParam, LPARAM lParam) { return CDialogPage::OnEnterDialog(wParam, lParam); }

LRESULT CPageDebug::OnLeaveDialog(WPARAM wParam, LPARAM lParam) { return CDialogPage::OnLeaveDialog(wParam, lParam); }

// The base class sets the access first, then the table status overrules it for the point rows. A
// read command that is absent, or that holds no status, leaves them closed.
void CPageDebug::UpdateControlState(int accessLevel)
{
    CHartPage::UpdateControlState(accessLevel);
    BYTE status = 0;
    CHartCommand* read = FindCommand(kDebugTableStatusRead, TRUE);
    EnablePointWriting(read && read->GetInt8(QStringLiteral("Status"), &status) && status == 1);
    // Stays open whatever the base class decided, because writing a 1 here is how the operator
    // opens the points.
    m_status->SetEditable(TRUE);
}

void CPageDebug::EnablePointWriting(bool enable)
{
    for (int k = 0; k < PointCount; ++k)
    {
        m_x[k]->SetEditable(enable ? TRUE : FALSE);
        m_point[k]->setEnabled(enable);
    }
}

// Writes the x value of one point and reads the same point back in one run, so that the row ends
// up showing what the device holds, including the newly measured y.
void CPageDebug::OnBnClickedPoint(int row)
{
    if (row < 0 || row >= PointCount)
        return;
    CHartButtonRun run(this);
    CHartCommand read, write;
    if (!run.Ready() || !run.Load(kDebugPointRead, read) || !run.Load(kDebugPointWrite, write))
        return;
    // The write's priority is tied to the read's, one above it, so their relation holds whatever
    // priorities the command table gives.
    write.executionpriority = read.executionpriority + 1;
    read.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(row));
    write.SetInt8(QStringLiteral("Index"), static_cast<BYTE>(row));
    write.SetValueText(QStringLiteral("X Value"), m_x[row]->GetGuiValue(), TRUE);
    // A write the device refused tells why; the read-back that went through says nothing.
    if (!run.Run({&write, &read}, std::vector<const CHartCommand*>{&write, &read}))
        return;
    QString x, y;
    read.GetValueText(QStringLiteral("Y Value"), y);
    read.GetValueText(QStringLiteral("X Value"), x);
    // Set as read values, so the row does not count as changed by the operator.
    m_y[row]->SetReadValue(y);
    m_x[row]->SetReadValue(x);
}

// Fails without sending when the run is not ready or the command cannot be loaded. An empty field
// list sends the command just as it was loaded.
bool CPageDebug::SendSingle(int number, const std::vector<std::pair<QString, QString>>& fields)
{
    CHartButtonRun run(this);
    CHartCommand command;
    if (!run.Ready() || !run.Load(number, command))
        return false;
    for (const auto& [name, value] : fields)
        command.SetValueText(name, value, TRUE);
    return run.Run({&command}, command);
}

void CPageDebug::OnBnClickedWriteTableStatus()
{
    // Taken before the run, so the points open or close by the text that was sent. Only the exact
    // text 1 opens them; a failed run leaves them as they were.
    const QString text = m_status->GetGuiValue();
    if (SendSingle(kDebugTableStatusWrite, {{QStringLiteral("Status"), text}}))
        EnablePointWriting(text == QLatin1String("1"));
}

void CPageDebug::OnBnClickedSoftwareUpdate() { SendSingle(kDebugSoftwareUpdate, {}); }

void CPageDebug::OnBnClickedFixTemperatureCompensation()
{
    // The fields are named in full because SetValueText finds them by name: 290 goes out as the
    // reference, and both sensor corrections go out as 0.
    SendSingle(kDebugFixTemperature, {{QStringLiteral("Reference Temperature"), QString::number(FixReferenceTemperature)},
                                      {QStringLiteral("Sensor A temperature correction"), QStringLiteral("0")},
                                      {QStringLiteral("Sensor B temperature correction"), QStringLiteral("0")}});
}
