/*
 * Copies the HART port settings between the host's port object and a page of controls, and decides
 * on leaving whether they changed. The constructor builds the controls, OnInitDialog fills the two
 * lists, setData shows the port's values and getData writes the controls back under the port's
 * timing rules; without a port both do nothing. m_leftSettings holds the values to compare with:
 * OnEnterDialog empties it, the next setData takes it from the port, and OnLeaveDialog saves and
 * asks when the port differs from it.
 */
#include "HartConfigDlg.h"

#include "ControlId.h"
#include "DialogTemplate.h"
#include "HartCommunication.h"
#include "NumericEdit.h"
#include "RegisteredMessages.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>


namespace
{
// The value is what the port stores, the text what the list shows: a stored 1 means 1,5 stop bits,
// not one.
const struct
{
    const char* text;
    int value;
} kStopBits[] = {{"1", 0}, {"1,5", 1}, {"2", 2}};

const struct
{
    const char* text;
    int value;
} kParity[] = {{"NOPARITY", 0}, {"ODDPARITY", 1}, {"EVENPARITY", 2}, {"MARKPARITY", 3}, {"SPACEPARITY", 4}};

// The seven numbers of the page in the order they are read.
const int kHartConfigEdits[] = {CHartConfigDlg::IDC_PORT,      CHartConfigDlg::IDC_BAUD,    CHartConfigDlg::IDC_DATABITS,
                                CHartConfigDlg::IDC_PREAMBLES, CHartConfigDlg::IDC_TIMEOUT, CHartConfigDlg::IDC_RTSDELAY,
                                CHartConfigDlg::IDC_GAPTIME};

// Gives the address of the port's field behind an edit, so that setData and getData share one
// mapping. An id without a case falls through to the gap time, so a new number needs its own case
// here besides its entry in kHartConfigEdits.
int* HartConfigSettingOf(CHartCommunication& port, int id)
{
    switch (id)
    {
    case CHartConfigDlg::IDC_PORT: return &port.m_portNumber;
    case CHartConfigDlg::IDC_BAUD: return &port.m_baud;
    case CHartConfigDlg::IDC_DATABITS: return &port.m_dataBits;
    case CHartConfigDlg::IDC_PREAMBLES: return &port.m_preambleCount;
    case CHartConfigDlg::IDC_TIMEOUT: return &port.m_rwTimeout;
    case CHartConfigDlg::IDC_RTSDELAY: return &port.m_rtsDelay;
    default: return &port.m_gapTime;
    }
}

// Takes the snapshot that OnLeaveDialog compares. A setting left out here could change without the
// file being saved.
CHartConfigDlg::Settings HartConfigSettings(const CHartCommunication& p)
{
    return {p.m_portNumber, p.m_baud, p.m_dataBits, p.m_preambleCount, p.m_rwTimeout, p.m_rtsDelay, p.m_gapTime,
            p.m_stopBits, p.m_parity, p.m_showPreambles};
}

QString HartConfigAppText(int id) { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }
} // namespace

CHartConfigDlg::CHartConfigDlg(QWidget* parent) : CDialogPage(IDD, parent)
{
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    // Two columns: the port's framing on the left, timing and preambles on the right.
    auto* layout = new QGridLayout(this);
    // Counts the nine entries: 0 to 4 fill the left pair of columns, 5 to 8 the right one, so
    // entry 7 (gap time) lands in grid row 7 % 5 = 2.
    int row = 0;
    // An id of 0 asks for a list instead of a number field. Baud, data bits, stop bits and parity
    // are shown but cannot be edited.
    const struct
    {
        int id;
        const char* label;
        bool enabled;
    } numbers[] = {{IDC_PORT, "COM-Port:", true},     {IDC_BAUD, "Baud:", false},
                   {IDC_DATABITS, "Daten Bits:", false}, {0, "Stop Bits:", false},
                   {0, "Parität:", false},            {IDC_TIMEOUT, "Timeout:", true},
                   {IDC_RTSDELAY, "RTS Verzögerung:", true}, {IDC_GAPTIME, "Gaptime:", true},
                   {IDC_PREAMBLES, "Anzahl Präambeln:", true}};
    for (const auto& n : numbers)
    {
        QWidget* control = nullptr;
        if (n.id)
        {
            auto* edit = new CNumericEdit(this);
            edit->SetAllowedChars(QStringLiteral("0123456789"));
            edit->setEnabled(n.enabled);
            Platform::SetControlId(edit, n.id);
            control = edit;
        }
        else
        {
            auto* combo = new QComboBox(this);
            combo->setEnabled(false);
            // The first list made becomes the stop bits and the second the parity, so their order
            // in the table matters.
            const bool stop = !m_stopBits;
            Platform::SetControlId(combo, stop ? IDC_STOPBITS : IDC_PARITY);
            (stop ? m_stopBits : m_parity) = combo;
            control = combo;
        }
        const int column = row < 5 ? 0 : 2;
        layout->addWidget(new QLabel(QString::fromUtf8(n.label), this), row % 5, column);
        layout->addWidget(control, row % 5, column + 1);
        ++row;
    }
    m_showPreambles = new QCheckBox(QStringLiteral("Präambeln anzeigen"), this);
    Platform::SetControlId(m_showPreambles, IDC_SHOWPREAMBLES);
    layout->addWidget(m_showPreambles, 4, 2, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("RTS-Steuerung:"), this), 5, 0);
    m_rtsMode = new QLabel(this);
    m_rtsMode->setWordWrap(true);
    Platform::SetControlId(m_rtsMode, IDC_RTSMODE);
    layout->addWidget(m_rtsMode, 5, 1, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(6, 1);
    // The size in dialog units is a lower bound; longer texts or a larger font widen the page
    // through the layout's size hint.
    const Controls::CDialogUnits units(font());
    resize(units.ToPixels(QSize(241, 147)).expandedTo(layout->sizeHint()));
}

CHartConfigDlg::~CHartConfigDlg() = default;

CNumericEdit* CHartConfigDlg::Edit(int id) const { return Platform::FindControl<CNumericEdit>(this, id); }

bool CHartConfigDlg::OnInitDialog()
{
    // Emptied first, so that a repeated initialisation does not double the entries.
    m_stopBits->clear();
    for (const auto& entry : kStopBits)
        m_stopBits->addItem(QString::fromLatin1(entry.text), entry.value);
    m_parity->clear();
    for (const auto& entry : kParity)
        m_parity->addItem(QString::fromLatin1(entry.text), entry.value);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    return true;
}

int CHartConfigDlg::setData()
{
    if (!m_port)
        return TRUE;
    Create();
    // An existing baseline stays: showing the values again must not hide a change made since the
    // page was entered.
    if (!m_leftSettings)
        m_leftSettings = HartConfigSettings(*m_port);
    for (int id : kHartConfigEdits)
        Edit(id)->setText(QString::number(*HartConfigSettingOf(*m_port, id)));
    // A value missing from the list gives index -1 and no selection; getData then keeps the port's
    // own value.
    m_stopBits->setCurrentIndex(m_stopBits->findData(m_port->m_stopBits));
    m_parity->setCurrentIndex(m_parity->findData(m_port->m_parity));
    m_showPreambles->setChecked(m_port->m_showPreambles != 0);
    ShowRtsMode();
    return TRUE;
}

void CHartConfigDlg::ShowRtsMode()
{
    if (!m_port || !m_rtsMode)
        return;
    const char* text = "durch den Port";
    if (m_port->m_isNT == 0)
        text = "durch das Programm";
    else if (m_port->DriverSwitchesRts())
        text = "durch das Programm: der Port schaltet RTS nicht selbst";
    const QString german = QString::fromUtf8(text);
    // An empty translation leaves the German text in place.
    const QString translated = TranslateAppText(german);
    m_rtsMode->setText(translated.isEmpty() ? german : translated);
}

int CHartConfigDlg::getData()
{
    if (!m_port)
        return TRUE;
    Create();
    // The disabled fields are read back too, so setData has to fill them beforehand; an empty
    // field would store 0.
    for (int id : kHartConfigEdits)
        *HartConfigSettingOf(*m_port, id) = Edit(id)->text().toInt(); // not a number: 0
    if (m_stopBits->currentIndex() >= 0)
        m_port->m_stopBits = m_stopBits->currentData().toInt();
    if (m_parity->currentIndex() >= 0)
        m_port->m_parity = m_parity->currentData().toInt();
    m_port->m_showPreambles = m_showPreambles->isChecked() ? 1 : 0;
    // What is stored follows the rules of reading "Hart.cfg", so the port equals its file.
    m_port->ApplyTimingRules();
    return TRUE;
}

LRESULT CHartConfigDlg::OnEnterDialog(WPARAM wParam, LPARAM lParam)
{
    // Dropped before the base class runs, so that the next setData takes a new baseline from the
    // port.
    m_leftSettings.reset();
    return CDialogPage::OnEnterDialog(wParam, lParam);
}

LRESULT CHartConfigDlg::OnLeaveDialog(WPARAM wParam, LPARAM lParam)
{
    // When the base class refuses the leave, nothing is compared or saved.
    if (CDialogPage::OnLeaveDialog(wParam, lParam) != 0)
        return 1;
    if (!m_port)
        return 0;
    const Settings now = HartConfigSettings(*m_port);
    // Without a baseline the settings count as changed.
    if (m_leftSettings && *m_leftSettings == now)
        return 0;
    // Moved on before saving and asking, so a second leave with the same values does neither.
    // setData then shows the values as the port holds them.
    m_leftSettings = now;
    setData();

    const QString path = GetAppFolder() + QStringLiteral("Hart.cfg");
    // A failed save is reported but does not stop the leave; the question about the restart still
    // follows.
    if (!m_port->SaveSettings(path))
        XMessageBox(this,
                    TranslateAppText(QStringLiteral("Die HART-Konfiguration konnte nicht gespeichert werden.")) +
                        QStringLiteral("\n") + path,
                    HartConfigAppText(IDS_PROGRAM_NAME), MB_OK | MB_ICONERROR);
    // A leave without questions (the program ends, a document arrives) only keeps the settings.
    if (lParam == 2)
        return 0;
    const QString caption =
        HartConfigAppText(IDS_PROGRAM_NAME) + QStringLiteral(": ") + HartConfigAppText(IDS_CONFIRMATION);
    if (XMessageBox(this, HartConfigAppText(IDS_HART_CONFIG_CHANGED), caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        Platform::SendMessage(parentWidget(), Platform::RegisterWindowMessage(QStringLiteral("INIT_HART_COMM")), 0, 0);
        return 1;
    }
    return 0;
}
