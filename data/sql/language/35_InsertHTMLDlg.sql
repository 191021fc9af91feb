-- Window texts of the insert-HTML dialog in German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('InsertHTMLDlg', 'Form', NULL, NULL, 'GER', 'HTML einfügen', '', 1, 1),
('InsertHTMLDlg', 'Form', NULL, NULL, 'ENG', 'Insert HTML', '', 1, 1),
('InsertHTMLDlg', 'Label', 'Label1', NULL, 'GER', 'HTML-Quelltext:', '', 1, 1),
('InsertHTMLDlg', 'Label', 'Label1', NULL, 'ENG', 'HTML source:', '', 1, 1),
('InsertHTMLDlg', 'TextBox', 'HTMLText', NULL, 'GER', '<B> hier etwas <I>HTML</I></B>', '', 1, 1),
('InsertHTMLDlg', 'TextBox', 'HTMLText', NULL, 'ENG', '<B> here''s some <I>HTML</I></B>', '', 1, 1),
('InsertHTMLDlg', 'Button', 'CmdOK', NULL, 'GER', 'OK', '', 1, 1),
('InsertHTMLDlg', 'Button', 'CmdOK', NULL, 'ENG', 'OK', '', 1, 1),
('InsertHTMLDlg', 'Button', 'CmdCancel', NULL, 'GER', 'Abbrechen', '', 1, 1),
('InsertHTMLDlg', 'Button', 'CmdCancel', NULL, 'ENG', 'Cancel', '', 1, 1);
