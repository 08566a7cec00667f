#include "ownfirebird.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {
const char *kServer = "/usr/sbin/firebird";
const char *kRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
}

OwnFirebird::OwnFirebird() = default;

OwnFirebird::~OwnFirebird() { kill(); }

QProcessEnvironment OwnFirebird::env() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("FIREBIRD", m_dir.filePath("root"));
    e.insert("FIREBIRD_LOCK", m_dir.filePath("lock"));
    return e;
}

bool OwnFirebird::isql(const QString &script, const QString &database)
{
    QProcess p;
    p.setProcessEnvironment(env());
    QStringList args{"-q", "-user", "SYSDBA"};
    if (!database.isEmpty())
        args << database;
    p.start("isql-fb", args);
    if (!p.waitForStarted(5000)) {
        m_why = "isql-fb: " + p.errorString();
        return false;
    }
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        m_why = "isql-fb: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool OwnFirebird::setup()
{
    if (!QFile::exists(kServer) || !QDir(kRoot).exists()) {
        m_why = "no Firebird server installed (firebird3.0-server)";
        return false;
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        m_why = "no free port";
        return false;
    }
    m_port = probe.serverPort();
    probe.close();
    QDir d(m_dir.path());
    d.mkpath("root");
    d.mkpath("lock");
    for (const char *f : {"firebird.msg", "intl", "plugins", "lib", "UDF", "plugins.conf"})
        QFile::link(QString("%1/%2").arg(kRoot, f), d.filePath(QString("root/%1").arg(f)));
    const QString sec = d.filePath("security3.fdb");
    QFile conf(d.filePath("root/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QString("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n"
                       "UdfAccess = None\n").arg(m_port).arg(sec).toUtf8());
    conf.close();
    QFile dbs(d.filePath("root/databases.conf"));
    if (!dbs.open(QIODevice::WriteOnly))
        return false;
    dbs.close();
    // The security database is made embedded, before the server holds it.
    return isql(QString("create database '%1';\n").arg(sec), QString())
        && isql(QString("create user SYSDBA password '%1' using plugin Srp;\n"
                        "create user OFFLINE password '%2' using plugin Srp;\ncommit;\n")
                    .arg(adminPassword(), offlinePassword()),
                sec);
}

bool OwnFirebird::start()
{
    if (!m_ready) {
        if (!m_dir.isValid() || !setup())
            return false;
        m_ready = true;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env());
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start(kServer, {});
    if (!m_server->waitForStarted(5000)) {
        m_why = m_server->errorString();
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_why = "the server did not listen";
    return false;
}

void OwnFirebird::kill()
{
    if (!m_server)
        return;
    m_server->kill();
    m_server->waitForFinished(5000);
    m_server.reset();
}
