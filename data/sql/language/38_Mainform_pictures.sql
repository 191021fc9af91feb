-- Main window: the picture import's and the thumbnail table's buttons of the pictures toolbar, German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Toolbar', 'Toolbar3', '2', 'GER', 'pro Bild eine Seite', 'für mehrere Bilder je eine Seite erzeugen', 1, 1),
('Mainform', 'Toolbar', 'Toolbar3', '2', 'ENG', 'One page per picture', 'Create one page for each of several pictures', 1, 1),
('Mainform', 'Toolbar', 'Toolbar3', '3', 'GER', 'mehrere Bilder', 'mehrere Bilder auf dieser Seite einfügen', 1, 1),
('Mainform', 'Toolbar', 'Toolbar3', '3', 'ENG', 'Several pictures', 'Insert several pictures on this page', 1, 1),
('Mainform', 'Toolbar', 'Toolbar3', '4', 'GER', 'Vorschaubilder', 'Vorschaubilder der Unterseiten', 1, 1),
('Mainform', 'Toolbar', 'Toolbar3', '4', 'ENG', 'Thumbnails', 'Thumbnails of the sub-pages', 1, 1);
