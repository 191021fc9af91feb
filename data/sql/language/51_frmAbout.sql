-- Window texts of the about box and of the Help menu "?" that opens it, in German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('frmAbout', 'Form', NULL, NULL, 'GER', 'Info zu Galvora', '', 1, 1),
('frmAbout', 'Form', NULL, NULL, 'ENG', 'About Galvora', '', 1, 1),
('frmAbout', 'Label', 'lblVersion', NULL, 'GER', 'Version:', '', 1, 1),
('frmAbout', 'Label', 'lblVersion', NULL, 'ENG', 'Version:', '', 1, 1),
('frmAbout', 'Button', 'cmdOK', NULL, 'GER', 'OK', '', 1, 1),
('frmAbout', 'Button', 'cmdOK', NULL, 'ENG', 'OK', '', 1, 1),
('frmAbout', 'Button', 'cmdSysInfo', NULL, 'GER', '&Systeminfo...', '', 1, 1),
('frmAbout', 'Button', 'cmdSysInfo', NULL, 'ENG', '&System Info...', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '0', 'GER', '&Hilfe', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '0', 'ENG', '&Help', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '3', 'GER', 'Assistent', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '3', 'ENG', 'Wizard', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '4', 'GER', 'Über Galvora...', '', 1, 1),
('Mainform', 'Menu', 'HelpSub1', '4', 'ENG', 'About Galvora...', '', 1, 1);
