// Settings page of the printed scale (template 23): the zero-point offset of the printout. Element
// "gdirenderer" of the settings file.
#pragma once

#include "ScaleRendererConfigDlg.h"

class CScaleRendererGdiConfigDlg : public CScaleRendererConfigDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 23;

    CScaleRendererGdiConfigDlg(CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererGdiConfigDlg() override;

protected:
    QList<int> NumberFieldIds() const override;
    void ShowSettings(const CProgramSettings& settings) override;
    QString ReadSettings(CProgramSettings& settings) override;
};
