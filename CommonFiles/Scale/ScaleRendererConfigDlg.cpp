/*
 * Carries settings between a page's controls and a settings object that the page does not own,
 * with the settings file behind both. A fill stores what was typed, reloads the file, shows the
 * values and then copies them to m_shown; a leave reads the controls, warns, saves and copies
 * likewise. StoreTypedSettings compares against that copy, so it has to be renewed last in both
 * paths. Derived pages supply only their own block through ShowSettings and ReadSettings.
 */
#include "ScaleRendererConfigDlg.h"

#include "NumericEdit.h"
#include "ProgramEnvironment.h"
#include "ProgramSettings.h"
#include "ScaleTexts.h"
#include "ScaleXmlValues.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "WinStyles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace WinStyle;
using Controls::DialogItem;

namespace
{
// clang-format off
const DialogItem kRendererOffsetControls[] = {
    {"BUTTON", -1, "Nullpunktverschiebung", 7, 7, 170, 46, BS_GROUPBOX},
    {"STATIC", -1, "X:", 14, 22, 16, 8, WS_GROUP},
    {"CNumericEdit", CScaleRendererConfigDlg::IDC_XOFFSET, nullptr, 32, 20, 60, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 96, 22, 40, 8, WS_GROUP},
    {"STATIC", -1, "Y:", 14, 36, 16, 8, WS_GROUP},
    {"CNumericEdit", CScaleRendererConfigDlg::IDC_YOFFSET, nullptr, 32, 34, 60, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 96, 36, 40, 8, WS_GROUP},
};

// Starts at 57 because the offset group ends at 7 + 46 = 53, so that both tables fit on one page
// without overlapping.
const DialogItem kRendererPlacementControls[] = {
    {"BUTTON", -1, "maximale Ausgabegröße", 7, 57, 170, 46, BS_GROUPBOX},
    {"STATIC", -1, "X:", 14, 72, 16, 8, WS_GROUP},
    {"CNumericEdit", CScaleRendererConfigDlg::IDC_XSIZE, nullptr, 32, 70, 60, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 96, 72, 40, 8, WS_GROUP},
    {"STATIC", -1, "Y:", 14, 86, 16, 8, WS_GROUP},
    {"CNumericEdit", CScaleRendererConfigDlg::IDC_YSIZE, nullptr, 32, 84, 60, 12, WS_BORDER | WS_TABSTOP},
    {"STATIC", -1, "1/100 mm", 96, 86, 40, 8, WS_GROUP},
    {"BUTTON", -1, "Ausrichtung der Skale", 7, 107, 170, 52, BS_GROUPBOX},
    {"STATIC", -1, "X:", 14, 123, 16, 8, WS_GROUP},
    {"COMBOBOX", CScaleRendererConfigDlg::IDC_XALIGN, nullptr, 32, 120, 90, 60, WinStyle::CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"STATIC", -1, "Y:", 14, 140, 16, 8, WS_GROUP},
    {"COMBOBOX", CScaleRendererConfigDlg::IDC_YALIGN, nullptr, 32, 137, 90, 60, WinStyle::CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
};
// clang-format on

CTraceLogger& RendererConfigLogger()
{
    static CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CScaleRendererConfigDlg", LOG_PARENT);
    return logger;
}
} // namespace

// The pointer may be null: loading, reading and saving then do nothing. Otherwise the object must
// outlive the page.
CScaleRendererConfigDlg::CScaleRendererConfigDlg(int dialogId, CProgramSettings* settings, QWidget* parent)
    : CDialogPage(dialogId, parent), m_settings(settings)
{
}

// Defined here because m_shown deletes a CProgramSettings, which the header only declares.
CScaleRendererConfigDlg::~CScaleRendererConfigDlg() = default;

int CScaleRendererConfigDlg::CheckedLaserWidth(int width)
{
    // 1 and 100 are still accepted; 0 and 101 both become 8.
    return width < 1 || width > 100 ? kDefaultLaserWidth : width;
}

int CScaleRendererConfigDlg::ParseNumber(const QString& text)
{
    return ScaleXml::ParseInt(text.toUtf8(), 0);
}

void CScaleRendererConfigDlg::CreateOffsetControls()
{
    CreateControls(kRendererOffsetControls);
}

void CScaleRendererConfigDlg::CreatePlacementControls()
{
    // The offset group is included, so a page calls either this method or CreateOffsetControls;
    // calling both would create 397 and 398 twice.
    CreateControls(kRendererOffsetControls);
    CreateControls(kRendererPlacementControls);
}

bool CScaleRendererConfigDlg::OnInitDialog()
{
    CDialogPage::OnInitDialog();
    if (QComboBox* x = Combo(IDC_XALIGN))
    {
        // Emptied first, so that a repeated initialisation does not double the items.
        x->clear();
        // The settings value travels as item data and is looked up by it, so translated texts do
        // not matter. The order does: ShowPlacement falls back to the first item, left here and
        // bottom in the other list.
        x->addItem(ScaleString(kTextAlignLeft), SETTINGS_ALIGN_LEFT);
        x->addItem(ScaleString(kTextAlignCenter), SETTINGS_ALIGN_CENTER);
        x->addItem(ScaleString(kTextAlignRight), SETTINGS_ALIGN_RIGHT);
    }
    if (QComboBox* y = Combo(IDC_YALIGN))
    {
        y->clear();
        y->addItem(ScaleString(kTextAlignBottom), SETTINGS_ALIGN_BOTTOM);
        y->addItem(ScaleString(kTextAlignCenter), SETTINGS_ALIGN_CENTER);
        y->addItem(ScaleString(kTextAlignTop), SETTINGS_ALIGN_TOP);
    }
    for (int id : NumberFieldIds())
        if (auto* field = Controls::GetDlgItem<CNumericEdit>(this, id))
            field->SetNumeric(true);
    Controls::SetDialogKeys(this, Controls::EnterActsAsTab | Controls::SwallowEscape);
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(GetDialogId(), this);
    return true;
}

bool CScaleRendererConfigDlg::LoadSettings()
{
    // The result tells only whether there is a settings object; true does not mean that the file
    // was read.
    if (!m_settings)
        return false;
    // A missing or unreadable file leaves the defaults, which the next save writes. Settings the
    // file could not take (on any of these pages, or on the settings page) are the ones in force
    // until the program ends: the settings object reads no older file over them.
    m_settings->Load(m_settingsFile);
    return true;
}

int CScaleRendererConfigDlg::setData()
{
    // Must come before the reload and the display, which would replace the typed entries.
    StoreTypedSettings();
    if (!LoadSettings())
        return 1;
    ShowSettings(*m_settings);
    // A full copy, not a pointer, because other pages change the shared object in the meantime.
    m_shown = std::make_unique<CProgramSettings>(*m_settings);
    return 1;
}

int CScaleRendererConfigDlg::getData()
{
    if (!m_settings)
        return 1;
    // Accepted entries are already in the shared object when the warning appears, and they are
    // saved afterwards all the same.
    const QString leftOut = ReadSettings(*m_settings);
    if (!leftOut.isEmpty())
        ShowProgramMessage(leftOut, ScaleCaption(kTextWarning), kPromptWarningStyle);
    SaveSettings();
    // Renewed even after a failed save: the settings object holds the entries, so the next fill
    // does not take them for new typing.
    m_shown = std::make_unique<CProgramSettings>(*m_settings);
    return 1;
}

bool CScaleRendererConfigDlg::StoreTypedSettings()
{
    if (!m_settings || !m_shown)
        return false;
    // Reading into a copy of the snapshot leaves the shared object alone during the comparison.
    // Since only this page's block is read, changes made by other pages never count as typing
    // here.
    CProgramSettings typed = *m_shown;
    const QString leftOut = ReadSettings(typed);
    // An entry that the checks leave out can leave the copy equal to the snapshot; the text then
    // still leads to getData, which shows the warning.
    if (typed == *m_shown && leftOut.isEmpty())
        return false;
    getData();
    return true;
}

void CScaleRendererConfigDlg::SaveSettings()
{
    if (!m_settings)
        return;
    if (m_settings->Save(m_settingsFile))
        return;
    const QString file =
        QDir::toNativeSeparators(m_settingsFile.isEmpty() ? CProgramSettings::DefaultPath() : m_settingsFile);
    RendererConfigLogger().Error("%s: the settings could not be saved in '%s'", metaObject()->className(),
                                 qUtf8Printable(file));
    ShowProgramMessage(ScaleMessage(QStringLiteral("Die Einstellungen konnten nicht in \"%1\" gespeichert werden.\n"
                                                   "Sie gelten bis zum Ende des Programms."))
                           .arg(file),
                       ScaleCaption(kTextError), kPromptErrorStyle);
}

QComboBox* CScaleRendererConfigDlg::Combo(int id) const
{
    return Controls::GetDlgItem<QComboBox>(const_cast<CScaleRendererConfigDlg*>(this), id);
}

void CScaleRendererConfigDlg::SelectItemData(int id, int value, bool preferFirst)
{
    QComboBox* combo = Combo(id);
    if (!combo)
        return;
    const int found = combo->findData(value);
    // An unknown value gives the first item with preferFirst, or -1 without it or with an empty
    // list. At -1 SelectedItemData returns the current setting, so an unknown value survives a
    // fill and a leave.
    combo->setCurrentIndex(found >= 0 ? found : preferFirst && combo->count() > 0 ? 0 : -1);
}

int CScaleRendererConfigDlg::SelectedItemData(int id, int current) const
{
    const QComboBox* combo = Combo(id);
    // A page without this list also keeps the setting it had.
    if (!combo || combo->currentIndex() < 0)
        return current;
    bool ok = false;
    const int value = combo->currentData().toInt(&ok);
    return ok ? value : current;
}

void CScaleRendererConfigDlg::SetNumber(int id, int value)
{
    Controls::SetDlgItemText(this, id, QString::number(value));
}

int CScaleRendererConfigDlg::GetNumber(int id) const
{
    // A cleared field therefore stores 0 and not its former value.
    return ParseNumber(GetText(id));
}

void CScaleRendererConfigDlg::SetText(int id, const QString& text)
{
    Controls::SetDlgItemText(this, id, text);
}

QString CScaleRendererConfigDlg::GetText(int id) const
{
    return Controls::GetDlgItemText(const_cast<CScaleRendererConfigDlg*>(this), id);
}

void CScaleRendererConfigDlg::SetCheck(int id, bool checked)
{
    if (auto* button = Controls::GetDlgItem<QAbstractButton>(this, id))
        button->setChecked(checked);
}

bool CScaleRendererConfigDlg::IsChecked(int id) const
{
    const auto* button = Controls::GetDlgItem<QAbstractButton>(const_cast<CScaleRendererConfigDlg*>(this), id);
    return button && button->isChecked();
}
