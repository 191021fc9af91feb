-- Messages of the picture import (380-389). 380 and 383 are sentences that go into 381 and 382.
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(380, 'GER', 1, '%1 von %2 Bildern wurden eingefügt.', '', '', 'Bilder einfügen', '0'),
(380, 'ENG', 1, '%1 of %2 pictures were inserted.', '', '', 'Insert pictures', '0'),
(381, 'GER', 1, 'Nicht alle Bilder konnten eingefügt werden.', '', '', 'Bilder einfügen', '48'),
(381, 'ENG', 1, 'Not all pictures could be inserted.', '', '', 'Insert pictures', '48'),
(382, 'GER', 1, 'Das Einfügen wurde abgebrochen.', '', '', 'Bilder einfügen', '64'),
(382, 'ENG', 1, 'Inserting was cancelled.', '', '', 'Insert pictures', '64'),
(383, 'GER', 1, 'Nicht eingefügt:', '', '', 'Bilder einfügen', '0'),
(383, 'ENG', 1, 'Not inserted:', '', '', 'Insert pictures', '0');
