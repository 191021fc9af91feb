/*
 * Weighs each file to send as its size plus one and scales the total into an int-sized progress
 * bar.
 */
#include "uploadprogress.h"

#include <QFileInfo>

#include <limits>

UploadProgress::UploadProgress(const QList<LocalFile> &files)
{
    for (const LocalFile &f : files) {
        const qint64 size = QFileInfo(f.diskPath).size();
        m_sizes.insert(f.diskPath, size);
        m_total += size + 1; // an empty file is a step too

    }
    // A total of 5,000,000,000 gives a unit of 3 and a maximum of 1,666,666,666.
    m_unit = m_total / std::numeric_limits<int>::max() + 1;
}

void UploadProgress::confirm(const LocalFile &file) { m_done = qMin(m_total, m_done + size(file) + 1); }

int UploadProgress::value(qint64 inFlight) const { return int(qMin(m_total, m_done + inFlight) / m_unit); }

int UploadProgress::maximum() const { return int(qMax<qint64>(1, m_total / m_unit)); }
