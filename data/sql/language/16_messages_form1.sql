-- Messages of the imaging test window (363-369).
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(363, 'GER', 1, 'Das Bild kann nicht geladen werden:', '', '', 'Test', '48'),
(363, 'ENG', 1, 'The picture cannot be loaded:', '', '', 'Test', '48');
