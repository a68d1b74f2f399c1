// The selection program's only top-level window: menu 128, the tool bar, the four workflow pages
// shown one at a time (devices, fluid, results, settings), Back and Next, a separator line and the
// logo. It leads from page to page with the page protocol and routes the menu and tool-bar
// commands.
#pragma once

#include "MainToolBar.h"
#include "PageNavigator.h"

#include "UnsavedWork.h"

#include <QDialog>
#include <QList>
#include <QTimer>

#include <memory>

class CDastropePage;
class CPageConfiguration;
class CPageDevice;
class CPageResults;
class CPageSubstance;
class CTqsReport;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

class CDastropeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CDastropeDlg(QWidget* parent = nullptr);
    ~CDastropeDlg() override;

    // The page switch; false when the current page refused to be left or the page is current.
    bool SetActivePage(CDastropePage* page);
    // Checks the page's tool-bar button and enables Back and Next for it.
    void UpdateNavigation(CDastropePage* page);
    // The save command and the hand-over button.
    void EnableResultCommands(bool enable);
    // Save, print, e-mail and the hand-over follow the device chosen on the results page while its
    // task stands (save and hand-over not for a standard device).
    void UpdateResultCommands();
    // A menu or tool-bar command.
    void OnCommand(unsigned int command);
    void OnBack();
    void OnNext();

    // The document commands. A new selection on the device page.
    void OnFileNew();
    // A new document: no device chosen, so neither save nor hand-over, and no file in the title.
    void ResetDocument();
    // The title: the program, the file last saved or loaded and, after a change since, "*".
    void UpdateTitle();
    // Whether the selection holds work that no file holds: a change since it was last saved, loaded
    // or made new, or a customer or reference typed (which no file carries).
    bool HasSelectionChanged();
    // Whether a customer or a reference is typed (the shown page's entries taken first).
    bool HasTypedCustomerText();
    // Before the selection goes (the program ends, "Neu", a load): a change is asked for once with
    // the question (yes saves, no goes on, cancel stays). True when the selection may go. Cancel on
    // the question that only the customer and the reference would go leads back to them
    // (ShowTypedCustomerText), as its words say.
    bool AgreeToSelectionGoing(int questionId);
    // Shows the fluid page with the focus in the customer's field (the reference's when only a
    // reference is typed).
    void ShowTypedCustomerText();
    // The question before the selection goes: questionId's text, or, without a device chosen for
    // the task as it stands (canSave false), the question that says so; either names the customer
    // and reference that no file keeps. When the selection is in its file and only the customer and
    // the reference are in none, the question says that they go (canSave false: nothing to save).
    QString SelectionGoingQuestion(int questionId, bool* canSave);
    // Stores what the current page holds, as leaving it does, before a command replaces the
    // document and shows the page anew: what was typed on the settings page is kept (and written)
    // and shown while the command runs.
    void StoreCurrentPage();
    // Whether the row (negative: the results list's selection) names a result whose range was
    // rounded or taken from the core; else a message (none for a row that does not exist).
    bool ValidateChosenDevice(int row);
    // Before a command writes, prints or mails the chosen device: the current page's entries are
    // taken into the document; without a device chosen for the task as it stands the no-device
    // warning, and false; otherwise ValidateChosenDevice, and the document carries the device.
    bool TakeChosenDevice();
    // Writes the chosen device's document (empty path: asked for), whose task is the device's
    // range; the open selection keeps the task that was typed, and the device is chosen again in
    // its next list. False after a message, when nothing was chosen or the file could not be
    // written.
    bool SaveAsXml(const QString& path, bool setTitle);
    // Reads a document (empty path: asked for) and computes its families again with its device
    // preselected; false after a message.
    bool LoadFromXml(const QString& path);
    // At the session's end: a selection that holds work no file holds (HasSelectionChanged) is
    // written into files of this end's own in the first of the kept-selection folders that takes
    // them, new files that only this user can read: the selection (the task as typed, the families
    // and float material chosen, the chosen device when there is one) as "<stem>.xml", the customer
    // and the reference typed beside it as "<stem>.txt". Without work nothing is written. The
    // selection's path, empty when nothing was written.
    QString KeepChangedSelection();
    // The text of the kept customer and reference; empty when both are.
    QByteArray KeptCustomerText() const;
    // The customer and the reference of the document's customer text, the tag line left out.
    void SplitDocumentCustomer(QString* customer, QString* reference) const;
    // A private temporary copy of the document ("TQS_" prefix, deleted at exit); empty on failure.
    QString SaveTemporaryDocument();
    // Hands the chosen device to the calibration program: into the folder of the one that runs
    // for this user (and tells it to load), else it is started with a temporary copy and "DPX".
    void TransferToCalibration();
    // Prints the selection report "Reports/Dastrope_Report.xml" of the chosen device on the default
    // printer.
    void PrintReport();
    // The report's variables: the document's fields, the extra text and the sales contact.
    void FillReportVariables(CTqsReport& report);
    // Mails the chosen device's document and its data to the sales office through the desktop's
    // mail program; false after a message.
    bool SendAsEmail();
    // The data lines of the mail: warnings, device, fluid and flow range from the report's variables.
    static QString MailDataText(const CTqsReport& report);
    // A mail to the maker's support with the versions of the program and its databases.
    void OnSupportEmail();
    void OnHelp();
    void OnTutorial();
    void OnUpdateWebPage();

    CDastropePage* CurrentPage() const;
    CPageDevice* DevicePage() const { return m_pageDevice; }
    CPageSubstance* SubstancePage() const { return m_pageSubstance; }
    CPageResults* ResultsPage() const { return m_pageResults; }
    CPageConfiguration* ConfigurationPage() const { return m_pageConfiguration; }
    CMainToolBar* ToolBar() const { return m_toolBar; }
    const QList<ToolBarButton>& ToolBarButtons() const { return m_buttons; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    QAction* MenuAction(unsigned int command) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenu();
    void InsertChangeLogItem();
    CDastropePage* PageOf(CPageNavigator::Page page) const;
    CPageNavigator::Page PageId(CDastropePage* page) const;
    // Return becomes Tab, Escape is swallowed; true when the key was handled.
    bool PreTranslateKey(QKeyEvent* event, QWidget* focus);
    // The selection as it stands: the document without its revisions (a copy mailed or handed over
    // adds one), the families and the float material chosen on the device page; with takeEntries
    // the fluid page's entries taken into the document first.
    QByteArray SelectionSnapshot(bool takeEntries);
    // The fluid page, when it is shown, stores what it shows into the document (without the checks
    // of leaving it).
    void TakePageEntries();
    // After the operator's keys and clicks: the title's mark and the commands follow what the pages
    // hold.
    void RefreshSelectionState();
    // After a page's own enter handling ran.
    void OnPageEntered();

    QList<ToolBarButton> m_buttons;
    CPageDevice* m_pageDevice = nullptr;
    CPageSubstance* m_pageSubstance = nullptr;
    CPageResults* m_pageResults = nullptr;
    CPageConfiguration* m_pageConfiguration = nullptr;
    CMainToolBar* m_toolBar = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMenu* m_helpMenu = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_partnerLogo = nullptr;
    std::unique_ptr<CPageNavigator> m_navigator;
    // The file last saved or loaded (its name only); empty for a new selection.
    QString m_fileName;
    // Whether the current page's posted enter ran since it was shown.
    bool m_pageEntered = false;
    CUnsavedWork m_unsavedWork{[this](bool takeEntries) { return SelectionSnapshot(takeEntries); }};
    QTimer m_refreshTimer;
};
