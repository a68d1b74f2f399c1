// The windows that a transmitter run opens, on an X server under a window manager (openbox), as an
// operator sees them: the operator's window runs modally, as the calibration program's main window
// does, and the progress window of a read stands above it, in front of every other window of the
// server, with a cancel button that a click of the pointer reaches. Elsewhere (the offscreen
// platform) the test has nothing to look at and is skipped.
#include "ExtensionTestSupport.h"

#include "HartErrorDialog.h"
#include "ProgressDialog.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace ExtensionTest;

namespace
{
// A connection of its own to the X server of the test, reading what the window manager says.
class XServer
{
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XServer() { xcb_disconnect(m_connection); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool IsOpen() const { return m_root != 0; }

    // True while a window manager that follows the desktop conventions runs.
    bool HasWindowManager() { return !Windows("_NET_SUPPORTING_WM_CHECK").empty(); }

    // The windows the window manager manages, bottom-most first.
    std::vector<uint32_t> StackingOrder() { return Windows("_NET_CLIENT_LIST_STACKING"); }

    // Where a point of a window is on the screen, as the server has it now (the window manager may
    // have moved the window after the program last heard of its place).
    QPoint ToScreen(uint32_t window, const QPoint& at)
    {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, window, m_root, static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y())),
            nullptr);
        if (!reply)
            return QPoint(-1, -1);
        const QPoint onScreen(reply->dst_x, reply->dst_y);
        free(reply);
        return onScreen;
    }

    // A click of the first pointer button at that place of the screen, as a hand would make it.
    void Click(const QPoint& at)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<int16_t>(at.x()),
                            static_cast<int16_t>(at.y()), 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    std::vector<uint32_t> Windows(const char* property)
    {
        std::vector<uint32_t> windows;
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(strlen(property)), property), nullptr);
        if (!atom)
            return windows;
        if (atom->atom != XCB_ATOM_NONE)
            if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    m_connection, xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr))
            {
                const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                windows.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
                free(reply);
            }
        free(atom);
        return windows;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
    {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return condition();
}

template <typename Window>
Window* OpenTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}
} // namespace

class WindowStacking : public ModuleFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server (platform " << QGuiApplication::platformName().toStdString() << ")";
        ASSERT_TRUE(m_x.IsOpen());
        if (!m_x.HasWindowManager())
        {
            m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            ASSERT_TRUE(m_manager.waitForStarted(5000)) << "openbox is missing (scripts/deps/extension.txt)";
            ASSERT_TRUE(WaitFor([this] { return m_x.HasWindowManager(); }, 10000)) << "openbox did not start";
        }
        ModuleFixture::SetUp();
    }

    void TearDown() override
    {
        ModuleFixture::TearDown();
        if (m_manager.state() != QProcess::NotRunning)
        {
            m_manager.terminate();
            if (!m_manager.waitForFinished(5000))
                m_manager.kill();
            m_manager.waitForFinished(5000);
        }
    }

    XServer m_x;
    QProcess m_manager;
};

TEST_F(WindowStacking, AReadsProgressStandsAboveTheModalWindowItReportsForAndItsCancelIsClickable)
{
    CreateModule(3);
    // The operator may cancel a run.
    port->m_cancelUsers = host->m_data.m_UserName;
    // The operator's window: modal, as the program's main window runs, with the pages in it.
    QDialog window;
    window.setWindowTitle(QStringLiteral("Operator"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(host.get());
    window.resize(800, 600);

    bool checked = false;
    bool onTop = false;
    bool cancelled = false;
    QString stacking;
    QStringList errorWindows;
    // Looks while the read runs (the progress window pumps the events of the program).
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        svProgressDialog* progress = OpenTopLevel<svProgressDialog>();
        if (checked || !progress)
            return;
        checked = true;
        // The window manager has taken the new window once it lists it.
        const uint32_t id = static_cast<uint32_t>(progress->winId());
        QElapsedTimer clock;
        clock.start();
        std::vector<uint32_t> order;
        do
        {
            order = m_x.StackingOrder();
            if (!order.empty() && order.back() == id)
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < 5000);
        onTop = !order.empty() && order.back() == id;
        for (uint32_t w : order)
            stacking += QString::number(w, 16) + (w == id ? QStringLiteral("(progress) ")
                                                          : w == static_cast<uint32_t>(window.winId()) ? QStringLiteral("(operator) ")
                                                                                : QStringLiteral(" "));
        // The hand clicks the cancel button where the screen shows it.
        auto* cancel = progress->findChild<QAbstractButton*>();
        ASSERT_TRUE(cancel && cancel->isVisible());
        // It is clicked once it is on the screen and the window manager has put it in its place.
        const QPoint inWindow = cancel->mapTo(progress, cancel->rect().center());
        QPoint at = m_x.ToScreen(id, inWindow);
        int sameFor = 0;
        WaitFor(
            [&] {
                const QPoint now = m_x.ToScreen(id, inWindow);
                sameFor = now == at ? sameFor + 1 : 0;
                at = now;
                return progress->windowHandle()->isExposed() && sameFor >= 5;
            },
            5000);
        m_x.Click(at);
        // The click arrives with the events the next updates pump.
        clock.restart();
        while (!progress->IsCancelled() && clock.elapsed() < 5000)
            progress->SetText(QString(), 1);
        cancelled = progress->IsCancelled() != 0;
    });
    // The note that the read was cancelled (no error window: nothing failed): above the operator's
    // window too; closed at once.
    QTimer errors;
    errors.setInterval(50);
    QObject::connect(&errors, &QTimer::timeout, [&] {
        if (auto* failures = OpenTopLevel<CHartErrorDialog>())
        {
            errorWindows << QStringLiteral("error window");
            failures->reject();
        }
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (!dialog || !dialog->isVisible() || dialog == &window || qobject_cast<svProgressDialog*>(dialog))
                continue;
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            if (std::none_of(labels.begin(), labels.end(), [](const QLabel* l) {
                    return l->text().startsWith(QLatin1String("The read was cancelled."));
                }))
                continue;
            const uint32_t id = static_cast<uint32_t>(dialog->winId());
            WaitFor([&] { return !m_x.StackingOrder().empty() && m_x.StackingOrder().back() == id; }, 5000);
            errorWindows << (m_x.StackingOrder().back() == id ? QStringLiteral("on top") : QStringLiteral("hidden"));
            dialog->reject();
        }
    });
    // The boxes are windows, as on a bench.
    Platform::CPromptAnswerer* testAnswerer = Platform::InstallPromptAnswerer(nullptr);
    CMessageBoxPromptAnswerer boxes;
    Platform::CPromptAnswerer* before = Platform::SetDefaultPromptAnswerer(&boxes);
    BOOL read = TRUE;
    QTimer::singleShot(0, &window, [&] {
        // The window manager has shown the operator's window.
        WaitFor([&] { return !m_x.StackingOrder().empty() && m_x.StackingOrder().back() == static_cast<uint32_t>(window.winId()); }, 5000);
        look.start();
        errors.start();
        read = module->ReadAll(module->GetDevicePage());
        look.stop();
        errors.stop();
        window.accept();
    });
    window.exec();
    Platform::SetDefaultPromptAnswerer(before);
    Platform::InstallPromptAnswerer(testAnswerer);
    layout->removeWidget(host.get());
    host->setParent(nullptr);

    ASSERT_TRUE(checked) << "no progress window during the read";
    EXPECT_TRUE(onTop) << "stacking, bottom first: " << stacking.toStdString();
    EXPECT_TRUE(cancelled) << "the click did not reach the cancel button";
    EXPECT_FALSE(read) << "the cancelled read is no success";
    EXPECT_EQ(errorWindows, QStringList{QStringLiteral("on top")});
}
