// The configuration page (dialog 4) of the main window: language, default scale output, two
// display options, the production-database connection (data-link files beside the program, with
// commands to configure one, to create a new one and to create the program's tables in it), the
// user-defined units, the external programs of the main window's menu, the auto-update settings
// and the access level of the automatic login.
//
// It edits four files: the settings "Mirentol32.cfg", "UserUnits.xml", "ExternalPrograms.xml" and
// "AutoUpdate.xml". Entering the page loads them, so that what another part of the program changed
// is shown; leaving saves them and tests the database connection.
#pragma once

#include "DialogPage.h"
#include "PageUpdateSettings.h"
#include "TraceLog.h"

#include <QString>
#include <QStringList>

class CAutoUpdateSettingsDlg;
class CExternalProgramList;
class CGridCtrl;
class CProgramSettings;
class CTqsData;
class CUserUnitList;
class QComboBox;

class CPageConfig : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 4
    };
    enum ControlId
    {
        IDC_LANGUAGE = 369,
        IDC_SCALE_OUTPUT = 370,
        IDC_AUTO_SELECT_SCALE = 552,
        IDC_CONVERT_UNIT_LABELS = 553,
        IDC_CONNECTION = 336,
        IDC_CONFIGURE = 331,
        IDC_NEW_CONNECTION = 391,
        IDC_CREATE_TABLES = 334,
        IDC_UNIT_GRID = 478,
        IDC_UNIT_ADD = 303,
        IDC_UNIT_REMOVE = 340,
        IDC_PROGRAM_GRID = 352,
        IDC_PROGRAM_ADD = 302,
        IDC_PROGRAM_REMOVE = 338,
        IDC_AUTO_UPDATE_GROUP = 376,
        IDC_AUTO_LOGIN_LABEL = 534,
        IDC_AUTO_LOGIN = 535
    };

    explicit CPageConfig(QWidget* parent = nullptr);
    ~CPageConfig() override;
    // The page works on the program's objects; tests may hand in others before it is created.
    void SetObjects(CTqsData* data, CProgramSettings* settings, CUserUnitList* units, CExternalProgramList* programs);

    int setData() override;
    int getData() override;
    // Hides the auto-update settings; entering the page shows them again.
    void OnPageLeft() override;

    // Handlers.
    void OnAddUserUnit();
    void OnRemoveUserUnit();
    void OnLanguageChanged();
    void OnAddExternalProgram();
    void OnRemoveExternalProgram();
    void OnConfigureConnection();
    void OnNewConnection();
    void OnCreateTables();

    // Refills the connection list from the "*.udl" files of the program folder (the process's
    // current folder stays as it is) and selects the "dbconnection" entry.
    void FillConnectionList();
    // A connection name as a file name: "\", "?", "*", ":" and "/" become "_".
    static QString ConnectionFileName(const QString& name);

    CGridCtrl* UnitGrid() const { return m_pUnitGrid; }
    CAutoUpdateSettingsDlg* AutoUpdateSettingsDialog() const { return m_updateSettings.Dialog(); }
    CGridCtrl* ProgramGrid() const { return m_pProgramGrid; }

protected:
    bool OnInitDialog() override;

private:
    void DeclareMessageMap();
    void CreateGrids();
    void FillAutoLoginList();
    // Empties the grid and gives it its heading row: full-row selection, the columns' headings
    // (string ids) and widths.
    void PrepareGrid(CGridCtrl* grid, const int* headings, const int* widths, int columns);
    void FillUnitGrid();
    void FillProgramGrid();
    void SetUnitRow(int row, const QString& name, int group, const QString& factor, const QString& offset, int flags);
    void SetProgramRow(int row, int nameLength);
    void ReadUnitGrid();
    void ReadProgramGrid();
    void RemoveSelectedRow(CGridCtrl* grid, int questionId);
    QStringList QuantityTexts() const;
    int ScaledWidth(int pixels) const;
    QString SelectedConnection() const;
    uint32_t MessageBox(int textId, uint32_t style);
    // The error box that names the files that could not be written (one path a line).
    void ReportUnwrittenFiles(const QStringList& paths);

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    CProgramSettings* m_pSettings = nullptr;
    CUserUnitList* m_pUserUnits = nullptr;
    CExternalProgramList* m_pPrograms = nullptr;

    QComboBox* m_pConnectionList = nullptr;
    QComboBox* m_pLanguageList = nullptr;
    CGridCtrl* m_pUnitGrid = nullptr;
    CGridCtrl* m_pProgramGrid = nullptr;
    QComboBox* m_pScaleOutputList = nullptr;
    // The operator picked a default scale output since the page was entered: until then a stored
    // output that the list does not offer (a hidden laser module) is kept.
    bool m_bScaleOutputChosen = false;
    // The auto-update settings dialog inside group 376.
    CPageUpdateSettings m_updateSettings;
    QComboBox* m_pAutoLoginList = nullptr;
};
