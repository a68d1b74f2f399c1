// The settings page of the selection program's main dialog: where the calibration program lies, the
// language (taken at the next start), the sales contact, the extra text of printouts, plain unit
// digits, and the auto-update settings in their own embedded dialog. Entering the page shows the
// settings and "AutoUpdate.xml"; leaving it always writes "Dastrope.cfg" and "AutoUpdate.xml".
#pragma once

#include "DastropePage.h"
#include "PageUpdateSettings.h"
#include "TraceLog.h"

#include <QString>

class CAutoUpdateSettingsDlg;
class QComboBox;

class CPageConfiguration : public CDastropePage
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_LANGUAGE = 1007,
        IDC_TQS_PATH = 1058,
        IDC_BROWSE = 1072,
        IDC_AUTO_UPDATE_GROUP = 1074,
        IDC_LANGUAGE_GROUP = 1075,
        IDC_CONTACT_GROUP = 1076,
        IDC_EXTRA_TEXT_GROUP = 1077,
        IDC_EMAIL_LABEL = 1091,
        IDC_EMAIL = 1092,
        IDC_CONTACT_LABEL = 1093,
        IDC_CONTACT = 1094,
        IDC_EXTRA_TEXT = 1095,
        IDC_PLAIN_UNIT_DIGITS = 1122
    };

    explicit CPageConfiguration(QWidget* parent = nullptr);
    ~CPageConfiguration() override;

    int OnEnterPage() override;
    int OnLeavePage(int wParam) override;
    bool PreTranslateKey(QKeyEvent* event, QWidget* focus) override;
    void OnLanguageChanged();
    void OnBrowse();

    CAutoUpdateSettingsDlg* AutoUpdateDialog() const { return m_updateSettings.Dialog(); }
    QComboBox* LanguageList() const { return m_languages; }
    const QString& LanguageCode() const { return m_language; }

protected:
    bool OnInitDialog() override;

private:
    QString Text(int id) const;
    void SetText(int id, const QString& text);

    CTraceLogger m_logger;
    QComboBox* m_languages = nullptr;
    QString m_language;
    CPageUpdateSettings m_updateSettings;
};
