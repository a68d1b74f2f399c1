/*
 * Moves the program's settings into the page's controls on entering and back on leaving, when they
 * are also saved. OnInitDialog prepares the language list and the embedded auto-update dialog once
 * the constructor has created the controls. The language chosen is held in m_language between
 * entering and leaving, so the stored setting stays as it was while the page is open. Auto-update
 * settings have their own Load and Save, called beside those of g_settings. Without g_settings,
 * entering and leaving do nothing.
 */
#include "PageConfiguration.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "Resource.h"

#include "AutoUpdateSettingsDlg.h"
#include "DialogTemplate.h"
#include "WinAppEx.h"
#include "WinStyles.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Controls;
using namespace WinStyle;
using namespace Dastrope;

namespace
{
constexpr int IDS_LANGUAGE_NEXT_START = 213;
constexpr uint32_t kConfigurationEdit = WS_TABSTOP | WS_BORDER;
constexpr uint32_t kConfigurationMultiLine = WS_TABSTOP | WS_BORDER | ES_MULTILINE | WS_VSCROLL;
// clang-format off
const DialogItem kPageConfigurationTemplate[] = {
    {"BUTTON", -1, "Speicherort von MIRENTOL", 7, 4, 341, 30, BS_GROUPBOX},
    {"EDIT", CPageConfiguration::IDC_TQS_PATH, nullptr, 14, 16, 300, 12, kConfigurationEdit},
    {"BUTTON", CPageConfiguration::IDC_BROWSE, "...", 318, 16, 22, 12, WS_TABSTOP},
    {"BUTTON", CPageConfiguration::IDC_AUTO_UPDATE_GROUP, "AutoUpdate", 7, 38, 213, 150, BS_GROUPBOX},
    {"BUTTON", CPageConfiguration::IDC_LANGUAGE_GROUP, "Sprache", 225, 38, 123, 30, BS_GROUPBOX},
    {"COMBOBOX", CPageConfiguration::IDC_LANGUAGE, nullptr, 232, 50, 109, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL},
    {"BUTTON", CPageConfiguration::IDC_CONTACT_GROUP, "Vertriebs Kontakt", 225, 72, 123, 116, BS_GROUPBOX},
    {"STATIC", CPageConfiguration::IDC_EMAIL_LABEL, "Email:", 232, 84, 109, 8, 0},
    {"EDIT", CPageConfiguration::IDC_EMAIL, nullptr, 232, 94, 109, 12, kConfigurationEdit},
    {"STATIC", CPageConfiguration::IDC_CONTACT_LABEL, "Kontaktdaten:", 232, 110, 109, 8, 0},
    {"EDIT", CPageConfiguration::IDC_CONTACT, nullptr, 232, 120, 109, 62, kConfigurationMultiLine},
    {"BUTTON", CPageConfiguration::IDC_EXTRA_TEXT_GROUP, "Zusätzlicher Text für Ausdruck", 7, 192, 341, 36, BS_GROUPBOX},
    {"EDIT", CPageConfiguration::IDC_EXTRA_TEXT, nullptr, 14, 203, 327, 20, kConfigurationMultiLine},
    {"BUTTON", CPageConfiguration::IDC_PLAIN_UNIT_DIGITS, "in Einheiten keine hochgestellten Ziffern verwenden", 7, 232, 341, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP},
};
// clang-format on
const QSize kPageConfigurationSize(355, 246);

// The list's entries: item data 0, 1, 2 for "de", "en", "fr".
int ConfigurationLanguageIndex(const QString& code)
{
    // Codes other than "de" and "fr" end at 1, so "en", an empty code and an unsupported one such
    // as "it" all show as English.
    if (code == QLatin1String("de"))
        return 0;
    if (code == QLatin1String("fr"))
        return 2;
    return 1;
}
} // namespace

CPageConfiguration::CPageConfiguration(QWidget* parent)
    : CDastropePage(IDD_PAGE_CONFIGURATION, parent),
      m_logger(CTraceLog::GetInstance()->GetLogger("CPageConfiguration")), m_updateSettings(&m_logger)
{
    resize(CDialogUnits(font()).ToPixels(kPageConfigurationSize));
    // Creates the controls from the template, so it must run before the language list is looked
    // up.
    CreateControls(kPageConfigurationTemplate);
    m_languages = GetDlgItem<QComboBox>(this, IDC_LANGUAGE);
}

CPageConfiguration::~CPageConfiguration() = default;

bool CPageConfiguration::OnInitDialog()
{
    CDastropePage::OnInitDialog();
    if (CWinAppEx* app = GetAppEx())
        app->TranslateDialog(IDD_PAGE_CONFIGURATION, this);
    // The auto-update settings inside their group, shown while the page is.
    if (!m_updateSettings.Dialog())
    {
        QWidget* group = Platform::FindControl(this, IDC_AUTO_UPDATE_GROUP);
        if (CAutoUpdateSettingsDlg* dialog = m_updateSettings.Create(GetAppLanguage(), this, group))
            dialog->hide();
    }
    // Emptied first, so the three entries are not added to ones already there. The numbers are the
    // item data that findData and OnLanguageChanged work with, independent of the captions.
    m_languages->clear();
    m_languages->addItem(QStringLiteral("Deutsch"), 0);
    m_languages->addItem(QStringLiteral("English"), 1);
    m_languages->addItem(QStringLiteral("Francais"), 2);
    // The activated signal comes only from a choice by the user, so setting the index in
    // OnEnterPage does not bring up the restart message.
    connect(m_languages, qOverload<int>(&QComboBox::activated), this, &CPageConfiguration::OnLanguageChanged);
    connect(GetDlgItem<QAbstractButton>(this, IDC_BROWSE), &QAbstractButton::clicked, this,
            &CPageConfiguration::OnBrowse);
    return true;
}

QString CPageConfiguration::Text(int id) const
{
    return GetDlgItemText(const_cast<CPageConfiguration*>(this), id);
}

void CPageConfiguration::SetText(int id, const QString& text)
{
    SetDlgItemText(this, id, text);
}

int CPageConfiguration::OnEnterPage()
{
    if (!g_settings)
        return 0;
    SetText(IDC_TQS_PATH, g_settings->m_tqsPath);
    // Keeps the stored code as it is. An unsupported one shows as English but is written back
    // unchanged unless the user picks an entry.
    m_language = g_settings->m_language;
    m_languages->setCurrentIndex(-1);
    m_languages->setCurrentIndex(m_languages->findData(ConfigurationLanguageIndex(m_language)));
    SetText(IDC_EMAIL, g_settings->m_emailRecipient);
    SetText(IDC_CONTACT, g_settings->m_salesContact);
    SetText(IDC_EXTRA_TEXT, g_settings->m_reportExtraText);
    m_updateSettings.Load();
    GetDlgItem<QCheckBox>(this, IDC_PLAIN_UNIT_DIGITS)->setChecked(g_settings->m_convertUnitLabels);
    return 0;
}

// OnEnterPage must have run before, because it loads the controls and m_language that are written
// back here. The answer is 0 in all cases: a failed save is logged and does not keep the user on
// the page.
int CPageConfiguration::OnLeavePage(int)
{
    if (!g_settings)
        return 0;
    g_settings->m_tqsPath = Text(IDC_TQS_PATH);
    if (CAutoUpdateSettingsDlg* dialog = m_updateSettings.Dialog())
    {
        // Saved apart from g_settings; a failure here does not stop the remaining settings from
        // being stored below.
        if (!m_updateSettings.Save())
            m_logger.Error("%s[%d] auto-update settings not saved", TRACE_FILE, __LINE__);
        dialog->hide();
    }
    g_settings->m_language = m_language;
    g_settings->m_emailRecipient = Text(IDC_EMAIL);
    g_settings->m_salesContact = Text(IDC_CONTACT);
    g_settings->m_reportExtraText = Text(IDC_EXTRA_TEXT);
    g_settings->m_convertUnitLabels = GetDlgItem<QCheckBox>(this, IDC_PLAIN_UNIT_DIGITS)->isChecked();
    if (!g_settings->Save())
        m_logger.Error("%s[%d] settings not saved", TRACE_FILE, __LINE__);
    return 0;
}

// Compares with the stored language, which changes only on leaving. With "de" stored, picking
// French shows the message, going back to German does not, and picking English shows it again.
void CPageConfiguration::OnLanguageChanged()
{
    const int index = m_languages->currentData().toInt();
    m_language = index == 0 ? QStringLiteral("de") : index == 2 ? QStringLiteral("fr") : QStringLiteral("en");
    if (g_settings && m_language != g_settings->m_language)
        XMessageBox(this, GetAppString(IDS_LANGUAGE_NEXT_START),
                    GetAppString(IDS_PROGRAM_NAME) + QStringLiteral(": ") + GetAppString(IDS_WARNING),
                    MB_OK | MB_ICONINFORMATION);
}

void CPageConfiguration::OnBrowse()
{
    // The dialog opens at the path now in the edit. Cancelling gives an empty string, and the edit
    // then keeps its text.
    const QString path = QFileDialog::getOpenFileName(this, QString(), Text(IDC_TQS_PATH),
                                                      QStringLiteral("MIRENTOL (Mirentol MIRENTOL.exe)"));
    if (!path.isEmpty())
        SetText(IDC_TQS_PATH, QFileInfo(path).absoluteFilePath());
}

// Return steps to the next control like Tab, except in the two multi-line edits, where false lets
// the key through. Escape is reported as handled without any action, so it has no effect on this
// page.
bool CPageConfiguration::PreTranslateKey(QKeyEvent* event, QWidget* focus)
{
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    {
        const int id = Platform::GetControlId(focus);
        if (id == IDC_CONTACT || id == IDC_EXTRA_TEXT)
            return false; // a new line in the multi-line edits
        focusNextChild();
        return true;
    }
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
