#pragma once

class QWidget;

// Applies the captions, tooltips and enabled/visible states of the rows of tbl_Language
// for the window (by its objectName) in the language AktSprache. Controls are found by
// objectName without letter case; a control array is the set of objects sharing a name,
// told apart by their dynamic property "index". Failures are reported inside.
void Setlanguage(QWidget *frm);

// Setlanguage for a window that is open already (after Extras ▸ Sprache): its captions and
// tooltips change, every control keeps the enabled and visible state the window gave it.
void retranslate(QWidget *frm);
