-- The main window's thumbnail and shadow commands: menu items and messages, German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Menu', 'voksub', '3', 'GER', 'Vorschaubilder der Unterseiten', '', 1, 1),
('Mainform', 'Menu', 'voksub', '3', 'ENG', 'Thumbnails of the sub-pages', '', 1, 1),
('Mainform', 'Menu', 'voksub', '4', 'GER', 'alle Vorschaubilder aktualisieren', '', 1, 1),
('Mainform', 'Menu', 'voksub', '4', 'ENG', 'Refresh all thumbnails', '', 1, 1),
('Mainform', 'Menu', 'mnuvokSchatten', NULL, 'GER', 'erzeuge Schatten für Bilder der Seite', '', 1, 1),
('Mainform', 'Menu', 'mnuvokSchatten', NULL, 'ENG', 'Add shadows to the pictures of the page', '', 1, 1);

INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(360, 'GER', 1, 'Im Kopfbereich gibt es keine Vorschaubilder der Unterseiten.', 'Bitte wählen Sie zuerst eine Seite im Baum.', '', 'Vorschaubilder', '64'),
(360, 'ENG', 1, 'The header has no thumbnails of sub-pages.', 'Please choose a page in the tree first.', '', 'Thumbnails', '64'),
(361, 'GER', 1, 'Die Größe der Vorschaubilder ist keine ganze Zahl von 1 bis 32767:', '', 'Bitte korrigieren Sie sie auf der Lasche "Sonstiges".', 'Vorschaubilder', '48'),
(361, 'ENG', 1, 'The thumbnail size is no whole number from 1 to 32767:', '', 'Please correct it on the tab "Other".', 'Thumbnails', '48'),
(362, 'GER', 1, 'Nicht alles ist gelungen:', '', '', 'Bilder', '48'),
(362, 'ENG', 1, 'Not everything succeeded:', '', '', 'Pictures', '48');
