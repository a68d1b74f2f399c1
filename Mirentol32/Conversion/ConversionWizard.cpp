/*
 * Runs the shared part of a step-by-step assistant window: it builds the dialog template in
 * memory, places the window near the top of the primary screen and drives a step counter. Clicks
 * on the next button and the completion message both end in NextStep, which advances m_nStep and
 * passes it to the derived class's PerformStep. The host supplies the owner window.
 */
#include "ConversionWizard.h"

#include "CalculationConverter.h"
#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace
{
constexpr int IDS_WIZARD_PROGRAM_NAME = 63;
constexpr int IDS_WIZARD_WARNING = 290;
constexpr int IDS_WIZARD_CANCEL = 303;  // "Abbrechen"
constexpr int IDS_WIZARD_NEXT = 341;    // "&Weiter"
constexpr int IDS_WIZARD_CAPTION = 343; // "Umrechnungs Assistent"
constexpr uint32_t kWizardTopMost = 0x00000008; // WS_EX_TOPMOST
constexpr uint32_t kWizardSetForeground = 0x0200; // DS_SETFOREGROUND
} // namespace

CConversionWizard::CConversionWizard(QWidget* parent, int start, IConversionWizardHost* host)
    : CThreadDialog(parent, false), m_pHost(host)
{
    // A host passed in stays the caller's and must outlive its use here; only the fallback created
    // below is owned by the wizard.
    if (!m_pHost)
    {
        m_ownHost = std::make_unique<CMainWindowWizardHost>();
        m_pHost = m_ownHost.get();
    }
    m_strName = QStringLiteral("conversion");
    m_bModeless = true;
    m_messageMap.On(QLatin1String(CCalculationConverter::ConversionCompleteMessage),
                    [this](WPARAM w, LPARAM l) { return OnConversionComplete(w, l); });
    // An ended wizard leaves the list of thread dialogs and goes, once its loop has returned.
    connect(this, &QDialog::finished, this, [this] {
        // The queued call lets the emission of finished return before Close runs.
        QMetaObject::invokeMethod(this, [this] { Close(true); }, Qt::QueuedConnection);
    });
    if (start)
        StartThread();
}

CConversionWizard::~CConversionWizard() = default;

QString CConversionWizard::Text(int id) const { return GetAppEx() ? GetAppEx()->GetString(id) : QString(); }

bool CConversionWizard::CreateDialogWindow()
{
    using namespace WinStyle;
    Reset();
    FreeTemplate();
    m_dwStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | kWizardSetForeground | DS_SETFONT;
    m_dwExStyle = kWizardTopMost;
    m_x = 0;
    m_y = 0;
    m_cx = 200;
    m_cy = 80;
    m_strTitle.clear();
    m_wPointSize = 10;
    m_wWeight = 400;
    m_bItalic = 0;
    m_bCharSet = 1;
    m_strTypeface = QStringLiteral("MS Shell Dlg");
    AddStatic(DialogRect(5, 5, 195, 55), IDC_STATUS, QString());
    AddButton(DialogRect(145, 60, 195, 75), IDC_NEXT, Text(IDS_WIZARD_NEXT), WS_TABSTOP);
    AddButton(DialogRect(85, 60, 135, 75), 2, Text(IDS_WIZARD_CANCEL), WS_TABSTOP);
    if (!BuildTemplate())
        return false;
    // The wizard stays usable beside the main window, whose pages the operator works on meanwhile.
    return InitModalIndirect(GetTemplate(), m_pHost->OwnerWindow());
}

bool CConversionWizard::OnInitDialog()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (QWidget* status = Platform::FindControl(this, IDC_STATUS))
        if (auto* label = qobject_cast<QLabel*>(status))
            label->setWordWrap(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QRect desktop = screen->geometry();
        move(desktop.left() + (desktop.width() - width()) / 2, desktop.top() + 50);
    }
    setWindowTitle(Text(IDS_WIZARD_CAPTION));
    ShowCancelButton(true);
    ShowSecondText(true);
    ShowOkButton(false);
    // NextStep increments before it performs, so starting at -1 makes the call below run step 0 as
    // soon as the dialog is initialised.
    m_nStep = -1;
    NextStep();
    return true;
}

void CConversionWizard::OnCommand(int id)
{
    if (id == IDC_NEXT)
        NextStep();
    else
        CThreadDialog::OnCommand(id);
}

void CConversionWizard::NextStep()
{
    // The clamp keeps the counter in range at both ends. With a LastStep of 3, a counter of 3
    // becomes 4 and is cut back to 3, so the last step is performed again. A counter of -1 leads
    // to step 0.
    m_nStep = std::clamp(m_nStep + 1, 0, LastStep());
    PerformStep(m_nStep);
}

LRESULT CConversionWizard::OnConversionComplete(WPARAM, LPARAM)
{
    // A completion message that arrives during another step is ignored, since advancing then would
    // skip a step the operator has not done.
    if (m_nStep == ConversionStep())
        NextStep();
    return 0;
}

void CConversionWizard::WarningBox(int textId)
{
    XMessageBox(this, Text(textId), Text(IDS_WIZARD_PROGRAM_NAME) + QLatin1String(": ") + Text(IDS_WIZARD_WARNING),
                MB_OK | MB_ICONWARNING);
}

void CConversionWizard::SetNextText(int textId) { Controls::SetDlgItemText(this, IDC_NEXT, Text(textId)); }
