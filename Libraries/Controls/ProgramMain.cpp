#include "ProgramMain.h"

#include "CrashReport.h"
#include "Prompt.h"
#include "XMessageBox.h"

#include <QApplication>

int RunProgramMain(int& argc, char** argv, const std::function<int()>& run)
{
    InstallCrashHandler();
    QApplication application(argc, argv);
    CMessageBoxPromptAnswerer messageBox;
    Platform::SetDefaultPromptAnswerer(&messageBox);
    const int exitCode = run();
    Platform::SetDefaultPromptAnswerer(nullptr);
    return exitCode;
}
