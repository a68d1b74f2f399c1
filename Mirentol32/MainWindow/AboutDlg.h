// The about box of the calibration program (dialog 2, "Info über MIRENTOL"): the program's own
// version and the versions of what a calibration depends on (the core server, the program
// database, the substance database), so that a record's results can be traced to the software
// and data that made them; the maker's link (the partner firm's in the partner edition) and the
// software house's link.
#pragma once

#include <QDialog>
#include <QString>

class CHyperLink;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 2;
    static constexpr int IDC_PROGRAM_VERSION = 484;
    static constexpr int IDC_CORE_VERSION = 333;
    static constexpr int IDC_PROGRAM_DB_VERSION = 337;
    static constexpr int IDC_SUBSTANCE_DB_VERSION = 464;
    static constexpr int IDC_MAKER_LINK = 368;
    static constexpr int IDC_SOFTWARE_HOUSE_LINK = 387;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    int DoModal() { return exec(); }

    // "Version %d.%d.%d.%d" of the program file.
    QString m_strVersion;

protected:
    bool OnInitDialog();

private:
    CHyperLink* m_makerLink = nullptr;
    CHyperLink* m_softwareHouseLink = nullptr;
};
