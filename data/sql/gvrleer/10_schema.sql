-- The empty project: the tables a new project starts with. The columns of the later schema
-- versions (expanded, script, changingdate) are here already; the first open adds the row
-- dbVersion and the table Artikel and so raises the copy to the newest version.
CREATE TABLE Seite (
    id TEXT CHECK (length(id) <= 9),
    "Überschrift" TEXT CHECK (length("Überschrift") <= 255),
    html TEXT,
    "seitentyp-id" INTEGER,
    dateiname TEXT,
    expanded INTEGER,
    script TEXT,
    changingdate TEXT
);

CREATE TABLE Einstellungen (
    Einstellung TEXT,
    Wert TEXT
);

-- The register of exported files and of the server listings. pfad keeps the folder as it is
-- on disk (with its trailing "/"); dateiname and erweiterung are lower case.
CREATE TABLE Dateien (
    pfad TEXT,
    dateiname TEXT,
    erweiterung TEXT,
    "dateityp-id" INTEGER,
    "übertragen" INTEGER,
    dateidatum TEXT,
    pfadLokal TEXT
);
