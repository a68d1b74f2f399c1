/*
 * Lets the user set how many devices a series holds and brings the document's device list to that
 * length. The constructor builds the controls and puts a small up-down bar next to the number
 * edit; OnInitDialog fills both from the document, and OnOK checks the number and applies it. The
 * edit's text is what counts: the bar writes its steps into it, and OnOK reads the text, not the
 * bar. The document changes only in OnOK, so Cancel leaves it as it was.
 */
#include "EditDeviceSeriesDlg.h"

#include "FillText.h"
#include "ProcessObjects.h"
#include "Prompt.h"
#include "SubstanceControls.h"
#include "TqsData.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

using namespace Controls;
using namespace WinStyle;

namespace
{
enum EditDeviceSeriesString
{
    IDS_DEVICE_SERIES_CONFIRM = 76,
    IDS_DEVICE_SERIES_REMOVE = 82,
    IDS_DEVICE_SERIES_WARNING = 290,
    IDS_DEVICE_SERIES_INVALID = 295
};
constexpr uint32_t kDeviceSeriesQuestion = 0x04 | 0x20 | 0x2000;
// clang-format off
const DialogItem kEditDeviceSeriesTemplate[] = {
    {"STATIC", -1, "Geben Sie die neue Anzahl der Geräte in dieser Serie ein:", 7, 7, 190, 8, 0},
    {"STATIC", -1, "aktuelle Anzahl:", 7, 24, 70, 8, 0},
    {"EDIT", CEditDeviceSeriesDlg::IDC_CURRENT_COUNT, nullptr, 80, 22, 40, 12, WS_BORDER | ES_READONLY},
    {"STATIC", -1, "neue Anzahl:", 7, 40, 70, 8, 0},
    {"EDIT", CEditDeviceSeriesDlg::IDC_NEW_COUNT, nullptr, 80, 38, 40, 12, WS_TABSTOP | WS_BORDER | ES_NUMBER},
    {"BUTTON", IDOK, "OK", 92, 60, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "Abbrechen", 147, 60, 50, 14, WS_TABSTOP},
};
// clang-format on
const QSize kEditDeviceSeriesSize(204, 81);

// The up-down control beside the new number: its arrows and the edit's arrow keys step the number
// inside 1 to 200.
class CDeviceSeriesUpDown : public QScrollBar
{
public:
    CDeviceSeriesUpDown(QLineEdit* buddy, QWidget* parent) : QScrollBar(Qt::Vertical, parent), m_buddy(buddy)
    {
        // The range is set before the handler is connected: it moves the bar from 0 to 1, and a
        // connected handler would write that into the edit.
        setRange(CEditDeviceSeriesDlg::kMinDevices, CEditDeviceSeriesDlg::kMaxDevices);
        setInvertedAppearance(true);
        setInvertedControls(false);
        connect(this, &QScrollBar::valueChanged, this, [this](int value) {
            // Compares numbers, not strings, so text that already means the value, such as 007 for
            // 7, stays untouched along with its cursor.
            if (m_buddy->text().toInt() != value)
                m_buddy->setText(QString::number(value));
        });
        buddy->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_buddy && event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down)
            {
                // Typing does not move the bar, so it is first brought to the typed number. An
                // empty edit counts as 0 and is clamped to 1, so Up gives 2; at 200 Up stays at
                // 200.
                const int current = std::clamp(m_buddy->text().toInt(), minimum(), maximum());
                setValue(current);
                const int next = std::clamp(current + (key == Qt::Key_Up ? 1 : -1), minimum(), maximum());
                setValue(next);
                // Needed when setValue changes nothing and so sends no signal: with the bar at 200
                // and 500 typed, Up would otherwise leave 500 standing.
                m_buddy->setText(QString::number(next));
                return true;
            }
        }
        return QScrollBar::eventFilter(watched, event);
    }

private:
    QLineEdit* m_buddy;
};
} // namespace

CEditDeviceSeriesDlg::CEditDeviceSeriesDlg(QWidget* parent, CTqsData* document)
    : CScrollableDialog(IDD, parent), m_pDocument(document)
{
    QFont templateFont = font();
    templateFont.setFamilies({QStringLiteral("MS Shell Dlg"), templateFont.family()});
    templateFont.setPointSize(8);
    setFont(templateFont);
    setWindowTitle(QStringLiteral("Geräteserie erstellen / ändern"));
    // The dialog units are worked out from the font, so the font has to be set before this.
    const CDialogUnits units(font());
    resize(units.ToPixels(kEditDeviceSeriesSize));
    CreateControls(kEditDeviceSeriesTemplate);
    if (auto* edit = GetDlgItem<QLineEdit>(this, IDC_NEW_COUNT))
    {
        // Allows up to four digits, also none, so 0 or 999 can still be typed; OnOK checks the
        // range.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
        auto* upDown = new CDeviceSeriesUpDown(edit, this);
        Platform::SetControlId(upDown, IDC_SPIN);
        upDown->setGeometry(units.ToPixels(QRect(121, 38, 9, 12)));
    }
    if (auto* ok = GetDlgItem<QPushButton>(this, IDOK))
    {
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    }
    if (auto* cancel = GetDlgItem<QPushButton>(this, IDCANCEL))
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CEditDeviceSeriesDlg::~CEditDeviceSeriesDlg() = default;

// Can still be null when neither is set, so callers check the result.
CTqsData* CEditDeviceSeriesDlg::Document() const { return m_pDocument ? m_pDocument : g_data; }

bool CEditDeviceSeriesDlg::OnInitDialog()
{
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD, this);
    CTqsData* document = Document();
    const int devices = document ? static_cast<int>(document->m_Devices.size()) : 0;
    // An empty series or a missing document shows 0 as current but proposes 1, the smallest number
    // allowed.
    m_nNewDevices = devices > 0 ? devices : 1;
    m_nCurrentDevices = devices;
    SetDlgItemText(this, IDC_CURRENT_COUNT, QString::number(m_nCurrentDevices));
    SetDlgItemText(this, IDC_NEW_COUNT, QString::number(m_nNewDevices));
    if (auto* upDown = Platform::FindControl<QScrollBar>(this, IDC_SPIN))
    {
        // The text is written before this because the bar sends no signal when it already stands
        // at 1.
        upDown->setValue(std::clamp(m_nNewDevices, kMinDevices, kMaxDevices));
        upDown->setFocus();
    }
    return true;
}

void CEditDeviceSeriesDlg::OnOK()
{
    m_nNewDevices = GetDlgItemText(this, IDC_NEW_COUNT).toInt();
    CTqsData* document = Document();
    if (m_nNewDevices < kMinDevices || m_nNewDevices > kMaxDevices)
    {
        const QString text = FillText(SubstanceUi::Text(IDS_DEVICE_SERIES_INVALID),
                                      {QString::number(kMinDevices), QString::number(kMaxDevices)});
        SubstanceUi::ShowMessage(this, text, SubstanceUi::Caption(IDS_DEVICE_SERIES_WARNING), SubstanceUi::kWarningStyle);
        return;
    }
    if (!document)
        return;
    if (m_nNewDevices < m_nCurrentDevices)
    {
        // Going from 12 to 9 asks about 3; any answer but Yes leaves the dialog open and the
        // document unchanged.
        const int removed = m_nCurrentDevices - m_nNewDevices;
        Platform::PromptRequest request;
        request.owner = this;
        request.text = FillText(SubstanceUi::Text(IDS_DEVICE_SERIES_REMOVE), {QString::number(removed)});
        request.caption = SubstanceUi::Caption(IDS_DEVICE_SERIES_CONFIRM);
        request.style = kDeviceSeriesQuestion;
        if (Platform::Prompt(request) != IDYES)
            return;
        document->RemoveLastDevices(removed);
    }
    // From 4 to 6 this adds two devices, provided each call lengthens m_Devices by one; the loop
    // relies on that growth to end.
    while (document->m_Devices.size() < m_nNewDevices)
        document->AddDevice(nullptr);
    accept();
}
