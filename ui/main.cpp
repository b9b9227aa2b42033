// mirvex: the window of the compare-and-synchronise tool.

#include "app_frame.h"
#include "file_system.h"

int main(int argc, char** argv) {
    // Ending the program by a signal never leaves a copy's temporary file.
    mirvex::platform::EndCleanlyOnSignals(true);
    return RunApplication(argc, argv);
}
