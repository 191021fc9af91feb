-- Numbered messages of the page editor's commands, menus and dialogs.
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(330, 'GER', 1, 'Der HTML-Editor hat nicht geantwortet.', 'Die Seite bleibt, wie sie ist; es wurde nichts gespeichert.', 'Bitte versuchen Sie es gleich noch einmal.', 'HTML-Editor', '48'),
(330, 'ENG', 1, 'The HTML editor did not answer.', 'The page stays as it is; nothing was saved.', 'Please try again in a moment.', 'HTML editor', '48');
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(331, 'GER', 1, 'Die Attribute würden die Tabelle zerstören.', 'Bitte verwenden Sie weder < noch > und schließen Sie jedes Anführungszeichen.', '', 'Tabelle einfügen', '48'),
(331, 'ENG', 1, 'These attributes would break the table.', 'Please use neither < nor > and close every quotation mark.', '', 'Insert table', '48'),
(332, 'GER', 1, 'Die HTML-Datei konnte nicht geöffnet werden.', 'Der Editor bleibt, wie er war.', '', 'HTML-Dokument', '16'),
(332, 'ENG', 1, 'The HTML file could not be opened.', 'The editor stays as it was.', '', 'HTML document', '16');
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(337, 'GER', 1, 'Diese Seite verschachtelt ihre Elemente tiefer als 4096 Ebenen und kann nicht im Editor gezeigt werden.', 'Die gespeicherte Seite bleibt, wie sie ist.', '', 'HTML-Editor', '48'),
(337, 'ENG', 1, 'This page nests its elements deeper than 4096 levels and cannot be shown in the editor.', 'The stored page stays as it is.', '', 'HTML editor', '48');
