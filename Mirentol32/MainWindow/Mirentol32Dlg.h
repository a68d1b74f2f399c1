// The calibration program's one top-level window (dialog template 9, menu 48): a resizable dialog
// that the application object runs modally after start-up and whose end ends the program.
//
//   +------------------------------------------------------------------+
//   | Datei  Ansicht  Externe Programme  Funktionen  Referenzskala  Hilfe
//   | [Laden][Speichern] | [Auftrag][Umrechnung v][Messstoff]...[Hilfe] |  tool bar
//   | [<] 1 / 1 [>]          0.001 (Rev. 0)    0/0000              [<][>]  navigation bar
//   |                                                                  |
//   |                      the active page                             |
//   |                                                                  |
//   | Benutzername: ... | Zugriff: ... | Umrechnung: ... | message      |  status bar
//   +------------------------------------------------------------------+
//
// It owns the eight workflow pages and shows one at a time, moving data between the pages and the
// calibration document at page switches, loads and refreshes; it holds the program's only
// connection to the core server, which every calculation uses; it handles the command line once
// its initialisation is done, receives hand-overs from the selection program while it runs, starts
// the configured external programs, and closes the program on request.
//
// Its operations are split over four files: this one's .cpp (construction, initialisation, core,
// command line, layout, closing), Mirentol32DlgPages.cpp (page switching, page data, menu state,
// title), Mirentol32DlgCommands.cpp (commands and notifications) and
// Mirentol32DlgCalculationInputs.cpp (the core's inputs of a calculation).
#pragma once

#include "DynamicDialog.h"
#include "DynamicToolBar.h"
#include "HandOverChannel.h"
#include "IMirentol32_CoreBase.h"
#include "MainStatusBar.h"
#include "MainWindowPages.h"
#include "NavigationBar.h"
#include "RegisteredMessages.h"
#include "TraceLog.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

class CTqsData;
class QMenu;
class QMenuBar;
struct FlowData;
struct SubstanceData;

class CMirentol32Dlg : public CDynamicDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 9;
    static constexpr int IDR_MAINMENU = 48;
    static constexpr int IDI_PROGRAM = 30;
    // Children.
    static constexpr int IDC_TOOLBAR = 16127;
    static constexpr int IDC_STATUSBAR = 16128;
    // Commands of the main window.
    static constexpr UINT ID_HELP_CONTENTS = 32768;
    static constexpr UINT ID_APP_ABOUT = 57664;
    static constexpr UINT ID_APP_EXIT = 57665;
    static constexpr UINT ID_VIEW_NAVIGATIONBAR = 32778;
    static constexpr UINT ID_VIEW_STATUSBAR = 32776;
    static constexpr UINT ID_FIRST_PAGE_BUTTON = 16129;
    static constexpr UINT ID_LAST_PAGE_BUTTON = 16148;
    static constexpr UINT ID_FIRST_EXTERNAL_PROGRAM = 34000;
    static constexpr UINT ID_TRANSMITTER_COMMAND_BIT = 0x80000000u;
    // Commands of the application that the tool bar carries.
    static constexpr UINT ID_FILE_LOAD = 32779;
    static constexpr UINT ID_FILE_SAVE = 32780;
    static constexpr UINT ID_FILE_PRINT = 57607;
    // The hand-over file of the selection program, in the program folder.
    static const char* const HandOverFileName; // "Dastrope_Transfer.xml"

    explicit CMirentol32Dlg(QWidget* parent = nullptr);
    ~CMirentol32Dlg() override;

    // ---- Window, core, command line, layout ------------------------------------------------------
    // 1 when the core server is usable afterwards, 0 when it could not be activated (box 109).
    int ConnectCore();
    // Releases the core and, when this window registered it, unregisters it again.
    void ReleaseCore();
    // Prepares the core for one calculation of the document: clears it, sends the named inputs of
    // the document's device data and limit overrides and of the substance and flow, and initialises
    // the calculation. 1 when the core took it; 0 after a box when no device is chosen or the
    // initialisation failed, and 0 without a word when there is no core or no substance or flow.
    int SetCalculationInputs(const SubstanceData* substance, const FlowData* flow);
    // One named input and its value.
    struct CalculationInput
    {
        const char* name;
        CVariant value;
    };
    // The inputs that SetCalculationInputs sends, in their order.
    static QList<CalculationInput> CalculationInputs(const CTqsData& data, const SubstanceData& substance,
                                                     const FlowData& flow);
    // The command line's words: one word opens that document; a file and "DPX" (any case) load a
    // hand-over without a question; other lines of two or more words go to the automation run; a
    // line nobody takes gives box 294.
    void HandleCommandLine(const QStringList& words);
    void ComputeMinimumPageSize();
    // Places and anchors the bars and pages; with resize the window is also sized (at least the
    // minimum page area), centred on its first layout and maximised when it does not fit the
    // desktop or the desktop is 1024 x 768 or smaller. minPageHeight -1: no demand beyond the
    // minimum page area.
    void LayoutClient(int resize, int showNavigationBar, int showStatusBar, int minPageHeight);
    void RelayoutClient(int resize, int minPageHeight);
    // Whether a window of that size opens maximised on a desktop of that size.
    static bool OpensMaximized(const QSize& window, const QSize& desktop);
    // The window's area below its menu bar.
    QRect ClientRect() const;

    // ---- Pages, page data, menu, title -----------------------------------------------------------
    // Switches to the page (null: leaves the active page). A page that refuses to be left, or the
    // new page refusing to be entered, keeps the old page shown with its button pressed.
    void ActivatePage(CDialogPage* page);
    CDialogPage* GetActivePage() const { return m_pActivePage; }
    void SyncToolBar();
    // toControls 1: the document into the page (setData), 0: the page into the document (getData);
    // a null page means the active page.
    void UpdatePageData(int toControls, CDialogPage* page);
    // The active page's entries into the document, when the page shows a part of it (the
    // configuration page shows the program's settings, which it writes to their files when it is
    // left).
    void TakeDocumentEntries();
    // Sends (post 0) or posts the message with (0, 0) to every page once, in button order.
    void BroadcastToPages(UINT message, int post);
    // Loads a document file in place of the document, after the question for unsaved work; 0 when
    // the operator kept the document (nothing was loaded), else 1 (a file that could not be read
    // leaves a new document; read, when given, tells whether the file was read). The lock of the
    // record the document was goes with it.
    int OpenDocumentFile(const QString& path, bool* read = nullptr);
    // Asked before the document or the program goes (the exit, "Laden", "Neu", a hand-over): the
    // transmitter page's module is left with it. false when the operator goes back to the
    // transmitter page (shown then), true when the road may go on.
    bool AgreeToTransmitterGoing();
    // A road that leaves the document (a new one, a load, the exit, a hand-over) asks about the
    // transmitter's open tables once while the returned scope lives.
    std::unique_ptr<CPageTransmitterProtocol::TableQuestionRoad> OneTableQuestion();
    // The same without the question (the caller has the operator's answer). Texts of the file too
    // long for the database are offered shortened first (AgreeToTextsTooLong); 0 when declined.
    int ReplaceDocumentByFile(const QString& path, bool* read);
    void RefreshPages(UINT message);
    int UpdateMenuState(int mayRead, int mayWrite);
    void UpdateTitle(const QString& path);
    void PostDeviceDisplayUpdate();
    int UpdateNavigationBar(int deviceIndex, int showMessages);
    // Empties the scale editor's fields in the current document's device and resets its scale; a
    // new document is made after it, so that the new document keeps its own defaults.
    void ResetScaleEditor();
    // After a new document: the transmitter page unloads its module and closes its port.
    void ResetTransmitterPage();
    void ActivateOrderPage() { ActivatePage(&m_pageOrder); }
    void ActivateDevicePage() { ActivatePage(&m_pageDevice); }

    // ---- Commands and notifications --------------------------------------------------------------
    // A command of the menu or the tool bar; TRUE when something handled it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // The calculation button's drop-down: the calculations of the document and "new calculation",
    // whose commands go to the calculation page.
    void OnToolBarDropDown(int commandId, QMenu* menu);
    // The status message (MainWindowMessages.h); 0.
    LRESULT OnStatusMessage(WPARAM wParam, LPARAM lParam, const QByteArray& payload = QByteArray());
    void OnViewNavigationBar();
    void OnViewStatusBar();
    // "MIRENTOL_LOAD_DPX_FILE": 1 when the hand-over file existed, else 0.
    LRESULT OnLoadHandOverFile(WPARAM wParam, LPARAM lParam);
    // 0 when the file does not exist, 1 otherwise (also when the operator declined). One question
    // at a time: a hand-over arriving while the question is open is the same file, which the open
    // question loads when it is answered. The question is one: whether to take the data over, or,
    // when the document holds unsaved work, whether to save that work first, take over without it
    // or keep it. Texts too long for the database are shown shortened before anything is replaced
    // (CHandOverTextsDlg); declining them takes nothing over.
    int LoadHandOverFile(const QString& path, int noQuestion);
    // Starts external program i of the list (command 34000 + i); false when it did not start.
    bool StartExternalProgram(int index);
    bool IsHandOverListening() const { return m_handOverListener.IsListening(); }

private:
    CTraceLogger m_logger;

public:
    // The pages (members for the window's whole life).
    CMainOrderPage m_pageOrder;
    CMainCalculationPage m_pageCalculation;
    CMainSubstancePage m_pageSubstance;
    CMainDevicePage m_pageDevice;
    CMainConfigPage m_pageConfig;
    CMainResultsPage m_pageResults;
    CMainScalePage m_pageScale;
    CMainTransmitterPage m_pageTransmitter;
    // The core server's object; null until connected (and when that failed).
    std::unique_ptr<IMirentol32_CoreBase> m_pCore;
    int m_bCoreRegisteredHere = 0;
    QIcon m_hIcon;
    CMainStatusBar m_statusBar;
    CNavigationBar m_navigationBar;
    int m_bShowStatusBar = 1;
    int m_bShowNavigationBar = 1;
    QRect m_minPageRect;
    CDynamicToolBar m_toolBar;
    QList<DynamicToolBarButton> m_toolBarButtons;
    int m_bCenterOnFirstLayout = 1;
    QMenuBar* m_pMenuBar = nullptr;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id) override { OnCommand(static_cast<WPARAM>(id), 0); }
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The question before the window closes: with unsaved work whether to save it first (yes, no,
    // cancel), else whether to end at all; true when the window may close.
    bool AgreeToClose();
    // The operator's answer to a hand-over; true when it is taken over. noQuestion leaves out the
    // question whether to take it over, not the one for unsaved work.
    bool AgreeToHandOver(bool noQuestion);
    // The texts of a document that arrived (a hand-over, a file opened) too long for the database:
    // the operator's shortened forms replace them in it (nothing asked when all fit); false when
    // the operator declines.
    bool AgreeToTextsTooLong(CTqsData& arrived);
    void DeclareMessageMap();
    // ActivatePage; true when the page is the active, entered page afterwards.
    // leave: the leave message's lParam (2: the page is left without questions).
    bool SwitchToPage(CDialogPage* page, LPARAM leave = 0);
    void CheckViewCommand(UINT id, int checked);
    void CreatePages();
    void FillToolBarButtons();
    // The pages in the order of their creation, and in the order of their buttons.
    QList<CDialogPage*> DistinctPages() const;
    QList<CDialogPage*> PagesInButtonOrder() const;
    bool IsTransmitterPage(const CDialogPage* page) const;
    // The production database tested anew (the user's rights read on the way), then the menu.
    void RetestProductionDb();
    // The automation run for the command line's words; false when it does not take them.
    bool StartAutomation(const QStringList& words);
    // The main window's own commands after the checks of OnCommand; TRUE when handled.
    BOOL OnCmdMsg(UINT id);
    bool HasCommandHandler(UINT id) const;
    void DisableCommandsWithoutHandler(QMenu* menu);
    QMenu* NewPopup(const QString& title);
    void ShowHelpContents();
    uint32_t MainMessageBox(int textId, uint32_t style);

    CDialogPage* m_pActivePage = nullptr;
    Controls::CResizeLayout m_layout;
    Platform::CMessageMap m_messageMap;
    Platform::CHandOverListener m_handOverListener;
    // A hand-over's questions are open (before its file is read): another hand-over meanwhile is
    // the file that read takes.
    bool m_bHandOverQuestionOpen = false;
    // A road that replaces the document by a file has read it and is not done (its texts too long,
    // its refusal, the pages' refill): a hand-over meanwhile waits for the road's end.
    bool m_bDocumentFileRead = false;
    // A hand-over arrived while one was read: it is offered, as any hand-over is, once no road
    // that replaces the document is under way.
    bool m_bHandOverWaiting = false;
    void OfferWaitingHandOver();
};
