// Settings page of the marking controller reached over the network (template 317): placement, the
// beam width, the controller's address, the folders of templates, of saved jobs and of the jobs
// the controller loads, and whether a job file is deleted after marking. Element "markusrenderer"
// of the settings file.
#pragma once

#include "ScaleRendererConfigDlg.h"

class CScaleRendererMarkUsConfigDlg : public CScaleRendererConfigDlg
{
    Q_OBJECT

public:
    static constexpr int IDD = 317;
    enum : int
    {
        IDC_LASERWIDTH = 399,
        IDC_LASERADDRESS = 400,
        IDC_TEMPLATEPATH = 401,
        IDC_SAVEPATH = 402,
        IDC_LOADPATH = 403,
        IDC_DELETEFILEAFTERJOB = 552
    };

    CScaleRendererMarkUsConfigDlg(CProgramSettings* settings, QWidget* parent);
    ~CScaleRendererMarkUsConfigDlg() override;

protected:
    QList<int> NumberFieldIds() const override;
    void ShowSettings(const CProgramSettings& settings) override;
    // A beam width outside 1 to 100 is stored as 8.
    QString ReadSettings(CProgramSettings& settings) override;
};
