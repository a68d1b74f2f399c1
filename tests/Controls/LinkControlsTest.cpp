// The hyperlink: hand cursor while the mouse is over it, the cursor before restored when it
// leaves, and its target opened by the desktop on a click (caught here by URL handlers).
#include "HyperLink.h"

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
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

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
        MoveTo(link, QPoint(250, 50));
        EXPECT_FALSE(link->IsHovering()) << c.name;
        EXPECT_EQ(link->testAttribute(Qt::WA_SetCursor), c.ownCursor) << c.name;
        if (c.ownCursor)
        {
            EXPECT_EQ(link->cursor().shape(), Qt::IBeamCursor) << c.name;
        }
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
        catcher.opened.clear();
        link->SetTarget(c.target);
        MoveTo(link, QPoint(5, 5));
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_EQ(catcher.opened.size(), 1) << c.target.toStdString();
        EXPECT_EQ(catcher.opened[0], c.opened);
        // The click ends the hover: the capture is released and the cursor is the one before.
        EXPECT_FALSE(link->IsHovering());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor));
    }
    // The right button opens nothing.
    catcher.opened.clear();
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
    EXPECT_EQ(picture.pixel(199, 19), qRgb(212, 208, 200));
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            // The text's own colour, or nearly where it is smoothed against the background.
            const QColor c = picture.pixelColor(x, y);
            blue += c.blue() > 200 && c.red() < 130 && c.green() < 130 && c.red() == c.green();
        }
    EXPECT_GT(blue, 20);
}

#include "LinkControlsTest.moc"
