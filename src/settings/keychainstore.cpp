// The secret store of the desktop through QtKeychain. The jobs answer asynchronously; each
// call waits for its job in a local event loop that takes no user input, with a time limit,
// so a desktop without a secret service only costs one short wait per session.

#include "ftppassword.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("Galvora");
constexpr int kTimeoutMs = 8000;

class KeychainStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString &account) override
    {
        if (m_unavailable)
            return std::nullopt;
        QKeychain::ReadPasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(account);
        if (!run(job))
            return std::nullopt;
        return job.textData();
    }

    bool write(const QString &account, const QString &secret) override
    {
        if (m_unavailable)
            return false;
        QKeychain::WritePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(account);
        job.setTextData(secret);
        return run(job);
    }

    void remove(const QString &account) override
    {
        if (m_unavailable)
            return;
        QKeychain::DeletePasswordJob job(kService);
        job.setAutoDelete(false);
        job.setKey(account);
        run(job);
    }

private:
    bool run(QKeychain::Job &job)
    {
        job.setInsecureFallback(false);
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        job.start();
        if (!finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            m_unavailable = true;
            return false;
        }
        switch (job.error()) {
        case QKeychain::NoError:
            return true;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            m_unavailable = true; // this desktop has no secret store: the session keeps passwords
            return false;
        default:
            return false;
        }
    }

    bool m_unavailable = false;
};

} // namespace

SecretStore *makeKeychainSecretStore() { return new KeychainStore; }
