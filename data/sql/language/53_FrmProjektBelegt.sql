-- Window texts of the question FrmProjektBelegt: the project is held for changes by another window.
INSERT INTO tbl_Language (FormName, ControlType, controlname, "Index", Language, CaptionText, ToolTipText, controlenabled, controlvisible) VALUES
('FrmProjektBelegt', 'Form', NULL, NULL, 'GER', 'Projekt bereits geöffnet', NULL, 1, 1),
('FrmProjektBelegt', 'Button', 'cbWechseln', NULL, 'GER', 'Zum anderen Fenster &wechseln', 'Holt das Fenster nach vorn, in dem das Projekt zum Ändern geöffnet ist.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAnderes', NULL, 'GER', '&Anderes Projekt öffnen …', 'Wählt eine andere Projektdatei.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAnsehen', NULL, 'GER', 'Nur an&sehen (schreibgeschützt)', 'Öffnet das Projekt so, dass in diesem Fenster nichts gespeichert, exportiert oder hochgeladen wird.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAbbrechen', NULL, 'GER', 'Abbrechen', 'Öffnet nichts; ein Programm, das nur für dieses Projekt gestartet wurde, endet.', 1, 1),
('FrmProjektBelegt', 'Form', NULL, NULL, 'ENG', 'Project already open', NULL, 1, 1),
('FrmProjektBelegt', 'Button', 'cbWechseln', NULL, 'ENG', '&Switch to the other window', 'Brings the window in which the project is open for changes to the front.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAnderes', NULL, 'ENG', '&Open another project …', 'Chooses another project file.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAnsehen', NULL, 'ENG', '&View only (read-only)', 'Opens the project so that nothing is saved, exported or uploaded in this window.', 1, 1),
('FrmProjektBelegt', 'Button', 'cbAbbrechen', NULL, 'ENG', 'Cancel', 'Opens nothing; a program started only for this project ends.', 1, 1);
