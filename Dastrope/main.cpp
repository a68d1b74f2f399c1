// Dastrope, the selection program: the program entry. The crash handler comes first; then the
// process-wide objects are built in their fixed order, the application runs (start-up, the main
// dialog, the exit routine), and the objects are destroyed in reverse.
#include "DastropeApp.h"
#include "DastropeObjects.h"

#include "CrashReport.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    InstallCrashHandler();
    QApplication application(argc, argv);
    CMessageBoxPromptAnswerer messageBox;
    Platform::SetDefaultPromptAnswerer(&messageBox);

    int exitCode = 0;
    {
        CDastropeObjects objects;
        exitCode = RunDastropeApp(objects.App());
    }
    Platform::SetDefaultPromptAnswerer(nullptr);
    return exitCode;
}
