#pragma once

class QWidget;

// F1 anywhere in the window (also while a child such as an editor has the focus) opens the
// window's own help page: ShowHelp with the window's objectName.
void installHelpKey(QWidget *window);
