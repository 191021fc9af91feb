#pragma once

class QWidget;

// F1 anywhere in the window (also while a child such as an editor has the focus) opens the
// window's own help page: ShowHelp with the window's objectName.
void installHelpKey(QWidget *window);

// Escape anywhere in the window (also while a child that takes keys has the focus) closes it,
// as it closes every dialog.
void installCloseKey(QWidget *window);

// Tab and Shift+Tab in view (also in its children, such as a web view's own focus widget)
// move the focus on in view's window instead of through the view's content, where an
// editable page would keep it.
void installTabLeavesView(QWidget *view);

// F1 in a dialog without an F1 key of its own (an input box, a message box, a file or colour
// dialog) opens the page of the window it was opened over: the area page (ShowHelp with an
// empty name) over the main window "Mainform", else that window's own page. Installed once
// on the application; later calls change nothing.
void installDialogHelpKey();
