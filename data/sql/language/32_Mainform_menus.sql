-- Window texts of the main window's menu bar in German and English (the menus' own items
-- come with the files of the parts that fill them).
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Menu', 'Edit', NULL, 'GER', '&Bearbeiten', '', 1, 1),
('Mainform', 'Menu', 'Edit', NULL, 'ENG', '&Edit', '', 1, 1),
('Mainform', 'Menu', 'View', NULL, 'GER', '&Ansicht', '', 1, 1),
('Mainform', 'Menu', 'View', NULL, 'ENG', '&View', '', 1, 1),
('Mainform', 'Menu', 'vok', NULL, 'GER', 'B&ilder', '', 1, 1),
('Mainform', 'Menu', 'vok', NULL, 'ENG', 'Pi&ctures', '', 1, 1),
('Mainform', 'Menu', 'Insert1', NULL, 'GER', '&Einfügen', '', 1, 1),
('Mainform', 'Menu', 'Insert1', NULL, 'ENG', '&Insert', '', 1, 1),
('Mainform', 'Menu', 'Format', NULL, 'GER', 'F&ormat', '', 1, 1),
('Mainform', 'Menu', 'Format', NULL, 'ENG', 'F&ormat', '', 1, 1),
('Mainform', 'Menu', 'Table', NULL, 'GER', '&Tabelle', '', 1, 1),
('Mainform', 'Menu', 'Table', NULL, 'ENG', 'T&able', '', 1, 1),
('Mainform', 'Menu', 'D2D_xxxx', NULL, 'GER', '&2D', '', 1, 0),
('Mainform', 'Menu', 'D2D_xxxx', NULL, 'ENG', '&2D', '', 1, 0),
('Mainform', 'Menu', 'Help1', NULL, 'GER', '?', '', 1, 1),
('Mainform', 'Menu', 'Help1', NULL, 'ENG', '?', '', 1, 1);
