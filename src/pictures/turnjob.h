#pragma once

#include <QObject>
#include <QString>

#include <memory>

// "Bild um 90° drehen" as a job: the picture at source turned clockwise by a quarter into target
// (writeTurnedPicture, Imaging::saveTurned) on a thread of its own, with progress and cancel, so the window that
// started it goes on while even a picture that takes minutes is turned. Signals come on the
// thread that owns the job.
class PictureTurn : public QObject
{
    Q_OBJECT
public:
    PictureTurn(const QString &source, const QString &target, int compressionFactor, QObject *parent = nullptr);
    // Cancels a turn still under way and waits for its thread (which stops at its next rows).
    ~PictureTurn() override;

    void start();
    // The turn stops at its next rows and writes nothing; finished(false, true) follows.
    void cancel();
    bool isRunning() const { return m_running; }
    QString source() const { return m_source; }
    QString target() const { return m_target; }
    // Why it failed (a sentence naming the file); empty after a turn that went well.
    QString error() const { return m_error; }

signals:
    void progress(int done, int total);
    void finished(bool ok, bool cancelled);

private:
    struct Worker;
    QString m_source, m_target;
    int m_compressionFactor;
    QString m_error;
    bool m_running = false;
    std::shared_ptr<Worker> m_worker;
};
