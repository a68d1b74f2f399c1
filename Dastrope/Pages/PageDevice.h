// The device page, the first workflow page of the selection program: every device family of the
// selection database as a picture with its name. The user chooses one or more families (all, or
// those with an electric output, at one click); leaving the page publishes them in the three
// process-wide lists and checks that each can be built with the document's float material.
#pragma once

#include "DastropePage.h"
#include "DpxDb.h"
#include "TraceLog.h"

#include <QList>
#include <QString>

class CDeviceFamilyListCtrl;
class QComboBox;
class QListWidgetItem;

// The file a family's description path names: empty gives "about:blank"; "%DPX_DATA%" stands for
// the program folder's "Data/"; back-slashes become "/".
QString ResolveFamilyDescriptionPath(const QString& storedPath, const QString& programFolder);

class CPageDevice : public CDastropePage
{
    Q_OBJECT

public:
    enum ControlId
    {
        IDC_FAMILY_LIST = 1001,
        IDC_FLOAT_MATERIAL = 1003,
        IDC_FLOAT_MATERIAL_LABEL = 1004,
        IDC_ALL_FAMILIES = 1005,
        IDC_ELECTRIC_OUTPUT = 1010
    };
    // The float material never offered.
    static constexpr int kHiddenFloatMaterial = 253;
    // How much of a picture's object is read.
    static constexpr int kPictureReadLimit = 109224;

    explicit CPageDevice(QWidget* parent = nullptr);
    ~CPageDevice() override;

    int OnLeavePage(int wParam) override;
    int OnEnterPage() override;

    // Selects every family; the number of families.
    int SelectAllFamilies();
    // Refills the three lists of the chosen families from the selection.
    void GetSelectedFamilyNames();
    // True when every chosen family can be built with the document's float material (or none is
    // chosen, or any float material will do); else a message names the float materials that can be
    // used, and false.
    bool ValidateSelection();
    void FillFamilyList();
    void FillFloatMaterials();
    void OnFloatMaterialChanged();
    void OnElectricOutput();
    void OnFamilyRightClick(int row);

    CDeviceFamilyListCtrl* FamilyList() const { return m_list; }
    QComboBox* FloatMaterials() const { return m_floatMaterials; }

protected:
    bool OnInitDialog() override;

private:
    // A chosen family of the list with its record of the selection database.
    struct ChosenFamily
    {
        const QListWidgetItem* item;
        DeviceFamilyRecord family;
    };
    // The chosen families in list order; one whose record cannot be read is left out.
    QList<ChosenFamily> ChosenFamilies() const;
    // Whether the program database has a device of the family (its number) with the float material.
    bool HasDeviceWithFloatMaterial(int deviceFamily, int floatMaterial, bool* failed);
    // The distinct float materials of the family's devices, in query order.
    QList<int> FloatMaterialsOfFamily(int deviceFamily);

    CDeviceFamilyListCtrl* m_list = nullptr;
    QComboBox* m_floatMaterials = nullptr;
    CTraceLogger m_logger;
};
