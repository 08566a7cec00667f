#pragma once
// The Point driver simulator: plays the driver's side of "KOMM2.P" and "DISP2.P" in a folder,
// step by step as a scenario file says. See README.md beside this file for the format.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct SimStep {
    QString op;
    QStringList args; // op's words; the last argument of a text op is the rest of the line
    int line = 0;
};

struct SimScenario {
    QMap<QString, QString> driver;             // [driver] key = value
    QHash<QString, QList<SimStep>> sections;   // "start", "Init.p", "Init.p#2", "*", ...
    QString error;                             // empty when the text parsed

    static SimScenario parse(const QString &text);
    static SimScenario builtIn();
    // The steps for the n-th time (1-based) a command is taken: "Name#n", "Name", "*", built-in.
    const QList<SimStep> *stepsFor(const QString &name, int n, const SimScenario &fallback) const;
    QString value(const QString &key, const QString &def) const { return driver.value(key.toLower(), def); }
};

// Decodes \n \r \t \\ \xHH; the rest is UTF-8 text stored as Windows-1252.
QByteArray simText(const QString &s);

class PointSimulator {
public:
    PointSimulator(const QString &folder, const SimScenario &scenario, const QString &journalPath);
    // Creates the files and plays [start]; false (with a message) when the folder is unusable.
    bool prepare(QString *error);
    // Takes commands until an "exit" step or *stop becomes true.
    int run(const volatile bool *stop);

private:
    bool playSteps(const QList<SimStep> &steps, const QString &command);
    bool step(const SimStep &s, const QString &command);
    QByteArray readKomm();
    bool writeKomm(int pos, const QByteArray &b);
    bool writeDisp(int line, const QByteArray &text);
    void journal(const QString &kind, const QString &name, const QByteArray &image);
    QString fileName(const QString &arg);
    bool waitFor(int pos, const QByteArray &want, int timeoutMs, bool equal);
    void fail(const SimStep &s, const QString &why);

    QString m_folder;
    SimScenario m_scn;
    SimScenario m_builtIn;
    QString m_journal;
    QFile m_komm;
    QHash<QString, int> m_count;
    int m_pollMs = 5;
    bool m_exit = false;
    const volatile bool *m_stop = nullptr;
};
