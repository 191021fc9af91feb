-- Messages of the i-mode export window (370-379).
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(370, 'GER', 1, 'Die lokale Vorschau kann nicht geöffnet werden:', 'Bitte erstellen Sie zuerst die i-mode Seiten.', '', 'i-mode Vorschau', '48'),
(370, 'ENG', 1, 'The local preview cannot be opened:', 'Please create the i-mode pages first.', '', 'i-mode preview', '48'),
(371, 'GER', 1, 'Die lokale Vorschau kann nicht vorbereitet werden:', '', '', 'i-mode Vorschau', '16'),
(371, 'ENG', 1, 'The local preview cannot be prepared:', '', '', 'i-mode preview', '16');
