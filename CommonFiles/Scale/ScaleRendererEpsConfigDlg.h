// Settings page of the EPS file output (template 304): placement, the default file name (the
// placeholders [PA], [VK], [POS] and [NR] are taken from the current order) and whether the save
// dialog is always shown. Element "epsrenderer" of the settings file.
#pragma once

#include "ScaleRendererConfigDlg.h"

class CScaleRendererEpsConfigDlg : public CScaleRendererConfigDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 304;
    enum : int
    {
        IDC_FILENAME = 499,
        IDC_ALWAYS_SHOW_SAVE_DIALOG = 552
    };

    CScaleRendererEpsConfigDlg(CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererEpsConfigDlg() override;

protected:
    QList<int> NumberFieldIds() const override;
    void ShowSettings(const CProgramSettings& settings) override;
    QString ReadSettings(CProgramSettings& settings) override;
};
