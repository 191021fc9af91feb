-- Numbered messages of the page editor's commands, menus and dialogs.
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(330, 'GER', 1, 'Der HTML-Editor hat nicht geantwortet.', 'Die Seite bleibt, wie sie ist; es wurde nichts gespeichert.', 'Bitte versuchen Sie es gleich noch einmal.', 'HTML-Editor', '48'),
(330, 'ENG', 1, 'The HTML editor did not answer.', 'The page stays as it is; nothing was saved.', 'Please try again in a moment.', 'HTML editor', '48');
