// The base of every page of a transmitter plug-in: a host page (CDialogPage) that is also the
// page's command holder. It gives the pages what they share: the page descriptor and title, the
// module and its document, the tip window shared by the page's HART controls, the set-up of the
// window (translation, read-only twins of the combo boxes, tips, error formats, the data-bound
// controls), the binding walk over the command lists, Enter as Tab and a swallowed Escape, the
// cyclic commands between entering and leaving the page, and the data moves of setData and getData.
//
// A page creates its controls in its constructor (window classes "CHartEdit", "CHartComboBox" and
// "CHartCheckButton" are known to the dialog templates), lists its commands and overrides the hooks
// it needs.
#pragma once

#include "DialogPage.h"
#include "HartCommandHolder.h"
#include "ToolTipEx.h"

#include <initializer_list>

class CHartComboBox;
class CHartControl;
class CHartDataTable;
class CHartDeviceModule;
class CHartDriver;
class CHartEdit;
class CTqsTransmitterData;
class CTransmitterApp;
class QFrame;
class QGroupBox;
class QLabel;
enum class HartPageRole : int;

// The commands through which a page reads and writes the serial number the transmitter holds (its
// meter's, or its own), and their fields; -1: the page writes none.
struct HartSerialNumberCommands
{
    int readCommand = -1;
    QString readField;
    int writeCommand = -1;
    QString writeField;
};

// What a family's page is: its dialog, title text, page number and icon of the page descriptor,
// and the cyclic commands polled while it is shown (-1: none).
struct HartPageDescriptor
{
    int dialogId = 0;
    int titleId = 0;
    int pageNumber = 0;
    int iconId = 0;
    int firstCyclic = -1;
    int secondCyclic = -1;
};

class CHartPage : public CDialogPage, public CHartCommandHolder
{
    Q_OBJECT

public:
    // The enumeration tables in the plug-in's resources that the pages fill their lists from.
    static constexpr int TableAggregate = 1547;
    static constexpr int TableDensityReference = 1548;
    static constexpr int TableFlowReference = 1549;
    static constexpr int TableFlowType = 1550;
    static constexpr int TableTransmitterType = 1551;
    static constexpr int TableManufacturer = 1552;
    static constexpr int TablePressureReference = 1553;
    static constexpr int TableWriteProtection = 1554;
    static constexpr int TableLearningPhase = 1555;
    static constexpr int TableIoModuleStatus = 1558;
    static constexpr int TableViewDirection = 1561;
    static constexpr int TableSilMode = 1562;
    static constexpr int TableNormReference = 1563;
    static constexpr int TableLanguage = 1566;
    static constexpr int TableDisplayMode = 1567;
    static constexpr int TableLoopCurrentMode = 1568;

    // Separator lines that stretch with the page width, where the dialog has them.
    static constexpr int IDC_SEPARATOR_1 = 1196;
    static constexpr int IDC_SEPARATOR_2 = 1197;

    CHartPage(int dialogId, CHartDeviceModule* module, QWidget* parent);
    // A page made from its descriptor: dialog id, page descriptor, title and cyclic commands.
    CHartPage(const HartPageDescriptor& descriptor, CHartDeviceModule* module, QWidget* parent);
    ~CHartPage() override;

    // The pages of the TavorDX family by role; the sister families start from them.
    static HartPageDescriptor StandardDescriptor(HartPageRole role);

    // The window classes of the HART controls in dialog templates.
    static void RegisterControlClasses();

    // Page descriptor (number, icon of the plug-in's resources, then 1, 0, 0) and the title text.
    void SetPageDescriptor(int pageNumber, int iconId);
    void SetTitleId(int textId) { m_titleId = textId; }
    int GetTitleId() const { return m_titleId; }

    CHartDeviceModule* GetModule() const { return m_module; }
    // The transmitter model of the module's profile ("TavorDX" without module or name).
    QString ModelName() const;
    // The named value of a page group: model, group and name joined by dots.
    QString DataKey(const QString& group, const QString& name) const;
    // The transmitter's column in the catalogue's extra-data tables and the unit tables.
    QString DatabaseColumn() const;
    // The plug-in's application object (edition flag, translations); null without module.
    CTransmitterApp* GetTransmitterApp() const;
    CHartDriver* GetDriver() const;
    CToolTipEx& GetToolTip() { return m_toolTip; }
    // Every HART control of the page (the twins of the combo boxes not included).
    QList<CHartControl*> HartControls() const;
    // The name under which the page shows the named value of its data-bound control: the label
    // beside it in its row, followed by the title of its group in brackets ("Form (Schwebekörper)");
    // empty when the page has no control for the key or none labelled.
    QString FieldName(const QString& dataKey) const;

    QString GetPageName(const QString& language) override;
    int setData() override;
    int getData() override;
    LRESULT OnEnterDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnLeaveDialog(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnAfterDataLoaded(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDataNew(WPARAM wParam, LPARAM lParam) override;

    void MapCommandFields() override;
    CTqsData* GetTqsData() override;

    // After a write of all pages: what a hidden page could not say while it refused or warned
    // about its part, once.
    virtual void ShowDeferredMessages() {}

    // The controls whose values the command of this page's write carries: those bound to its
    // fields; a page that fills a command itself names the controls it takes the values from.
    // None for a command that is not the page's.
    virtual std::vector<CHartControl*> ControlsWrittenBy(const CHartCommand* command);

    // The commands of the serial number this page writes into the transmitter, if any: a write
    // that would change the number the device holds asks first (the module's write).
    virtual HartSerialNumberCommands SerialNumberCommands() const { return {}; }

    // Refuses a write that would carry values the device has not given since they were last
    // loaded: a box over the page that says to read the device first; FALSE, the write refused.
    BOOL RefuseUnreadWrite();

protected:
    bool OnInitDialog() override;

    // Hooks of the set-up, in the order they run.
    virtual void FillComboBoxes() {}
    virtual void BindDataControls() {}
    virtual void SetEditFilters() {}
    // Appends the bindings of one command copy; occurrence counts the earlier copies of the same
    // number in the list (0 for the first), for commands listed once per limit switch or row.
    virtual void BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence);

    // Controls of the page's layout, created with their ids (labels and group boxes translated
    // by id from the plug-in's dialog texts).
    QLabel* NewLabel(int id, const QString& text);
    // A label in bold: the heading of a part of the page.
    QLabel* NewHeading(int id, const QString& text);
    CHartEdit* NewEdit(int id, bool readOnly = false);
    // A combo box keeps its place in the layout while its read-only twin stands in for it.
    CHartComboBox* NewCombo(int id);
    QGroupBox* NewGroup(int id, const QString& title);
    QFrame* NewSeparator(int id);
    // Fills a combo box from an enumeration table of the plug-in's resources (current language),
    // or from a unit table of the substance database: the units that have a code in the model's
    // column (and meet the further condition).
    void FillFromResourceTable(CHartComboBox* combo, int tableId);
    void FillFromUnitTable(CHartComboBox* combo, const QString& table, const QString& condition = QString());
    // Loads (or appends) the units of a unit table with a code in the model's column that meet the
    // whole condition ("[$TABLE].[$IDX_FIELD]>=0" when empty); FALSE without substance database.
    BOOL LoadUnitTable(CHartDataTable& units, const QString& table, const QString& where, BOOL append = FALSE,
                       const QString& idColumn = QStringLiteral("ID"));
    // Shows or hides the controls (a combo box with its twin).
    void ShowControls(std::initializer_list<int> ids, bool show);
    // The current device's transmitter values of the document; null without one.
    CTqsTransmitterData* CurrentDeviceValues();

    // The request index of the k-th occurrence of a command listed once per limit switch (or row):
    // a read copy asks for index k + 1, a write carries k + 1 as a fixed value.
    static void BindRequestIndex(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence,
                                 const QString& indexField = QStringLiteral("Limit Switch"));
    // A binding of a field to a control, and one of a fixed value.
    static void Bind(HartBindingList& bindings, CHartControl* control, const QString& fieldName, int keepEditable = 0);
    static void BindFixed(HartBindingList& bindings, const QString& fieldName, const QString& value);

    CHartDeviceModule* m_module;
    CToolTipEx m_toolTip;
    int m_titleId = 0;
};
