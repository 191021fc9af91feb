-- The main window's hidden Test item of the Help menu (it stays hidden in both languages).
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Menu', 'mnuTest', NULL, 'GER', 'Test', '', 1, 0),
('Mainform', 'Menu', 'mnuTest', NULL, 'ENG', 'Test', '', 1, 0);
