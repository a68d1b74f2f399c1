// The main window in a program folder of its own: the process-wide objects of the program, a
// command line, and the window created modeless so that a test can drive it. Questions are
// answered by a recording answerer; a probe on the pages records the page messages they receive and
// refuses the ones a test names.
#pragma once

#include "ShellFixture.h"

#include "Mirentol32Dlg.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class CProcessObjects;

// Texts in the failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace MainWindowTest
{
// What pages received: "<dialog id> <message>" with the message's name without "DIALOG_".
class PageProbe : public QObject
{
public:
    void Watch(CDialogPage* page);
    bool eventFilter(QObject* object, QEvent* event) override;

    QStringList received;
    // Pages (by dialog id) that answer leave or enter with 1.
    QSet<int> refuseLeave;
    QSet<int> refuseEnter;
};
} // namespace MainWindowTest

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window with this command line in this language (its initialisation runs).
    void CreateWindow(const QString& commandLine = QString(), const QString& language = QStringLiteral("de"));
    // Runs the event loop until nothing is pending.
    static void Settle();
    // The captions of the menu bar's top-level popups.
    QStringList MenuTitles() const;
    // Runs the application's exit routine (temporary files go).
    void ExitProgram();
    // The texts of the questions asked so far.
    QStringList AskedTexts() const;

    CMirentol32App& App();
    // A calibration document file in the program folder with these order and position numbers.
    QString WriteDocument(const QString& name, const QString& vkNo, int positionNo);

    std::unique_ptr<ShellTest::ShellFolder> m_folder;
    ShellTest::RecordingAnswerer m_answerer;
    std::unique_ptr<Platform::CPromptAnswererScope> m_answererScope;
    std::unique_ptr<CProcessObjects> m_objects;
    std::unique_ptr<CMirentol32Dlg> m_dlg;
    MainWindowTest::PageProbe m_probe;
};
