// The program's process-wide objects in a program folder of its own with the default catalogues
// (the program database writable), a main window that is not initialised and talks to a recording
// core instead of the server, and a document with a catalogue device, water as operating and
// reference substance and a transmitter of 4 to 20 mA.
#pragma once

#include "ShellFixture.h"

#include "RecordingCore.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class CMirentol32Dlg;
class CProcessObjects;
class CTqsData;
struct CalculationData;

namespace CalculationTest
{
// Water (998 kg/m3) at 20 C and 1 bar gauge in l/h with this maximum flow, into substance/flow i.
void SetWater(CalculationData& calculation, int i, double maxFlow);
// Nitrogen (1.2506 kg/m3) at 20 C and 5 bar absolute, maximum flow 10 m3/h in this volume
// reference (1 normal, 2 operating), into substance/flow i.
void SetNitrogen(CalculationData& calculation, int i, int volumeReference);
// The catalogue's liquid device QR51-K64B-SL (device data 104, type 3, up to 35 l/h of water) with a
// 4 .. 20 mA output, and water up to 30 l/h as operating and (standard) reference substance of the
// first calculation.
void SetCatalogueWater(CTqsData& data);
} // namespace CalculationTest

class CalculationFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CalculationData& Calculation(int i = 0);
    // Water (SetWater), maximum flow 1000 l/h.
    void Water(int i, double maxFlow = 1000.0);
    // Nitrogen at 20 C and 5 bar absolute in m3/h (normal), maximum flow 10.
    void Nitrogen(int i);
    // Runs SQL on the program database's copy (asserting success).
    void ProgramSql(const QString& sql, const QVariantList& params = {});
    // The texts of the boxes shown so far, and forgetting them.
    QStringList Boxes() const;
    void ForgetBoxes() { m_answerer.asked.clear(); }

    std::unique_ptr<ShellTest::ShellFolder> m_folder;
    ShellTest::RecordingAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_scope;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<CMirentol32Dlg> m_dlg;
    CRecordingCore* m_core = nullptr;
};
