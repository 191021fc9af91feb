-- The home page and the settings rows that the settings save only changes and never adds.
INSERT INTO Seite (id, "Überschrift", html, "seitentyp-id", dateiname, expanded, script, changingdate) VALUES
('00', 'Startseite',
 '<h3 style="font-size:16pt;" id="ueberschrift">Startseite</h3>' || char(13) || char(10) ||
 '<div>Willkommen auf Ihrer neuen Website! Diesen Text können Sie im Editor ändern.</div>',
 1, '*.htm', 1, ' ', NULL);

-- "~/" stands for the user's home folder; the export folder preparation resolves it.
INSERT INTO Einstellungen (Einstellung, Wert) VALUES
('Exportpfad', '~/Galvora/export/'),
('Titel', 'Meine Website'),
('Textfarbe', '000000'),
('Menütextfarbe', 'ff0000'),
('Tabellenfarbe', '0080FF'),
('Hintergrundfarbe', 'ffffff'),
('Menüaktivfarbe', 'ff0000');
