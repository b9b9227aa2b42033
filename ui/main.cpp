// mirvex: the window of the compare-and-synchronise tool.

#include "app_frame.h"

int main(int argc, char** argv) {
    return RunApplication(argc, argv);
}
