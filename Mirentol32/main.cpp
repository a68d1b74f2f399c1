// Mirentol, the calibration program: the program entry. The process-wide objects are built in their
// fixed order, the application runs (start-up, the main window, the exit routine), and the objects
// are destroyed in reverse; the exit routine's result is the exit code.
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "CrashReport.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // First of all: from here on a fatal signal or an uncaught exception leaves a crash report.
    InstallCrashHandler();
    QApplication application(argc, argv);
    // Questions of the program and of its plug-ins are shown as message boxes.
    CMessageBoxPromptAnswerer messageBox;
    Platform::SetDefaultPromptAnswerer(&messageBox);

    int exitCode = 0;
    {
        CProcessObjects objects;
        exitCode = RunMirentol32App(objects.App());
    }
    Platform::SetDefaultPromptAnswerer(nullptr);
    return exitCode;
}
