-- Window texts of the search-and-replace window in German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('FormSuchenErsetzen', 'Form', NULL, NULL, 'GER', 'Suchen/Ersetzen', '', 1, 1),
('FormSuchenErsetzen', 'Form', NULL, NULL, 'ENG', 'Search/Replace', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbsuchen', NULL, 'GER', '&Suchen', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbsuchen', NULL, 'ENG', '&Find', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbersetzen', NULL, 'GER', '&Ersetzen', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbersetzen', NULL, 'ENG', '&Replace', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbschließen', NULL, 'GER', 'Sch&ließen', '', 1, 1),
('FormSuchenErsetzen', 'Button', 'cbschließen', NULL, 'ENG', '&Close', '', 1, 1);
