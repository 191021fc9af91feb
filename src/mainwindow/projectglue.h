#pragma once

#include <QString>

// The project operations the main window drives: opening a file as the project, the last
// active page, the export folder preparation, a new project from the template.
namespace ProjectGlue {
// Opens path as the project (the open project stays when this fails).
bool openProjectFile(const QString &path, QString *error);
// The stored last active page ID; adds the row "00" when the project lacks it.
QString lastActivePageId();
// Stores the current page ("@" + ID; empty stores "00") when the project has the row.
void writeLastActivePage(const QString &aktSeitenKey);
// Prepares the export folder named in the box and returns the folder used (ending in "/").
QString prepareExportFolder(const QString &boxText);
// Copies the template to path; "" on success, else why not.
QString newProjectFromTemplate(const QString &path);
}
