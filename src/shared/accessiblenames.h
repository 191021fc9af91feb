#pragma once

class QString;
class QWidget;

// The names a screen reader reads for a window's controls: every text box, list, tree, combo
// box and button has one, in the interface language.
//
// nameControls: a label that stands before a control in the window's layouts (the label of a
// form row, the cell before it in a grid row, the item before it in a row or column) and has no
// buddy yet becomes that control's buddy, so the control is named by the caption the user sees,
// and follows it when the window is translated. A control without such a label is named by the
// check or option button before it, or by the push button after it (a search box by "Suchen");
// a button that shows only a picture or a glyph ("...") is named by its tooltip;
// text boxes and buttons that a caption would name alike are told apart by their frames'
// captions ("Zelle: bgcolor", "Zelle: übernehmen"). Controls named by none of these take the name given with setControlName in the
// interface language. Setlanguage and retranslate call it, so the
// names follow every change of the language; a window calls it itself for controls it makes later.
void nameControls(QWidget *window);

// Makes screen readers hear the names nameControls gives: a combo box by its name (not by the
// entry it shows), a toolbar by its title as translated, and a window made of a plain widget
// as a window. nameControls installs it
// too; the program installs it at start, before any window is read.
void installAccessibleNames();

// The name of a control that no label names (a tree, a list under a tab, a button that shows only
// a picture), in both interface languages; applied now and on each nameControls. With owner,
// a part of another control (the arrows of a spin button) is named after it too ("Radius: Wert
// erhöhen"), once nameControls has named the owner.
void setControlName(QWidget *control, const QString &german, const QString &english, QWidget *owner = nullptr);
