// The main window of the calibration program (dialog template 9: "MIRENTOL", 560 x 340 dialog
// units of "MS Shell Dlg" 8, sizing border with minimise and maximise boxes). For now an empty
// window of that size: the page host, bars and commands join it here; closing it ends the program.
#pragma once

#include "DynamicDialog.h"

class CMirentol32Dlg : public CDynamicDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 9;

    explicit CMirentol32Dlg(QWidget* parent = nullptr);
    ~CMirentol32Dlg() override;
};
