// "Umrechnung umbenennen" (dialog 17): asks for the new name of a calculation.
#pragma once

#include "NameInputDlg.h"

class CRenameConversionDlg : public CNameInputDlg
{
    Q_OBJECT

public:
    enum
    {
        IDD = 17,
        IDC_NAME = 389
    };

    explicit CRenameConversionDlg(QWidget* parent = nullptr);
    ~CRenameConversionDlg() override;

    // Runs the dialog with m_strName in the edit; on OK m_strName is the edit's text. 1 on OK.
    int DoModal() { return Ask(m_strName, true); }

    QString m_strName;
};
