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
    QTcpSocket s;
    s.connectToHost(host(), 3050);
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
