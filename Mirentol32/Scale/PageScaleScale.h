// The scale editor (dialog 21), the first sub-page of the scale page: the reference scale of the
// current device of the calibration document. It lists the scale definition files, picks the
// calculations whose flows become the marks, shows and checks the flow and SKT values, fills the
// scale's text fields (with the standard variables taken from the document), switches layers on
// and off, edits single objects picked in the preview and sends the scale to the chosen output.
//
// Entering the page (setData) builds everything from the document; getData writes everything back
// and leaves the page as it is; leaving the page empties the scale. Device 0 is the master: its scale definition file applies
// to every device, and a later device takes its calculations, subdivisions, flows and variables
// where it has none of its own.
#pragma once

#include "DialogPage.h"
#include "Scale.h"
#include "TraceLog.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CGridCtrl;
class CProgramSettings;
class CScalePanel;
class CScaleRendererEps;
class CScaleRendererFoba;
class CScaleRendererHpgl;
class CScaleRendererMarkUs;
class CTqsData;
class CTqsReport;
class QCheckBox;
class QComboBox;
class QLabel;
struct CalculationData;
struct DeviceEntry;
struct ScaleSettings;

class CPageScaleScale : public CDialogPage
{
    Q_OBJECT

public:
    static constexpr int IDD = 21;
    enum ControlId : int
    {
        IDC_SCALE_FILE = 444,
        IDC_CONVERSION1 = 314,
        IDC_CONVERSION2 = 315,
        IDC_CONVERSION2_LABEL = 316,
        IDC_OUTPUT_DEVICE = 415,
        IDC_LOAD = 381,
        IDC_SAVE = 442,
        IDC_AUTO_SUBDIVISIONS = 309,
        IDC_SUBDIVISION1 = 461,
        IDC_SUBDIVISION2 = 462,
        IDC_SUBDIVISION2_LABEL = 463,
        IDC_OUTPUT = 414,
        IDC_CLEAR_INPUTS = 339,
        IDC_PREVIEW = 443,
        IDC_FIELDS_LABEL = 378,
        IDC_FIELDS = 483,
        IDC_VALUES_LABEL = 379,
        IDC_VALUES = 454,
        IDC_LAYERS_LABEL = 373,
        IDC_LAYERS = 370,
        IDC_PROPERTIES_LABEL = 375,
        IDC_PROPERTIES = 416
    };
    // Rows of the flow and SKT grid below its heading.
    static constexpr int kValueRows = 12;
    // Item data of the conversion lists: "nur Skala", and the offset of the ERP lines.
    static constexpr int kOnlyScale = -1;
    static constexpr int kErpOffset = 1000;
    // The file the editor saves the scale into, below the program folder.
    static constexpr const char* kSavedScaleFile = "Neue-Skala.skl";

    // Fills a report field set for a calculation of the document and a device (language "DE" or
    // "EN"); the standard variables expand their texts with it.
    using ReportFiller = std::function<void(CTqsReport& report, const CTqsData* data,
                                            const CalculationData* calculation, int deviceIndex,
                                            const QString& language)>;

    explicit CPageScaleScale(QWidget* parent = nullptr);
    ~CPageScaleScale() override;

    // The page works on the program's document and settings and on the "Scales" folder beside the
    // program; tests may hand in others before the page is created.
    void SetDocument(CTqsData* data) { m_pData = data; }
    void SetSettings(CProgramSettings* settings) { m_pSettings = settings; }
    void SetScaleFolder(const QString& folder) { m_scaleFolder = folder; }
    QString GetScaleFolder() const;
    void SetReportFiller(ReportFiller filler) { m_reportFiller = std::move(filler); }

    int setData() override;
    int getData() override;
    // Empties the scale: the next entry builds it anew from the document.
    void OnPageLeft() override;

    // For a new or loaded document (main window): ClearFields first, then ResetScale.
    void ClearFields();
    void ResetScale();

    // ---- Scale definition file
    void FillScaleFileCombo(int id, const QString& name);
    BOOL SelectScaleFile(int id, const QString& name);
    void OnScaleFileChanged();
    void LoadFromDocument();
    void StoreToDocument();
    void OnLoad();
    void OnSave();
    void OnClearInputs();
    void OnAutoSubdivisions();

    // ---- Fields and standard variables
    void BuildStandardVariables(QMap<QString, QString>& map, QStringList* names);
    void ComposeRows(QString& row1, QString& row2, const QMap<QString, QString>* map) const;
    // The fields (as the fields grid names them) whose texts make up a composed row of a device of
    // the document: of the scale shown when the page shows that device, otherwise of the device's
    // scale as the document and its definition file give it (also after the page was left or
    // emptied). Empty when the text is no device's composed row or its definition is missing.
    QStringList RowFieldNames(const QString& rowText);
    void OnFieldEdited(int row);
    static QString StripStarSpace(const QString& text);

    // ---- Conversions, values, subdivisions
    void FillConversionCombos();
    void EnableConversionControls();
    void OnConversion1Changed();
    void OnConversion2Changed();
    void ApplyConversion(BOOL force);
    void BuildValueGrid(BOOL keepValues);
    void ApplyInputs(BOOL rebuildFields);
    BOOL CheckValues(BOOL showMessage);
    void OnValueEdited();
    void StoreValueGrid();
    void OnSubdivision1Changed();
    void OnSubdivision2Changed();

    // ---- Layers, properties, output
    void BuildLayerGrid();
    void OnLayerDblClk(int row, int column);
    void SyncLayerStates(BOOL toDocument);
    void ShowObjectProperties(int layerId, int objectId);
    LRESULT OnObjectSelected(WPARAM wParam, LPARAM lParam);
    QString GetPropertyValue(const QString& key) const;
    void OnPropertyEdited();
    void OnPropertyDblClk(int row, int column);
    static QString ColorToText(COLORREF color);
    void OnOutput();

    // The parts the tests and the scale page reach.
    CScale& GetScale() { return m_scale; }
    CScalePanel* GetPanel() const { return m_scalePanel; }
    CGridCtrl* GetValueGrid() const { return m_gridValues; }
    CGridCtrl* GetFieldGrid() const { return m_gridFields; }
    CGridCtrl* GetLayerGrid() const { return m_gridLayers; }
    CGridCtrl* GetPropertyGrid() const { return m_gridProperties; }
    CScaleRendererEps& GetEpsRenderer() { return *m_rendererEps; }
    CScaleRendererHpgl& GetHpglRenderer() { return *m_rendererHpgl; }
    CScaleRendererMarkUs& GetMarkUsRenderer() { return *m_rendererMarkUs; }
    int IsOnlyScale() const { return m_onlyScale; }

    // Grid notifications (end of edit, double click) of the grid with that id.
    void OnGridNotified(int id, int code, int row, int column);

protected:
    bool OnInitDialog() override;
    void hideEvent(QHideEvent* event) override;

private:
    void DeclareMessageMap();
    CGridCtrl* CreateGridOverPlaceholder(int id);
    // The current device, or none when the index lies outside the device list (with the trace line).
    DeviceEntry* CurrentDevice(int line);
    int CurrentDeviceIndex() const;
    bool IsValidChoice(int data) const;
    int CalculationIndexOf(int data) const { return data >= kErpOffset ? data - kErpOffset : data; }
    QComboBox* Combo(int id) const;
    // The first item whose data is the value; -1 when none has it.
    static int FindData(const QComboBox* combo, int value);
    static int SelectedData(const QComboBox* combo, int none);
    void Redraw();
    // Fields grid.
    void BuildFieldGrid();
    void StoreFieldGrid(DeviceEntry& device);
    void LoadDeviceVariables();
    void FillStandardFromCalculation(const CalculationData& calculation, QMap<QString, QString>& candidates,
                                     const QString& suffix, const QString& language, int deviceIndex);
    // The order system's values of data set 1 (first) and of data set 2 (second, the names with
    // "2"), each only where the order has them. A read that fails or is not answered in time
    // leaves them out and is told once per choice (m_erpLeftOut).
    void FillStandardFromErp(QMap<QString, QString>& candidates, bool first, bool second);
    // The document's order and the program's language, as m_erpLeftOut names them.
    QString ErpOrder() const;
    // The box's sentence of the order system's values left out, of data set 1 (first) and 2 (second).
    QString ErpLeftOutText(bool first, bool second) const;
    // BuildStandardVariables for a scale of a device of the document and the conversions chosen for
    // it (a choice that is not valid taken as the page takes it: the first calculation).
    void BuildStandardVariablesFor(const CScale& scale, int deviceIndex, int conversion1, int conversion2,
                                   QMap<QString, QString>& map, QStringList* names);
    // Values grid.
    void LoadValueGrid();
    // Output.
    void OutputPrinter();
    void OutputFoba();
    void OutputEps();
    void OutputPlotter();
    void OutputMarkUs();
    uint32_t Message(const QString& text, int kindId, uint32_t style);
    QString Text(int id) const;
    // Whether a scale definition of the list is loaded (one is selected).
    bool IsDefinitionLoaded() const;
    // Whether the page holds the scale of the document's current device.
    bool HoldsCurrentDevice() const { return m_bShowsDocument && m_shownDevice == CurrentDeviceIndex(); }
    // The warning that the device's definition is not on this bench: the file is missing, or the
    // bench knows it under another id.
    QString MissingDefinitionText(const QString& file, int id) const;
    QString LanguageCode() const;
    static int GridClientWidth(const CGridCtrl& grid);

    CTraceLogger m_logger;
    CTqsData* m_pData;
    CProgramSettings* m_pSettings;
    QString m_scaleFolder;
    ReportFiller m_reportFiller;

    CGridCtrl* m_gridValues = nullptr;
    CGridCtrl* m_gridFields = nullptr;
    CGridCtrl* m_gridLayers = nullptr;
    CGridCtrl* m_gridProperties = nullptr;
    CScalePanel* m_scalePanel = nullptr;
    CScale m_scale;
    std::unique_ptr<CScaleRendererFoba> m_rendererFoba;
    std::unique_ptr<CScaleRendererEps> m_rendererEps;
    std::unique_ptr<CScaleRendererHpgl> m_rendererHpgl;
    std::unique_ptr<CScaleRendererMarkUs> m_rendererMarkUs;
    // Whether the controls hold the document's scale: false before the page was first filled and
    // once it is emptied, when nothing of it may go into the document.
    bool m_bShowsDocument = false;
    // The device whose scale the controls and the scale hold (layers, offsets, edited properties):
    // another current device is shown from its own data, and nothing of this one goes into it.
    int m_shownDevice = -1;
    int m_onlyScale = TRUE;
    int m_conversion1 = 0;
    int m_conversion2 = 0;
    CalculationData* m_currentCalculation = nullptr;
    // The order (and language) whose order-system values could not be read during the operator's
    // current choice, who was told so: the page's further builds of that choice leave them out
    // without asking the server again. Each choice in a list, and each entry of the page, asks anew.
    QString m_erpLeftOut;
};
