#include "testdb.h"
#include <QTest>

class TestData : public QObject {
    Q_OBJECT
private slots:
    void receiptNumbersStartAtOneAndAreNeverReused();
    void namedParametersMapToPositionsAndNullsReadAsZero();
    void newTransRowsReadZeroForPostingAndExport();
    void errorsCarryTheirMessageAndPreparedStatementsSurviveReconnect();
    void cleanCashTableIsCreatedOnceAndCodesAreCut();
    void overfortColumnIsAddedToAnOldDatabase();
    void reportIndexReplacesTheSingleIndexesOfAnOldDatabase();
    void testConnectionFailsForMissingFile();
    void readOnlyTransactionSeesCommittedRowsAndWritesNothing();
    void scriptSplitterHonoursSetTerm();
};

void TestData::receiptNumbersStartAtOneAndAreNeverReused()
{
    TestDb t;
    auto dm = t.module();
    QCOMPARE(dm->RunNextBonNr(0), 0);
    QCOMPARE(dm->RunNextBonNr(1), 1);
    dm->trDefault.rollback(); // a rolled-back draw still uses the number
    QCOMPARE(dm->RunNextBonNr(1), 2);
    dm->trDefault.commit();
    dm->SetNextBonNr(500);
    QCOMPARE(dm->RunNextBonNr(0), 499);
    QCOMPARE(dm->RunNextBonNr(1), 500);
    dm->trDefault.commit();
}

void TestData::namedParametersMapToPositionsAndNullsReadAsZero()
{
    TestDb t;
    auto dm = t.module();
    // P10 comes second in the value list: the names, not the order, decide.
    auto &q = dm->CmdInsertAfdeling;
    const QStringList vals = {"12", "Butik", "Gade 1", "", "", "8000 Aarhus", "CVR", "SE", "8612"};
    for (int i = 0; i < vals.size(); ++i)
        q.setParam(QString("P%1").arg(i + 1), vals[i]);
    q.setParam("P10", "003");
    q.exec();
    dm->trDefault.commit();
    dm->QAfd.open();
    QVERIFY(!dm->QAfd.eof());
    QCOMPARE(dm->QAfd.field("AFDELINGSNUMMER").asString(), QString("12"));
    QCOMPARE(dm->QAfd.field("KASSENUMMER").asString(), QString("003"));
    QCOMPARE(dm->QAfd.field("TELEFON").asString(), QString("8612"));
    QCOMPARE(dm->QAfd.field("MOMSSATS").asDouble(), 0.0);
    QVERIFY(dm->QAfd.field("MOMSSATS").isNull());
    QCOMPARE(dm->QAfd.field("VARETEXT1").asString(), QString());
    QCOMPARE(dm->QAfd.field("ID").asInteger(), 1);
    dm->QAfd.close();
    dm->trDefault.commit();
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.setParam("P99", 1));
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.setParam("P", 1));

    // Danish letters survive, and a bonnr passed as text is converted by the database.
    dm->CmdInsertBonMaster.setParam("P1", QString("7"));
    dm->CmdInsertBonMaster.setParam("P2", "1");
    dm->CmdInsertBonMaster.setParam("P3", QDateTime(QDate(2026, 12, 18), QTime(10, 11, 12)));
    dm->CmdInsertBonMaster.setParam("P4", "0");
    dm->CmdInsertBonMaster.setParam("P5", "Ærø Å\r\nlinie 2");
    dm->CmdInsertBonMaster.setParam("P6", "Søren");
    dm->CmdInsertBonMaster.exec();
    dm->trDefault.commit();
    dm->QGetBonMaster.setParam("P1", 7);
    dm->QGetBonMaster.open();
    QCOMPARE(dm->QGetBonMaster.field("EKSTRABONTEXT").asString(), QString("Ærø Å\r\nlinie 2"));
    QCOMPARE(dm->QGetBonMaster.field("DATO").asDateTime(), QDateTime(QDate(2026, 12, 18), QTime(10, 11, 12)));
    QCOMPARE(dm->QGetBonMaster.field("BONMOMS").asInteger(), 0);
    dm->QGetBonMaster.close();
    dm->trDefault.commit();
}

void TestData::newTransRowsReadZeroForPostingAndExport()
{
    TestDb t;
    auto dm = t.module();
    auto &q = dm->CmdInsertBontrans;
    q.setParam("P1", QDateTime::currentDateTime());
    q.setParam("P2", 99);
    q.setParam("P3", "5");
    for (int i = 4; i <= 7; ++i)
        q.setParam(QString("P%1").arg(i), "");
    for (int i = 8; i <= 11; ++i)
        q.setParam(QString("P%1").arg(i), 12.34);
    q.setParam("P12", "");
    q.setParam("P13", "");
    q.setParam("P14", 0);
    q.exec();
    QCOMPARE(q.rowsAffected(), 1);
    dm->trDefault.commit();
    dm->Qtemp.setSql("select BONPRINTET, OVERFORT, SALGSPRIS from BONTRANS");
    dm->Qtemp.open();
    QCOMPARE(dm->Qtemp.field("BONPRINTET").asInteger(), 0);
    QVERIFY(!dm->Qtemp.field("OVERFORT").isNull());
    QCOMPARE(dm->Qtemp.field("OVERFORT").asInteger(), 0);
    QCOMPARE(dm->Qtemp.field("SALGSPRIS").asDouble(), 12.34);
    dm->trDefault.commit();
}

void TestData::errorsCarryTheirMessageAndPreparedStatementsSurviveReconnect()
{
    TestDb t;
    auto dm = t.module();
    dm->Qtemp.setSql("select * from NO_SUCH_TABLE");
    try {
        dm->Qtemp.open();
        QFAIL("no error");
    } catch (const db::DbError &e) {
        QVERIFY2(e.message().contains("NO_SUCH_TABLE"), qPrintable(e.message()));
        QCOMPARE(e.sqlCode(), -204);
    }
    dm->trDefault.rollbackQuietly();
    // Too long a text for the column is an error, not silently cut.
    dm->CmdInsertEksp.setParam("P1", "1234567");
    dm->CmdInsertEksp.setParam("P2", "x");
    dm->CmdInsertEksp.setParam("P3", 1);
    QVERIFY_THROWS_EXCEPTION(db::DbError, dm->CmdInsertEksp.exec());
    dm->trDefault.rollbackQuietly();

    dm->QCountEksp.open();
    QCOMPARE(dm->QCountEksp.field("NUMBEKSP").asInteger(), 0);
    dm->trDefault.commit();
    dm->Database1.disconnect();
    dm->QCountEksp.open(); // prepares again on the new attachment
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 0);
    dm->trDefault.commit();

    // Two transactions on one connection; a statement runs in either.
    db::Transaction other(dm->Database1);
    dm->CmdInsertEksp.setParam("P1", "7");
    dm->CmdInsertEksp.setParam("P2", "Ole");
    dm->CmdInsertEksp.setParam("P3", 7);
    dm->CmdInsertEksp.exec(&other);
    dm->QCountEksp.open();
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 0); // read committed: not yet visible
    dm->QCountEksp.close();
    other.commit();
    dm->QCountEksp.open();
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 1);
    dm->trDefault.commit();
}

void TestData::cleanCashTableIsCreatedOnceAndCodesAreCut()
{
    TestDb t;
    auto dm = t.module();
    QStringList shown;
    dm->showMessage = [&](const QString &m) { shown << m; };
    dm->EnsureCleanCashTable();
    dm->EnsureCleanCashTable();
    QVERIFY(shown.isEmpty());
    dm->WriteCleanCash(1, 42, QString(250, 'x'), "12", "003");
    dm->WriteCleanCash(100, 0, "CleanCash Ready", "12", "003");
    dm->Qtemp.setSql("select ID, ART, KV_BONNR, CONTROLCODE, DATO, MASKINE from CLEANCASH order by ID");
    dm->Qtemp.open();
    QCOMPARE(dm->Qtemp.field("ID").asInteger(), 1);
    QCOMPARE(dm->Qtemp.field("CONTROLCODE").asString(), QString(200, 'x'));
    QCOMPARE(dm->Qtemp.field("DATO").asDate(), QDate::currentDate());
    dm->Qtemp.next();
    QCOMPARE(dm->Qtemp.field("ART").asInteger(), 100);
    QCOMPARE(dm->Qtemp.field("MASKINE").asString(), QString("003"));
    dm->trDefault.commit();
}

void TestData::overfortColumnIsAddedToAnOldDatabase()
{
    TestDb t;
    {
        db::Connection c;
        c.setParams(t.path, "SYSDBA", "");
        db::Transaction tr(c);
        c.executeImmediate("DROP INDEX IX_BONTRANS_OVERFORT", tr);
        tr.commit();
        c.executeImmediate("ALTER TABLE BONTRANS DROP OVERFORT", tr);
        tr.commit();
        c.executeImmediate("INSERT INTO BONTRANS (ART, BONNR) VALUES (99, 1)", tr);
        tr.commit();
    }
    auto dm = t.module();
    dm->EnsureOverfortColumn();
    QCOMPARE(dm->Database1.user(), QString("Offline"));
    dm->CmdInsertBontrans.setParam("P2", 99);
    dm->CmdInsertBontrans.setParam("P3", 2);
    dm->CmdInsertBontrans.exec();
    dm->trDefault.commit();
    dm->EnsureOverfortColumn(); // second start changes nothing
    dm->Qtemp.setSql("select BONNR, OVERFORT from BONTRANS order by ID");
    dm->Qtemp.open();
    QCOMPARE(dm->Qtemp.field("OVERFORT").asInteger(), 1000);
    dm->Qtemp.next();
    QCOMPARE(dm->Qtemp.field("OVERFORT").asInteger(), 0);
    dm->trDefault.commit();
}

void TestData::reportIndexReplacesTheSingleIndexesOfAnOldDatabase()
{
    TestDb t;
    {
        db::Connection c;
        c.setParams(t.path, "SYSDBA", "");
        db::Transaction tr(c);
        for (const char *ddl : {"DROP INDEX IX_BONTRANS_ART_BONPRINTET", "CREATE INDEX IX_BONTRANS_ART ON BONTRANS (ART)",
                                "CREATE INDEX IX_BONTRANS_BONPRINTET ON BONTRANS (BONPRINTET)",
                                "INSERT INTO BONTRANS (ART, BONNR) VALUES (99, 1)"}) {
            c.executeImmediate(ddl, tr);
            tr.commit();
        }
    }
    auto indexes = [](TDMOffline &dm) {
        QStringList names;
        dm.Qtemp.setSql("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME='BONTRANS' "
                        "and RDB$INDEX_NAME starting with 'IX_BONTRANS_' order by 1");
        for (dm.Qtemp.open(&dm.trRead); !dm.Qtemp.eof(); dm.Qtemp.next())
            names << dm.Qtemp.field(0).asString();
        dm.Qtemp.close();
        dm.trRead.commit();
        return names;
    };
    auto dm = t.module();
    // A statement prepared on the old indexes must not keep them from being dropped.
    dm->QGetBonTransMaster.open();
    QVERIFY(!dm->QGetBonTransMaster.eof());
    dm->QGetBonTransMaster.close();
    dm->trDefault.commit();
    QCOMPARE(dm->EnsureUnpostedIndex(), QString());
    const QStringList after = indexes(*dm);
    QVERIFY2(after.contains("IX_BONTRANS_ART_BONPRINTET"), qPrintable(after.join(',')));
    QVERIFY(!after.contains("IX_BONTRANS_ART") && !after.contains("IX_BONTRANS_BONPRINTET"));
    // The till goes on as its own user, and the next start changes nothing.
    dm->QGetBonTransMaster.open();
    QCOMPARE(dm->QGetBonTransMaster.field("BONNR").asInteger(), 1);
    dm->QGetBonTransMaster.close();
    dm->trDefault.commit();
    QCOMPARE(dm->Database1.user(), QString("Offline"));
    QCOMPARE(dm->EnsureUnpostedIndex(), QString());
    QVERIFY(dm->Database1.connected());
    QCOMPARE(indexes(*dm), after);
    // A single index left over (a drop that failed once) goes at the next start.
    dm->Database1.disconnect();
    {
        db::Connection c;
        c.setParams(t.path, "SYSDBA", "");
        db::Transaction tr(c);
        c.executeImmediate("CREATE INDEX IX_BONTRANS_BONPRINTET ON BONTRANS (BONPRINTET)", tr);
        tr.commit();
    }
    QCOMPARE(dm->EnsureUnpostedIndex(), QString());
    QCOMPARE(indexes(*dm), after);
}

void TestData::testConnectionFailsForMissingFile()
{
    TestDb t;
    auto dm = t.module();
    QVERIFY(dm->TestConnection(t.path));
    QVERIFY(dm->Database1.connected()); // the run goes on with the attachment it tested
    QCOMPARE(dm->Database1.user(), QString("Offline"));
    QVERIFY(!dm->TestConnection(t.folder() + "/missing.fdb"));
    QVERIFY(!dm->TestConnection("127.0.0.1/1:" + t.path)); // nothing listens there
}

void TestData::readOnlyTransactionSeesCommittedRowsAndWritesNothing()
{
    TestDb t;
    auto dm = t.module();
    dm->CmdInsertEksp.setParam("P1", "7");
    dm->CmdInsertEksp.setParam("P2", "Ole");
    dm->CmdInsertEksp.setParam("P3", 7);
    dm->CmdInsertEksp.exec();
    dm->QCountEksp.open(&dm->trRead);
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 0); // not committed yet
    dm->QCountEksp.close();
    dm->trRead.commit();
    dm->trDefault.commit();
    dm->QCountEksp.open(&dm->trRead);
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 1);
    dm->QCountEksp.close();
    try {
        dm->CmdInsertEksp.exec(&dm->trRead);
        QFAIL("a read-only transaction wrote a row");
    } catch (const db::DbError &) {
    }
    dm->trRead.rollbackQuietly();
    dm->QCountEksp.open();
    QCOMPARE(dm->QCountEksp.field(0).asInteger(), 1);
    dm->QCountEksp.close();
    dm->trDefault.commit();
}

void TestData::scriptSplitterHonoursSetTerm()
{
    const QStringList s = db::splitScript("-- c\nCREATE TABLE A (X INTEGER);\nSET TERM ^ ;\nCREATE PROCEDURE P AS\n"
                                          "BEGIN\n  X = 1;\nEND^\nSET TERM ; ^\nGRANT X;\n");
    QCOMPARE(s.size(), 3);
    QCOMPARE(s[0], QString("CREATE TABLE A (X INTEGER)"));
    QVERIFY(s[1].endsWith("END"));
    QVERIFY(s[1].contains("X = 1;"));
    QCOMPARE(s[2], QString("GRANT X"));
}

QTEST_MAIN(TestData)
#include "test_data.moc"
