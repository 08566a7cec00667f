#include "fbdb.h"

#include <firebird/Interface.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTime>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace Firebird;

namespace db {

namespace {

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

// Which of the till's failure kinds the error codes of a status vector name.
DbFailure classify(const ISC_STATUS *v)
{
    if (!v)
        return DbFailure::Other;
    for (int i = 0; v[i] != isc_arg_end && i < 40;) {
        const ISC_STATUS type = v[i];
        if (type == isc_arg_gds) {
            switch (v[i + 1]) {
            case isc_network_error:
            case isc_net_connect_err:
            case isc_net_connect_listen_err:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_conn_lost:
            case isc_att_shutdown:
            case isc_shutdown:
                return DbFailure::ConnectionLost;
            case isc_login:
                return DbFailure::LoginRefused;
            case isc_io_write_err:
                return DbFailure::WriteFailed;
            default:
                break;
            }
        }
        i += type == isc_arg_cstring ? 3 : 2;
    }
    return DbFailure::Other;
}

// Status with the text and SQL code of a Firebird error.
DbError toError(const FbException &e, const QString &context = {})
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const ISC_STATUS *v = e.getStatus()->getErrors();
    const int sqlCode = isc_sqlcode(v);
    const long gds = (v && v[0] == isc_arg_gds) ? long(v[1]) : 0;
    QString msg = QString::fromUtf8(buf).trimmed();
    if (!context.isEmpty())
        msg = context + ": " + msg;
    const DbFailure kind = classify(v);
    if (kind == DbFailure::ConnectionLost)
        return DbError(DbError::connectionLostText(), sqlCode, gds, kind, msg);
    if (kind == DbFailure::WriteFailed)
        return DbError(DbError::writeFailedText(), sqlCode, gds, kind, msg);
    return DbError(msg, sqlCode, gds, kind);
}

struct Status {
    Status() : st(master()->getStatus()) {}
    ~Status() { st.dispose(); }
    ThrowStatusWrapper st;
};

// Quiet status for cleanup paths that must not throw.
struct QuietStatus {
    QuietStatus() : st(master()->getStatus()) {}
    ~QuietStatus() { st.dispose(); }
    CheckStatusWrapper st;
};

std::atomic<int> g_defaultConnectMs{5000};
std::atomic<int> g_defaultStatementMs{15000};
std::function<void()> g_longWaitHook;
int g_longWaitMs = 0;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void noteWait(qint64 startNs)
{
    if (g_longWaitHook && nowNs() - startNs >= qint64(g_longWaitMs) * 1000000)
        g_longWaitHook();
}

} // namespace

// Cuts off a call that runs past its bound: from its own thread it closes the attachment's
// connection (fb_cancel_abort), which makes the waiting call fail at once. A stopped server
// never answers a polite cancel, so nothing milder is tried.
class Watchdog {
public:
    Watchdog() : m_thread([this] { run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_quit = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void arm(IAttachment *att, int ms)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_att = att;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        m_armed = true;
        m_fired = false;
        m_cv.notify_all();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_armed = false;
        m_att = nullptr;
    }
    bool fired() const { return m_fired; }

private:
    void run()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        while (!m_quit) {
            if (!m_armed) {
                m_cv.wait(l);
                continue;
            }
            if (std::chrono::steady_clock::now() < m_deadline) {
                m_cv.wait_until(l, m_deadline);
                continue;
            }
            m_armed = false;
            m_fired = true;
            QuietStatus s;
            m_att->cancelOperation(&s.st, fb_cancel_abort);
            m_att = nullptr;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    IAttachment *m_att = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_quit = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

namespace {

const QDate kFbEpoch(1858, 11, 17);

ISC_DATE encodeDate(const QDate &d) { return ISC_DATE(kFbEpoch.daysTo(d)); }
ISC_TIME encodeTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
QDate decodeDate(ISC_DATE d) { return kFbEpoch.addDays(d); }
QTime decodeTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

IXpbBuilder *newDpb(Status &s, const QString &user, const QString &password)
{
    IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&s.st, IXpbBuilder::DPB, nullptr, 0);
    if (!user.isEmpty())
        dpb->insertString(&s.st, isc_dpb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        dpb->insertString(&s.st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(&s.st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(&s.st, isc_dpb_sql_dialect, 3);
    return dpb;
}

} // namespace

QString DbError::connectionLostText()
{
    return QStringLiteral("Forbindelsen til databasen blev afbrudt. Prøv igen.");
}

QString DbError::writeFailedText()
{
    return QStringLiteral("Databasen kunne ikke skrive til disken. Disken er måske fuld.");
}

// ---------------------------------------------------------------- Connection

Connection::Connection() : m_connectMs(g_defaultConnectMs), m_statementMs(g_defaultStatementMs) {}

void Connection::setTimeouts(int connectMs, int statementMs)
{
    m_connectMs = std::max(0, connectMs);
    m_statementMs = std::max(0, statementMs);
}

void Connection::setDefaultTimeouts(int connectMs, int statementMs)
{
    g_defaultConnectMs = std::max(0, connectMs);
    g_defaultStatementMs = std::max(0, statementMs);
}

void Connection::setLongWaitHook(std::function<void()> hook, int thresholdMs)
{
    g_longWaitHook = std::move(hook);
    g_longWaitMs = thresholdMs;
}

Connection::Busy::Busy(Connection &c) : m_c(c)
{
    if (m_c.m_busyDepth == 0)
        m_startNs = nowNs();
    if (m_c.m_busyDepth++ > 0 || !m_c.m_att || m_c.m_statementMs <= 0 || hostOf(m_c.m_dbString).isEmpty())
        return;
    if (!m_c.m_dog)
        m_c.m_dog = std::make_unique<Watchdog>();
    m_c.m_dog->arm(m_c.m_att, m_c.m_statementMs);
}

Connection::Busy::~Busy()
{
    if (--m_c.m_busyDepth != 0)
        return;
    if (m_c.m_dog)
        m_c.m_dog->disarm();
    noteWait(m_startNs);
}

DbError Connection::errorOf(const FbException &e) const
{
    DbError err = toError(e);
    if (m_dog && m_dog->fired()) {
        DbError cut(DbError::connectionLostText(), err.sqlCode(), err.gdsCode(), DbFailure::ConnectionLost,
                    QStringLiteral("Databasen svarede ikke inden for %1 ms: ").arg(m_statementMs) + err.detail());
        cut.setNoAnswer();
        return cut;
    }
    return err;
}

Connection::~Connection() { disconnect(); }

void Connection::setParams(const QString &databaseString, const QString &user, const QString &password)
{
    m_dbString = databaseString;
    m_user = user;
    m_password = password;
}

QString Connection::hostOf(const QString &s)
{
    // "C:\x" (a drive letter) and "/path" are local; "host:/path" and "host/port:path" name a server.
    const int colon = s.indexOf(':');
    if (colon <= 1)
        return QString();
    return s.left(colon);
}

void Connection::connect()
{
    if (m_att)
        return;
    if (m_dbString.trimmed().isEmpty())
        throw DbError(QStringLiteral("Ingen database angivet"));
    QElapsedTimer clock;
    clock.start();
    const qint64 startNs = nowNs();
    struct Noted {
        qint64 start;
        ~Noted() { noteWait(start); }
    } noted{startNs};
    try {
        Status s;
        IXpbBuilder *dpb = newDpb(s, m_user, m_password);
        if (m_connectMs > 0 && !hostOf(m_dbString).isEmpty())
            dpb->insertInt(&s.st, isc_dpb_connect_timeout, std::max(1, (m_connectMs + 999) / 1000));
        IProvider *prov = master()->getDispatcher();
        const QByteArray path = m_dbString.toUtf8();
        try {
            m_att = prov->attachDatabase(&s.st, path.constData(), dpb->getBufferLength(&s.st), dpb->getBuffer(&s.st));
        } catch (...) {
            dpb->dispose();
            prov->release();
            throw;
        }
        dpb->dispose();
        prov->release();
        ++m_generation;
    } catch (const FbException &e) {
        DbError err = toError(e);
        // A server that takes the connection and never answers ends in the connect bound
        // (the client then calls it rejected): that is a hung server, not a refusal.
        if (m_connectMs > 0 && !hostOf(m_dbString).isEmpty() && !err.loginRefused() &&
            clock.elapsed() >= m_connectMs - 100) {
            DbError hung(DbError::connectionLostText(), err.sqlCode(), err.gdsCode(), DbFailure::ConnectionLost,
                         QStringLiteral("Databaseserveren svarede ikke inden for %1 ms: ").arg(m_connectMs) +
                             err.detail());
            hung.setNoAnswer();
            throw hung;
        }
        throw err;
    }
}

void Connection::ensureConnected()
{
    if (!m_att)
        connect();
}

void Connection::noteError(const DbError &e) noexcept
{
    // A dead attachment is never used again: its transactions and statements go with it,
    // and the next statement attaches anew.
    if (e.connectionLost())
        disconnect();
}

void Connection::disconnect() noexcept
{
    if (!m_att)
        return;
    for (Query *q : m_queries)
        q->close();
    for (Transaction *t : m_transactions)
        t->rollbackQuietly();
    // Statements die with the attachment; the queries prepare again after the next connect.
    ++m_generation;
    QuietStatus s;
    Busy busy(*this);
    m_att->detach(&s.st);
    if (s.st.getState() & IStatus::STATE_ERRORS)
        m_att->release();
    m_att = nullptr;
}

void Connection::executeImmediate(const QString &sql, Transaction &tr)
{
    tr.startIfInactive();
    try {
        Status s;
        Busy busy(*this);
        m_att->execute(&s.st, tr.handle(), 0, sql.toUtf8().constData(), 3, nullptr, nullptr, nullptr, nullptr);
    } catch (const FbException &e) {
        const DbError err = errorOf(e);
        noteError(err);
        throw err;
    }
}

void Connection::createDatabase(const QString &databaseString, const QString &user, const QString &password)
{
    try {
        Status s;
        IXpbBuilder *dpb = newDpb(s, user, password);
        dpb->insertInt(&s.st, isc_dpb_page_size, 8192);
        dpb->insertString(&s.st, isc_dpb_set_db_charset, "UTF8");
        IProvider *prov = master()->getDispatcher();
        IAttachment *att = nullptr;
        try {
            att = prov->createDatabase(&s.st, databaseString.toUtf8().constData(), dpb->getBufferLength(&s.st),
                                       dpb->getBuffer(&s.st));
        } catch (...) {
            dpb->dispose();
            prov->release();
            throw;
        }
        dpb->dispose();
        prov->release();
        att->detach(&s.st);
    } catch (const FbException &e) {
        throw toError(e);
    }
}

namespace {
// Runs one user-administration action on the server's service manager and waits for its outcome.
void runUserService(const QString &serverHost, const QString &adminUser, const QString &adminPassword,
                    unsigned char action, const QString &user, const QString *password)
{
    Status s;
    IUtil *util = master()->getUtilInterface();
    IXpbBuilder *spb = util->getXpbBuilder(&s.st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    spb->insertString(&s.st, isc_spb_user_name, adminUser.toUtf8().constData());
    spb->insertString(&s.st, isc_spb_password, adminPassword.toUtf8().constData());
    const QByteArray svcName = (serverHost.isEmpty() ? QString("service_mgr") : serverHost + ":service_mgr").toUtf8();
    IProvider *prov = master()->getDispatcher();
    IService *svc = nullptr;
    try {
        svc = prov->attachServiceManager(&s.st, svcName.constData(), spb->getBufferLength(&s.st), spb->getBuffer(&s.st));
    } catch (...) {
        spb->dispose();
        prov->release();
        throw;
    }
    spb->dispose();
    prov->release();
    IXpbBuilder *start = util->getXpbBuilder(&s.st, IXpbBuilder::SPB_START, nullptr, 0);
    try {
        start->insertTag(&s.st, action);
        start->insertString(&s.st, isc_spb_sec_username, user.toUtf8().constData());
        if (password)
            start->insertString(&s.st, isc_spb_sec_password, password->toUtf8().constData());
        svc->start(&s.st, start->getBufferLength(&s.st), start->getBuffer(&s.st));
        // The service reports its outcome when asked; ask until it has nothing more to say.
        const unsigned char items[] = {isc_info_svc_line};
        unsigned char result[1024];
        for (int guard = 0; guard < 100; ++guard) {
            svc->query(&s.st, 0, nullptr, sizeof items, items, sizeof result, result);
            if (result[0] != isc_info_svc_line)
                break;
            const int len = result[1] | (result[2] << 8);
            if (len == 0)
                break;
        }
    } catch (...) {
        start->dispose();
        QuietStatus q;
        svc->detach(&q.st);
        if (q.st.getState() & IStatus::STATE_ERRORS)
            svc->release();
        throw;
    }
    start->dispose();
    svc->detach(&s.st);
}
}

void Connection::addUser(const QString &serverHost, const QString &adminUser, const QString &adminPassword,
                         const QString &newUser, const QString &newPassword)
{
    try {
        runUserService(serverHost, adminUser, adminPassword, isc_action_svc_add_user, newUser, &newPassword);
    } catch (const FbException &e) {
        throw toError(e);
    }
}

void Connection::deleteUser(const QString &serverHost, const QString &adminUser, const QString &adminPassword,
                            const QString &user)
{
    try {
        runUserService(serverHost, adminUser, adminPassword, isc_action_svc_delete_user, user, nullptr);
    } catch (const FbException &e) {
        throw toError(e);
    }
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection &c, bool readOnly) : m_conn(c), m_readOnly(readOnly)
{
    m_conn.m_transactions.push_back(this);
}

Transaction::~Transaction()
{
    rollbackQuietly();
    m_conn.m_transactions.removeAll(this);
}

void Transaction::start()
{
    if (m_tr)
        throw DbError(QStringLiteral("Transaktionen er allerede startet"));
    const bool wasConnected = m_conn.connected();
    m_conn.ensureConnected();
    try {
        startHandle();
    } catch (const DbError &e) {
        // An attachment that died since its last use (a restarted server) is replaced once.
        if (!wasConnected || !e.connectionLost())
            throw;
        m_conn.ensureConnected();
        startHandle();
    }
    m_fresh = true;
}

void Transaction::startHandle()
{
    try {
        Status s;
        Connection::Busy busy(m_conn);
        IXpbBuilder *tpb = master()->getUtilInterface()->getXpbBuilder(&s.st, IXpbBuilder::TPB, nullptr, 0);
        tpb->insertTag(&s.st, m_readOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(&s.st, isc_tpb_read_committed);
        tpb->insertTag(&s.st, isc_tpb_rec_version);
        tpb->insertTag(&s.st, isc_tpb_wait);
        tpb->insertInt(&s.st, isc_tpb_lock_timeout, 10);
        try {
            m_tr = m_conn.m_att->startTransaction(&s.st, tpb->getBufferLength(&s.st), tpb->getBuffer(&s.st));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
}

void Transaction::commit()
{
    if (!m_tr)
        throw DbError(QStringLiteral("Ingen aktiv transaktion at gemme"));
    for (Query *q : m_conn.m_queries)
        if (q->isOpen() && q->transaction() == this)
            q->close();
    try {
        Status s;
        Connection::Busy busy(m_conn);
        m_tr->commit(&s.st);
        m_tr = nullptr;
    } catch (const FbException &e) {
        DbError err = m_conn.errorOf(e);
        if (err.connectionLost())
            err.setCommitUncertain();
        rollbackQuietly();
        m_conn.noteError(err);
        throw err;
    }
}

void Transaction::rollback()
{
    if (!m_tr)
        return;
    try {
        Status s;
        Connection::Busy busy(m_conn);
        m_tr->rollback(&s.st);
        m_tr = nullptr;
    } catch (const FbException &e) {
        DbError err = m_conn.errorOf(e);
        dropHandle();
        m_conn.noteError(err);
        throw err;
    }
}

void Transaction::rollbackQuietly() noexcept
{
    if (!m_tr)
        return;
    QuietStatus s;
    Connection::Busy busy(m_conn);
    m_tr->rollback(&s.st);
    if (s.st.getState() & IStatus::STATE_ERRORS)
        dropHandle();
    m_tr = nullptr;
}

void Transaction::dropHandle() noexcept
{
    if (m_tr)
        m_tr->release();
    m_tr = nullptr;
}

// ---------------------------------------------------------------- Field

int Field::asInteger() const
{
    if (m_v.isNull())
        return 0;
    if (m_v.typeId() == QMetaType::Double)
        return int(std::llround(m_v.toDouble()));
    bool ok = false;
    const qint64 n = m_v.toLongLong(&ok);
    return ok ? int(n) : 0;
}

qint64 Field::asInt64() const
{
    if (m_v.isNull())
        return 0;
    if (m_v.typeId() == QMetaType::Double)
        return std::llround(m_v.toDouble());
    bool ok = false;
    const qint64 n = m_v.toLongLong(&ok);
    return ok ? n : 0;
}

double Field::asDouble() const
{
    if (m_v.isNull())
        return 0;
    bool ok = false;
    const double d = m_v.toDouble(&ok);
    return ok ? d : 0;
}

QString Field::asString() const
{
    if (m_v.isNull())
        return QString();
    switch (m_v.typeId()) {
    case QMetaType::QDateTime:
        return m_v.toDateTime().toString(QStringLiteral("dd-MM-yyyy hh:mm:ss"));
    case QMetaType::QDate:
        return m_v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    case QMetaType::Double: {
        QString s = QString::number(m_v.toDouble(), 'g', 15);
        return s;
    }
    default:
        return m_v.toString();
    }
}

QDateTime Field::asDateTime() const
{
    if (m_v.typeId() == QMetaType::QDate)
        return QDateTime(m_v.toDate(), QTime(0, 0));
    return m_v.toDateTime();
}

QDate Field::asDate() const { return asDateTime().date(); }

// ---------------------------------------------------------------- Query

namespace {

// Replaces ":NAME" by "?" outside strings and comments; returns the names in order.
QString toPositional(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int j = sql.indexOf('\n', i);
            const int end = j < 0 ? n : j;
            out += sql.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            const int end = j < 0 ? n : j + 2;
            out += sql.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

unsigned baseType(IMessageMetadata *m, Status &s, unsigned i) { return m->getType(&s.st, i) & ~1u; }

} // namespace

Query::Query(Connection &c, Transaction *defaultTransaction, const QString &sql)
    : m_conn(c), m_defaultTr(defaultTransaction)
{
    m_conn.m_queries.push_back(this);
    if (!sql.isEmpty())
        setSql(sql);
}

Query::~Query()
{
    close();
    if (m_stmt && m_preparedGeneration == m_conn.generation()) {
        QuietStatus s;
        m_stmt->free(&s.st);
        if (s.st.getState() & IStatus::STATE_ERRORS)
            m_stmt->release();
    } else if (m_stmt) {
        m_stmt->release();
    }
    if (m_outMeta)
        m_outMeta->release();
    m_conn.m_queries.removeAll(this);
}

void Query::setSql(const QString &sql)
{
    close();
    if (m_stmt) {
        if (m_preparedGeneration == m_conn.generation()) {
            QuietStatus s;
            m_stmt->free(&s.st);
            if (s.st.getState() & IStatus::STATE_ERRORS)
                m_stmt->release();
        } else {
            m_stmt->release();
        }
        m_stmt = nullptr;
    }
    m_sql = sql;
    m_paramOrder.clear();
    m_positional = toPositional(sql, &m_paramOrder);
    m_params.clear();
    m_preparedGeneration = -1;
}

QStringList Query::paramNames() const
{
    QStringList names;
    for (const QString &n : m_paramOrder)
        if (!names.contains(n))
            names << n;
    return names;
}

void Query::setParam(const QString &name, const QVariant &v)
{
    QString key = name.toUpper();
    if (key.startsWith(':'))
        key.remove(0, 1);
    if (!m_paramOrder.contains(key))
        throw DbError(QStringLiteral("Ukendt parameter %1 i sætningen: %2").arg(name, m_sql.left(80)));
    m_params.insert(key, v);
}

void Query::clearParams() { m_params.clear(); }

Transaction &Query::pickTr(Transaction *tr)
{
    Transaction *t = tr ? tr : m_defaultTr;
    if (!t)
        throw DbError(QStringLiteral("Ingen transaktion til sætningen"));
    if (&t->connection() != &m_conn)
        throw DbError(QStringLiteral("Transaktionen hører til en anden forbindelse"));
    if (!t->active())
        t->start();
    return *t;
}

void Query::prepare(Transaction *tr)
{
    if (m_stmt && m_preparedGeneration == m_conn.generation())
        return;
    if (m_stmt) {
        m_stmt->release();
        m_stmt = nullptr;
    }
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    Transaction &t = pickTr(tr);
    try {
        Status s;
        Connection::Busy busy(m_conn);
        m_stmt = m_conn.attachment()->prepare(&s.st, t.handle(), 0, m_positional.toUtf8().constData(), 3,
                                              IStatement::PREPARE_PREFETCH_METADATA);
        m_preparedGeneration = m_conn.generation();
        IMessageMetadata *in = m_stmt->getInputMetadata(&s.st);
        const unsigned nIn = in->getCount(&s.st);
        in->release();
        if (nIn != unsigned(m_paramOrder.size()))
            throw DbError(QStringLiteral("Sætningen har %1 parametre, fandt %2").arg(nIn).arg(m_paramOrder.size()));
        m_outMeta = m_stmt->getOutputMetadata(&s.st);
        m_rawMeta = nullptr; // new metadata may reuse the old one's address
        m_outBuf.assign(m_outMeta->getMessageLength(&s.st), 0);
        m_fieldNames.clear();
        const unsigned nOut = m_outMeta->getCount(&s.st);
        for (unsigned i = 0; i < nOut; ++i)
            m_fieldNames << QString::fromUtf8(m_outMeta->getAlias(&s.st, i)).toUpper();
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
}

template <class Fn> void Query::withReconnect(Transaction &t, Fn fn)
{
    const bool fresh = t.m_fresh;
    t.m_fresh = false;
    try {
        fn();
    } catch (const DbError &e) {
        // Nothing had run in the transaction, so nothing is lost by running it anew on a new
        // attachment (a server restarted since the last statement).
        if (!fresh || !e.connectionLost() || t.active())
            throw;
        t.start();
        t.m_fresh = false;
        fn();
    }
}

void Query::bindInput(std::vector<unsigned char> &buf, IMessageMetadata *&meta)
{
    Status s;
    IMessageMetadata *orig = m_stmt->getInputMetadata(&s.st);
    const unsigned n = orig->getCount(&s.st);
    if (n == 0) {
        meta = orig;
        buf.clear();
        return;
    }
    IMetadataBuilder *b = orig->getBuilder(&s.st);
    QVector<QByteArray> utf8(n);
    for (unsigned i = 0; i < n; ++i) {
        const QString &name = m_paramOrder[int(i)];
        const auto it = m_params.constFind(name);
        if (it == m_params.constEnd())
            continue; // unset parameter binds NULL with its own type
        const QVariant &v = *it;
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            b->setType(&s.st, i, SQL_INT64);
            b->setScale(&s.st, i, 0);
            b->setLength(&s.st, i, sizeof(ISC_INT64));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            b->setType(&s.st, i, SQL_DOUBLE);
            b->setScale(&s.st, i, 0);
            b->setLength(&s.st, i, sizeof(double));
            break;
        case QMetaType::QDateTime:
            b->setType(&s.st, i, SQL_TIMESTAMP);
            b->setLength(&s.st, i, sizeof(ISC_TIMESTAMP));
            break;
        case QMetaType::QDate:
            b->setType(&s.st, i, SQL_TYPE_DATE);
            b->setLength(&s.st, i, sizeof(ISC_DATE));
            break;
        default: {
            utf8[int(i)] = v.toString().toUtf8();
            b->setType(&s.st, i, SQL_VARYING);
            b->setCharSet(&s.st, i, 4 /* UTF8 */);
            b->setScale(&s.st, i, 0);
            b->setLength(&s.st, i, std::max<unsigned>(1, unsigned(utf8[int(i)].size())));
            break;
        }
        }
    }
    meta = b->getMetadata(&s.st);
    b->release();
    orig->release();
    buf.assign(meta->getMessageLength(&s.st), 0);
    for (unsigned i = 0; i < n; ++i) {
        unsigned char *p = buf.data() + meta->getOffset(&s.st, i);
        short *nullInd = reinterpret_cast<short *>(buf.data() + meta->getNullOffset(&s.st, i));
        const auto it = m_params.constFind(m_paramOrder[int(i)]);
        if (it == m_params.constEnd() || it->isNull()) {
            *nullInd = -1;
            continue;
        }
        *nullInd = 0;
        const QVariant &v = *it;
        switch (baseType(meta, s, i)) {
        case SQL_INT64: {
            const ISC_INT64 x = v.toLongLong();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE: {
            const double x = v.toDouble();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
            std::memcpy(p, &ts, sizeof ts);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE d = encodeDate(v.toDate());
            std::memcpy(p, &d, sizeof d);
            break;
        }
        case SQL_VARYING: {
            const QByteArray &bytes = utf8[int(i)];
            const unsigned short len = static_cast<unsigned short>(bytes.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + sizeof len, bytes.constData(), bytes.size());
            break;
        }
        default:
            *nullInd = -1;
        }
    }
}

void Query::exec(Transaction *tr)
{
    close();
    Transaction &t = pickTr(tr);
    withReconnect(t, [&] { execOnce(t); });
}

void Query::execOnce(Transaction &t)
{
    prepare(&t);
    try {
        Status s;
        Connection::Busy busy(m_conn);
        std::vector<unsigned char> inBuf;
        IMessageMetadata *inMeta = nullptr;
        bindInput(inBuf, inMeta);
        const unsigned type = m_stmt->getType(&s.st);
        const bool hasOutput = m_outMeta->getCount(&s.st) > 0;
        try {
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                // A select run as exec: take the first row only.
                IResultSet *rs = m_stmt->openCursor(&s.st, t.handle(), inMeta, inBuf.data(), m_outMeta, 0);
                m_row.clear();
                m_eof = rs->fetchNext(&s.st, m_outBuf.data()) != IStatus::RESULT_OK;
                m_openTr = &t;
                if (!m_eof)
                    readRow();
                rs->close(&s.st);
                m_rowsAffected = 0;
                m_rowsAffectedAsked = true;
            } else {
                m_stmt->execute(&s.st, t.handle(), inMeta, inBuf.data(), hasOutput ? m_outMeta : nullptr,
                                hasOutput ? m_outBuf.data() : nullptr);
                m_rowsAffected = 0;
                m_rowsAffectedAsked = false;
                m_openTr = &t;
                m_row.clear();
                m_eof = !hasOutput;
                if (hasOutput)
                    readRow();
            }
        } catch (...) {
            inMeta->release();
            throw;
        }
        inMeta->release();
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
}

qint64 Query::rowsAffected()
{
    if (m_rowsAffectedAsked)
        return m_rowsAffected;
    m_rowsAffectedAsked = true;
    if (!m_stmt || m_preparedGeneration != m_conn.generation())
        return m_rowsAffected;
    try {
        Status s;
        Connection::Busy busy(m_conn);
        m_rowsAffected = m_stmt->getAffectedRecords(&s.st);
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
    return m_rowsAffected;
}

void Query::open(Transaction *tr)
{
    close();
    m_rowsAffected = 0;
    m_rowsAffectedAsked = true;
    Transaction &t = pickTr(tr);
    withReconnect(t, [&] { openOnce(t); });
}

void Query::openOnce(Transaction &t)
{
    prepare(&t);
    try {
        Status s;
        Connection::Busy busy(m_conn);
        std::vector<unsigned char> inBuf;
        IMessageMetadata *inMeta = nullptr;
        bindInput(inBuf, inMeta);
        try {
            m_rs = m_stmt->openCursor(&s.st, t.handle(), inMeta, inBuf.data(), m_outMeta, 0);
        } catch (...) {
            inMeta->release();
            throw;
        }
        inMeta->release();
        m_openTr = &t;
        next();
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
}

void Query::next()
{
    if (!m_rs) {
        m_eof = true;
        return;
    }
    try {
        Status s;
        Connection::Busy busy(m_conn);
        if (m_rs->fetchNext(&s.st, m_outBuf.data()) == IStatus::RESULT_OK) {
            m_eof = false;
            if (m_rawRows)
                m_row.clear();
            else
                readRow();
        } else {
            m_eof = true;
            m_row.clear();
        }
    } catch (const FbException &e) {
        const DbError err = m_conn.errorOf(e);
        m_conn.noteError(err);
        throw err;
    }
}

void Query::close() noexcept
{
    if (m_rs) {
        if (m_preparedGeneration == m_conn.generation() && m_openTr && m_openTr->active()) {
            QuietStatus s;
            Connection::Busy busy(m_conn);
            m_rs->close(&s.st);
            if (s.st.getState() & IStatus::STATE_ERRORS)
                m_rs->release();
        } else {
            m_rs->release();
        }
        m_rs = nullptr;
    }
    m_eof = true;
}

void Query::readRow()
{
    Status s;
    const unsigned n = m_outMeta->getCount(&s.st);
    m_row.resize(int(n));
    const unsigned char *buf = m_outBuf.data();
    for (unsigned i = 0; i < n; ++i) {
        const short nullInd = *reinterpret_cast<const short *>(buf + m_outMeta->getNullOffset(&s.st, i));
        if (nullInd) {
            m_row[int(i)] = QVariant();
            continue;
        }
        const unsigned char *p = buf + m_outMeta->getOffset(&s.st, i);
        const int scale = m_outMeta->getScale(&s.st, i);
        QVariant v;
        switch (baseType(m_outMeta, s, i)) {
        case SQL_VARYING: {
            unsigned short len;
            std::memcpy(&len, p, sizeof len);
            v = QString::fromUtf8(reinterpret_cast<const char *>(p + 2), len);
            break;
        }
        case SQL_TEXT: {
            const unsigned len = m_outMeta->getLength(&s.st, i);
            QString t = QString::fromUtf8(reinterpret_cast<const char *>(p), int(len));
            while (t.endsWith(' '))
                t.chop(1);
            v = t;
            break;
        }
        case SQL_SHORT: {
            short x;
            std::memcpy(&x, p, sizeof x);
            v = scale ? QVariant(x * std::pow(10.0, scale)) : QVariant(int(x));
            break;
        }
        case SQL_LONG: {
            ISC_LONG x;
            std::memcpy(&x, p, sizeof x);
            v = scale ? QVariant(x * std::pow(10.0, scale)) : QVariant(int(x));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 x;
            std::memcpy(&x, p, sizeof x);
            v = scale ? QVariant(double(x) * std::pow(10.0, scale)) : QVariant(qint64(x));
            break;
        }
        case SQL_FLOAT: {
            float x;
            std::memcpy(&x, p, sizeof x);
            v = double(x);
            break;
        }
        case SQL_DOUBLE: {
            double x;
            std::memcpy(&x, p, sizeof x);
            v = x;
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, sizeof ts);
            v = QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, sizeof d);
            v = decodeDate(d);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, sizeof t);
            v = decodeTime(t);
            break;
        }
        case SQL_BOOLEAN:
            v = bool(*p);
            break;
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            IBlob *blob = m_conn.attachment()->openBlob(&s.st, m_openTr->handle(), &id, 0, nullptr);
            QByteArray bytes;
            char chunk[8192];
            unsigned got = 0;
            for (;;) {
                const int r = blob->getSegment(&s.st, sizeof chunk, chunk, &got);
                if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                    bytes.append(chunk, int(got));
                else
                    break;
            }
            blob->close(&s.st);
            v = QString::fromUtf8(bytes);
            break;
        }
        default:
            v = QVariant();
        }
        m_row[int(i)] = v;
    }
}

const Query::RawCol *Query::rawCol(int index) const
{
    if (!m_outMeta || m_eof)
        return nullptr;
    if (m_rawMeta != m_outMeta) {
        Status s;
        const unsigned n = m_outMeta->getCount(&s.st);
        m_rawCols.resize(n);
        for (unsigned i = 0; i < n; ++i)
            m_rawCols[i] = {baseType(m_outMeta, s, i), m_outMeta->getOffset(&s.st, i),
                            m_outMeta->getNullOffset(&s.st, i), m_outMeta->getLength(&s.st, i),
                            m_outMeta->getScale(&s.st, i)};
        m_rawMeta = m_outMeta;
    }
    if (index < 0 || index >= int(m_rawCols.size()))
        return nullptr;
    const RawCol *c = &m_rawCols[size_t(index)];
    short nullInd;
    std::memcpy(&nullInd, m_outBuf.data() + c->nullOffset, sizeof nullInd);
    return nullInd ? nullptr : c;
}

bool Query::rawIsNull(int index) const { return rawCol(index) == nullptr; }

QByteArrayView Query::rawText(int index) const
{
    const RawCol *c = rawCol(index);
    if (!c)
        return {};
    const char *p = reinterpret_cast<const char *>(m_outBuf.data() + c->offset);
    if (c->type == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return QByteArrayView(p + 2, len);
    }
    if (c->type == SQL_TEXT) {
        qsizetype len = c->length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        return QByteArrayView(p, len);
    }
    return {};
}

qint64 Query::rawInt(int index) const
{
    const RawCol *c = rawCol(index);
    if (!c)
        return 0;
    const unsigned char *p = m_outBuf.data() + c->offset;
    switch (c->type) {
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    default:
        return std::llround(rawDouble(index));
    }
}

double Query::rawDouble(int index) const
{
    const RawCol *c = rawCol(index);
    if (!c)
        return 0;
    const unsigned char *p = m_outBuf.data() + c->offset;
    const double f = c->scale ? std::pow(10.0, c->scale) : 1.0;
    switch (c->type) {
    case SQL_DOUBLE: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        return x * f;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, p, sizeof x);
        return x * f;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, p, sizeof x);
        return double(x) * f;
    }
    default:
        return 0;
    }
}

bool Query::rawDateTime(int index, QDate *d, QTime *t) const
{
    const RawCol *c = rawCol(index);
    if (!c)
        return false;
    const unsigned char *p = m_outBuf.data() + c->offset;
    if (c->type == SQL_TIMESTAMP) {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        *d = decodeDate(ts.timestamp_date);
        *t = decodeTime(ts.timestamp_time);
        return true;
    }
    if (c->type == SQL_TYPE_DATE) {
        ISC_DATE x;
        std::memcpy(&x, p, sizeof x);
        *d = decodeDate(x);
        *t = QTime(0, 0);
        return true;
    }
    return false;
}

bool Query::hasField(const QString &name) const { return m_fieldNames.contains(name.toUpper()); }

Field Query::field(const QString &name) const
{
    const int i = m_fieldNames.indexOf(name.toUpper());
    if (i < 0)
        throw DbError(QStringLiteral("Feltet %1 findes ikke").arg(name));
    return field(i);
}

Field Query::field(int index) const
{
    if (index < 0 || index >= m_row.size())
        return Field();
    return Field(m_row[index]);
}

// ---------------------------------------------------------------- scripts

QStringList splitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const QStringList lines = script.split('\n');
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*(\\S*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (current.trimmed().isEmpty() && (trimmed.startsWith(QStringLiteral("--")) || trimmed.isEmpty()))
            continue;
        const auto m = setTerm.match(line);
        if (m.hasMatch()) {
            QString t = m.captured(1);
            // "SET TERM ^ ;" ends with the old terminator; "SET TERM ;^" too.
            if (t.endsWith(term) && t.size() > term.size())
                t.chop(term.size());
            term = t;
            continue;
        }
        current += line + '\n';
        if (trimmed.endsWith(term)) {
            QString stmt = current.trimmed();
            stmt.chop(term.size());
            if (!stmt.trimmed().isEmpty())
                out << stmt.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

} // namespace db
