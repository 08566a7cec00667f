// Against the local Firebird server that .ci/run starts (tests/support/start-firebird.sh).
#include "testdb.h"
#include <QFile>
#include <QTest>
#include <QUuid>

class TestServerDb : public QObject {
    Q_OBJECT
    QString m_dbString, m_file;
private slots:
    void init();
    void cleanup();
    void offlineUserIsAddedAndCanConnect();
    void administratorPasswordIsAskedWhenTheSettingIsWrong();
    void wrongPasswordAndDownServerFail();
    void overfortIsAddedThroughTheAdministratorLogin();
};

void TestServerDb::init()
{
    if (!TestServer::available())
        QSKIP("no Firebird server at KOLVANI_TEST_FB_HOST with KOLVANI_TEST_FB_ADMIN_PASSWORD (tests/support/start-firebird.sh)");
    m_file = TestServer::dataFolder() + "/kolvani_test_" + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    m_dbString = TestServer::host() + ":" + m_file;
    TDMOffline::CreateSchema(m_dbString, "SYSDBA", TestServer::adminPassword());
    try {
        db::Connection::deleteUser(TestServer::host(), "SYSDBA", TestServer::adminPassword(), "Offline");
    } catch (const db::DbError &) {
    }
}

void TestServerDb::cleanup()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

static std::unique_ptr<TDMOffline> moduleFor(const QString &dbString, const QString &adminPwd)
{
    auto dm = std::make_unique<TDMOffline>();
    dm->DataBasePwd = "Kasseno";
    dm->AdminPassword = adminPwd;
    dm->Database1.setParams(dbString, dm->DataBaseUser, dm->DataBasePwd);
    return dm;
}

void TestServerDb::offlineUserIsAddedAndCanConnect()
{
    auto dm = moduleFor(m_dbString, TestServer::adminPassword());
    int asked = 0;
    dm->askAdminPassword = [&]() -> std::optional<QString> { ++asked; return std::nullopt; };
    QVERIFY(!dm->TestConnection(m_dbString));
    QVERIFY(dm->CreateOfflineUser(m_dbString));
    QCOMPARE(asked, 0);
    QVERIFY(dm->TestConnection(m_dbString));
    // The grants let the user run the procedure and write the tables.
    QCOMPARE(dm->RunNextBonNr(1), 1);
    dm->CmdInsertEksp.setParam("P1", "7");
    dm->CmdInsertEksp.setParam("P2", "Ole");
    dm->CmdInsertEksp.setParam("P3", 7);
    dm->CmdInsertEksp.exec();
    dm->trDefault.commit();
    dm->EnsureCleanCashTable();
    dm->WriteCleanCash(100, 0, "CleanCash Ready", "1", "001");
    dm->Qtemp.setSql("select count(*) from CLEANCASH");
    dm->Qtemp.open();
    QCOMPARE(dm->Qtemp.field(0).asInteger(), 1);
    dm->trDefault.commit();
}

void TestServerDb::administratorPasswordIsAskedWhenTheSettingIsWrong()
{
    auto dm = moduleFor(m_dbString, "wrong-one");
    int asked = 0;
    dm->askAdminPassword = [&]() -> std::optional<QString> { ++asked; return QString("still-wrong"); };
    QVERIFY(!dm->CreateOfflineUser(m_dbString));
    QCOMPARE(asked, 1);
    dm->askAdminPassword = [&]() -> std::optional<QString> { ++asked; return TestServer::adminPassword(); };
    QVERIFY(dm->CreateOfflineUser(m_dbString));
    QCOMPARE(asked, 2);
    QVERIFY(dm->TestConnection(m_dbString));
}

void TestServerDb::wrongPasswordAndDownServerFail()
{
    auto dm = moduleFor(m_dbString, TestServer::adminPassword());
    QVERIFY(dm->CreateOfflineUser(m_dbString));
    dm->DataBasePwd = "Forkert";
    QVERIFY(!dm->TestConnection(m_dbString));
    dm->DataBasePwd = "Kasseno";
    QVERIFY(!dm->TestConnection("127.0.0.1/3999:" + m_file));
    try {
        dm->Database1.connect();
        QFAIL("connected to a server that is down");
    } catch (const db::DbError &e) {
        QVERIFY(!e.message().isEmpty());
    }
}

void TestServerDb::overfortIsAddedThroughTheAdministratorLogin()
{
    {
        db::Connection c;
        c.setParams(m_dbString, "SYSDBA", TestServer::adminPassword());
        db::Transaction tr(c);
        c.executeImmediate("DROP INDEX IX_BONTRANS_OVERFORT", tr);
        tr.commit();
        c.executeImmediate("ALTER TABLE BONTRANS DROP OVERFORT", tr);
        tr.commit();
        c.executeImmediate("INSERT INTO BONTRANS (ART, BONNR) VALUES (99, 1)", tr);
        tr.commit();
    }
    auto dm = moduleFor(m_dbString, TestServer::adminPassword());
    QVERIFY(dm->CreateOfflineUser(m_dbString));
    QVERIFY(dm->TestConnection(m_dbString));
    dm->EnsureOverfortColumn();
    QCOMPARE(dm->Database1.user(), QString("Offline"));
    dm->Qtemp.setSql("select OVERFORT from BONTRANS");
    dm->Qtemp.open();
    QCOMPARE(dm->Qtemp.field(0).asInteger(), 1000);
    dm->trDefault.commit();

    // A wrong administrator password: the Part's message, and the till's user again.
    auto dm2 = moduleFor(m_dbString, "wrong");
    dm2->Database1.connect();
    {
        db::Connection c;
        c.setParams(m_dbString, "SYSDBA", TestServer::adminPassword());
        db::Transaction tr(c);
        c.executeImmediate("ALTER TABLE BONTRANS DROP OVERFORT", tr);
        tr.commit();
    }
    try {
        dm2->EnsureOverfortColumn();
        QFAIL("no error");
    } catch (const KError &e) {
        QVERIFY(e.message().startsWith("Fejl under Oprettelse. Programmet kan ikke fortsætte .\r\n"));
    }
    QCOMPARE(dm2->Database1.user(), QString("Offline"));
}

QTEST_MAIN(TestServerDb)
#include "test_server.moc"
