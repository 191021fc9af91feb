#pragma once

// The FTP server of the tests: pyftpdlib on 127.0.0.1 on a free port, serving a temporary
// folder, started by ftpserver.py with the faults a test asks for.

#include "ftpsession.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class FtpServerFixture
{
public:
    // Holds ":", "@" and "/", so an address built from it would break.
    static QString password() { return QStringLiteral("p:a@s/s w%rd"); }

    explicit FtpServerFixture(const QStringList &faults = {}) : m_faults(faults) { start(); }
    ~FtpServerFixture() { stop(); }

    bool start()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        QStringList args { QStringLiteral(GALVORA_TEST_SOURCE_DIR "/ftpserver.py"), QStringLiteral("--root"), root(),
                           QStringLiteral("--log"), logFile(), QStringLiteral("--port"), QString::number(m_port) };
        args << m_faults;
        m_process.setArguments(args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FTP_TEST_PASSWORD"), password());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        if (!out.startsWith("PORT ")) {
            qWarning("ftp server: %s %s", out.constData(), m_process.readAllStandardError().constData());
            return false;
        }
        m_port = out.mid(5).trimmed().toInt();
        return m_port > 0;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Stops the server and starts it again on the same port and folder with other faults, as
    // the same server for the program (an upload's target names its port).
    bool restart(const QStringList &faults = {})
    {
        stop();
        m_faults = faults;
        return start();
    }

    int port() const { return m_port; }
    QString root() const { return m_dir.path(); }
    QString logFile() const { return m_logDir.filePath(QStringLiteral("commands.log")); }
    QByteArray log() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString serverFile(const QString &relative) const { return m_dir.filePath(relative); }
    // An empty file "Grüße.jpg" in folder (made where missing) whose name is stored in Latin-1
    // (47 72 fc df 65 ...), no UTF-8: its path as bytes, empty when it could not be made.
    QByteArray latin1File(const QString &folder) const
    {
        if (!QDir().mkpath(serverFile(folder)))
            return {};
        const QByteArray path = QFile::encodeName(serverFile(folder)) + "/Gr\xfc\xdf" "e.jpg";
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return {};
        ::close(fd);
        return path;
    }

    FtpAccess access(const QString &user = QStringLiteral("web")) const
    {
        FtpAccess a;
        a.host = QStringLiteral("127.0.0.1");
        a.port = m_port;
        a.user = user;
        a.password = password();
        a.connectTimeoutSeconds = 5;
        a.replyTimeoutSeconds = 20;
        return a;
    }

private:
    QStringList m_faults;
    QTemporaryDir m_dir;
    QTemporaryDir m_logDir;
    QProcess m_process;
    int m_port = 0;
};
