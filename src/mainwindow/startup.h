#pragma once

#include <memory>

class Mainform;
class QApplication;

// The program's start: splash window, language database, main window (which opens the last
// project), splash hidden; then the event loop until the main window closes.
int runGalvora(QApplication &app);

// The event loop of a loaded main window, until the window's unload ends the program (even
// from inside a nested loop). The window is taken down after the loop has ended, never from
// inside it: a handler of the window may be waiting for the editor (a nested loop) when the
// window closes, and finds the window whole when it goes on.
int runMainform(QApplication &app, std::unique_ptr<Mainform> window);
