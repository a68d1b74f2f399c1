// "Neue Datenbankverbindung" (dialog 13): asks for the name of a new production-database
// connection. The dialog checks nothing; the configuration page makes the data-link file of it.
#pragma once

#include "NameInputDlg.h"

class CNewDbConnectionDlg : public CNameInputDlg
{
    Q_OBJECT

public:
    enum
    {
        IDD = 13,
        IDC_NAME = 332
    };

    explicit CNewDbConnectionDlg(QWidget* parent = nullptr);
    ~CNewDbConnectionDlg() override;

    // Runs the dialog, the caret in the name field: 1 (IDOK) with m_name taken from the field, or
    // 2 (IDCANCEL) with m_name as it was.
    int DoModal() { return Ask(m_name, false); }

    QString m_name;
};
