#pragma once

class QApplication;

// The program's start: splash window, language database, main window (which opens the last
// project), splash hidden; then the event loop until the main window closes.
int runGalvora(QApplication &app);
