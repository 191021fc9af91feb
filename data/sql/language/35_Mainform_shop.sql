-- Window texts of the main window's shop item and auction buttons in German and English.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('Mainform', 'Menu', 'mnuShop', NULL, 'GER', 'Shop ...', '', 1, 1),
('Mainform', 'Menu', 'mnuShop', NULL, 'ENG', 'Shop ...', '', 1, 1),
('Mainform', 'Button', 'cbEbayHTMLkopieren', NULL, 'GER', 'HTML kopieren', 'kopiert den HTML-Text der exportierten Seite für eine Auktion in die Zwischenablage', 1, 1),
('Mainform', 'Button', 'cbEbayHTMLkopieren', NULL, 'ENG', 'Copy HTML', 'copies the HTML of the exported page for an auction to the clipboard', 1, 1),
('Mainform', 'Button', 'cbebaykategorien', NULL, 'GER', 'Ebay Kategorien', 'zeigt die Kategorien des Auktionshauses im Browser', 1, 1),
('Mainform', 'Button', 'cbebaykategorien', NULL, 'ENG', 'Ebay categories', 'shows the categories of the auction site in the browser', 1, 1),
('Mainform', 'Button', 'CbEbayMetatag', NULL, 'GER', 'Meta-Tag erstellen', 'leitet die Seite auf den Auktionsartikel weiter', 1, 1),
('Mainform', 'Button', 'CbEbayMetatag', NULL, 'ENG', 'Create meta tag', 'forwards the page to the auction item', 1, 1);
