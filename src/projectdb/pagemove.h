#pragma once

// Moving a page with its subtree: the checks of the page-move dialog frmMove1 and the move
// engine. The dialog's window (projectdb_widgets) only shows this logic.
//
// Modes: 0 before the page dropped on, 1 behind it, 2 under it (as its last child). Mode 0
// is turned into "behind the previous position" by the dialog, so the engine sees a target
// t and puts the moved page directly behind t on t's level (t may be a position 00, "before
// the first child", or "00", "before the first top-level page").

#include <QString>

// The place the engine puts the page behind: t for modes 0 and 1; for mode 2 the last child
// of t, or t's position 00 when t has no children (for the home page: the last top-level
// page, or "00"). "" when the question failed.
QString effectiveMoveTarget(const QString& t, int mode);

// The number of pages the destination level holds after the move (the moved page counted
// once), from MoveQuelleId, MoveZielId and MoveModus; -1 after a failure (reported).
int PruefeMaxAnzahlEintraege();
// The level the deepest moved page reaches (top-level pages are level 1), from MoveQuelleId,
// MoveZielId and MoveModus; -1 after a failure (reported).
int PruefeUeberschreitungDerEbenen();

// Moves page s (with its subtree) behind t in one transaction. False when nothing was
// changed because of a refusal or failure (reported: message 39 for a limit, 42 and 1 for a
// failure). newId receives the moved page's ID afterwards ("" when there was no page s).
bool MovePage(const QString& s, const QString& t, int mode, QString* newId = nullptr);

// The dialog's logic over the move globals (movestate.h).
class MoveDialogLogic {
public:
    enum class Result {
        Moved, // the move ran (MoveErfolgt stays true)
        MoveFailed, // the move ran into a failure and changed nothing (MoveErfolgt stays true)
        Refused, // message 39 or 40, MoveErfolgt false; the dialog closes
        StayOpen, // message 41: the target became "00"; the dialog stays open
    };

    // Form_Load: remembers the page dropped on (MoveZielId) and selects "behind".
    void Form_Load();
    // Option 0 before, 1 behind, 2 under: sets MoveModus and the target (MoveZielId).
    void optMove_Click(int index);
    // Runs the checks and, when they pass, the move.
    Result btnMove_Click();
    // MoveErfolgt := false; the tree's drop highlight returns to its selection.
    void btnCancel_Click();

    // The target ID the dialog shows in the Tag of lblMove(1).
    QString targetId() const;
    QString dropTargetId() const { return m_dropTarget; }

private:
    QString m_dropTarget; // d: the page dropped on
};
