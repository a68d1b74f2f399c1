// The output configuration page (dialog 20), the second sub-page of the scale page: the list of
// output devices (control 385) and, on panel 460, the settings page of the device chosen there.
// The settings pages are shown and left like the sub-pages of the scale page: a page that refuses
// to be left keeps its place. Leaving this page leaves the settings page it shows.
#pragma once

#include "DialogPage.h"
#include "ScaleOutputDevices.h"
#include "TraceLog.h"

class CProgramSettings;
class CScaleRendererConfigDlg;
class QTreeWidget;

class CPageScaleConfig : public CDialogPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 20;
    enum ControlId : int
    {
        IDC_OUTPUT_LIST = 385,
        IDC_PANEL = 460
    };

    explicit CPageScaleConfig(QWidget* parent = nullptr);
    ~CPageScaleConfig() override;
    // The settings the pages edit (the program's by default); before the page is created.
    void SetSettings(CProgramSettings* settings) { m_pSettings = settings; }

    // Fills the settings page shown again; what was typed on it is stored first.
    int setData() override;
    // The output settings are no entries of the document: taking the page's entries leaves them
    // as they are; the settings page shown stores them when the page is left (OnPageLeft) and
    // before it is filled again (setData).
    int getData() override;
    void OnPageLeft() override;

    void ShowConfig(CDialogPage* config);
    CDialogPage* GetCurrentConfig() const { return m_currentConfig; }
    void SelectListItem(CDialogPage* config);
    // The settings page of a device by its string id; none for another id or before creation.
    CDialogPage* ConfigOf(int stringId) const;
    QTreeWidget* GetList() const { return m_list; }

protected:
    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnItemChanged();
    int StringIdOf(const CDialogPage* config) const;

    CTraceLogger m_logger;
    CProgramSettings* m_pSettings;
    CScaleRendererConfigDlg* m_configs[5] = {};
    CDialogPage* m_currentConfig = nullptr;
    QTreeWidget* m_list = nullptr;
};
