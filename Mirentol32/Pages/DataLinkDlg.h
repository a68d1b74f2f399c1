// The properties of a production-database connection: the data-link file (".udl") beside the
// program that the configuration page's "Diese Verbindung konfigurieren" edits. It names either an
// SQLite file or a MariaDB server (host, port, database, user). A password typed here is kept in the
// user's MySQL option file (mode 0600) that the link names as its "Option File", never in the
// data-link file.
#pragma once

#include "DataLink.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

class CDataLinkDlg : public QDialog
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_PROVIDER = 100,
        IDC_FILE = 101,
        IDC_BROWSE = 102,
        IDC_SERVER = 103,
        IDC_PORT = 104,
        IDC_DATABASE = 105,
        IDC_USER = 106,
        IDC_PASSWORD = 107,
        IDC_OPTION_FILE = 108
    };
    enum Provider
    {
        ProviderSQLite = 0,
        ProviderMariaDB = 1
    };

    explicit CDataLinkDlg(QWidget* parent = nullptr);
    ~CDataLinkDlg() override;

    // Reads the link of a data-link file into the fields; a file that holds no link (a new, empty
    // one) gives an SQLite link without a file. False when the file is missing.
    bool LoadFile(const QString& udlPath);
    // Runs the dialog; on OK the link is written (Save). 1 when it was written, else 0.
    int DoModal();
    // Writes the fields to the data-link file and a typed password to the option file. False with
    // the reason in error.
    bool Save(QString& error);

    // The option file a MariaDB link of this data-link file gets when it names none: the user's
    // configuration folder's "Mirentol/<link name>.my.cnf".
    static QString DefaultOptionFile(const QString& udlPath);

    // The fields as a link (the password stays out).
    Platform::DataLinkProperties GetLink() const;
    void SetLink(const Platform::DataLinkProperties& link);

    QString m_strPath;

private:
    void OnProviderChanged();
    void OnBrowse();
    void accept() override;

    QComboBox* m_pProvider = nullptr;
    QLineEdit* m_pFile = nullptr;
    QLineEdit* m_pServer = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLineEdit* m_pDatabase = nullptr;
    QLineEdit* m_pUser = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pOptionFile = nullptr;
};
