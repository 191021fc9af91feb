-- Main window: the Page and Net menus and the publishing buttons of the page toolbar.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Menu', 'Seite', NULL, 'GER', '&Seite', '', 1, 1),
('Mainform', 'Menu', 'Seite', NULL, 'ENG', '&Page', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '0', 'GER', 'neue Seite', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '0', 'ENG', 'New page', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '1', 'GER', 'Seite löschen', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '1', 'ENG', 'Delete page', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '2', 'GER', 'Seitenvorschau', '', 1, 1),
('Mainform', 'Menu', 'SeiteSub', '2', 'ENG', 'Page preview', '', 1, 1),
('Mainform', 'Menu', 'Net', NULL, 'GER', '&Netz', '', 1, 1),
('Mainform', 'Menu', 'Net', NULL, 'ENG', '&Net', '', 1, 1),
('Mainform', 'Menu', 'NetSub', '0', 'GER', 'Seiten ins Internet stellen ...', '', 1, 1),
('Mainform', 'Menu', 'NetSub', '0', 'ENG', 'Move pages to the Internet ...', '', 1, 1),
('Mainform', 'Toolbar', 'Toolbar2', '4', 'GER', 'ins Internet', 'HTML erstellen und exportieren', 1, 1),
('Mainform', 'Toolbar', 'Toolbar2', '4', 'ENG', 'to the Internet', 'Create and export the HTML', 1, 1),
('Mainform', 'Toolbar', 'Toolbar2', '5', 'GER', '', 'Seitenvorschau', 1, 1),
('Mainform', 'Toolbar', 'Toolbar2', '5', 'ENG', '', 'Page preview', 1, 1);
