#include "testdb.h"
#include <QDir>
#include <QTcpSocket>

TestDb::TestDb()
{
    path = dir.filePath(QStringLiteral("KOLVANIOFFLINE.FDB"));
    TDMOffline::CreateSchema(path, QStringLiteral("SYSDBA"), QString());
}

std::unique_ptr<TDMOffline> TestDb::module() const
{
    auto dm = std::make_unique<TDMOffline>();
    dm->DataBaseUser = QStringLiteral("Offline");
    dm->DataBasePwd = QStringLiteral("Kasseno");
    dm->Database1.setParams(path, dm->DataBaseUser, dm->DataBasePwd);
    return dm;
}

bool TestServer::available()
{
    if (adminPassword().isEmpty())
        return false;
    // "host" or "host/port", as in a Firebird database string.
    const QStringList parts = host().split(QLatin1Char('/'));
    const quint16 port = parts.size() > 1 ? quint16(parts.at(1).toUInt()) : quint16(3050);
    QTcpSocket s;
    s.connectToHost(parts.at(0), port);
    return s.waitForConnected(1000);
}

QString TestServer::host()
{
    const QString h = qEnvironmentVariable("KOLVANI_TEST_FB_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

QString TestServer::adminPassword() { return qEnvironmentVariable("KOLVANI_TEST_FB_ADMIN_PASSWORD"); }

QString TestServer::dataFolder()
{
    const QString d = qEnvironmentVariable("KOLVANI_TEST_FB_DIR");
    return d.isEmpty() ? QStringLiteral("/var/lib/firebird/3.0/data") : d;
}
