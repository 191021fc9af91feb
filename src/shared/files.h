#pragma once

#include <QString>

// The folder dialog; the chosen folder without a trailing "/", "" when cancelled.
QString BrowseForFolder(const QString &title, const QString &startFolder = QString());

// True for an existing regular file that is not hidden. A folder counts as missing.
// "*" and "?" are ordinary characters unless allowPattern is set; then the name part is a
// pattern and the result says whether a visible file of that folder matches it.
bool FileExists(const QString &path, bool allowPattern = false);

// Splits a path at its last "/" and the extension's dot: folder (with its trailing "/"),
// name without extension, extension without dot. A name without folder comes back as the
// name with an empty folder, and so does a path that ends with "/".
void SplitPath(const QString &fullPath, QString &folder, QString &name, QString &extension);

// Umlauts to ae, oe, ue, ss (capitals too, in lower case); blank, "&", "'" and '"' to "_".
QString MakeSafeFileName(const QString &name);

// Why name is not a bare file name ("" when it is one): empty, ".", holding "..", a folder
// separator ("/" or "\\") or a control character. Names from pages, the file register
// and server listings pass this before anything is written, registered or sent. The reason
// is in the user-interface language lang ("ENG" in any letter case: English, else German).
QString bareFileNameProblem(const QString &name, const QString &lang = QStringLiteral("GER"));
inline bool isBareFileName(const QString &name) { return bareFileNameProblem(name).isEmpty(); }

// Copies a file through a temporary file and a rename, so an interrupted copy leaves no half
// file behind; false with a description in *error on failure.
bool copyFileSafely(const QString &from, const QString &to, QString *error = nullptr);

// The regular file at path opened for reading without ever blocking: a named pipe or a device
// put at its name is no file whose content is read, and, unless followLink, neither is a link;
// -1 when it is none. The caller closes the descriptor.
int openRegularFile(const QString &path, bool followLink = true);

// The SHA-256 of what the open file fd holds, read from its start through that descriptor
// ("" when it cannot be read); fd stays open.
QString hashOfDescriptor(int fd);

// True when the two files hold the same bytes (false when either cannot be read).
bool sameFileContent(const QString &a, const QString &b);

// Trace lines of the page-move and last-active-page code; recorded nowhere.
void WriteLogFile(const QString &text);
