// The transmitter page (dialog 27) of the main window: a vertical tool bar on the left and, to its
// right, the transmitter protocol page or one of the pages the loaded plug-in module created (one
// button each). Its commands start the HART link, read and write the device through the module
// and carry data between the calibration document and the transmitter; it shows the polled value
// and the link state in the main window's status bar and stores the named values the module
// reports into the current device's transmitter values.
//
// Commands arrive from the tool bar and, as the main window's page command (wParam the command
// id), from the main window's menu, the protocol page, the automation run and the wizards.
#pragma once

#include "DialogPage.h"
#include "DynamicToolBar.h"
#include "PageTransmitterProtocol.h"
#include "TraceLog.h"

#include <QList>

class CTqsData;
class CTransmitterHartModule;

class CPageTransmitter : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 27
    };
    enum CommandId
    {
        IDC_TRANSMITTER_TOOLBAR = 16177,
        IDC_TRANSMITTER_TOOLBAR_BUTTON = 16179,
        ID_HART_INIT = 32772,
        ID_READ = 32773,
        ID_WRITE = 32774,
        ID_TO_TRANSMITTER = 32775,
        ID_TO_DOCUMENT = 32776,
        ID_TO_DOCUMENT_FULL = 32777
    };

    explicit CPageTransmitter(QWidget* parent = nullptr);
    ~CPageTransmitter() override;
    void SetDocument(CTqsData* data);

    int setData() override;
    int getData() override;
    // Leaving the page leaves the protocol page when it is shown (its settings page saves and may
    // offer a restart of the link).
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnBeforeDataLoaded(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAfterDataLoaded(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataNew(WPARAM wParam, LPARAM lParam) override;

    // For the protocol page.
    void ShowPage(CDialogPage* page, int leave);
    void EnableReadWrite(BOOL enable);
    // The commands of the tool bar (and of the menu, the automation and the wizards).
    BOOL OnCommand(UINT id);
    // For the main window's new-document command: the module is unloaded, the port closed and the
    // module list's selection cleared.
    void ResetForNewDocument();

    void BuildToolBar(CTransmitterHartModule* module, int protocol);
    const QList<DynamicToolBarButton>& GetButtons() const { return m_buttons; }
    CDynamicToolBar& GetToolBar() { return m_toolbar; }
    CPageTransmitterProtocol& GetProtocolPage() { return m_protocolPage; }
    CDialogPage* GetCurrentPage() const { return m_pCurrentPage; }
    CTransmitterHartModule* GetModule() const { return m_protocolPage.GetModule(); }
    // The current device's transmitter values into the document (full: everything, else only the
    // scale positions and "_RP1_SKT_"); FALSE with the reason in the error text. heldTable, when
    // given, tells whether the device held a linearisation table (without one the scale's marks
    // stay as they are).
    BOOL TransferToDocument(QString& error, BOOL full, bool* heldTable = nullptr, bool* fitsRecord = nullptr);
    // Whether a read has succeeded since the module was loaded.
    BOOL HasReadSinceLoad() const { return m_readSinceLoad; }
    // Before a save: for each device whose pages hold a linearisation table that a device read put
    // there and that differs from the record's, the operator is asked whether the record takes it
    // (Ja) or keeps its own (Nein); FALSE when the operator cancels. Nobody is asked in the unattended
    // run or at the session's end: the record keeps its own.
    BOOL AgreeOnDeviceTables();

    // The polled value's status text ("HART_TIMER_DATA_AVAILABLE"); empty when both are 0.
    static QString PolledValueText(int value, int current);
    // The model of the device type for reading and conversion: what follows "TRANSMITTER-HART-" up
    // to its first blank; empty for another prefix.
    static QString ReadModel(const QString& deviceType);

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DeclareMessageMap();
    void LayoutPages();
    void PressButtonOf(CDialogPage* page);
    QList<CDialogPage*> DistinctPages() const;
    void SendToAllPages(UINT message);
    void SendStatus(const QString& text, bool append);
    void AutoSave();
    void ErrorBox(const QString& errorText);
    QString Text(int id) const;
    // The program ends with the desktop session (SIGTERM): the page asks nobody anything more.
    static bool IsEnding();
    QString Caption(int kindId) const;
    // One of the pages the module created (its device page, its log page, ...).
    static bool IsModulePage(CTransmitterHartModule* module, const CDialogPage* page);
    void OnRead();
    // Offers to convert the document's values of another module after a read; true when it ran.
    bool OfferConversion(CTransmitterHartModule* module);
    void OnWrite();
    void OnToTransmitter();
    void OnToDocument(bool full);
    // One named value of the module into the current device's transmitter values (wParam: whether a
    // device read gave it).
    LRESULT OnSetElement(WPARAM wParam, LPARAM lParam);
    // The record takes the table the pages hold for the current device.
    void RecordTakesDeviceTable(const char* why);

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    CPageTransmitterProtocol m_protocolPage;
    CDialogPage* m_pCurrentPage = nullptr;
    CDynamicToolBar m_toolbar;
    QList<DynamicToolBarButton> m_buttons;
    int m_protocol = 0;
    BOOL m_readSinceLoad = FALSE;
};
