#pragma once

#include <QList>
#include <QSemaphore>
#include <QString>

#include <memory>
#include <vector>

class QThreadPool;

// Page files written on writer threads: each text encoded in Windows-1252 and saved through a
// temporary file with its flush to disk. The results are taken in the order the files were
// handed in, so a run applies them as if it had written one page after the other.
class PageFileWriter
{
public:
    struct Written
    {
        QString path;
        bool home = false; // the home page's file
        bool ok = false;
        QString error;
    };

    PageFileWriter();
    ~PageFileWriter();

    // Hands text over for path; waits while 64 files are in flight.
    void write(const QString &path, const QString &text, bool home);
    // Waits for the writers and gives every result in order; the writer is empty afterwards.
    QList<Written> finish();

private:
    std::unique_ptr<QThreadPool> m_pool;
    QSemaphore m_slots { 64 };
    std::vector<std::shared_ptr<Written>> m_pending;
};
