// Combo box of the units of one quantity. Units that the current device's electric output signal
// cannot carry are drawn in red. Each item's text is the unit's name, its data the unit's id.
#pragma once

#include <QComboBox>

#include <functional>

class CUnitComboBox : public QComboBox
{
    Q_OBJECT

public:
    // Answers whether a unit (id, quantity) does not fit the output signal of the calibration
    // document's device; false for every unit when the device has no output signal. The program
    // sets it once from its document and program database.
    using UnitCheck = std::function<bool(int unitId, int unitType)>;
    static void SetUnitCheck(UnitCheck check);

    explicit CUnitComboBox(QWidget* parent = nullptr);

    // Appends a unit; returns its index.
    int AddUnit(const QString& name, int unitId);
    // True when the item's unit is drawn in red.
    bool IsUnitUnfitting(int index) const;
    // Colour of an unfitting unit's text.
    static QColor UnfittingColor() { return QColor(255, 50, 50); }

    // Quantity of the listed units: 1 volume flow, 2 mass flow, 3 temperature, 4 pressure,
    // 5 density, 6 viscosity.
    int m_nUnitType = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};
