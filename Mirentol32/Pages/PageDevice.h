// The device page (dialog 5) of the main window: the meter to be calibrated, chosen from the
// program database's catalogue. A list of pictures offers the device types; below the type a
// cascade of six lists offers cone size, cone, float shape, float material, indicator and
// transmitter, each holding only what the device variants allow below the choices above it. The
// complete chain names one device variant, whose device data record and ten-percent-scale flag go
// into the document. Beside the cascade: the damping and, in extended mode, the user-defined float
// data for conversions, taken from the catalogue while "Standard-Daten verwenden" is checked.
//
// The cascade's choices are written into the document at once by the selection handlers; getData
// writes only the user-defined data and the damping. A special catalogue entry (253, or 65533 for
// cone and float shape) opens the whole catalogue tables below it and keeps the name the operator
// typed for it in the special texts dialog.
#pragma once

#include "DeviceCatalogue.h"
#include "DialogPage.h"
#include "TraceLog.h"

class CTqsData;
class Tqs32Db;
class QComboBox;
class QListWidget;
struct CalculationData;

class CPageDevice : public CDialogPage
{
    Q_OBJECT

public:
    enum
    {
        IDD = 5
    };
    enum ControlId
    {
        IDC_DEVICE_TYPES = 477,
        IDC_CONE_SIZE = 329,
        IDC_CONE = 328,
        IDC_FLOAT_SHAPE = 358,
        IDC_DAMPING = 361,
        IDC_AUTO_DAMPING = 527,
        IDC_FLOAT_MATERIAL = 357,
        IDC_INDICATOR = 351,
        IDC_OUTPUT_SIGNAL = 470,
        IDC_SPECIAL_TEXTS = 498,
        IDC_USER_DATA_GROUP = 481,
        IDC_STANDARD_DATA = 479,
        IDC_ALPHA_RU_TABLE = 307,
        IDC_HORIZONTAL_FLOAT = 480,
        IDC_TEMPERATURE_CORRECTION = 482,
        IDC_FLOAT_DIAMETER = 355,
        IDC_FLOAT_MASS = 359,
        IDC_FLOAT_DENSITY = 353
    };
    // Size of the type pictures and the spacing of the list's icons.
    static constexpr int kPictureWidth = 123;
    static constexpr int kPictureHeight = 222;
    static constexpr int kPictureBlock = 65536;

    // The page works on the program's document and program database; tests may hand in others
    // before the page is created.
    explicit CPageDevice(QWidget* parent = nullptr);
    ~CPageDevice() override;
    void SetDocument(CTqsData* data) { m_pData = data; }
    void SetProgramDb(Tqs32Db* db) { m_pDb = db; }

    int setData() override;
    int getData() override;

    // Cascade level 4 (float materials) and level 5 (indicators); TRUE.
    BOOL ResetSelection();
    BOOL ResetIndicatorSelection();
    // TRUE when every stored choice is offered by its list; with reset the others become -1 and the
    // calculations are marked.
    BOOL ValidateSelection(BOOL reset);
    // A document that arrived from a file (opened, handed over by the selection program): shows it,
    // and when its choice stops at an open level (no id there and below it; the selection program
    // chooses neither indicator nor transmitter) goes on from that level as a choice by hand goes
    // on, so that the device data record the document names stays the device. A record the
    // catalogue does not hold below the choices made is said. TRUE when the choice went on.
    BOOL ContinueArrivedChoice();

    // Handlers.
    void OnDeviceTypeActivated();
    void OnDeviceListRightClick(int item);
    void OnConeSizeSelected() { OnLevelSelected(DeviceCatalogue::ConeSizeLevel); }
    void OnConeSelected() { OnLevelSelected(DeviceCatalogue::ConeLevel); }
    void OnFloatShapeSelected() { OnLevelSelected(DeviceCatalogue::FloatShapeLevel); }
    void OnFloatMaterialSelected() { OnLevelSelected(DeviceCatalogue::FloatMaterialLevel); }
    void OnIndicatorSelected() { OnLevelSelected(DeviceCatalogue::IndicatorLevel); }
    void OnOutputSignalSelected() { OnLevelSelected(DeviceCatalogue::OutputSignalLevel); }
    void OnStandardData();
    void OnEditSpecialTexts();
    void OnAutoDamping();

    BOOL FillDeviceTypeList();
    BOOL FindDeviceVariant();
    BOOL LoadStandardFloatData(int floatShape, int floatMaterial);
    BOOL SelectStandardAlphaRuTable(int deviceDataId);
    void ClearUserDefinedData(BOOL force);
    void ShowUserDefinedData(BOOL show);
    void UpdateTemperatureCorrectionCheck();
    void FillDampingList(BOOL automatic);
    // The text a device type is listed with: "VX70" as "BR3100" in the partner edition.
    static QString GetDeviceTypeDisplayName(const QString& description);

    QComboBox* CascadeList(DeviceCatalogue::Level level) const;
    QListWidget* DeviceTypeList() const { return m_pTypeList; }

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DeclareMessageMap();
    CSession* Session() const;
    CalculationData* CurrentCalculation() const;
    bool Liquid() const;
    bool Extended() const;
    QString Language() const;
    // Sets NeedsRecalculation and DataChanged of every calculation.
    void MarkCalculations();
    // A cascade level: ids of the level and below to -1, its list filled, a single entry chosen, and
    // so is the one entry that leads to the device data record being chosen (m_namedDevice).
    BOOL RefillLevel(DeviceCatalogue::Level level);
    // The key of the level's list that the variants of m_namedDevice allow below the choices above
    // it, when they allow exactly one; else -1.
    int NamedDeviceKey(DeviceCatalogue::Level level);
    // Fills one list (and empties the lists below it); FALSE after the error message.
    BOOL FillLevel(DeviceCatalogue::Level level);
    BOOL FillFromCatalogue(DeviceCatalogue::Level level);
    void OnLevelSelected(DeviceCatalogue::Level level);
    void CheckOutputSignalUnits();
    void FillAlphaRuTables();
    // Dialog data exchange of the three checks.
    void TakeChecks();
    void ShowChecks();
    void ShowOpenError(const QString& table);
    // Marks the list item of the stored device type and no other; false when the type is not listed.
    bool SelectStoredType();

    CTraceLogger m_logger;
    CTqsData* m_pData = nullptr;
    Tqs32Db* m_pDb = nullptr;
    QListWidget* m_pTypeList = nullptr;
    BOOL m_bStandardData = FALSE;
    BOOL m_bHorizontalFloat = FALSE;
    BOOL m_bTemperatureCorrection = FALSE;
    // The device data record a choice is made for (a document's, the flow-range helper's) while the
    // cascade goes down to it; 0 otherwise.
    int m_namedDevice = 0;
};
