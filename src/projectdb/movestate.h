#pragma once

// The hand-over between the page tree's drop, the page-move dialog frmMove1 and the move
// engine. The tree's drag-over sets DropZielKey/DropZielText, its drop sets the others and
// MoveErfolgt = true, then shows frmMove1; afterwards it rebuilds the tree when MoveErfolgt
// is still true. MoveGeschobenId names the moved page's ID after a move that went through
// (empty otherwise), so the tree can select the moved page without looking it up by heading.

#include <QString>

extern QString DropZielKey; // key ("@" + ID) of the node under the mouse, "" when none
extern QString DropZielText; // text of that node
extern QString DragQuelleId; // ID of the dragged page
extern QString MoveQuelleId; // the same ID, read by the checks
extern QString MoveQuelleText; // heading of the dragged page
extern QString MoveZielId; // ID of the page dropped on; the dialog turns it into the target
extern QString MoveZielText; // heading of the page dropped on
extern int MoveModus; // 0 before, 1 behind, 2 under
extern bool MoveErfolgt; // false: the tree need not be rebuilt
extern QString MoveGeschobenId; // new ID of the moved page after a completed move, else ""
