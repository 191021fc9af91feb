-- Numbered messages of the FTP publishing beyond 31-36 (380-389).
INSERT INTO Messages (MsgNo, MsgLang, MsgActive, MsgPrompt1, MsgPrompt2, MsgPrompt3, MsgTitle, MsgCButtons) VALUES
(380, 'GER', 1, 'Der Server hat die Anmeldung abgelehnt: Benutzername oder Passwort ist falsch.', 'Antwort des Servers: ', 'Bitte prüfen Sie Benutzer und Passwort in den FTP-Einstellungen.', 'FTP', '48'),
(380, 'ENG', 1, 'The server refused the login: the user name or the password is wrong.', 'Server reply: ', 'Please check the user and the password in the FTP settings.', 'FTP', '48'),
(381, 'GER', 1, 'Die Verbindung steht, aber diese Namen auf dem Server wurden abgelehnt (Steuerzeichen, "/" oder ".." im Namen). Sie werden nicht angezeigt, nicht verglichen und nicht gelöscht:', '', '', 'FTP', '48'),
(381, 'ENG', 1, 'The connection is made, but these names on the server were refused (control characters, "/" or ".." in the name). They are not shown, compared or deleted:', '', '', 'FTP', '48'),
(382, 'GER', 1, 'Der Server nimmt im Moment keine weitere Verbindung an (Benutzername und Passwort sind nicht abgelehnt).', 'Antwort des Servers: ', 'Galvora hat es nach einer Pause schon ein zweites Mal versucht. Bitte versuchen Sie es später noch einmal.', 'FTP', '48'),
(382, 'ENG', 1, 'The server takes no further connection at the moment (the user name and the password were not refused).', 'Server reply: ', 'Galvora already tried a second time after a pause. Please try again later.', 'FTP', '48');
