#pragma once

#include <QString>

// The project of the first start: "gvrneu.db" in the user's data folder, made from the
// template gvrleer.db of the program folder when it does not exist yet. Returns its path, or
// "" with *problem set when it could not be made.
QString firstStartProject(QString *problem = nullptr);
