#pragma once

struct ExportResult;

// Tells the user what a finished run has to say, through the Prompter: message 24 (no
// project), message 37 (export folder), a box for a layout that cannot be exported, the box
// "Es wurden keine Seiten zum Generieren gefunden.", one box listing the files that pages
// refer to and that do not exist, one box listing every failure and warning, and message 38
// with the pages written as source text. A quiet success shows nothing.
void reportExportResult(const ExportResult &result);
