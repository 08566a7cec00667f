#include "waitloop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>

// A wait woken by a file's change must wake for that file, whether it exists yet or is replaced,
// and only for it. The pauses here are ten minutes long, so a wait that is not woken makes the
// test time out rather than pass slowly.
class TestWaitLoop : public QObject {
    Q_OBJECT
private slots:
    void wakesOnTheWatchedFileOnly_data();
    void wakesOnTheWatchedFileOnly();
    void pumpEndsOnAChangeWhileItRuns();
    void changeSeenByAWaitInsideAnotherEndsBoth();
    void missingFolderKeepsThePollingBound();
};

static void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void TestWaitLoop::wakesOnTheWatchedFileOnly_data()
{
    // What happens before the wait starts, and what happens meanwhile (at 30 ms, then 60 ms).
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<int>("looks"); // how often the wait looked at its condition
    QTest::newRow("written") << "exists" << QStringList{"write"} << 2;
    QTest::newRow("created after the watch") << "" << QStringList{"write"} << 2;
    QTest::newRow("removed, then written again") << "exists" << QStringList{"remove", "write"} << 3;
    QTest::newRow("replaced by a rename") << "exists" << QStringList{"rename"} << 2;
    QTest::newRow("another file of the folder first") << "exists" << QStringList{"other", "write"} << 2;
    // The waiter's own write just before the wait does not end its first pause.
    QTest::newRow("own write before the wait") << "own" << QStringList{"write"} << 2;
}

void TestWaitLoop::wakesOnTheWatchedFileOnly()
{
    QFETCH(QString, before);
    QFETCH(QStringList, meanwhile);
    QFETCH(int, looks);
    QTemporaryDir dir;
    const QString file = dir.filePath("KOMM2.P");
    if (!before.isEmpty())
        put(file, "old");
    FileWatch watch({file});
    if (before == "own")
        put(file, "mine");
    bool answered = false;
    int step = 30;
    for (const QString &what : meanwhile) {
        QTimer::singleShot(step, this, [&, what] {
            if (what == "write") {
                put(file, "answer");
                answered = true;
            } else if (what == "remove") {
                QFile::remove(file);
            } else if (what == "rename") {
                put(dir.filePath("tmp"), "answer");
                // over the old file, as a driver that writes a whole new file would
                QVERIFY(std::rename(qPrintable(dir.filePath("tmp")), qPrintable(file)) == 0);
                answered = true;
            } else if (what == "other") {
                put(dir.filePath("DKLog.Log"), "log");
            }
        });
        step += 30;
    }
    int n = 0;
    WaitOptions o;
    o.pollMs = 600000;
    o.timeoutMs = 1200000;
    QCOMPARE(waitUntil([&] { return ++n, answered; }, o, watch), WaitResult::Done);
    QCOMPARE(n, looks);
}

void TestWaitLoop::pumpEndsOnAChangeWhileItRuns()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Til_POS.txt");
    QTimer::singleShot(30, this, [&] { put(file, "x"); });
    bool written = false;
    QTimer::singleShot(30, this, [&] { written = true; });
    while (!written)
        pumpFor(600000, {file}); // a missed change would hang here until the test's time-out
    QVERIFY(QFile::exists(file));
}

void TestWaitLoop::changeSeenByAWaitInsideAnotherEndsBoth()
{
    // A handler run during a wait writes the answer and then waits itself on the same files:
    // its first look forgets the change, which must still end the outer wait.
    QTemporaryDir dir;
    const QString file = dir.filePath("KOMM2.P");
    put(file, "old");
    FileWatch watch({file});
    bool answered = false, innerDone = false;
    QTimer::singleShot(20, this, [&] {
        put(file, "answer");
        answered = true;
        QTimer::singleShot(20, this, [&] { innerDone = true; });
        WaitOptions inner;
        inner.pollMs = 10;
        inner.timeoutMs = 600000;
        waitUntil([&] { return innerDone; }, inner, watch);
    });
    WaitOptions o;
    o.pollMs = 600000;
    o.timeoutMs = 1200000;
    QCOMPARE(waitUntil([&] { return answered && innerDone; }, o, watch), WaitResult::Done);
}

void TestWaitLoop::missingFolderKeepsThePollingBound()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("later/KOMM2.P");
    FileWatch watch({file});
    WaitOptions o;
    o.pollMs = 20;
    o.timeoutMs = 60000;
    QTimer::singleShot(30, this, [&] {
        QDir(dir.path()).mkdir("later");
        put(file, "x");
    });
    QCOMPARE(waitUntil([&] { return QFile::exists(file); }, o, watch), WaitResult::Done);
}

QTEST_MAIN(TestWaitLoop)
#include "test_waitloop.moc"
