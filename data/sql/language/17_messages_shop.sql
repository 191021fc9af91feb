-- Numbered messages of the shop window and the auction helpers. The messages that get a
-- detail at "R" keep their second sentence in MsgPrompt3, so that the detail, glued to the
-- empty MsgPrompt2, stands between the two sentences with a blank on either side.
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(390, 'GER', 1, 'Die Shop-ID kann nicht verwendet werden.', '', 'Sie besteht aus 1 bis 15 Ziffern und beginnt nicht mit 0.', 'Shop', '48'),
(390, 'ENG', 1, 'The shop ID cannot be used.', '', 'It consists of 1 to 15 digits and does not begin with 0.', 'Shop', '48'),
(391, 'GER', 1, 'Der Dateiname der Warenkorbseite kann nicht verwendet werden.', '', 'Geben Sie einen Dateinamen ohne Verzeichnis und ohne ":" an.', 'Shop', '48'),
(391, 'ENG', 1, 'The file name of the basket page cannot be used.', '', 'Enter a file name without a folder and without ":".', 'Shop', '48'),
(392, 'GER', 1, 'Der Artikel steht schon auf dieser Seite.', '', 'Ein Artikel kann nur einmal je Seite bestellt werden.', 'Shop', '48'),
(392, 'ENG', 1, 'The article is on this page already.', '', 'An article can be ordered only once per page.', 'Shop', '48'),
(393, 'GER', 1, 'Im Kopfbereich können keine Artikel eingefügt werden.', 'Bitte wählen Sie zuerst eine Seite im Baum.', '', 'Shop', '64'),
(393, 'ENG', 1, 'Articles cannot be inserted into the header.', 'Please choose a page in the tree first.', '', 'Shop', '64'),
(394, 'GER', 1, 'Der Artikel wurde geändert.', 'Sollen die Änderungen gespeichert werden?', '', 'Shop', '35'),
(394, 'ENG', 1, 'The article was changed.', 'Do you want to save the changes?', '', 'Shop', '35'),
(395, 'GER', 1, 'Es ist kein Artikel gewählt.', 'Bitte wählen oder erfassen Sie zuerst einen Artikel.', '', 'Shop', '64'),
(395, 'ENG', 1, 'No article is chosen.', 'Please choose or enter an article first.', '', 'Shop', '64'),
(396, 'GER', 1, 'Die Ebay-Artikelnummer besteht nur aus Ziffern.', '', 'Die Seite wurde nicht geändert.', 'Auktion', '48'),
(396, 'ENG', 1, 'The Ebay item number consists of digits only.', '', 'The page was not changed.', 'Auction', '48'),
(397, 'GER', 1, 'Das Feld "Script / Metatags" enthält schon Text.', 'Soll er durch die Weiterleitung ersetzt werden?', '', 'Auktion', '292'),
(397, 'ENG', 1, 'The box "Script / Metatags" holds text already.', 'Do you want to replace it by the redirect?', '', 'Auction', '292'),
(398, 'GER', 1, 'In der exportierten Seite wurde kein Inhalt gefunden.', 'Die Zwischenablage wurde nicht geändert.', '', 'Auktion', '48'),
(398, 'ENG', 1, 'No content was found in the exported page.', 'The clipboard was not changed.', '', 'Auction', '48'),
(399, 'GER', 1, 'Die Warenkorbseite ist keine Seite dieser Website.', '', 'Die Bestellknöpfe führen ins Leere, bis eine Seite diesen Dateinamen trägt.', 'Shop', '48'),
(399, 'ENG', 1, 'The basket page is no page of this site.', '', 'The order buttons lead nowhere until a page has this file name.', 'Shop', '48');
