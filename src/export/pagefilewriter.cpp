/*
 * Writes page files on a pool of up to 16 threads, with 64 semaphore slots bounding the files in
 * flight. Each file has one shared result record, so finish returns the results in handing-in
 * order once all writes are done.
 */
#include "pagefilewriter.h"

#include "windows1252.h"

#include <QThreadPool>

PageFileWriter::PageFileWriter() = default;

PageFileWriter::~PageFileWriter()
{
    // Waits for the workers, which use m_slots and the result records, before this object goes.
    if (m_pool)
        m_pool->waitForDone();
}

void PageFileWriter::write(const QString &path, const QString &text, bool home)
{
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(16);
    }
    m_slots.acquire();
    auto w = std::make_shared<Written>();
    w->path = path;
    w->home = home;
    m_pending.push_back(w);
    m_pool->start([this, w, text] {
        w->ok = writeWindows1252File(w->path, text, &w->error);
        m_slots.release();
    });
}

QList<PageFileWriter::Written> PageFileWriter::finish()
{
    if (m_pool)
        m_pool->waitForDone();
    QList<Written> out;
    out.reserve(qsizetype(m_pending.size()));
    for (const std::shared_ptr<Written> &w : m_pending)
        out << *w;
    m_pending.clear();
    return out;
}
