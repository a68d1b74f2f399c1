// Renders a sample page offscreen to a PNG so that layout regressions can be seen, and checks what
// can be checked: every control is there, inside the page, and no two controls overlap.
#include "DialogPage.h"
#include "DynamicToolBar.h"
#include "HoverButton.h"
#include "HyperLink.h"
#include "ImageButtonWithStyle.h"
#include "TreeListCtrl.h"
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
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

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
        // Dialog units depend on the font, so the page is sized from its own font and the pixel
        // sizes differ from one system to another.
        const CDialogUnits units(font());
        resize(units.ToPixels(QSize(250, 166)));
        CreateControls(kSamplePage);
        auto* unit = GetDlgItem<CUnitComboBox>(this, 1004);
        unit->m_nUnitType = 1;
        unit->AddUnit("m\u00B3/h", 11);
        unit->AddUnit("kg/h", 20);
        // Selects "kg/h" with id 20, the unit that the test's check reports as unfitting, so the
        // picture shows this state too.
        unit->setCurrentIndex(1);
        GetDlgItem<QComboBox>(this, 1005)->addItem("Wasser");
        GetDlgItem<CNumericEdit>(this, 1003)->SetNumericDecimal(true, true);
    }
};

bool Inside(const QRect& outer, const QRect& inner) { return outer.contains(inner); }
} // namespace

TEST(Screenshot, SamplePageLaysOutItsControlsCleanly)
{
    // The check is shared by all unit boxes. It is installed before the page is made and painted,
    // and removed at the end of the test.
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
    // The picture cannot be saved when its directory is missing. The path comes from the build.
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    const QString path = QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/SamplePage.png";
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    // The picture shows something besides the background.
    const QImage image = picture.toImage();
    // Every third pixel in both directions is enough here: a page without drawn controls would
    // hardly have more than its background colour.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);

    // In the page's own coordinates, the same as the geometry of its direct children.
    const QRect pageRect(QPoint(0, 0), page.size());
    QList<QWidget*> controls;
    // Group boxes are kept apart from the other controls, because they are meant to enclose them
    // and would count as overlaps.
    QList<QRect> groups;
    for (const DialogItem& item : kSamplePage)
    {
        // Several labels share the id -1, so it does not identify one of them. The labels are
        // checked further down as children of the page.
        if (item.id == -1)
            continue;
        QWidget* control = Platform::FindControl(&page, item.id);
        ASSERT_NE(control, nullptr) << item.id;
        EXPECT_TRUE(control->isVisible()) << item.id;
        EXPECT_TRUE(Inside(pageRect, control->geometry())) << item.id;
        // Nothing was squeezed: no control of the sample stretches vertically.
        const CDialogUnits units(page.font());
        const QRect design = units.ToPixels(QRect(item.x, item.y, item.cx, item.cy));
        // The table gives a combo box the height with its list dropped down, 60 units for a field
        // as high as the edits beside it, so its height on the page cannot be compared.
        if (!qobject_cast<QComboBox*>(control))
        {
            EXPECT_EQ(control->height(), design.height()) << item.id;
        }
        // Controls anchored to both sides grew with the 60 pixels added to the page, the others
        // kept their width; none may be narrower than designed.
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
        // Labels join the other controls for the overlap check below.
        controls.append(label);
    }
    // Compares each pair once. Controls whose edges only touch do not count as overlapping.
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
                // A control that crosses the frame of a group fails here. Being inside two groups
                // would need overlapping groups.
                EXPECT_TRUE(group.contains(control->geometry())) << Platform::GetControlId(control);
            }
        }
    // The buttons kept their design distance to the bottom right corner.
    const QRect save = Platform::FindControl(&page, 1007)->geometry();
    // In the design of 250 x 166 units the button ends 10 units before the right edge (250 - 190 -
    // 50) and 7 above the bottom (166 - 145 - 14). These distances have to remain after the page
    // has grown.
    const QRect saveDesign = CDialogUnits(page.font()).ToPixels(QRect(190, 145, 50, 14));
    const QSize design = page.GetDesignSize();
    // QRect::right() is one less than x plus width. Both sides of the comparison use it, so the
    // difference cancels out.
    EXPECT_EQ(page.width() - save.right(), design.width() - saveDesign.right());
    EXPECT_EQ(page.height() - save.bottom(), design.height() - saveDesign.bottom());
    // The button moved with its corner but was not stretched.
    EXPECT_EQ(save.size(), saveDesign.size());
    CUnitComboBox::SetUnitCheck(nullptr);
}

TEST(Screenshot, MessageBoxLaysOutItsControlsCleanly)
{
    Controls::SetLanguage("de");
    // With no answerer installed the question is not answered by the test program, and the real
    // box appears.
    Platform::CPromptAnswererScope interactive(nullptr);
    XMessageBoxParams params;
    params.timeoutSeconds = 30;
    // Shows at the end that the checks in the timer really ran on a visible box.
    bool checked = false;
    // XMessageBox does not return before the box is closed, so everything about the open box has
    // to happen in this timer, which fires in the box's own event loop. The lambda may use the
    // test's variables by reference because they live longer than that call.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The box may not be there yet at the first ticks; the timer then tries again 10 ms later.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the checks, so that they run only once.
        timer->stop();
        // The code runs inside the timer's own signal, where the timer must not be deleted
        // directly.
        timer->deleteLater();
        checked = true;
        const QPixmap picture = dialog->grab();
        QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
        EXPECT_TRUE(picture.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/XMessageBox.png", "PNG"));
        const QRect box(QPoint(0, 0), dialog->size());
        QList<QWidget*> controls;
        // The parts that the flags and the icon of the call below ask for: the icon, the text, the
        // three answers, the help button and the check box.
        for (int id : {IDICON, IDMESSAGE, IDYES, IDNO, IDCANCEL, IDHELPBUTTON, IDCHECKBOX})
        {
            QWidget* control = Platform::FindControl(dialog, id);
            // Not an ASSERT: that would leave the lambda before the click at its end, and nobody
            // would close the box.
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
        // Measures how high the text becomes when it is wrapped at the label's width. The height
        // of 10000 only has to be larger than any result.
        const QRect needed = message->fontMetrics().boundingRect(QRect(0, 0, message->width(), 10000),
                                                                 Qt::TextWordWrap, message->text());
        EXPECT_LE(needed.height(), message->height());
        // Closes the box, so that XMessageBox returns with IDNO, and therefore has to be the last
        // step.
        qobject_cast<QPushButton*>(Platform::FindControl(dialog, IDNO))->click();
    });
    // Has to start before the call below, which holds the test until the box is closed.
    timer->start();
    const uint32_t result = XMessageBox(nullptr,
                                        "Die Daten des Auftrags wurden geändert.\n"
                                        "Sollen die Änderungen in der Produktionsdatenbank gespeichert werden?",
                                        "Auftrag speichern", MB_YESNOCANCEL | MB_ICONQUESTION | MB_HELP | MB_DONOTASKAGAIN,
                                        &params);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, static_cast<uint32_t>(IDNO));
    // The language is shared by the whole process, so it is reset for the tests that follow.
    Controls::SetLanguage(QString());
}

namespace
{
// A painted icon: a rounded square in a colour with a letter, as the page buttons carry.
QIcon LetterIcon(const QColor& colour, const QString& letter, int size = 32)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    // The margin keeps the outline within the picture: at size 32 the square reaches from 1.5 to
    // 30.5.
    painter.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 5, 5);
    QFont font = painter.font();
    // Half the icon's height, 16 pixels at size 32, leaves space around the letter.
    font.setPixelSize(size / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// The framework's own controls in one dialog, laid out by Qt layouts.
class CControlsSampleDialog : public QDialog
{
public:
    CControlsSampleDialog()
    {
        setWindowTitle(QStringLiteral("Steuerelemente"));
        auto* layout = new QVBoxLayout(this);
        m_toolBar = new CDynamicToolBar(this);
        // The ids given here are the ones by which the test finds the controls again, so both
        // places have to be changed together.
        Platform::SetControlId(m_toolBar, 1100);
        QList<DynamicToolBarButton> pages;
        // The captions contain characters outside ASCII and are read as UTF-8 further down.
        const char* const names[] = {"Auftrag", "Gerät", "Messstoff", "Ergebnisse"};
        const QColor colours[] = {QColor(40, 90, 170), QColor(30, 130, 80), QColor(200, 120, 20),
                                  QColor(150, 40, 40)};
        for (int i = 0; i < 4; ++i)
        {
            DynamicToolBarButton page;
            // Gives the pages the commands 32800 to 32803; the first of them is checked once the
            // buttons exist.
            page.nCommandId = 32800 + i;
            page.strCaption = QString::fromUtf8(names[i]);
            page.hIcon = LetterIcon(colours[i], page.strCaption.left(1));
            page.bCheckGroup = TRUE;
            pages.append(page);
        }
        m_toolBar->CreateButtons(pages, FALSE);
        m_toolBar->CheckButton(32800);
        layout->addWidget(m_toolBar);

        auto* row = new QHBoxLayout;
        // The stretch of 1 lets this row take the spare height, while the tool bar and the bottom
        // row keep theirs.
        layout->addLayout(row, 1);
        m_tree = new CTreeListCtrl(this);
        Platform::SetControlId(m_tree, 1101);
        // The five columns are 410 pixels wide together, less than the minimum width of 430 set
        // below.
        m_tree->InsertColumn(0, CTreeListCtrl::LVCFMT_LEFT, 130);
        m_tree->InsertColumn(1, CTreeListCtrl::LVCFMT_RIGHT, 70);
        m_tree->InsertColumn(2, CTreeListCtrl::LVCFMT_CENTER, 50);
        m_tree->InsertColumn(3, CTreeListCtrl::LVCFMT_RIGHT, 70);
        m_tree->InsertColumn(4, CTreeListCtrl::LVCFMT_LEFT, 90);
        // Makes three top rows with three child rows each. The numbers follow from the loops:
        // "Konus 40.3" gets 40 * 3 * 4 = 480 and 40 * 3 * 40 = 4800.
        for (int dn : {15, 25, 40})
        {
            QTreeWidgetItem* range = m_tree->InsertItem(QStringLiteral("DN %1").arg(dn));
            for (int k = 1; k <= 3; ++k)
            {
                QTreeWidgetItem* cone =
                    m_tree->InsertItem(QStringLiteral("Konus %1.%2").arg(dn).arg(k), range);
                m_tree->SetItemText(cone, 1, QStringLiteral("%1").arg(dn * k * 4));
                m_tree->SetItemText(cone, 2, QStringLiteral("l/h"));
                m_tree->SetItemText(cone, 3, QStringLiteral("%1").arg(dn * k * 40));
                m_tree->SetItemText(cone, 4, k == 2 ? QStringLiteral("Edelstahl") : QStringLiteral("PVDF"));
            }
        }
        // Opens only the rows that exist by now, so it has to follow the loop. All 12 rows are
        // then unfolded for the picture.
        m_tree->expandAll();
        m_tree->setMinimumSize(430, 220);
        row->addWidget(m_tree, 1);

        auto* side = new QVBoxLayout;
        row->addLayout(side);
        // The three buttons show one variant each: an icon as the default button, a bitmap aligned
        // to the left, and a disabled icon.
        m_ok = new CImageButtonWithStyle(this);
        Platform::SetControlId(m_ok, 1);
        m_ok->SetButtonStyle(CImageButtonWithStyle::BS_ICON | BS_DEFPUSHBUTTON);
        m_ok->setIcon(LetterIcon(QColor(30, 130, 80), QStringLiteral("\u2713"), 24));
        m_ok->setFixedSize(72, 36);
        side->addWidget(m_ok);
        m_cancel = new CImageButtonWithStyle(this);
        Platform::SetControlId(m_cancel, 2);
        m_cancel->SetButtonStyle(CImageButtonWithStyle::BS_BITMAP | CImageButtonWithStyle::BS_LEFT);
        m_cancel->SetBitmap(LetterIcon(QColor(150, 40, 40), QStringLiteral("\u2717"), 24).pixmap(24, 24));
        m_cancel->setFixedSize(72, 36);
        side->addWidget(m_cancel);
        m_disabled = new CImageButtonWithStyle(this);
        Platform::SetControlId(m_disabled, 1102);
        m_disabled->SetButtonStyle(CImageButtonWithStyle::BS_ICON);
        m_disabled->setIcon(LetterIcon(QColor(40, 90, 170), QStringLiteral("?"), 24));
        m_disabled->setEnabled(false);
        m_disabled->setFixedSize(72, 36);
        side->addWidget(m_disabled);
        // The stretch takes the remaining height, so the buttons stay together at the top instead
        // of spreading along the tree.
        side->addStretch(1);

        auto* bottom = new QHBoxLayout;
        layout->addLayout(bottom);
        m_link = new CHyperLink(this);
        Platform::SetControlId(m_link, 1103);
        m_link->setText(QStringLiteral("www.example.com/service"));
        // The text shown has no scheme, so the complete address is set separately.
        m_link->SetTarget(QStringLiteral("https://www.example.com/service"));
        bottom->addWidget(m_link, 1);
        m_hover = new CHoverButton(this);
        Platform::SetControlId(m_hover, 1104);
        m_hover->SetText(QStringLiteral("<b>Update:</b> Version 3.2, "
                                        "<a href='https://www.example.com/update'>Hinweise</a>"));
        m_hover->SetBackgroundColor(RGB(255, 250, 205));
        // The fixed width leaves the rest of the row to the link, which has the stretch.
        m_hover->setFixedSize(240, 22);
        bottom->addWidget(m_hover);
    }

    // These pointers do not own anything: the controls are children of the dialog and are deleted
    // with it. They give the test direct access to the controls.
    CDynamicToolBar* m_toolBar;
    CTreeListCtrl* m_tree;
    CImageButtonWithStyle* m_ok;
    CImageButtonWithStyle* m_cancel;
    CImageButtonWithStyle* m_disabled;
    CHyperLink* m_link;
    CHoverButton* m_hover;
};
} // namespace

TEST(Screenshot, FrameworkControlsAreDrawnInsideTheirDialog)
{
    CControlsSampleDialog dialog;
    dialog.show();
    // The layouts have to be carried out before positions are read, so the test waits until the
    // dialog is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The second child of the second range, "Konus 25.2", so the picture also shows a current row.
    dialog.m_tree->setCurrentItem(dialog.m_tree->topLevelItem(1)->child(1));

    const QPixmap picture = dialog.grab();
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    ASSERT_TRUE(picture.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/FrameworkControls.png", "PNG"));

    const QRect box(QPoint(0, 0), dialog.size());
    QList<QWidget*> controls;
    for (int id : {1100, 1101, 1, 2, 1102, 1103, 1104})
    {
        QWidget* control = Platform::FindControl(&dialog, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(control->isVisible()) << id;
        // All seven controls are direct children of the dialog, so their geometry can be compared
        // with its rectangle without conversion.
        EXPECT_TRUE(box.contains(control->geometry())) << id;
        // Drawn: more than a background in the control's part of the picture.
        const QImage part = picture.copy(control->geometry()).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                colours.insert(part.pixel(x, y));
        // An area with just a background and a plain frame has few colours; text and icons with
        // smoothed edges bring more than 3.
        EXPECT_GT(colours.size(), 3) << id;
        controls.append(control);
    }
    // Each pair is compared once, by the positions the layouts gave them.
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << Platform::GetControlId(controls[i]) << " overlaps " << Platform::GetControlId(controls[j]);
    // Every page button of the tool bar lies within it.
    for (int i = 0; i < dialog.m_toolBar->GetButtonCount(); ++i)
    {
        const QToolButton* button = dialog.m_toolBar->GetButtonWidget(i);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << i;
        // The position of a button is relative to the tool bar, so it is compared with the bar's
        // own rectangle, which starts at (0, 0).
        EXPECT_TRUE(dialog.m_toolBar->rect().contains(button->geometry())) << i;
    }
    // The tree list's texts are not cut: the longest column 0 text fits its column.
    const QFontMetrics metrics = dialog.m_tree->fontMetrics();
    // The child rows stand on the second level, so the text starts after two indentations. Added
    // to the width of the text, this has to end before the right edge of column 0, which is the
    // first column and was made 130 wide.
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("Konus 40.3")) + 2 * dialog.m_tree->indentation(),
              dialog.m_tree->GetColumn(0).rect.right());
}
