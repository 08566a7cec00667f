#include <csignal>
#include <sys/types.h>
#include "ownfirebird.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const char *kServer = "/usr/sbin/firebird";
const char *kRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
}

OwnFirebird::OwnFirebird() = default;

OwnFirebird::~OwnFirebird() { kill(); }

QProcessEnvironment OwnFirebird::env() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("FIREBIRD", m_dir.filePath("root"));
    e.insert("FIREBIRD_LOCK", m_dir.filePath("lock"));
    return e;
}

bool OwnFirebird::isql(const QString &script, const QString &database)
{
    QProcess p;
    p.setProcessEnvironment(env());
    QStringList args{"-q", "-user", "SYSDBA"};
    if (!database.isEmpty())
        args << database;
    p.start("isql-fb", args);
    if (!p.waitForStarted(5000)) {
        m_why = "isql-fb: " + p.errorString();
        return false;
    }
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        m_why = "isql-fb: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool OwnFirebird::setup()
{
    if (!QFile::exists(kServer) || !QDir(kRoot).exists()) {
        m_why = "no Firebird server installed (firebird3.0-server)";
        return false;
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        m_why = "no free port";
        return false;
    }
    m_port = probe.serverPort();
    probe.close();
    QDir d(m_dir.path());
    d.mkpath("root");
    d.mkpath("lock");
    for (const char *f : {"firebird.msg", "intl", "plugins", "lib", "UDF", "plugins.conf"})
        QFile::link(QString("%1/%2").arg(kRoot, f), d.filePath(QString("root/%1").arg(f)));
    const QString sec = d.filePath("security3.fdb");
    QFile conf(d.filePath("root/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write(QString("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\n"
                       "UdfAccess = None\nWireCrypt = Disabled\n").arg(m_port).arg(sec).toUtf8());
    conf.close();
    QFile dbs(d.filePath("root/databases.conf"));
    if (!dbs.open(QIODevice::WriteOnly))
        return false;
    dbs.close();
    // The security database is made embedded, before the server holds it.
    return isql(QString("create database '%1';\n").arg(sec), QString())
        && isql(QString("create user SYSDBA password '%1' using plugin Srp;\n"
                        "create user OFFLINE password '%2' using plugin Srp;\ncommit;\n")
                    .arg(adminPassword(), offlinePassword()),
                sec);
}

bool OwnFirebird::start()
{
    if (!m_ready) {
        if (!m_dir.isValid() || !setup())
            return false;
        m_ready = true;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(env());
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies takes its server with it.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_server->start(kServer, {});
    if (!m_server->waitForStarted(5000)) {
        m_why = m_server->errorString();
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    m_why = "the server did not listen";
    return false;
}

void OwnFirebird::kill()
{
    if (!m_server)
        return;
    m_server->kill();
    m_server->waitForFinished(5000);
    m_server.reset();
}

void OwnFirebird::pause()
{
    if (m_server)
        ::kill(pid_t(m_server->processId()), SIGSTOP);
}

void OwnFirebird::resume()
{
    if (m_server)
        ::kill(pid_t(m_server->processId()), SIGCONT);
}

// ---------------------------------------------------------------- AnswerCutter

struct AnswerCutter::State {
    int listenFd = -1;
    int serverPort = 0;
    std::atomic<bool> stop{false}, armed{false}, accepting{true}, cut{false};
    std::atomic<int> skip{0};
    std::thread thread;
    struct Pair {
        int client, server;
        bool cutAfterReply = false;
    };
};

AnswerCutter::AnswerCutter(int serverPort) : m_s(std::make_unique<State>())
{
    m_s->serverPort = serverPort;
    m_s->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(m_s->listenFd, reinterpret_cast<sockaddr *>(&a), len) == 0 && ::listen(m_s->listenFd, 8) == 0 &&
        ::getsockname(m_s->listenFd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        m_port = ntohs(a.sin_port);
    m_s->thread = std::thread([this] { run(); });
}

AnswerCutter::~AnswerCutter()
{
    m_s->stop = true;
    m_s->thread.join();
    ::close(m_s->listenFd);
}

void AnswerCutter::cutNextCommitAnswer(int skip)
{
    m_s->skip = skip;
    m_s->cut = false;
    m_s->armed = true;
}
void AnswerCutter::setAccepting(bool on) { m_s->accepting = on; }
bool AnswerCutter::cut() const { return m_s->cut; }

void AnswerCutter::run()
{
    std::vector<State::Pair> pairs;
    const auto drop = [&](size_t i) {
        ::close(pairs[i].client);
        ::close(pairs[i].server);
        pairs.erase(pairs.begin() + long(i));
    };
    char buf[65536];
    while (!m_s->stop) {
        std::vector<pollfd> fds{{m_s->listenFd, POLLIN, 0}};
        for (const auto &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_s->listenFd, nullptr, nullptr);
            if (c >= 0 && !m_s->accepting) {
                ::close(c);
            } else if (c >= 0) {
                const int srv = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(quint16(m_s->serverPort));
                if (::connect(srv, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                    pairs.push_back({c, srv});
                } else {
                    ::close(c);
                    ::close(srv);
                }
            }
            continue; // the pair list changed
        }
        for (size_t i = pairs.size(); i-- > 0;) {
            const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(pairs[i].client, buf, sizeof buf);
                if (n <= 0) {
                    drop(i);
                    continue;
                }
                // op_commit (30) with its transaction handle: eight bytes, XDR.
                quint32 op = 0;
                std::memcpy(&op, buf, 4);
                if (m_s->armed && n == 8 && ntohl(op) == 30 && m_s->skip-- <= 0) {
                    m_s->armed = false;
                    pairs[i].cutAfterReply = true;
                }
                if (::write(pairs[i].server, buf, size_t(n)) != n) {
                    drop(i);
                    continue;
                }
            }
            if (fromServer & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::read(pairs[i].server, buf, sizeof buf);
                if (n <= 0 || pairs[i].cutAfterReply) {
                    if (n > 0 && pairs[i].cutAfterReply) {
                        m_s->accepting = false;
                        m_s->cut = true;
                    }
                    drop(i);
                    continue;
                }
                if (::write(pairs[i].client, buf, size_t(n)) != n)
                    drop(i);
            }
        }
    }
    for (size_t i = pairs.size(); i-- > 0;)
        drop(i);
}
