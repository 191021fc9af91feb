-- Window texts of the insert-table dialog in German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('InsertTableDlg', 'Form', NULL, NULL, 'GER', 'Tabelle einfügen', '', 1, 1),
('InsertTableDlg', 'Form', NULL, NULL, 'ENG', 'Insert Table', '', 1, 1),
('InsertTableDlg', 'Label', 'RowLabel', NULL, 'GER', 'Anzahl Zeilen:', '', 1, 1),
('InsertTableDlg', 'Label', 'RowLabel', NULL, 'ENG', 'Number of rows:', '', 1, 1),
('InsertTableDlg', 'Label', 'ColLabel', NULL, 'GER', 'Anzahl Spalten:', '', 1, 1),
('InsertTableDlg', 'Label', 'ColLabel', NULL, 'ENG', 'Number of columns:', '', 1, 1),
('InsertTableDlg', 'Label', 'TableTagLabel', NULL, 'GER', 'Attribute der Tabelle:', '', 1, 1),
('InsertTableDlg', 'Label', 'TableTagLabel', NULL, 'ENG', 'Table Tag Attributes:', '', 1, 1),
('InsertTableDlg', 'Label', 'CellTagLabel', NULL, 'GER', 'Attribute der Zellen:', '', 1, 1),
('InsertTableDlg', 'Label', 'CellTagLabel', NULL, 'ENG', 'Cell Tag Attributes:', '', 1, 1),
('InsertTableDlg', 'Label', 'CaptionLabel', NULL, 'GER', 'Überschrift:', '', 1, 1),
('InsertTableDlg', 'Label', 'CaptionLabel', NULL, 'ENG', 'Caption:', '', 1, 1),
('InsertTableDlg', 'Button', 'OkCmd', NULL, 'GER', 'OK', '', 1, 1),
('InsertTableDlg', 'Button', 'OkCmd', NULL, 'ENG', 'OK', '', 1, 1),
('InsertTableDlg', 'Button', 'CancelCmd', NULL, 'GER', 'Abbrechen', '', 1, 1),
('InsertTableDlg', 'Button', 'CancelCmd', NULL, 'ENG', 'Cancel', '', 1, 1);
