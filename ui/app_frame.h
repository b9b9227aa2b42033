#pragma once

// Starts the program: the application object and its title, the main
// window, then the About box; runs the message loop until the main window
// closes. Always gives exit code 0; an error that escapes start-up is shown
// in the standard error box first.
int RunApplication(int& argc, char** argv);
