#pragma once
// A small RAII layer over the Firebird client library's object-oriented API.
// One Connection (attachment) carries any number of Transactions; a Query is prepared
// once and can run in any transaction of its connection. Every failure throws DbError.
#include "errors.h"

#include <QDate>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class FbException;
}

namespace db {

// What kind of failure an error is, as far as the till must tell them apart.
enum class DbFailure {
    Other,
    LoginRefused,   // user name or password refused
    ConnectionLost, // the server cannot be reached, or the attachment died under us
    WriteFailed,    // the database file could not be written (a full disk, a failing drive)
};

class DbError : public KError {
public:
    DbError(const QString &msg, int sqlCode = 0, long gdsCode = 0, DbFailure kind = DbFailure::Other,
            const QString &detail = {})
        : KError(msg), m_sqlCode(sqlCode), m_gdsCode(gdsCode), m_kind(kind), m_detail(detail) {}
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; }
    DbFailure kind() const { return m_kind; }
    bool connectionLost() const { return m_kind == DbFailure::ConnectionLost; }
    bool loginRefused() const { return m_kind == DbFailure::LoginRefused; }
    bool writeFailed() const { return m_kind == DbFailure::WriteFailed; }
    // The driver's own text (the message of a lost connection is the till's Danish one).
    QString detail() const { return m_detail.isEmpty() ? message() : m_detail; }
    // Set on a commit whose answer never came: it may or may not have reached the server.
    bool commitUncertain() const { return m_commitUncertain; }
    // The server was reached but did not answer within the bound (a hung server).
    bool noAnswer() const { return m_noAnswer; }
    void setNoAnswer() { m_noAnswer = true; }
    void setCommitUncertain() { m_commitUncertain = true; }
    // What the clerk is told when the connection to the database is lost.
    static QString connectionLostText();
    // What the clerk is told when the database file cannot be written.
    static QString writeFailedText();
private:
    int m_sqlCode;
    long m_gdsCode;
    DbFailure m_kind;
    QString m_detail;
    bool m_commitUncertain = false;
    bool m_noAnswer = false;
};

class Transaction;
class Watchdog;

// Database string: "host:/path/file.fdb" goes through a server, a plain path opens the file embedded.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setParams(const QString &databaseString, const QString &user, const QString &password);
    QString databaseString() const { return m_dbString; }
    QString user() const { return m_user; }

    void connect();            // throws DbError; no-op when connected
    void disconnect() noexcept; // rolls back open transactions
    // Called with every error of a statement, transaction or connect: a lost connection is
    // dropped with its transactions and statements, so that the next statement connects again.
    void noteError(const DbError &e) noexcept;
    bool connected() const { return m_att != nullptr; }
    // Connects when not connected (the first statement after a disconnect does this).
    void ensureConnected();

    Firebird::IAttachment *attachment() const { return m_att; }

    // Bounds of a call to a server (a plain path is not bounded). A statement, fetch, commit
    // or transaction start that runs past `statementMs` is cut off from another thread: the
    // attachment is closed under it and the call fails as a lost connection. An attach that
    // gets no answer within `connectMs` fails the same way. 0 = no bound.
    void setTimeouts(int connectMs, int statementMs);
    // What new connections start with (the configuration sets them at start).
    static void setDefaultTimeouts(int connectMs, int statementMs);
    int connectTimeoutMs() const { return m_connectMs; }
    int statementTimeoutMs() const { return m_statementMs; }
    // Called after any call to the server (or connect) that took `thresholdMs` or longer.
    static void setLongWaitHook(std::function<void()> hook, int thresholdMs);
    // Held around every call that goes to the server.
    class Busy {
    public:
        explicit Busy(Connection &c);
        ~Busy();
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
    private:
        Connection &m_c;
        qint64 m_startNs = 0;
    };
    // Bumped at every connect, so statements know to prepare again.
    int generation() const { return m_generation; }

    // Runs a statement without preparing it for reuse (DDL, SET GENERATOR ...).
    void executeImmediate(const QString &sql, Transaction &tr);

    // Creates a new database file (embedded or on a server).
    static void createDatabase(const QString &databaseString, const QString &user, const QString &password);
    // Adds a user through the server's user administration service.
    // serverHost: the part of a database string before ":" (empty: local/embedded).
    static void addUser(const QString &serverHost, const QString &adminUser, const QString &adminPassword,
                        const QString &newUser, const QString &newPassword);
    static void deleteUser(const QString &serverHost, const QString &adminUser, const QString &adminPassword,
                           const QString &user);
    // "host" of "host:/path" or empty for a plain path.
    static QString hostOf(const QString &databaseString);

private:
    friend class Transaction;
    friend class Query;
    // The error of a failed call; a call the watchdog cut off is a lost connection.
    DbError errorOf(const Firebird::FbException &e) const;
    std::unique_ptr<Watchdog> m_dog;
    int m_busyDepth = 0;
    int m_connectMs, m_statementMs;
    QVector<class Query *> m_queries;
    QString m_dbString, m_user, m_password;
    Firebird::IAttachment *m_att = nullptr;
    int m_generation = 0;
    QVector<Transaction *> m_transactions;
};

// Read-committed transaction on a connection. A read-only one starts without writing to the
// database file (a read-write start writes the header page, synchronously with forced writes).
class Transaction {
public:
    explicit Transaction(Connection &c, bool readOnly = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();          // throws; connects the connection when needed
    bool active() const { return m_tr != nullptr; }
    // No statement has run in it yet: a lost connection can be replaced and the statement run
    // again without losing anything.
    bool fresh() const { return m_fresh; }
    void commit();         // throws DbError when the commit fails; the transaction is then rolled back
    void rollback();       // throws on failure
    void rollbackQuietly() noexcept;
    void startIfInactive() { if (!active()) start(); }
    void commitIfActive() { if (active()) commit(); }

    Connection &connection() const { return m_conn; }
    Firebird::ITransaction *handle() const { return m_tr; }

private:
    friend class Connection;
    friend class Query;
    void dropHandle() noexcept;
    void startHandle();
    Connection &m_conn;
    Firebird::ITransaction *m_tr = nullptr;
    bool m_fresh = false;
    bool m_readOnly = false;
};

// One field value read from a row. A null integer or amount reads 0, a null text empty.
class Field {
public:
    Field() = default;
    explicit Field(QVariant v) : m_v(std::move(v)) {}
    bool isNull() const { return m_v.isNull(); }
    int asInteger() const;
    qint64 asInt64() const;
    double asDouble() const;
    QString asString() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    QVariant value() const { return m_v; }
private:
    QVariant m_v;
};

// A prepared statement with named parameters (":P1", ":PBONNR", ...).
// Selects are read row by row: open(), then eof()/next() and field().
class Query {
public:
    Query(Connection &c, Transaction *defaultTransaction, const QString &sql = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const QString &sql); // closes, clears parameters, prepares again on next use
    QString sql() const { return m_sql; }
    void setTransaction(Transaction *tr) { m_defaultTr = tr; }
    Transaction *transaction() const { return m_defaultTr; }

    // Names are given without the colon. A null QVariant binds NULL.
    // Throws DbError for a name the statement does not have.
    void setParam(const QString &name, const QVariant &v);
    void clearParams();
    QStringList paramNames() const;

    // Runs a statement that returns no rows, or an executed procedure whose output row
    // is then read with field(). Uses the default transaction unless one is given.
    void exec(Transaction *tr = nullptr);
    // Runs a select and stands on its first row (eof() when there is none).
    void open(Transaction *tr = nullptr);
    bool eof() const { return m_eof; }
    void next();
    void close() noexcept;
    bool isOpen() const { return m_rs != nullptr; }

    bool hasField(const QString &name) const;
    Field field(const QString &name) const;      // throws DbError for an unknown field
    Field field(int index) const;
    int fieldCount() const { return m_fieldNames.size(); }
    QStringList fieldNames() const { return m_fieldNames; }
    // Rows changed by the last exec().
    // Asked of the server only when wanted: it is a round trip of its own.
    qint64 rowsAffected();

    void prepare(Transaction *tr = nullptr);

    // Large selects: with raw rows on, next() leaves each fetched row in the message buffer and
    // field() reads nothing; the raw accessors read the columns straight from the buffer.
    void setRawRows(bool on) { m_rawRows = on; }
    bool rawIsNull(int index) const;
    QByteArrayView rawText(int index) const;      // VARCHAR/CHAR as UTF-8 (CHAR without trailing spaces)
    qint64 rawInt(int index) const;               // whole-number columns; 0 for null
    double rawDouble(int index) const;            // any numeric column with its scale; 0 for null
    bool rawDateTime(int index, QDate *d, QTime *t) const; // TIMESTAMP or DATE; false for null

private:
    struct RawCol {
        unsigned type, offset, nullOffset, length;
        int scale;
    };
    const RawCol *rawCol(int index) const;
    mutable std::vector<RawCol> m_rawCols;
    mutable Firebird::IMessageMetadata *m_rawMeta = nullptr;
    bool m_rawRows = false;
    struct Impl;
    void bindInput(std::vector<unsigned char> &buf, Firebird::IMessageMetadata *&meta);
    void readRow();
    Transaction &pickTr(Transaction *tr);
    // Runs `fn` (prepare and execute); on a lost connection in a transaction where nothing
    // had run yet, connects again and runs it once more.
    template <class Fn> void withReconnect(Transaction &t, Fn fn);
    void execOnce(Transaction &t);
    void openOnce(Transaction &t);

    Connection &m_conn;
    Transaction *m_defaultTr;
    QString m_sql;
    QString m_positional;          // text sent to the server, "?" for each parameter
    QStringList m_paramOrder;      // name of each "?" in order
    QHash<QString, QVariant> m_params;
    QStringList m_fieldNames;
    QVector<QVariant> m_row;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_rs = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<unsigned char> m_outBuf;
    Transaction *m_openTr = nullptr;
    int m_preparedGeneration = -1;
    bool m_eof = true;
    qint64 m_rowsAffected = 0;
    bool m_rowsAffectedAsked = true; // false: the last exec's count is still at the server
};

// Splits a script into statements; understands "SET TERM x ;".
QStringList splitScript(const QString &script);

} // namespace db
