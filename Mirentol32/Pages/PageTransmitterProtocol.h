// The transmitter protocol page (dialog 29): the first page inside the transmitter page. The
// operator chooses the protocol and the transmitter module here; the page owns what the host itself
// needs to talk to a transmitter (its serial port with "Hart.cfg", a HART driver of its own without
// polling thread on the universal command table, the HART port settings page), has the plug-in of
// the chosen module create the module and its pages, and starts and restarts the HART link: it
// reopens the port, looks for a device at the last polling address (or, on request, at every one),
// checks that the module supports the device type, and hands the port to the module.
//
// Messages to the parent (the transmitter page): WM_USER+14 (protocol id, module or null) when a
// module was loaded or the protocol changed, WM_USER+15 (0, module) before the module is destroyed.
#pragma once

#include "DialogPage.h"
#include "HartCommunication.h"
#include "TransmitterHartModule.h"
#include "TraceLog.h"

#include <QStringList>

#include <atomic>
#include <memory>

class CExtensionManager;
class CHartConfigDlg;
class CHartDriver;
class CTqsData;
class CTransmitterExtension;
class CTransmitterHartModule;
class QComboBox;
class svProgressDialog;
class QLabel;

class CPageTransmitterProtocol : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 29
    };
    enum ControlId
    {
        IDC_PROTOCOL = 417,
        IDC_MODULE = 388,
        IDC_HART_CONFIG_FRAME = 330,
        IDC_SEPARATOR = 482,
        IDC_AUTO_DETECT = 310,
        IDC_DATA_MODULES = 518
    };
    static constexpr int ProtocolHart = 1;
    // Messages to the parent.
    static constexpr UINT WM_MODULE_LOADED = WM_USER + 14;
    static constexpr UINT WM_MODULE_UNLOADING = WM_USER + 15;
    // The universal HART command table among the program's data resources.
    static constexpr int HartTableResource = 597;

    // The page works on the program's document and extension manager; tests may hand in others
    // before the page is created.
    explicit CPageTransmitterProtocol(QWidget* parent = nullptr);
    ~CPageTransmitterProtocol() override;
    void SetDocument(CTqsData* data) { m_pData = data; }
    void SetExtensionManager(CExtensionManager* manager) { m_pExtensions = manager; }
    // Where the status texts go (WM_USER+31); by default the program's main window.
    void SetStatusWindow(QObject* window) { m_statusWindow = window; }
    // A text for the main window's message pane: replacing it, or appended behind its separator.
    void SendStatusText(const QString& text, bool append = false);

    int setData() override;
    int getData() override;
    // Leaving the page leaves its settings page too (which may refuse: the link restarts).
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;

    // Handlers.
    void OnAutoDetect();
    void OnSelChangeProtocol();
    void OnSelChangeModule();
    // "INIT_HART_COMM": wParam polling address, lParam low word wait flag, high word no-read flag.
    LRESULT OnInitHartComm(WPARAM wParam, LPARAM lParam);

    void LoadModule(int protocol);
    void UnloadModule();
    // The module's entry selected again in the list (a change the operator took back).
    void ShowLoadedModule();
    // Closes the loaded module's open table (EndInterruptedRun) and logs why and what the device
    // holds then; FALSE when the device did not answer the closing whole.
    BOOL CloseStartedTable(const char* why);
    // What a closing left the device's table as, in the operator's words, naming the device (empty:
    // nothing).
    static QString TableLeftText(HartTableLeft left, const QString& device);
    // The device type of a device the loaded module supports, 0 when none was found.
    int ConnectDevice(int wait, int pollingAddress);
    BOOL CheckDeviceType(int deviceType);
    // The device type byte of command 0 of the device found, 0 when none answered.
    int DetectDevice(int wait, int pollingAddress);
    void DetectModule();
    // Nobody is there to answer a box: the automation run (which learns the outcome from its
    // messages) or the end of the desktop session.
    static bool Unattended();
    // The search's progress window: opened with its texts, and a step (bar position, address).
    void OpenSearchWindow(svProgressDialog& progress) const;
    void ShowSearchStep(svProgressDialog& progress, int position, int address) const;
    void UpdateHostPage(int protocol, int leave);
    // The groups (text before the first ".") of the document's transmitter values, each once.
    QStringList CollectDataModules() const;
    void ShowDataModules();
    void ShowSubPage(CDialogPage* page, int leave);

    // The selected protocol's id, 0 when none.
    int SelectedProtocol() const;
    // The module names listed for the selected protocol, in list order.
    QStringList ListedModules() const;
    // The protocol text without "®" ("HART" for HART).
    static QString ProtocolName(const QString& text);

    CTransmitterHartModule* GetModule() const { return m_pModule; }
    // Where the device of the last module unloaded did not take its lock, in the operator's words
    // (empty: it did, or no module was unloaded).
    const QString& GetLastProtectionWarning() const { return m_lastProtectionWarning; }
    // Every road that leaves the loaded module (the page, the document, the exit, a module change
    // or detection) asks this first. A device whose table is open (started and not written, or
    // found so) asks the operator, saying what the closing will do: FALSE to go back to the page,
    // TRUE once the table is closed and a box has said what the device holds (or when there is
    // nothing to ask, or nobody to ask).
    BOOL AgreeToModuleGoing();
    // A road that leaves the loaded module (a new document, a load, the exit) asks about the open
    // tables once while it lives: a later AgreeToModuleGoing of the same road takes the answer
    // given (a table "Nein" could not close is no second question). Roads nest.
    class TableQuestionRoad
    {
    public:
        explicit TableQuestionRoad(CPageTransmitterProtocol& page);
        ~TableQuestionRoad();
        TableQuestionRoad(const TableQuestionRoad&) = delete;
        TableQuestionRoad& operator=(const TableQuestionRoad&) = delete;

    private:
        CPageTransmitterProtocol& m_page;
    };
    const QString& GetDeviceType() const { return m_deviceType; }
    CHartDriver* GetDriver() const { return m_pDriver.get(); }
    CHartConfigDlg* GetHartConfigDlg() const { return m_hartConfigDlg; }
    CDialogPage* GetSubPage() const { return m_pSubPage; }
    BOOL IsConnected() const { return m_connected; }
    // What the window's destruction does: the settings page is left, the module unloaded, the
    // driver deleted and the port closed. Runs once; the transmitter page calls it while it still
    // takes the messages of the unloading.
    void Shutdown();
    // The desktop session ends: the module's command run in progress stops after the command on
    // the line, and no other starts; Shutdown then closes and protects the device.
    void OnSessionEnd();

    CHartCommunication m_hartComm;
    // Polling address at which the last search reached the device with a short frame; the port's
    // own address byte keeps 255 after a long-frame-only answer, this one never takes it.
    BYTE m_pollingAddress = 0;
    // The pause before the first command 0 of a link start with the wait flag (the modem settles).
    int m_settleMs = 500;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DeclareMessageMap();
    // The page's driver stops at the session's end and at nothing else.
    void UseSessionStop();
    void FillProtocolList();
    void FillModuleList();
    void ResetModuleProtection(CTransmitterHartModule* module);
    CTransmitterExtension* FindExtension(const QString& deviceType) const;
    // The extension of a module list entry (several plug-ins may give the same name).
    CTransmitterExtension* ListedExtension(int index) const;
    // No usable device on the line: reading and writing stay off until a link start finds one.
    void Disconnect();
    // Tells the automation run that the module detection failed, with the reason.
    void ReportDetectionFailure(int reason, int pollingAddress);
    QString Text(int id) const;
    void ErrorBox(const QString& text, uint32_t icon, int captionId, uint32_t buttons = 0);
    QWidget* ParentPage() const { return parentWidget(); }
    void EnableParentReadWrite(bool enable);
    void ShowParentPage(CDialogPage* page, int leave);
    // The question of AgreeToModuleGoing and the closing that its "Nein" asks for.
    BOOL AskAboutOpenTables();

    CTraceLogger m_logger;
    // The TableQuestionRoads alive, and the answer their road gave (-1: not asked yet).
    int m_roadDepth = 0;
    BOOL m_roadAnswer = -1;
    CTqsData* m_pData = nullptr;
    CExtensionManager* m_pExtensions = nullptr;
    QObject* m_statusWindow = nullptr;
    std::unique_ptr<CHartDriver> m_pDriver;
    CHartConfigDlg* m_hartConfigDlg = nullptr;
    CDialogPage* m_pSubPage = nullptr;
    QComboBox* m_protocolCombo = nullptr;
    QComboBox* m_moduleCombo = nullptr;
    QString m_deviceType;
    QString m_lastProtectionWarning;
    CTransmitterHartModule* m_pModule = nullptr;
    // The extension that made m_pModule.
    CTransmitterExtension* m_pModuleExtension = nullptr;
    BOOL m_connected = FALSE;
    // The device type that answered the last search, 0 when none.
    int m_lastDetectedType = 0;
    BOOL m_initialising = TRUE;
    bool m_tornDown = false;
    // The desktop session ends (OnSessionEnd): the page's driver sends nothing more; asked on the
    // transaction's thread.
    std::atomic<bool> m_sessionEnded{false};
};
