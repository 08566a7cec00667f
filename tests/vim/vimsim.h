#pragma once
// What the VIM tests share: the shipped simulator in a folder of the test's own, the commands it
// received, and waits short enough for tests (the waits' rules are the same).
#include "vimsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void shortWaits(VimTiming &t)
{
    t.pollMs = 20;
    t.loginTimeoutMs = 1500;
    t.formPosPauseMs = 0;
    t.openPauseMs = 0;
    t.cancelEnableMs = 50;
    t.countdownStepMs = 5;
    t.rereadMs = 1500;
    t.cancelWaitMs = 400;
}

struct VimSim {
    QProcess proc;
    ~VimSim()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    // The scenario is written to scenarioFile; the simulator ends with the test should it crash.
    void start(const QString &folder, const QString &journal, const QString &scenarioFile, const QByteArray &scenario,
               bool writeConfig = true)
    {
        QFile s(scenarioFile);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(scenario);
        s.close();
        QStringList args{"--folder", folder, "--scenario", scenarioFile, "--journal", journal, "--poll-ms", "5",
                         "--while-pid", QString::number(QCoreApplication::applicationPid())};
        if (writeConfig)
            args << "--write-config";
        proc.start(KOLVANI_VIM_SIM, args);
        QVERIFY(proc.waitForStarted(5000));
        QVERIFY(proc.waitForReadyRead(5000));
    }
    // The command files received, in order; positions left out.
    static QList<QByteArray> commands(const QString &journal)
    {
        QList<QByteArray> out;
        for (const QString &n : QDir(journal).entryList({"*.txt"}, QDir::Files, QDir::Name))
            if (const QByteArray b = readBytes(journal + "/" + n); !b.startsWith("CMD_FORMPOS"))
                out << b;
        return out;
    }
};
