// Dastrope, the selection program: the program entry. The process-wide objects are built in their
// fixed order, the application runs (start-up, the main dialog, the exit routine), and the objects
// are destroyed in reverse.
#include "DastropeApp.h"
#include "DastropeObjects.h"

#include "ProgramMain.h"

int main(int argc, char** argv)
{
    return RunProgramMain(argc, argv, [] {
        CDastropeObjects objects;
        return RunDastropeApp(objects.App());
    });
}
