// The hyperlink and the hover button: hand cursor over a link, the cursor before restored when the
// mouse leaves, and targets opened by the desktop (caught here by URL handlers): the hyperlink's on
// a click, the hover button's when pressed and released on the same link.
#include "HoverButton.h"
#include "HyperLink.h"

#include "HtmlTextRenderer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace
{
// Takes the addresses the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // The handlers belong to the whole process, one per scheme, so from here on an address with
    // one of these four schemes lands in Open and no browser or mail program starts. The slot is
    // given by its name as a string, so renaming Open means changing the text here too.
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // Gives the four schemes back to the desktop, so that a later test does not find this catcher
    // still installed. The list has to match the one in the constructor.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

// Sends the move straight to the widget, whatever lies under the real mouse pointer. The point is
// in the widget's coordinates and may lie outside it: a widget that holds the mouse grab gets such
// moves too, and this is how the tests let the mouse leave.
void MoveTo(QWidget* widget, const QPoint& point)
{
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}
} // namespace

TEST(HyperLink, LeavingRestoresTheCursorShownBefore)
{
    const struct
    {
        const char* name;
        // Whether the link is given a cursor before the hover starts, which decides what has to be
        // left after it.
        bool ownCursor;
    } cases[] = {{"own cursor", true}, {"no cursor of its own", false}};
    for (const auto& c : cases)
    {
        QWidget window;
        window.resize(300, 100);
        auto* link = new CHyperLink(&window);
        link->setText(QStringLiteral("www.example.com"));
        link->setGeometry(10, 10, 200, 20);
        if (c.ownCursor)
            link->setCursor(Qt::IBeamCursor);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        MoveTo(link, QPoint(5, 5));
        EXPECT_TRUE(link->IsHovering()) << c.name;
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << c.name;
        MoveTo(link, QPoint(20, 8)); // still inside: nothing changes
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << c.name;
        // The link is 200 x 20, so (250, 50) is outside. No leave event is sent; the link has to
        // end the hover from the position of the move alone.
        MoveTo(link, QPoint(250, 50));
        EXPECT_FALSE(link->IsHovering()) << c.name;
        // QWidget::setCursor sets this attribute and unsetCursor clears it. A link that had no
        // cursor has to inherit its parent's again, which putting back a plain arrow would not
        // achieve.
        EXPECT_EQ(link->testAttribute(Qt::WA_SetCursor), c.ownCursor) << c.name;
        if (c.ownCursor)
        {
            EXPECT_EQ(link->cursor().shape(), Qt::IBeamCursor) << c.name;
        }
        // A grab left behind would keep drawing the mouse input of the other widgets to the link.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.name;
    }
}

TEST(HyperLink, ClickOpensTheTargetWithTheDesktop)
{
    UrlCatcher catcher;
    QWidget window;
    auto* link = new CHyperLink(&window);
    link->setText(QStringLiteral("Tervan im Netz"));
    link->setGeometry(10, 10, 200, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const struct
    {
        QString target;
        // The address the desktop has to receive. A plain path has no scheme, so it is expected as
        // a file address, which the catcher's "file" handler takes.
        QUrl opened;
    } cases[] = {
        {QStringLiteral("https://www.example.com/produkte"),
         QUrl(QStringLiteral("https://www.example.com/produkte"))},
        {QStringLiteral("mailto:service@example.com"), QUrl(QStringLiteral("mailto:service@example.com"))},
        {QStringLiteral("/opt/mirentol/Handbuch.pdf"),
         QUrl::fromLocalFile(QStringLiteral("/opt/mirentol/Handbuch.pdf"))},
    };
    for (const auto& c : cases)
    {
        // One catcher serves all the cases, so the address of the case before has to go first.
        catcher.opened.clear();
        link->SetTarget(c.target);
        // The hover has to be under way before the click, or the checks after it would find
        // nothing that the click ended.
        MoveTo(link, QPoint(5, 5));
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Stops the test when the count is wrong, because the next line reads the first entry.
        ASSERT_EQ(catcher.opened.size(), 1) << c.target.toStdString();
        EXPECT_EQ(catcher.opened[0], c.opened);
        // The click ends the hover: the capture is released and the cursor is the one before.
        EXPECT_FALSE(link->IsHovering());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor));
    }
    // The right button opens nothing.
    catcher.opened.clear();
    // The target of the last case is still set, so an opening by mistake would reach the catcher.
    QTest::mouseClick(link, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST(HyperLink, DrawsItsTextInLinkBlueOnTheButtonFace)
{
    CHyperLink link;
    link.setText(QStringLiteral("www.example.com"));
    link.resize(200, 20);
    QPalette palette = link.palette();
    palette.setColor(QPalette::Button, QColor(212, 208, 200));
    link.setPalette(palette);
    const QImage picture = link.grab().toImage();
    // The bottom right corner of the 200 x 20 link, away from the text, shows the bare background.
    EXPECT_EQ(picture.pixel(199, 19), qRgb(212, 208, 200));
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            // The text's own colour, or nearly where it is smoothed against the background.
            const QColor c = picture.pixelColor(x, y);
            // Adds 1 for a pixel that meets all the conditions. The background (212, 208, 200)
            // meets none of them: its blue is not above 200, its red and green are not below 130,
            // and they differ from each other.
            blue += c.blue() > 200 && c.red() < 130 && c.green() < 130 && c.red() == c.green();
        }
    EXPECT_GT(blue, 20);
}

namespace
{
// A hover button with two links in one line, painted once so that it knows where they are.
struct HoverFixture
{
    HoverFixture()
    {
        window.resize(400, 120);
        button = new CHoverButton(&window);
        button->setGeometry(10, 10, 380, 60);
        button->SetText(QStringLiteral("Neue Version: <a href='https://www.example.com/a'>Hinweise</a> oder "
                                       "<a href='https://www.example.com/b'>Herunterladen</a>"));
        window.show();
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so a failure
        // is only recorded here and the test runs on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Has to come after the size and the text are set, since the places of the links follow
        // from both.
        button->grab();
    }
    // Gives the middle of the link in the button's coordinates. This is a point on the link as
    // long as it stands in one line; the rectangle around a link broken over two lines could have
    // its middle beside the text.
    QPoint Link(int index) const
    {
        return button->GetRenderer().GetLink(index).region.boundingRect().center();
    }
    void Press(const QPoint& point)
    {
        // The button learns from the move which link is under the mouse before the press arrives,
        // in the order a real mouse would deliver them.
        MoveTo(button, point);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, point);
    }
    void Release(const QPoint& point)
    {
        // The mouse is brought to the point first, so a release elsewhere than the press is a drag
        // from one place to the other.
        MoveTo(button, point);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, point);
    }

    QWidget window;
    // Owned by the window, which deletes it as its child.
    CHoverButton* button;
};
} // namespace

TEST(HoverButton, ALinkOpensOnlyWhenPressedAndReleasedOnIt)
{
    UrlCatcher catcher;
    HoverFixture f;
    // Makes sure that the two points used below really hit link 0 and link 1; otherwise the cases
    // that expect nothing to open would pass without testing anything.
    ASSERT_EQ(f.button->GetRenderer().HitTestLink(f.Link(0).x(), f.Link(0).y()), 0);
    ASSERT_EQ(f.button->GetRenderer().HitTestLink(f.Link(1).x(), f.Link(1).y()), 1);
    const QPoint text(3, f.Link(0).y()); // on the text before the first link
    const struct
    {
        const char* name;
        QPoint press;
        QPoint release;
        // The addresses expected in order; an empty list means that the release opens nothing.
        QStringList opened;
    } cases[] = {
        {"same link", f.Link(1), f.Link(1), {"https://www.example.com/b"}},
        {"other link", f.Link(0), f.Link(1), {}},
        {"off the link", f.Link(0), text, {}},
        {"pressed beside it", text, f.Link(0), {}},
        {"first link", f.Link(0), f.Link(0), {"https://www.example.com/a"}},
    };
    for (const auto& c : cases)
    {
        catcher.opened.clear();
        f.Press(c.press);
        f.Release(c.release);
        QStringList opened;
        for (const QUrl& url : catcher.opened)
            opened.append(url.toString());
        EXPECT_EQ(opened, c.opened) << c.name;
        // -1 stands for no pressed link. The press has to be forgotten also when nothing was
        // opened, or the next case would start with the old one.
        EXPECT_EQ(f.button->GetPressedLink(), -1) << c.name;
    }
}

TEST(HoverButton, HandCursorOverLinksAndNothingKeptOnceTheMouseLeaves)
{
    HoverFixture f;
    MoveTo(f.button, f.Link(1));
    EXPECT_EQ(f.button->GetHoverLink(), 1);
    EXPECT_EQ(f.button->cursor().shape(), Qt::PointingHandCursor);
    // The button holds the mouse while it is hovered, which lets it see the move that leaves it.
    EXPECT_EQ(QWidget::mouseGrabber(), f.button);
    // Still inside the button, but on the text before the first link: only the link's hover and
    // the hand cursor end.
    MoveTo(f.button, QPoint(3, f.Link(0).y()));
    EXPECT_EQ(f.button->GetHoverLink(), -1);
    EXPECT_EQ(f.button->cursor().shape(), Qt::ArrowCursor);

    // Pressed on a link, then the mouse leaves the control: the press is forgotten.
    f.Press(f.Link(0));
    EXPECT_EQ(f.button->GetPressedLink(), 0);
    // Left of the button's edge, so the whole hover ends: pressed link, hovered link, mouse grab
    // and cursor are all given up together.
    MoveTo(f.button, QPoint(-20, 5));
    EXPECT_EQ(f.button->GetPressedLink(), -1);
    EXPECT_EQ(f.button->GetHoverLink(), -1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_FALSE(f.button->testAttribute(Qt::WA_SetCursor));
}

TEST(HoverButton, BackgroundIsTransparentUntilAColourIsSet)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(palette);
    parent.resize(200, 50);
    auto* button = new CHoverButton(&parent);
    button->setGeometry(0, 0, 200, 50);
    button->SetText(QStringLiteral("<b>Hinweis</b>"));
    EXPECT_TRUE(button->IsTransparent());
    // The button covers the parent completely, so this pixel near the bottom right corner is the
    // parent's colour only if the button paints no background of its own.
    EXPECT_EQ(parent.grab().toImage().pixel(190, 45), qRgb(10, 20, 30));
    // Red and blue differ in this colour, so exchanged channels would show up as (200, 255, 255)
    // in the check below.
    button->SetBackgroundColor(RGB(255, 255, 200));
    EXPECT_FALSE(button->IsTransparent());
    EXPECT_EQ(parent.grab().toImage().pixel(190, 45), qRgb(255, 255, 200));
    // Transparency has to come back after a colour was set, not just be the state at the start.
    button->SetTransparent();
    EXPECT_EQ(parent.grab().toImage().pixel(190, 45), qRgb(10, 20, 30));
}

#include "LinkControlsTest.moc"
