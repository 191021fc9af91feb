#pragma once

// What every FTP test starts from: a test environment, the platform's fakes, and the export
// tests' fixture project with its site exported.

#include "../export/exportfixture.h"
#include "exportjob.h"
#include "fakes.h"
#include "globals.h"
#include "messages.h"
#include "testenv.h"

struct ExportedSite
{
    TestEnvironment env;
    FakeClock clock;
    FakePrompter prompter;
    fixture::Project project;

    // False when the project could not be filled or its site not exported.
    bool ready()
    {
        AktSprache = QStringLiteral("GER");
        return project.isOpen() && project.fill() && OpenLanguageDb() && exportAgain();
    }
    bool exportAgain()
    {
        ExportJob job(project.request());
        return job.run().succeeded();
    }
};

// Writes a file with the bytes given.
inline bool writeFile(const QString &path, const QByteArray &bytes = QByteArray())
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
