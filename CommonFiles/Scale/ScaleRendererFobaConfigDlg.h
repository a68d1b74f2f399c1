// Settings page of the laser marked through the marking program's automation (template 22):
// placement and the width of the laser beam. Element "fobarenderer" of the settings file.
#pragma once

#include "ScaleRendererConfigDlg.h"

class CScaleRendererFobaConfigDlg : public CScaleRendererConfigDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 22;
    enum : int
    {
        IDC_LASERWIDTH = 399
    };

    CScaleRendererFobaConfigDlg(CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererFobaConfigDlg() override;

protected:
    QList<int> NumberFieldIds() const override;
    void ShowSettings(const CProgramSettings& settings) override;
    // A beam width outside 1 to 100 is stored as 8.
    QString ReadSettings(CProgramSettings& settings) override;
};
