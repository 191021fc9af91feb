-- The language database: numbered messages and window texts.
CREATE TABLE Messages (
    MsgNo INTEGER NOT NULL,
    MsgLang TEXT NOT NULL,
    MsgActive INTEGER NOT NULL DEFAULT 1,
    MsgPrompt1 TEXT,
    MsgPrompt2 TEXT,
    MsgPrompt3 TEXT,
    MsgTitle TEXT,
    MsgHelpFile TEXT,
    MsgContext TEXT,
    MsgCButtons TEXT NOT NULL
);
CREATE INDEX MessagesByNo ON Messages (MsgNo, MsgLang);

CREATE TABLE tbl_Language (
    FormName TEXT NOT NULL,
    ControlType TEXT NOT NULL,
    controlname TEXT,
    "Index" TEXT,
    Language TEXT NOT NULL,
    CaptionText TEXT,
    ToolTipText TEXT,
    controlenabled INTEGER NOT NULL DEFAULT 1,
    controlvisible INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX LanguageByForm ON tbl_Language (FormName COLLATE NOCASE, ControlType, Language);
