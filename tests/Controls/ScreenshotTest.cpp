// Renders a sample page offscreen to a PNG so that layout regressions can be seen, and checks what
// can be checked: every control is there, inside the page, and no two controls overlap.
#include "DialogPage.h"
#include "NumericEdit.h"
#include "UnitComboBox.h"
#include "WinStyles.h"
#include "XMessageBox.h"
#include "ControlsLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

using namespace Controls;
using namespace WinStyle;

namespace
{
// clang-format off
const DialogItem kSamplePage[] = {
    {"BUTTON", 200, "Auftrag", 7, 7, 236, 62, BS_GROUPBOX, TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Auftragsnummer:", 14, 20, 70, 8, WS_GROUP},
    {"EDIT", 1000, "PA-4711", 88, 18, 148, 12, WS_TABSTOP | WS_BORDER, TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Position:", 14, 36, 70, 8, WS_GROUP},
    {"CNumericEdit", 1001, "3", 88, 34, 40, 12, WS_TABSTOP | WS_BORDER},
    {"BUTTON", 1002, "Eichschein drucken", 14, 52, 120, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"BUTTON", 201, "Durchfluss", 7, 75, 236, 62, BS_GROUPBOX, TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Durchfluss max.:", 14, 90, 70, 8, WS_GROUP},
    {"CNumericEdit", 1003, "1,5", 88, 88, 60, 12, WS_TABSTOP | WS_BORDER},
    {"CUnitComboBox", 1004, nullptr, 152, 88, 84, 60, CBS_DROPDOWNLIST | WS_TABSTOP, TOP_LEFT, TOP_RIGHT},
    {"STATIC", -1, "Messstoff:", 14, 108, 70, 8, WS_GROUP},
    {"COMBOBOX", 1005, nullptr, 88, 106, 148, 60, CBS_DROPDOWNLIST | WS_TABSTOP, TOP_LEFT, TOP_RIGHT},
    {"BUTTON", 1006, "&Berechnen", 135, 145, 50, 14, WS_TABSTOP, BOTTOM_RIGHT},
    {"BUTTON", 1007, "&Speichern", 190, 145, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, BOTTOM_RIGHT},
};
// clang-format on

class CSamplePage : public CDialogPage
{
public:
    explicit CSamplePage(QWidget* parent) : CDialogPage(130, parent)
    {
        const CDialogUnits units(font());
        resize(units.ToPixels(QSize(250, 166)));
        CreateControls(kSamplePage);
        auto* unit = GetDlgItem<CUnitComboBox>(this, 1004);
        unit->m_nUnitType = 1;
        unit->AddUnit("m\u00B3/h", 11);
        unit->AddUnit("kg/h", 20);
        unit->setCurrentIndex(1);
        GetDlgItem<QComboBox>(this, 1005)->addItem("Wasser");
        GetDlgItem<CNumericEdit>(this, 1003)->SetNumericDecimal(true, true);
    }
};

bool Inside(const QRect& outer, const QRect& inner) { return outer.contains(inner); }
} // namespace

TEST(Screenshot, SamplePageLaysOutItsControlsCleanly)
{
    CUnitComboBox::SetUnitCheck([](int unitId, int) { return unitId == 20; });
    QWidget host;
    CSamplePage page(&host);
    host.resize(page.size());
    host.show();
    page.show();
    // A wider window: anchored controls follow, fixed ones stay.
    page.resize(page.width() + 60, page.height() + 20);

    const QPixmap picture = page.grab();
    ASSERT_FALSE(picture.isNull());
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    const QString path = QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/SamplePage.png";
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    // The picture shows something besides the background.
    const QImage image = picture.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);

    const QRect pageRect(QPoint(0, 0), page.size());
    QList<QWidget*> controls;
    QList<QRect> groups;
    for (const DialogItem& item : kSamplePage)
    {
        if (item.id == -1)
            continue;
        QWidget* control = Platform::FindControl(&page, item.id);
        ASSERT_NE(control, nullptr) << item.id;
        EXPECT_TRUE(control->isVisible()) << item.id;
        EXPECT_TRUE(Inside(pageRect, control->geometry())) << item.id;
        // Nothing was squeezed: no control of the sample stretches vertically.
        const CDialogUnits units(page.font());
        const QRect design = units.ToPixels(QRect(item.x, item.y, item.cx, item.cy));
        if (!qobject_cast<QComboBox*>(control))
        {
            EXPECT_EQ(control->height(), design.height()) << item.id;
        }
        EXPECT_GE(control->width(), design.width()) << item.id;
        if (qobject_cast<QGroupBox*>(control))
            groups.append(control->geometry());
        else
            controls.append(control);
    }
    // Labels are there too, and also inside.
    for (QLabel* label : page.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    {
        EXPECT_TRUE(Inside(pageRect, label->geometry())) << label->text().toStdString();
        // The whole text fits on its line.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->fontMetrics().height()) << label->text().toStdString();
        controls.append(label);
    }
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << Platform::GetControlId(controls[i]) << " overlaps " << Platform::GetControlId(controls[j]);
    // Every control lies in at most one group box, and wholly when it touches one.
    for (QWidget* control : controls)
        for (const QRect& group : groups)
        {
            if (group.intersects(control->geometry()))
            {
                EXPECT_TRUE(group.contains(control->geometry())) << Platform::GetControlId(control);
            }
        }
    // The buttons kept their design distance to the bottom right corner.
    const QRect save = Platform::FindControl(&page, 1007)->geometry();
    const QRect saveDesign = CDialogUnits(page.font()).ToPixels(QRect(190, 145, 50, 14));
    const QSize design = page.GetDesignSize();
    EXPECT_EQ(page.width() - save.right(), design.width() - saveDesign.right());
    EXPECT_EQ(page.height() - save.bottom(), design.height() - saveDesign.bottom());
    EXPECT_EQ(save.size(), saveDesign.size());
    CUnitComboBox::SetUnitCheck(nullptr);
}

TEST(Screenshot, MessageBoxLaysOutItsControlsCleanly)
{
    Controls::SetLanguage("de");
    Platform::CPromptAnswererScope interactive(nullptr);
    XMessageBoxParams params;
    params.timeoutSeconds = 30;
    bool checked = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        checked = true;
        const QPixmap picture = dialog->grab();
        QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/XMessageBox.png", "PNG"));
        const QRect box(QPoint(0, 0), dialog->size());
        QList<QWidget*> controls;
        for (int id : {IDICON, IDMESSAGE, IDYES, IDNO, IDCANCEL, IDHELPBUTTON, IDCHECKBOX})
        {
            QWidget* control = Platform::FindControl(dialog, id);
            EXPECT_NE(control, nullptr) << id;
            if (!control)
                continue;
            EXPECT_TRUE(box.contains(control->geometry())) << id;
            controls.append(control);
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << Platform::GetControlId(controls[i]) << " overlaps " << Platform::GetControlId(controls[j]);
        // The message is shown whole.
        auto* message = qobject_cast<QLabel*>(Platform::FindControl(dialog, IDMESSAGE));
        const QRect needed = message->fontMetrics().boundingRect(QRect(0, 0, message->width(), 10000),
                                                                 Qt::TextWordWrap, message->text());
        EXPECT_LE(needed.height(), message->height());
        qobject_cast<QPushButton*>(Platform::FindControl(dialog, IDNO))->click();
    });
    timer->start();
    const uint32_t result = XMessageBox(nullptr,
                                        "Die Daten des Auftrags wurden geändert.\n"
                                        "Sollen die Änderungen in der Produktionsdatenbank gespeichert werden?",
                                        "Auftrag speichern", MB_YESNOCANCEL | MB_ICONQUESTION | MB_HELP | MB_DONOTASKAGAIN,
                                        &params);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, static_cast<uint32_t>(IDNO));
    Controls::SetLanguage(QString());
}
