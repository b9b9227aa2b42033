// mirvex: the window of the compare-and-synchronise tool.

#include "app_frame.h"
#include "file_system.h"

int main(int argc, char** argv) {
    // A request from the system to stop never leaves a copy's temporary file.
    mirvex::platform::EndCleanlyOnStopRequests();
    return RunApplication(argc, argv);
}
