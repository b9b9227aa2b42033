#pragma once

#include <QString>

// The user guide installed with the program (an HTML page), for an
// executable at `executablePath`: first in the data folder that belongs to
// the executable's own folder (bin/../share/mirvex/help, which a build tree
// has too), then in the system's data folders. Empty when there is none.
QString InstalledUserGuide(const QString& executablePath);
