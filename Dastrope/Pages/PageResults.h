// The results page of the selection program's main dialog: the only client of the core server. It
// connects to the core when it is built (registering the server for the time of the page when the
// first activation fails), and every time it is entered it runs the core for each chosen family and
// each of its V-number masks with the fluid and flow task of the document, reads every computed
// device back, rounds its range for the list, checks its scale length and lists the results rated
// and filtered. Choosing a row writes that device into the document.
#pragma once

#include "DastropePage.h"
#include "DeviceResult.h"
#include "ResultFilter.h"
#include "SameValues.h"
#include "TraceLog.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CHoverButton;
class CResultListCtrl;
class CVariant;
class IMirentol32_CoreBase;
class QLabel;
class QPushButton;

// The task a list of results is computed for: the families chosen on the device page, its float
// material, what the core is given of the fluid and the flow, the result filter and the standard
// device. A device chosen in a list, or preselected for one, belongs to the task of that list.
struct SelectionTask
{
    QList<int> families;
    int floatMaterial = 0;
    bool liquid = false;
    double pressure = 0.0;
    double temperature = 0.0;
    bool volumeFlow = false;
    double flowFactor = 0.0;
    bool standardVolumeFlow = false;
    double density = 0.0;
    bool standardDensity = false;
    double viscosity = 0.0;
    double compressibility = 0.0;
    double maxFlow = 0.0;
    CResultFilter filter;
    int standardDeviceId = 0;
    QString standardDeviceName;
    bool operator==(const SelectionTask& other) const
    {
        return SameValues(families, other.families) && floatMaterial == other.floatMaterial && liquid == other.liquid &&
               pressure == other.pressure && temperature == other.temperature && volumeFlow == other.volumeFlow &&
               flowFactor == other.flowFactor && standardVolumeFlow == other.standardVolumeFlow &&
               density == other.density && standardDensity == other.standardDensity && viscosity == other.viscosity &&
               compressibility == other.compressibility && maxFlow == other.maxFlow && filter == other.filter &&
               standardDeviceId == other.standardDeviceId && standardDeviceName == other.standardDeviceName;
    }
};

class CPageResults : public CDastropePage
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_RESULT_LIST = 1043,
        IDC_RESULT_COUNT = 1049,
        IDC_LEGEND_GREEN = 1076,
        IDC_LEGEND_YELLOW = 1077,
        IDC_LEGEND_RED = 1078,
        IDC_SPECIAL_TEXT = 1079,
        IDC_FILTER = 1119,
        IDC_SPECIAL_ICON = 1123
    };
    // How the page activates the core (tests put a stand-in here); CreateCoreInstance when empty.
    using CoreCreator = std::function<HRESULT(std::unique_ptr<IMirentol32_CoreBase>&)>;
    static void SetCoreCreator(CoreCreator creator);

    explicit CPageResults(QWidget* parent = nullptr);
    ~CPageResults() override;

    int OnEnterPage() override;
    // Leaving keeps the chosen device chosen (the commands of the other pages act on it while its
    // task stands) and preselects it for the page's next list of the same task; the standard
    // device ends.
    int OnLeavePage(int wParam) override;
    bool PreTranslateKey(QKeyEvent* event, QWidget* focus) override;

    // Activation, versions and table load; without success a message, and the page computes nothing.
    void InitCore();
    // Lets the core go and undoes a registration made by InitCore.
    void UnregisterTemporaryCore();
    // The run: every chosen family and mask through the core into the list.
    void CalculateResults();
    // The start of a run without one: an empty list under the current columns, no device in the
    // document, neither save nor hand-over.
    void ShowNoResults();
    // The fluid and flow inputs of one core run.
    void SetSubstanceInputs();
    // Reads core result k into a record (DeviceDbId -1: dropped).
    DeviceResult FillResultList(int k, int familyId, const QString& familyName, int typeId);
    // The cone size of the device variant; false when there is none (ConeSizeId 0).
    bool GetConeSizeId(DeviceResult& result);
    // Searches a fitting range for results whose scale is too long or too short.
    void AutoCorrectScaleLengths();
    // Fills the list under the filter, once more with special devices when it would hide them all.
    void UpdateResultList(const CResultFilter& filter);
    void ResizeColumns();
    // A row became the selection (-1: none).
    void OnResultChanged(int row);
    // The document takes the device: its device data, its range as the two result rows of the
    // calculation, its codes and pressure drop, and the program's and databases' versions.
    void WriteChosenDevice(const DeviceResult& result);
    // The task as the pages hold it now (the fluid page's entries as they were last taken into the
    // document), and the task of the list shown.
    SelectionTask CurrentTask() const;
    const SelectionTask& ListTask() const { return m_listTask; }
    // The device chosen in the list while its task stands; null when none is chosen or the task
    // changed since the list was computed.
    const DeviceResult* ChosenResult() const;
    // Preselects a device (0: none) for the list shown (a save: its list chosen again) or for the
    // next list computed (a load: the list of the document's task). A preselection is used for the
    // task it was set for only.
    void Preselect(int deviceId, bool forListShown);
    void OnResultRightClick(int row);
    void OnFilterButton();

    // The standard device the standard flow-range dialog asks for (id 0 and empty name: none).
    void SetStandardDevice(int deviceId, const QString& deviceName);
    int StandardDeviceId() const { return m_standardDeviceId; }
    IMirentol32_CoreBase* Core() const { return m_core.get(); }
    // Replaces the core (the page then owns it).
    void SetCore(std::unique_ptr<IMirentol32_CoreBase> core);
    CResultListCtrl* ResultList() const { return m_list; }
    QList<DeviceResult>& Results();
    bool CoreRegisteredHere() const { return m_bCoreRegisteredHere != 0; }
    int HiddenRows() const { return m_nHiddenRows; }
    int ResultCount() const { return m_nResultCount; }
    QString ResultCountText() const;
    // The count line for so many results of which so many are hidden, in a language.
    static QString ResultCountText(int results, int hidden, const QString& language);

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;

private:
    // The program captions: "DASTROPE: Fehler" and "DASTROPE: Achtung".
    QString ProgramCaption(int kindId) const;
    void WarnInput(const char* name, bool programCaption);
    bool SetInput(const char* name, CVariant value, bool programCaption = false);
    // One named result; a failed read says so and gives the empty value.
    bool ReadResult(int k, const char* name, CVariant& value);
    int ReadInt(int k, const char* name);
    double ReadDouble(int k, const char* name);
    QString ReadText(int k, const char* name);
    void WarnCheckFailed(HRESULT hr);
    const CResultFilter& Filter() const;

    CTraceLogger m_logger;
    std::unique_ptr<IMirentol32_CoreBase> m_core;
    int m_standardDeviceId = 0;
    QString m_standardDeviceName;
    CResultListCtrl* m_list = nullptr;
    CHoverButton* m_legendGreen = nullptr;
    CHoverButton* m_legendYellow = nullptr;
    CHoverButton* m_legendRed = nullptr;
    QLabel* m_count = nullptr;
    int m_bCoreRegisteredHere = 0;
    int m_nHiddenRows = 0;
    int m_nResultCount = 0;
    SelectionTask m_listTask;
    // The task of g_preselectedDeviceId, for the device it was set for; none: the next list's.
    int m_preselectedFor = 0;
    std::optional<SelectionTask> m_preselectedTask;
};
