// The conversion's surroundings: the calculation fixture (program folder, catalogues, a main window
// with the recording core, whose flow at a delta is Scale x rho x delta) with a base calculation of
// water in kg/h, q max 100 and q min 10, two devices whose scales run linearly (SKT = flow in kg/h)
// and whose transmitters hold a linearisation table, scale definitions in the program's "Scales"
// folder, the operator's part in the converter's dialogs, and a listed thread dialog that records
// what the converter posts to the wizards.
#pragma once

#include "CalculationFixture.h"

#include "ConversionDriver.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>

struct SubstanceData;
struct FlowData;

class ConversionFixture : public CalculationFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The new substance: a liquid of 800 kg/m3 at 20 C, flows in kg/h.
    static void NewSubstance(SubstanceData& substance, FlowData& flow, double density = 800.0);
    // The norm densities of the base and of the new substance (kg/l).
    double BaseRho() const;
    static double NewRho(double density = 800.0) { return density / 1000.0; }
    // A scale definition "name.ska" in the program's "Scales" folder with these SKT limits.
    void WriteScaleDefinition(const QString& name, double sktMin, double sktMax);
    // The linearisation values of a device as "TavorDX" keeps them (flows, SKT and currents).
    void SetLinearization(int device, const QList<double>& flows, const QList<double>& skt, const QList<double>& current);
    QString Value(int device, const QString& key) const;

    // The operator's usual answers: the new substance taken, the proposed range and the ten-part
    // division accepted.
    void AnswerDialogs(int scaleType = 1, double density = 800.0);
    // The messages the recorder got, after the posted ones arrived.
    QStringList WizardMessages();

    std::unique_ptr<ConversionDialogDriver> m_driver;
    ConversionMessageRecorder* m_recorder = nullptr;
};
