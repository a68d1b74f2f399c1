/*
 * Edits one data-link file through a form whose fields depend on the kind of database. LoadFile
 * notes the path and passes the link it read to SetLink, which fills the fields; on OK, accept
 * calls Save, which takes the fields back through GetLink and writes them to the noted path.
 * LoadFile therefore has to run before the dialog is shown or saved. OnProviderChanged keeps the
 * enabled fields in step with the chosen kind. The password travels apart from the link, straight
 * from its field to the option file.
 */
#include "DataLinkDlg.h"

#include "ControlId.h"
#include "XMessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

using Platform::DataLinkEngine;
using Platform::DataLinkProperties;

CDataLinkDlg::CDataLinkDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Datenverknüpfungseigenschaften"));
    auto* form = new QFormLayout;
    const auto edit = [this](int id) {
        auto* e = new QLineEdit(this);
        Platform::SetControlId(e, id);
        return e;
    };
    m_pProvider = new QComboBox(this);
    Platform::SetControlId(m_pProvider, IDC_PROVIDER);
    // The entries must stand in the order of the Provider values: SetLink selects by position,
    // while GetLink and OnProviderChanged read the value stored with the entry.
    m_pProvider->addItem(QStringLiteral("SQLite-Datei"), ProviderSQLite);
    m_pProvider->addItem(QStringLiteral("MariaDB-Server"), ProviderMariaDB);
    form->addRow(QStringLiteral("Datenbank-Art:"), m_pProvider);

    m_pFile = edit(IDC_FILE);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    Platform::SetControlId(browse, IDC_BROWSE);
    // Push buttons in a QDialog are auto-default, so without this the browse button could take the
    // Enter key from OK.
    browse->setAutoDefault(false);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile, 1);
    fileRow->addWidget(browse);
    form->addRow(QStringLiteral("Datei:"), fileRow);

    m_pServer = edit(IDC_SERVER);
    form->addRow(QStringLiteral("Server:"), m_pServer);
    m_pPort = edit(IDC_PORT);
    m_pPort->setValidator(new QIntValidator(0, 65535, m_pPort));
    // The placeholder is a hint and not a value: a port left empty is read as 0, and SetLink shows
    // a port of 0 as an empty field.
    m_pPort->setPlaceholderText(QStringLiteral("3306"));
    form->addRow(QStringLiteral("Port:"), m_pPort);
    m_pDatabase = edit(IDC_DATABASE);
    form->addRow(QStringLiteral("Datenbank:"), m_pDatabase);
    m_pUser = edit(IDC_USER);
    form->addRow(QStringLiteral("Benutzer:"), m_pUser);
    m_pPassword = edit(IDC_PASSWORD);
    m_pPassword->setEchoMode(QLineEdit::Password);
    // An empty field means that the password in the option file stays as it is.
    m_pPassword->setPlaceholderText(QStringLiteral("unverändert"));
    form->addRow(QStringLiteral("Kennwort:"), m_pPassword);
    m_pOptionFile = edit(IDC_OPTION_FILE);
    form->addRow(QStringLiteral("Optionsdatei:"), m_pOptionFile);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    Platform::SetControlId(ok, 1);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    Platform::SetControlId(cancel, 2);
    // Goes through this class's accept, so the dialog closes with OK after a successful save;
    // cancelling writes nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataLinkDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(440);

    // activated is sent for a choice by the user and not for setCurrentIndex, which is why the
    // constructor and SetLink call OnProviderChanged themselves.
    connect(m_pProvider, &QComboBox::activated, this, [this] { OnProviderChanged(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    OnProviderChanged();
}

CDataLinkDlg::~CDataLinkDlg() = default;

QString CDataLinkDlg::DefaultOptionFile(const QString& udlPath)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Only the last extension is dropped: "plant.test.udl" gives "Mirentol/plant.test.my.cnf"
    // below the configuration folder.
    return QDir(folder).filePath(QStringLiteral("Mirentol/%1.my.cnf").arg(QFileInfo(udlPath).completeBaseName()));
}

bool CDataLinkDlg::LoadFile(const QString& udlPath)
{
    // Set before the check, so the path is kept even when the file is missing and false is
    // returned.
    m_strPath = udlPath;
    if (!QFileInfo(udlPath).isFile())
        return false;
    DataLinkProperties link;
    QString error;
    // A new connection's file is empty: it starts as an SQLite link.
    if (!Platform::CDataLink::ReadFile(udlPath, link, error))
        link = DataLinkProperties();
    SetLink(link);
    return true;
}

void CDataLinkDlg::SetLink(const DataLinkProperties& link)
{
    // The link's single dataSource holds a file name or a host, depending on the engine; the field
    // of the other kind is emptied.
    const bool server = link.engine == DataLinkEngine::MySql;
    m_pProvider->setCurrentIndex(server ? ProviderMariaDB : ProviderSQLite);
    m_pFile->setText(server ? QString() : link.dataSource);
    m_pServer->setText(server ? link.dataSource : QString());
    m_pPort->setText(server && link.port > 0 ? QString::number(link.port) : QString());
    m_pDatabase->setText(link.database);
    m_pUser->setText(link.user);
    // A stored password is not shown, and the empty field keeps a later save from changing it.
    m_pPassword->clear();
    m_pOptionFile->setText(server && !link.optionFile.isEmpty() ? link.optionFile : DefaultOptionFile(m_strPath));
    OnProviderChanged();
}

DataLinkProperties CDataLinkDlg::GetLink() const
{
    // Fields of the kind not chosen are left out, so text still standing in a greyed field does
    // not reach the link.
    DataLinkProperties link;
    if (m_pProvider->currentData().toInt() == ProviderMariaDB)
    {
        link.engine = DataLinkEngine::MySql;
        link.provider = QStringLiteral("MariaDB");
        link.dataSource = m_pServer->text().trimmed();
        link.port = m_pPort->text().trimmed().toInt();
        link.database = m_pDatabase->text().trimmed();
        link.user = m_pUser->text().trimmed();
        link.optionFile = m_pOptionFile->text().trimmed();
    }
    else
    {
        link.engine = DataLinkEngine::SQLite;
        link.provider = QStringLiteral("SQLite");
        link.dataSource = m_pFile->text().trimmed();
    }
    return link;
}

void CDataLinkDlg::OnProviderChanged()
{
    const bool server = m_pProvider->currentData().toInt() == ProviderMariaDB;
    // The fields are greyed and not cleared, so switching the kind back and forth loses no
    // entries.
    for (QWidget* w : {static_cast<QWidget*>(m_pServer), static_cast<QWidget*>(m_pPort),
                       static_cast<QWidget*>(m_pDatabase), static_cast<QWidget*>(m_pUser),
                       static_cast<QWidget*>(m_pPassword), static_cast<QWidget*>(m_pOptionFile)})
        w->setEnabled(server);
    m_pFile->setEnabled(!server);
    if (QWidget* browse = Platform::FindControl(this, IDC_BROWSE))
        browse->setEnabled(!server);
}

void CDataLinkDlg::OnBrowse()
{
    // The save dialog accepts a file that does not exist yet as well as an existing one. The
    // question about overwriting is turned off because choosing a file here merely fills the
    // field.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Datenbankdatei"), m_pFile->text(), QString(),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty())
        m_pFile->setText(path);
}

bool CDataLinkDlg::Save(QString& error)
{
    const DataLinkProperties link = GetLink();
    if (link.engine == DataLinkEngine::SQLite && link.dataSource.isEmpty())
    {
        error = QStringLiteral("Bitte geben Sie die Datenbankdatei an.");
        return false;
    }
    if (link.engine == DataLinkEngine::MySql && link.dataSource.isEmpty())
    {
        error = QStringLiteral("Bitte geben Sie den Datenbankserver an.");
        return false;
    }
    // Not trimmed, unlike the other fields, since blanks may belong to a password.
    const QString password = m_pPassword->text();
    if (link.engine == DataLinkEngine::MySql && !password.isEmpty())
    {
        if (link.optionFile.isEmpty())
        {
            error = QStringLiteral("Bitte geben Sie die Optionsdatei für das Kennwort an.");
            return false;
        }
        QDir().mkpath(QFileInfo(link.optionFile).absolutePath());
        // Comes before the link file is written: if the password cannot be stored, the link file
        // keeps its former content and error holds the reason.
        if (!Platform::CDataLink::WriteOptionFilePassword(link.optionFile, password, error))
            return false;
    }
    return Platform::CDataLink::WriteFile(m_strPath, link, error);
}

void CDataLinkDlg::accept()
{
    QString error;
    if (!Save(error))
    {
        XMessageBox(this, error, windowTitle(), MB_OK | MB_ICONERROR);
        // Returning without QDialog::accept keeps the dialog open with the entries in place, so
        // the user can correct them.
        return;
    }
    QDialog::accept();
}

int CDataLinkDlg::DoModal() { return exec() == QDialog::Accepted ? 1 : 0; }
