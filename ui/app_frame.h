#pragma once

// Starts the program: the application object and its title, the main
// window, then the About box; runs the message loop until the main window
// closes. Gives exit code 0; an error that escapes start-up is shown in the
// standard error box first. Where no display can be opened, it ends at once
// with a message on standard error and exit code 1.
int RunApplication(int& argc, char** argv);
