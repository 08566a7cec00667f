#pragma once
// The Point driver simulator as a real separate process in a temporary folder.
//   PointSim sim; QVERIFY(sim.start("[Init.p]\nanswer 0\n"));
//   ... the till works in sim.folder() ...
//   sim.requests()  -> every KOMM2.P image the simulator took
#include "pointjournal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

class PointSim {
public:
    PointSim() = default;
    ~PointSim() { stop(); }

    QString folder() const { return m_dir.path() + QStringLiteral("/Point2/"); }
    QString journalPath() const { return m_dir.path() + QStringLiteral("/journal"); }
    static QString program()
    {
        return qEnvironmentVariable("KOLVANI_BUILD_DIR") + QStringLiteral("/tools/kolvani-point-sim");
    }

    // Starts the simulator with the scenario text and waits (5 s at most) until it is ready.
    bool start(const QByteArray &scenario = {})
    {
        stop();
        QFile f(m_dir.path() + QStringLiteral("/scenario"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(scenario) != scenario.size())
            return false;
        f.close();
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(program(), {QStringLiteral("--folder"), folder(), QStringLiteral("--scenario"), f.fileName(),
                                 QStringLiteral("--journal"), journalPath(),
                                 // gone with the test, should it crash or be cut off
                                 QStringLiteral("--while-pid"), QString::number(QCoreApplication::applicationPid())});
        if (!m_proc.waitForStarted(5000))
            return false;
        QDeadlineTimer dl(5000);
        while (!dl.hasExpired()) {
            if (m_proc.canReadLine() || m_proc.waitForReadyRead(int(dl.remainingTime())))
                if (m_proc.readLine().startsWith("ready"))
                    return true;
            if (m_proc.state() != QProcess::Running)
                return false;
        }
        return false;
    }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(3000)) {
            m_proc.kill();
            m_proc.waitForFinished(3000);
        }
    }
    QList<PointJournalEntry> requests() const { return PointJournal::requests(journalPath()); }
    QList<PointJournalEntry> journal() const { return PointJournal::read(journalPath()); }
    QByteArray komm() const { return readFile(QStringLiteral("KOMM2.P")); }
    QByteArray readFile(const QString &name) const
    {
        QFile f(folder() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QProcess &process() { return m_proc; }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
};
