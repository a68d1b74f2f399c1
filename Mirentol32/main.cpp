// Mirentol, the calibration program: the program entry. The process-wide objects are built in their
// fixed order, the application runs (start-up, the main window, the exit routine), and the objects
// are destroyed in reverse; the exit routine's result is the exit code.
#include "Mirentol32App.h"
#include "ProcessObjects.h"

#include "ProgramMain.h"

int main(int argc, char** argv)
{
    return RunProgramMain(argc, argv, [] {
        CProcessObjects objects;
        return RunMirentol32App(objects.App());
    });
}
