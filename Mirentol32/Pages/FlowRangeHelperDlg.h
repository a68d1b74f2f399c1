// Dialog 310: which variants of one device type cover which flow range, for a liquid (water) or
// a gas (air). The variants of the program database are listed as a tree of float material, cone
// size (" - Sonder" for variants that are not preferred) and variant, each variant with its flow
// range; the operator picks one, and the device page takes over its device data.
#pragma once

#include "ScrollableDialog.h"
#include "TraceLog.h"

class CTreeListCtrl;
class CSubstanceDb;
class Tqs32Db;

class CFlowRangeHelperDlg : public CScrollableDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 310;
    static constexpr int IDC_TREE = 514;

    explicit CFlowRangeHelperDlg(QWidget* parent = nullptr);
    ~CFlowRangeHelperDlg() override;
    // The databases of the queries (default: the program's).
    void SetProgramDb(Tqs32Db* db) { m_pDb = db; }
    void SetSubstanceDb(CSubstanceDb* db) { m_pSubstanceDb = db; }

    // Runs the dialog for the type and the medium (liquid 1, gas 0): the chosen device data id
    // after "&Auswählen", else -1.
    int ChooseDevice(int deviceTypeId, int liquid);

    // "&Auswählen" and the double click on an item.
    void OnChoose();
    void OnItemDoubleClicked();
    CTreeListCtrl* Tree() const { return m_pTree; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillTree();
    void SizeColumns();
    QString Translation(const char* langTable, const char* table, int id) const;

    CTraceLogger m_logger;
    int m_nDeviceTypeId = -1;
    int m_nChosenId = -1;
    int m_nLiquid = 0;
    CTreeListCtrl* m_pTree = nullptr;
    Tqs32Db* m_pDb = nullptr;
    CSubstanceDb* m_pSubstanceDb = nullptr;
};
