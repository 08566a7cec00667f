#pragma once
// A Firebird server of the test's own, on its own port of 127.0.0.1 with its own
// configuration, security database and lock folder, so that a test may kill it and start it
// again without touching the machine's server.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class OwnFirebird {
public:
    OwnFirebird();
    ~OwnFirebird();
    // False (with why()) when the server programs are missing or the server did not come up.
    bool start();
    void kill();   // SIGKILL, as a crash or a power cut
    // SIGSTOP / SIGCONT: a server that hangs, its port open and connections accepted by the
    // kernel, but nothing answered.
    void pause();
    void resume();
    QString why() const { return m_why; }
    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }
    QString databaseString(const QString &file) const { return host() + ":" + m_dir.filePath(file); }
    QString adminPassword() const { return QStringLiteral("tester"); }
    // The till's own user, added at setup.
    QString offlinePassword() const { return QStringLiteral("Kasseno"); }

private:
    bool setup();
    bool isql(const QString &script, const QString &database);
    QProcessEnvironment env() const;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    QString m_why;
    int m_port = 0;
    bool m_ready = false;
};

// A TCP relay between the till and a server that can lose exactly one answer: the server
// gets the next commit and does it, the connection is cut before its answer comes back, and
// new connections are refused until accepting is switched on again. The relay reads the
// packets, so the server must run without wire encryption (OwnFirebird does).
class AnswerCutter {
public:
    explicit AnswerCutter(int serverPort);
    ~AnswerCutter();
    int port() const { return m_port; }
    // `skip` commits pass before the one whose answer is lost.
    void cutNextCommitAnswer(int skip = 0);
    void setAccepting(bool on);
    bool cut() const; // the answer has been cut

private:
    void run();
    struct State;
    std::unique_ptr<State> m_s;
    int m_port = 0;
};
