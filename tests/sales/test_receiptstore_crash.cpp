// A till killed at any moment leaves every receipt either wholly registered or wholly
// in the work tables. The helper process registers receipts until it is killed.
#include "receiptstore_fixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#ifndef KOLVANI_CRASH_HELPER
#define KOLVANI_CRASH_HELPER ""
#endif

class TestReceiptStoreCrash : public QObject {
    Q_OBJECT
private slots:
    void killedRegistrationNeverLeavesHalfAReceipt();
};

void TestReceiptStoreCrash::killedRegistrationNeverLeavesHalfAReceipt()
{
    QString helper = qEnvironmentVariable("KOLVANI_CRASH_HELPER", QStringLiteral(KOLVANI_CRASH_HELPER));
    if (helper.isEmpty() || !QFile::exists(helper))
        QFAIL("receiptstore_crash_helper not built");
    TestDb t; // the schema connection is closed again: the helper gets the file to itself

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator rnd(seed);
    int killedWhileRunning = 0;
    QSet<int> reported;
    for (int round = 0; round < 16; ++round) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(helper, {t.path});
        QVERIFY2(p.waitForStarted(5000), qPrintable(p.errorString()));
        // Wait for the first written receipt, then kill within the next receipts.
        QString out;
        QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromLatin1(p.readAllStandardOutput())).contains("open"), 20000);
        QTest::qWait(int(rnd.bounded(5u, 250u)));
        if (p.state() == QProcess::Running)
            ++killedWhileRunning;
        p.kill(); // SIGKILL
        QVERIFY(p.waitForFinished(5000));
        out += QString::fromLatin1(p.readAllStandardOutput());
        QVERIFY2(p.exitStatus() == QProcess::CrashExit, qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
        for (const QString &line : out.split('\n'))
            if (line.startsWith("reg "))
                reported.insert(line.mid(4).toInt());
    }
    QCOMPARE(killedWhileRunning, 16);
    qInfo("%d receipts reported registered", int(reported.size()));

    auto dm = t.module();
    const auto trans = readRows(*dm, "Select BONNR, ART From BonTrans Order By ID");
    QHash<int, int> transRows, heads;
    for (const auto &r : trans) {
        transRows[r["BONNR"].toInt()]++;
        if (r["ART"].toInt() == 99)
            heads[r["BONNR"].toInt()]++;
    }
    QVERIFY2(transRows.size() >= 8, "too few receipts registered to mean anything");
    for (auto it = transRows.cbegin(); it != transRows.cend(); ++it) {
        const int nr = it.key();
        QCOMPARE(heads.value(nr), 1);
        QCOMPARE(it.value(), 1 + (3 + nr % 5) + 1);
        QCOMPARE(countRows(*dm, "BONDETAIL", nr), 0);
        QCOMPARE(countRows(*dm, "BONMASTER", nr), 0);
    }
    // A receipt the helper saw registered is registered.
    for (int nr : reported)
        QVERIFY2(transRows.contains(nr), qPrintable(QString::number(nr)));
    // What is not registered is still whole in the work tables (lines up to the kill).
    const auto open = readRows(*dm, "Select BONNR From BonMaster");
    for (const auto &r : open) {
        const int nr = r["BONNR"].toInt();
        QVERIFY(!transRows.contains(nr));
        QVERIFY(countRows(*dm, "BONDETAIL", nr) <= (3 + nr % 5) + 1);
    }
    const auto stray = readRows(*dm, "Select Distinct BONNR From BonDetail");
    for (const auto &r : stray)
        QVERIFY(!transRows.contains(r["BONNR"].toInt()));
    // Numbers were never handed out twice across the restarts.
    QCOMPARE(dm->RunNextBonNr(0) >= transRows.size() + open.size(), true);
    dm->trDefault.commitIfActive();
}

QTEST_MAIN(TestReceiptStoreCrash)
#include "test_receiptstore_crash.moc"
