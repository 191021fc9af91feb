-- Messages of the picture import (364-369). 364, 367 and 368 are sentences that go into 365, 366 and 369.
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(364, 'GER', 1, '%1 von %2 Bildern wurden eingefügt.', '', '', 'Bilder einfügen', '0'),
(364, 'ENG', 1, '%1 of %2 pictures were inserted.', '', '', 'Insert pictures', '0'),
(365, 'GER', 1, 'Nicht alle Bilder konnten eingefügt werden.', '', '', 'Bilder einfügen', '48'),
(365, 'ENG', 1, 'Not all pictures could be inserted.', '', '', 'Insert pictures', '48'),
(366, 'GER', 1, 'Das Einfügen wurde abgebrochen.', '', '', 'Bilder einfügen', '64'),
(366, 'ENG', 1, 'Inserting was cancelled.', '', '', 'Insert pictures', '64'),
(367, 'GER', 1, 'Nicht eingefügt:', '', '', 'Bilder einfügen', '0'),
(367, 'ENG', 1, 'Not inserted:', '', '', 'Insert pictures', '0'),
(368, 'GER', 1, 'Beschädigt oder unvollständig, eingefügt so weit lesbar:', '', '', 'Bilder einfügen', '0'),
(368, 'ENG', 1, 'Damaged or incomplete, inserted as far as they could be read:', '', '', 'Insert pictures', '0'),
(369, 'GER', 1, 'Nicht alle Bilder konnten ganz gelesen werden.', '', '', 'Bilder einfügen', '48'),
(369, 'ENG', 1, 'Not all pictures could be read whole.', '', '', 'Insert pictures', '48');
