// The two conversion wizards as step machines against a main window of the test's own: the steps'
// texts and actions, the steps that go back, the device the program cannot convert, the
// completion message, a conversion abandoned in a dialog, and the devices walked for the scales.
#include "ConversionFixture.h"

#include "CalculationConverter.h"
#include "DialogLayoutCheck.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"
#include "ScaleConversionWizard.h"
#include "ScaleTransmitterConversionWizard.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// Records what the wizard asks of the main window.
class ConversionWizardHostRecorder : public IConversionWizardHost
{
public:
    CTqsData* Document() override { return g_data; }
    QWidget* OwnerWindow() override { return nullptr; }
    void ActivateTransmitterPage() override { calls << QStringLiteral("transmitter page"); }
    void ActivateDevicePage() override { calls << QStringLiteral("device page"); }
    void ShowScaleEditor() override { calls << QStringLiteral("scale editor"); }
    bool HasReadTransmitter() override { return read; }
    void SendTransmitterCommand(UINT id) override { calls << QStringLiteral("send %1").arg(id); }
    // The call is recorded at once, but onPost runs from a zero timer, so it starts only after the
    // wizard's own call has returned to the event loop, as a posted message would. With an empty
    // onPost the call is recorded and nothing follows.
    void PostMainWindowCommand(UINT id) override
    {
        calls << QStringLiteral("post %1").arg(id);
        if (onPost)
            QTimer::singleShot(0, onPost);
    }
    // Recording alone would not do here: because the selection wipes every CalculationIdx of the
    // shown device, a wizard that read an index only after selecting would find -1. The index is
    // used unchecked, so it must name an existing device.
    void SelectDevice(int index) override
    {
        calls << QStringLiteral("device %1").arg(index);
        // As the navigation bar's refresh of the scale page does: the shown device's sets lose
        // their calculations.
        g_data->m_CurrentDevice = index;
        for (ScaleData& set : g_data->m_Devices[index].Scale.ScaleData)
            set.CalculationIdx = -1;
    }
    void FillConversionCombos() override { calls << QStringLiteral("fill combos"); }
    void OnConversion1Changed() override { calls << QStringLiteral("combo 1"); }
    void OnConversion2Changed() override { calls << QStringLiteral("combo 2"); }

    // Hands over the calls and empties the list, so an expectation covers just the calls since the
    // last Take. A step that does not take leaves its calls for the next step that does.
    QStringList Take()
    {
        const QStringList taken = calls;
        calls.clear();
        return taken;
    }
    QStringList calls;
    // The wizard gets this as its answer about a read transmitter. It starts false, so a test has
    // to set it before the transmitter step can be left.
    bool read = false;
    std::function<void()> onPost;
};

class ConversionWizards : public ConversionFixture
{
protected:
    QString Text(int id) const { return GetAppEx()->GetString(id); }
    static QString Status(CConversionWizard* w) { return Controls::GetDlgItemText(w, CConversionWizard::IDC_STATUS); }
    // isVisibleTo(w) asks whether the button would show if the wizard did, so the answer depends
    // on the step's own hiding and showing and not on the wizard being on screen.
    static bool NextVisible(CConversionWizard* w)
    {
        return Platform::FindControl(w, CConversionWizard::IDC_NEXT)->isVisibleTo(w);
    }
    // Control 2 is the dialog's cancel button: IDCANCEL has that value.
    static bool CancelVisible(CConversionWizard* w) { return Platform::FindControl(w, 2)->isVisibleTo(w); }
    static void Next(CConversionWizard* w) { Platform::FindControl<QPushButton>(w, CConversionWizard::IDC_NEXT)->click(); }
    // Stands in for the end of a conversion: the registered message goes to every dialog in the
    // thread dialog list, and processEvents delivers it before the calling step continues. A
    // wizard that is not in that list would miss it.
    static void Complete()
    {
        CThreadDialog::PostToAllThreadDialogs(
            Platform::RegisterWindowMessage(QLatin1String(CCalculationConverter::ConversionCompleteMessage)), 0, 0);
        QApplication::processEvents();
    }

    // Starts the wizard and runs the steps one after the other inside its loop; a wizard still
    // open after them is cancelled. Returns the wizard's result (-1 when it never ran).
    int Run(CConversionWizard* wizard, QList<std::function<void(CConversionWizard*)>> steps)
    {
        // Listing comes before the steps, because Complete reaches the wizard only through this
        // list.
        CThreadDialog::AddThreadDialog(wizard);
        // The pointer turns null when the wizard is deleted. Each wrapped step tests its own copy,
        // so steps left over after an early end are skipped and do not touch a dead object.
        QPointer<CConversionWizard> guard(wizard);
        int result = -1;
        // result is captured by reference, which holds because this function does not return
        // before the steps have run. The wizard is the context object, so the connection goes with
        // it.
        QObject::connect(wizard, &QDialog::finished, wizard, [&result](int r) { result = r; });
        QList<std::function<void()>> run;
        for (auto& step : steps)
            run.append([guard, step] {
                if (guard)
                    step(guard);
            });
        // The second callable ends a wizard that is still on screen; the third reports the end by
        // the null pointer, which means deleted and not merely hidden.
        RunConversionSteps(
            run,
            [guard] {
                if (guard && guard->isVisible())
                    guard->EndDialog(IDCANCEL);
            },
            [guard] { return guard.isNull(); });
        // The tests create the wizard with new and nothing here deletes it, so it has to delete
        // itself once it has ended.
        EXPECT_FALSE(guard) << "the ended wizard went";
        return result;
    }

    // The wizard keeps working with this recorder by address, so it must outlive the wizard; Run
    // returns only after the steps are through.
    ConversionWizardHostRecorder m_host;
};

// Each lambda checks the state that the previous one's last action led to, then acts for the next.
// The steps go 0, 1, 1 again (no transmitter), 2, 2 again (no device), 3, 4, 5, and the last click
// ends the wizard.
TEST_F(ConversionWizards, ScaleAndTransmitterStepByStep)
{
    // Id 0 together with UseStandardData 1 counts as no device chosen, which the device step
    // refuses further down until the id becomes 4.
    g_data->m_DeviceData.DeviceDataId = 0;
    g_data->m_DeviceData.UseStandardData = 1;
    const int result = Run(new CScaleTransmitterConversionWizard(nullptr, 1, &m_host), {
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 0);
            EXPECT_EQ(w->windowTitle(), Text(343));
            EXPECT_EQ(Status(w), Text(345));
            EXPECT_TRUE(NextVisible(w) && CancelVisible(w));
            EXPECT_EQ(w->y(), 50);
            EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(TestSupport::SaveScreenshot(w, QStringLiteral("ScaleTransmitterConversionWizard")));
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(Status(w), Text(342));
            EXPECT_EQ(m_host.Take(), QStringList{QStringLiteral("transmitter page")});
            // A completion message outside the conversion changes nothing.
            Complete();
            EXPECT_EQ(w->GetStep(), 1);
            // Cleared right before the click, so that the next lambda sees only the box this click
            // brings up.
            ForgetBoxes();
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 1) << "no transmitter read: back to the transmitter step";
            EXPECT_EQ(Boxes(), QStringList{Text(356)});
            // The refused click leaves the wizard on its step without activating the transmitter
            // page a second time.
            EXPECT_TRUE(m_host.Take().isEmpty());
            m_host.read = true;
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 2);
            EXPECT_EQ(Status(w), Text(346));
            // The order counts: the command goes out before the device page is activated.
            EXPECT_EQ(m_host.Take(), QStringList({QStringLiteral("send 32777"), QStringLiteral("device page")}));
            ForgetBoxes();
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 2) << "no device chosen: back to the device step";
            EXPECT_EQ(Boxes(), QStringList{Text(113)});
            g_data->m_DeviceData.DeviceDataId = 4;
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 3);
            EXPECT_EQ(Status(w), Text(347));
            // With both buttons hidden, the operator cannot leave this step; the completion
            // message does it.
            EXPECT_FALSE(NextVisible(w) || CancelVisible(w));
            EXPECT_EQ(m_host.Take(), QStringList{QStringLiteral("post 32789")});
            // The converter's new calculation, then its completion message.
            g_data->AddCalculation(&Calculation());
            // The calculation is added before the message, because the wizard assigns it on
            // arrival: the next lambda expects index 1, the entry behind the calculation at index
            // 0.
            Complete();
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 4);
            EXPECT_EQ(Status(w), Text(349));
            EXPECT_TRUE(NextVisible(w) && CancelVisible(w));
            EXPECT_EQ(m_host.Take(), QStringList({QStringLiteral("scale editor"), QStringLiteral("fill combos"),
                                                  QStringLiteral("combo 1")}));
            EXPECT_EQ(g_data->m_Devices[0].Scale.ScaleData[0].CalculationIdx, 1);
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 5);
            EXPECT_EQ(Status(w), Text(348));
            EXPECT_FALSE(CancelVisible(w));
            // On the last step the next button carries text 344 and finishes the wizard, which is
            // why the result is IDOK.
            EXPECT_EQ(Controls::GetDlgItemText(w, CConversionWizard::IDC_NEXT), Text(344));
            EXPECT_EQ(m_host.Take(), QStringList({QStringLiteral("transmitter page"), QStringLiteral("send 32775")}));
            Next(w);
        },
    });
    EXPECT_EQ(result, IDOK);
    // The wizard has also taken itself off the thread dialog list.
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 1) << "only the recorder stays listed";
}

// Two things must meet for a stop: a special value in one of the three fields and an access level
// below 3. FloatId 65533 ends in step 6 at level 2, but goes on to step 2 at level 3.
TEST_F(ConversionWizards, DeviceThatCannotBeConvertedStopsUsersBelowLevelThree)
{
    const struct
    {
        const char* what;
        int level;
        // Changes a single field of an otherwise ordinary device, so each case shows that this
        // value alone decides.
        std::function<void(DeviceData&)> special;
        bool stopped;
    } cases[] = {
        {"float 65533, level 2", 2, [](DeviceData& d) { d.FloatId = 65533; }, true},
        {"cone 65533, level 0", 0, [](DeviceData& d) { d.ConeId = 65533; }, true},
        {"device type 253, level 1", 1, [](DeviceData& d) { d.DeviceTypeId = 253; }, true},
        {"float 65533, level 3", 3, [](DeviceData& d) { d.FloatId = 65533; }, false},
        {"catalogue device, level 2", 2, [](DeviceData&) {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_data->m_AccessLevel = c.level;
        DeviceData& device = g_data->m_DeviceData;
        // The document is shared by all cases, so the device is reset first; otherwise the special
        // value of the previous case would still be there.
        device = DeviceData();
        device.DeviceTypeId = 1;
        // A non-zero id keeps the box for a missing device out of these cases.
        device.DeviceDataId = 1;
        c.special(device);
        // Lets the second click leave the transmitter step, so two clicks lead from step 0 to step
        // 2 or step 6.
        m_host.read = true;
        const bool stopped = c.stopped;
        // No lambda ends the wizard, so Run cancels it after the third; its result is not of
        // interest here.
        Run(new CScaleTransmitterConversionWizard(nullptr, 1, &m_host), {
            [](CConversionWizard* w) { Next(w); },
            [](CConversionWizard* w) { Next(w); },
            [this, stopped](CConversionWizard* w) {
                EXPECT_EQ(Status(w), Text(stopped ? 372 : 346));
                EXPECT_EQ(w->GetStep(), stopped ? 6 : 2);
                EXPECT_EQ(NextVisible(w), !stopped);
                EXPECT_TRUE(CancelVisible(w));
            },
        });
    }
}

// This wizard has no transmitter step: it goes 0, 0 again (no device), 1 for the conversion, 2 for
// the result. The main concern is that the walk over the devices does not lose the indices that
// SelectDevice wipes.
TEST_F(ConversionWizards, ScaleOnlyShowsEveryDevicesScaleAndReturnsToTheCurrentDevice)
{
    g_data->m_DeviceData.DeviceDataId = 0;
    g_data->m_DeviceData.UseStandardData = 1;
    // The two devices get different indices in different sets, so that a mix-up between devices or
    // sets would show after the walk.
    g_data->m_Devices[0].Scale.ScaleData[1].CalculationIdx = 0;
    g_data->m_Devices[1].Scale.ScaleData[0].CalculationIdx = 1;
    const int result = Run(new CScaleConversionWizard(nullptr, 1, &m_host), {
        [this](CConversionWizard* w) {
            EXPECT_EQ(Status(w), Text(357));
            ForgetBoxes();
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 0) << "no device chosen";
            EXPECT_EQ(Boxes(), QStringList{Text(113)});
            EXPECT_EQ(m_host.Take(), QStringList{QStringLiteral("device page")});
            // Without standard data the device is accepted although its DeviceDataId is still 0.
            g_data->m_DeviceData.UseStandardData = 0;
            Next(w);
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 1);
            EXPECT_FALSE(NextVisible(w) || CancelVisible(w));
            EXPECT_EQ(m_host.Take(), QStringList{QStringLiteral("post 32792")});
            Complete();
        },
        [this](CConversionWizard* w) {
            EXPECT_EQ(w->GetStep(), 2);
            EXPECT_EQ(Status(w), Text(358));
            EXPECT_EQ(Controls::GetDlgItemText(w, CConversionWizard::IDC_NEXT), Text(344));
            const QString shown[] = {QStringLiteral("fill combos"), QStringLiteral("combo 1"), QStringLiteral("combo 2")};
            // Ten calls: the editor, then a selection and three refreshes for each of the two
            // devices, then device 0 selected once more without a refresh.
            EXPECT_EQ(m_host.Take(), QStringList({QStringLiteral("scale editor"), QStringLiteral("device 0"), shown[0],
                                                  shown[1], shown[2], QStringLiteral("device 1"), shown[0], shown[1],
                                                  shown[2], QStringLiteral("device 0")}));
            EXPECT_EQ(g_data->m_CurrentDevice, 0);
            Next(w);
        },
    });
    EXPECT_EQ(result, IDOK);
    // The calculations of both sets survived the walk (the last selection of device 0 is the
    // return to it).
    EXPECT_EQ(g_data->m_Devices[1].Scale.ScaleData[0].CalculationIdx, 1);
    // Device 0 had index 0 in its second set; the -1 here shows that it did not spill over to
    // device 1.
    EXPECT_EQ(g_data->m_Devices[1].Scale.ScaleData[1].CalculationIdx, -1);
}

TEST_F(ConversionWizards, CancelInAConverterDialogClosesTheWizard)
{
    // Makes the device acceptable, so the first click already posts the conversion.
    g_data->m_DeviceData.UseStandardData = 0;
    // The main window runs the posted conversion; its new-substance dialog is cancelled.
    m_host.onPost = [this] {
        // The converter works on the real main window m_dlg, while the wizard itself talks to the
        // recorder.
        CCalculationConverter converter(m_dlg.get());
        converter.ConvertCalculation(1, 0);
    };
    // Only the first step clicks; the two empty ones leave the event loop to the posted conversion
    // and its dialog.
    const int result = Run(new CScaleConversionWizard(nullptr, 1, &m_host), {
        [](CConversionWizard* w) { Next(w); },
        [](CConversionWizard*) {},
        [](CConversionWizard*) {},
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_driver->shown, QStringList{QStringLiteral("CDlgSubstanceConversion")});
    // The cancelled conversion added no calculation.
    EXPECT_EQ(g_data->m_Calculations.size(), 1);
}
