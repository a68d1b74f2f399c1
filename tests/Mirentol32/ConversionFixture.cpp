#include "ConversionFixture.h"

#include "ChooseSktIdxDlg.h"
#include "DlgAdjustFlowRange.h"
#include "DlgScaleSelection.h"
#include "DlgSubstanceConversion.h"
#include "Mirentol32Dlg.h"
#include "NormValues.h"
#include "ProcessObjects.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTimer>

ConversionMessageRecorder::ConversionMessageRecorder() : CThreadDialog(nullptr, false)
{
    for (const char* name : {"IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE", "MESSAGE_DESTROY_WIZARD"})
        m_messageMap.On(QLatin1String(name), [this, name](WPARAM, LPARAM) {
            messages << QLatin1String(name);
            return 0;
        });
}

ConversionMessageRecorder::~ConversionMessageRecorder() = default;

bool ConversionMessageRecorder::CreateDialogWindow()
{
    m_cx = 50;
    m_cy = 20;
    return CreateFromTemplate(false);
}

bool ConversionDialogDriver::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() != QEvent::Show || !object->isWidgetType())
        return false;
    auto* dialog = qobject_cast<QDialog*>(object);
    if (!dialog)
        return false;
    const QString name = QLatin1String(object->metaObject()->className());
    if (!name.startsWith(QLatin1String("CDlg")) && !name.startsWith(QLatin1String("CChoose")))
        return false;
    shown << name;
    QPointer<QDialog> guard(dialog);
    const Step step = steps.value(name);
    QTimer::singleShot(0, this, [guard, step] {
        if (guard && step)
            step(guard);
        if (guard && guard->isVisible())
            guard->reject();
    });
    return false;
}

void ConversionFixture::SetUp()
{
    CalculationFixture::SetUp();
    if (HasFatalFailure())
        return;
    CalculationData& base = Calculation();
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(74, &base.Flow[0].MaxFlow, true), 1);
    base.Flow[0].FlowType = 1;
    base.Flow[0].MaxFlow.Value = 100.0;
    base.Flow[0].MinFlow = 10.0;
    UpdateNormValues(&base);
    base.Results.ScaleType = 1;
    g_data->m_Security.OverrideRuTableMin = 0;
    g_data->m_Security.OverrideDeltaLimits = 0;
    g_data->AddDevice(nullptr);
    for (DeviceEntry& device : g_data->m_Devices)
    {
        ScaleData& set = device.Scale.ScaleData[0];
        set.FlowValues = {100.0, 75.0, 50.0, 25.0};
        set.SktValues = {100.0, 75.0, 50.0, 25.0};
        set.CalculationIdx = 0;
        device.Scale.ScaleDefinitionFile = QStringLiteral("Umrechnung");
    }
    WriteScaleDefinition(QStringLiteral("Umrechnung"), 0.0, 200.0);
    g_data->m_CurrentDevice = 0;

    m_recorder = new ConversionMessageRecorder;
    ASSERT_TRUE(m_recorder->CreateDialogWindow());
    CThreadDialog::AddThreadDialog(m_recorder);
    m_driver = std::make_unique<ConversionDialogDriver>();
    qApp->installEventFilter(m_driver.get());
}

void ConversionFixture::TearDown()
{
    if (m_driver)
        qApp->removeEventFilter(m_driver.get());
    m_driver.reset();
    CThreadDialog::CloseAllThreadDialogs();
    m_recorder = nullptr;
    CalculationFixture::TearDown();
}

void ConversionFixture::NewSubstance(SubstanceData& s, FlowData& f, double density)
{
    s = SubstanceData();
    s.Name = QStringLiteral("Öl");
    s.Aggregate = AGGREGATE_LIQUID;
    ASSERT_EQ(g_substanceDb->ReadTemperatureUnit(1, &s.Temperature), 1);
    s.Temperature.Value = 20;
    ASSERT_EQ(g_substanceDb->ReadPressureUnit(2, &s.Pressure), 1);
    s.Pressure.Value = 1;
    ASSERT_EQ(g_substanceDb->ReadDensityUnit(29, &s.Density), 1);
    s.Density.Value = density;
    s.DensityReference = 2;
    ASSERT_EQ(g_substanceDb->ReadViscosityUnit(1, &s.Viscosity), 1);
    s.Viscosity.Value = 30.0;
    f = FlowData();
    ASSERT_EQ(g_substanceDb->ReadFlowRateUnit(74, &f.MaxFlow, true), 1);
    f.FlowType = 1;
    f.MaxFlow.Value = 100.0;
    f.MinFlow = 10.0;
    UpdateSubstanceNormValues(&s, &f, nullptr, nullptr);
}

double ConversionFixture::BaseRho() const { return g_data->m_Calculations[0].Substance[0].Density.NormValue; }

void ConversionFixture::WriteScaleDefinition(const QString& name, double sktMin, double sktMax)
{
    const QByteArray text =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            "<scale width=\"9000\" height=\"8000\" offsetx=\"0\" offsety=\"0\" language=\"german\">\n"
            "<layer id=\"5\" name_de=\"_DYNAMIC1_\" name_en=\"_DYNAMIC1_\" sortorder=\"5\" visible=\"TRUE\" "
            "printable=\"TRUE\" isscaleborder=\"FALSE\" />\n"
            "<dynamicdata><scaledata1 type=\"CIRCLE\" linealign=\"OUT\" textposx=\"CENTER\" textposy=\"TOP\" "
            "textcorrectionscheme=\"SPREAD_Y\">"
            "<circlebase x=\"4500\" y=\"1500\" radius=\"4200\" alphamin=\"145.0\" alphamax=\"35.0\" sktmin=\"%1\" "
            "sktmax=\"%2\" />"
            "<rp type=\"VARIABLE\" skt=\"0.0\" isvisible=\"TRUE\" linelength=\"400\" lineoffset=\"0\" linewidth=\"30\" "
            "linecangrow=\"FALSE\" />"
            "<bigline length=\"500\" offset=\"0\" width=\"30\" cangrow=\"FALSE\" />"
            "<mediumline length=\"350\" offset=\"0\" width=\"20\" />"
            "<smallline length=\"250\" offset=\"0\" width=\"15\" />"
            "<qtext offsetx=\"0\" offsety=\"80\" offsetline=\"0\" textsize=\"220\" fontname=\"Arial\" align=\"CENTER\" "
            "orientation=\"0\" />"
            "</scaledata1></dynamicdata></scale>\n")
            .arg(sktMin, 0, 'f', 1)
            .arg(sktMax, 0, 'f', 1)
            .toUtf8();
    m_folder->Write(QStringLiteral("Scales/") + name + QStringLiteral(".ska"), text);
}

void ConversionFixture::SetLinearization(int device, const QList<double>& flows, const QList<double>& skt,
                                         const QList<double>& current)
{
    CTqsTransmitterData& values = g_data->m_Devices[device].Transmitter;
    auto set = [&values](const char* key, const QList<double>& list) {
        for (int i = 0; i < list.size(); ++i)
            values.SetString(QStringLiteral("TavorDX.Linearization.%1%2").arg(QLatin1String(key)).arg(i, 2, 10, QLatin1Char('0')),
                             QString::number(list[i], 'g', 10));
    };
    set("Q_", flows);
    set("SKT_", skt);
    set("I_", current);
}

QString ConversionFixture::Value(int device, const QString& key) const
{
    return g_data->m_Devices[device].Transmitter.GetText(QStringLiteral("TavorDX.Linearization.") + key);
}

void ConversionFixture::AnswerDialogs(int scaleType, double density)
{
    m_driver->steps[QStringLiteral("CDlgSubstanceConversion")] = [density](QDialog* dialog) {
        auto* d = static_cast<CDlgSubstanceConversion*>(dialog);
        FlowData flow;
        NewSubstance(d->m_currentSubstance, flow, density);
        d->m_currentFlow = flow;
        d->accept();
    };
    m_driver->steps[QStringLiteral("CDlgAdjustFlowRange")] = [](QDialog* dialog) { dialog->accept(); };
    m_driver->steps[QStringLiteral("CDlgScaleSelection")] = [scaleType](QDialog* dialog) {
        auto* d = static_cast<CDlgScaleSelection*>(dialog);
        d->m_nSelection = scaleType;
        d->accept();
    };
}

QStringList ConversionFixture::WizardMessages()
{
    QApplication::processEvents();
    QApplication::processEvents();
    return m_recorder ? m_recorder->messages : QStringList();
}
