// Dialog 316: which of the two SKT series of the devices' scales a conversion converts, when every
// scale has two.
#pragma once

#include <QDialog>

class CChooseSktIdxDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 316;
    static constexpr int IDC_INDEX = 533;

    explicit CChooseSktIdxDlg(QWidget* parent = nullptr);
    ~CChooseSktIdxDlg() override;

    // Runs the dialog: the chosen index (0 or 1) after OK, else -1.
    int ChooseIndex();
    void accept() override;

    int m_nIndex = -1;
};
