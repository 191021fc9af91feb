#pragma once

// The progress of an upload by bytes: the files the server confirmed and what the running
// transfers have sent of theirs, as the value of a progress bar whose maximum fits an int.
// Each file weighs its size plus one byte, so that a run of empty files moves the bar too.

#include "ftpregister.h"

#include <QHash>
#include <QList>

class UploadProgress
{
public:
    // The sizes of the files to send, as they are on disk now.
    explicit UploadProgress(const QList<LocalFile> &files);

    // The server confirmed the whole file.
    void confirm(const LocalFile &file);
    // The bar's value with inFlight bytes sent of files not yet confirmed.
    int value(qint64 inFlight = 0) const;
    int maximum() const;
    qint64 size(const LocalFile &file) const { return m_sizes.value(file.diskPath); }

private:
    QHash<QString, qint64> m_sizes; // by disk path
    qint64 m_total = 0; // the weights of all files
    qint64 m_done = 0;  // the weights of the confirmed files
    qint64 m_unit = 1; // bytes a step of the bar
};
