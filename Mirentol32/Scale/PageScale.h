// The scale page (dialog 19) of the main window: a container whose vertical tool bar switches
// between the scale editor ("Beschriftung", command 16197) and the output configuration
// ("Einstellungen", command 16198). The page protocol goes on to the sub-page shown, so the main
// window's page switch saves and refreshes what the operator sees.
#pragma once

#include "DialogPage.h"
#include "DynamicToolBar.h"
#include "PageScaleConfig.h"
#include "PageScaleScale.h"
#include "TraceLog.h"

class CPageScale : public CDialogPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 19;
    static constexpr int ID_SCALE_EDITOR = 16197;
    static constexpr int ID_OUTPUT_CONFIG = 16198;

    explicit CPageScale(QWidget* parent = nullptr);
    ~CPageScale() override;

    int setData() override;
    int getData() override;
    void OnPageLeft() override;

    void ShowSubPage(CDialogPage* page);
    CDialogPage* GetCurrentSubPage() const { return m_currentSubPage; }
    void OnCommand(int commandId);

    CPageScaleScale scaleEditor;
    CPageScaleConfig outputConfig;

    CDynamicToolBar& GetToolBar() { return m_toolbar; }

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBarButtons();
    int ToolBarWidth() const;
    void MarkButton(CDialogPage* page);
    void Arrange();

    CTraceLogger m_logger;
    CDialogPage* m_currentSubPage = nullptr;
    CDynamicToolBar m_toolbar;
    QList<DynamicToolBarButton> m_buttons;
};
