#include "singleinstance.h"
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

QString SingleInstance::defaultKey()
{
    // A separate key lets tests run a till beside the user's own.
    const QString override = qEnvironmentVariable("KOLVANI_INSTANCE_KEY");
    return override.isEmpty() ? QStringLiteral("kolvani-offline-salg-%1").arg(getuid()) : override;
}

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

QString SingleInstance::folder()
{
    // $XDG_RUNTIME_DIR; without it Qt's own fallback, a folder of the user's only.
    const QString d = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return d.isEmpty() ? QDir::tempPath() : d;
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::claim()
{
    const QString base = folder() + "/" + m_key;
    const QString socket = base + ".socket";
    m_lock = std::make_unique<QLockFile>(base + ".lock");
    m_lock->setStaleLockTime(0); // a crashed till's lock is found stale through its dead pid
    if (!m_lock->tryLock(100)) {
        QLocalSocket s;
        s.connectToServer(socket);
        if (s.waitForConnected(1000)) {
            s.write("raise\n");
            s.waitForBytesWritten(1000);
            s.disconnectFromServer();
        }
        return false;
    }
    QLocalServer::removeServer(socket);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *c = m_server->nextPendingConnection()) {
            connect(c, &QLocalSocket::readyRead, this, [this, c] {
                if (c->readAll().startsWith("raise"))
                    emit raiseRequested();
                c->deleteLater();
            });
            connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        }
    });
    m_server->listen(socket);
    return true;
}
