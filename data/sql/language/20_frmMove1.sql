-- Window texts of the page-move dialog frmMove1.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('frmMove1', 'Form', NULL, NULL, 'GER', 'Seite(n) verschieben', NULL, 1, 1),
('frmMove1', 'Frame', 'fraMove', NULL, 'GER', 'Seite', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '0', 'GER', 'verschieben vor die Seite (gleiche Ebene)', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '1', 'GER', 'verschieben hinter die Seite (gleiche Ebene)', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '2', 'GER', 'unterordnen unter die Seite (neue Ebene auf- machen, bei Knoten, neu an letzter Position)', NULL, 1, 1),
('frmMove1', 'Button', 'btnMove', NULL, 'GER', '&Verschieben', NULL, 1, 1),
('frmMove1', 'Button', 'btnCancel', NULL, 'GER', '&Abbrechen', NULL, 1, 1),
('frmMove1', 'Form', NULL, NULL, 'ENG', 'Move page(s)', NULL, 1, 1),
('frmMove1', 'Frame', 'fraMove', NULL, 'ENG', 'Page', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '0', 'ENG', 'move before the page (same level)', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '1', 'ENG', 'move behind the page (same level)', NULL, 1, 1),
('frmMove1', 'OptionButton', 'optMove', '2', 'ENG', 'put under the page (opens a new level; with existing sub-pages, at the last position)', NULL, 1, 1),
('frmMove1', 'Button', 'btnMove', NULL, 'ENG', '&Move', NULL, 1, 1),
('frmMove1', 'Button', 'btnCancel', NULL, 'ENG', '&Cancel', NULL, 1, 1);
