#pragma once
// The data module: the one connection, its two transactions and every named statement.
#include "fbdb.h"

#include <QDateTime>
#include <functional>
#include <optional>

// Runs one DDL or DML text at a time on a transaction (the script runner of the data module).
class ScriptRunner {
public:
    ScriptRunner(db::Connection &c, db::Transaction &tr) : m_conn(c), m_tr(tr) {}
    void run(const QString &sql) { m_conn.executeImmediate(sql, m_tr); }
private:
    db::Connection &m_conn;
    db::Transaction &m_tr;
};

class TDMOffline {
public:
    TDMOffline();
    ~TDMOffline();
    TDMOffline(const TDMOffline &) = delete;
    TDMOffline &operator=(const TDMOffline &) = delete;

    // Credentials, from the configuration; AdminPassword is the administrator password setting.
    QString DataBaseUser = QStringLiteral("Offline");
    QString DataBasePwd;
    QString AdminPassword = QStringLiteral("quillomar");

    // Asked for the administrator password when the stored one fails; nullopt = cancelled.
    std::function<std::optional<QString>()> askAdminPassword;
    // Shows a message to the user (EnsureCleanCashTable's failure).
    std::function<void(const QString &)> showMessage;

    db::Connection Database1;
    db::Transaction trDefault;
    db::Transaction trCleanCash;
    // Read-only, for reads that change nothing (the start-up's): it starts at no cost to the disk.
    db::Transaction trRead;

    db::Query Qtemp;
    ScriptRunner OpdatBonTrans;
    ScriptRunner OpdatCC;

    db::Query QCountEksp;
    db::Query QGetEkspedienter;
    db::Query CmdInsertEksp;
    db::Query CmdUpdateEksp;
    db::Query CmdDelEksp;
    db::Query QCheckEksp;
    db::Query CmdInsertAfdeling;
    db::Query CmdUpdateAfdeling;
    db::Query QAfd;
    db::Query QGetSettings;
    db::Query CmdUpdateSettings;
    db::Query NextBonNr;
    db::Query Upd_NextBonNr;
    db::Query CmdInsertBonMaster;
    db::Query QGetBonMaster;
    db::Query CmdUpdateExtraBontext;
    db::Query CmdUpdateBonDebitor;
    db::Query CmdUpdateMomsEkspMaster;
    db::Query CmdDeleteBonMaster;
    db::Query QBon_Master; // text set per use, e.g. SqlBon_Master
    db::Query CmdInsertBonDetail;
    db::Query QGetBonDetail;
    db::Query QGetBOnLinie;
    db::Query CmdUpdateBonlinie;
    db::Query CmdUpdateMomsEkspDetail;
    db::Query CmdDeleteBonLinie;
    db::Query CmdDeleteBonDetail;
    db::Query QBon_Detail; // text set per use, e.g. SqlBon_Detail
    db::Query CmdInsertBontrans;
    db::Query QGetBonTransMaster;
    db::Query QGetBonTransLinier; // the lines of all unposted receipts at once, unsorted, for the report
    db::Query QGetMinBon;
    db::Query CmdUpdateBonReg;
    db::Query QGetBons; // one page: P1 highest receipt number, P2 most rows
    db::Query QGetBons_Detail;
    db::Query QGetBons_Detail_Payment;
    db::Query QGetBons_Detail_Retur;
    db::Query CmdInsertPengeSkuffe;
    // Kept up to date while the receipt is open, so that a receipt found after a crash is
    // settled with the VAT it was sold with.
    db::Query CmdSetBonMoms;
    // Read before a registration or cancellation writes: the last attempt's commit may have
    // reached the server although its answer never came back. REG and ANN count its heads
    // in BONTRANS (registered, cancelled), LINIER its rows still in BONDETAIL; then its head
    // in BONMASTER (null columns when there is none), read in the same round trip.
    db::Query QBonRegistreret;
    // Receipts left in the work tables (by a till that died), at start-up.
    // Only the receipts this till opened (P1 its holder count; P2 1 when it is the first
    // holder, which also owns the heads written before heads carried a till) and lines
    // that have lost their head.
    db::Query QGetAabneBonnr;
    db::Query CmdInsertCleanCash; // on trCleanCash
    db::Query QGiftCardLookup;    // gift-card lookup by item text
    // Export of transactions: texts set by SetExportCondition for the chosen rows
    // (QExportCleanCash is fixed: every control code, the exporter picks the receipts').
    db::Query QExportCount;
    db::Query QExportTrans;
    db::Query QExportCleanCash;
    db::Query CmdExportMark;
    // Sales report window: the unposted heads newest first (the first and last of them are
    // read from the same rows).
    db::Query QGetUnpostedBons;

    // Texts of QBon_Master / QBon_Detail for printing a receipt in progress (parameter PBONNR).
    static constexpr const char *SqlBon_Master = "SELECT * FROM BONMASTER WHERE BONNR = :PBONNR";
    static constexpr const char *SqlBon_Detail = "SELECT * FROM BONDETAIL WHERE BONNR = :PBONNR Order By ID";
    // ... and for reprinting a registered receipt from BONTRANS.
    static constexpr const char *SqlBonTrans_Master = "SELECT * FROM BONTRANS WHERE BONNR = :PBONNR And Art=99";
    static constexpr const char *SqlBonTrans_Detail = "SELECT * FROM BONTRANS WHERE BONNR = :PBONNR AND ART<>99 Order By ID";

    // True when the connection opens with DataBaseUser/DataBasePwd; it then stays open.
    // On false, LastConnectFailure tells a refused log-in from a server that cannot be reached.
    bool TestConnection(const QString &databaseString);
    db::DbFailure LastConnectFailure = db::DbFailure::Other;
    QString LastConnectError; // the driver's text of the last failed TestConnection
    // The server took the connection but never answered (a hung server, not a closed port).
    bool LastConnectNoAnswer = false;
    // Adds the database user "Offline" through the server's user service, logged in as sysdba.
    bool CreateOfflineUser(const QString &databaseString);
    // Throws KError with the user-facing text on failure.
    void EnsureOverfortColumn();
    // Gives a database made before the report's index the index of row kind and posting state
    // in place of the two single ones, as the administrator. Returns why it could not, or empty;
    // the till runs on without it (only its report is slower) and tries again at the next start.
    QString EnsureUnpostedIndex();
    // Adds the till-ownership table and BONMASTER.KASSE to a database made before them.
    // Throws KError with the user-facing text on failure.
    void EnsureKasseEjer();
    // The columns and indexes the three checks above look for, read once per attachment: the
    // start-up runs all three, and each system-table read costs as much as the clerk list.
    QStringList SchemaSeen;
    int SchemaSeenGeneration = -1;

    // Who this till is, as recorded in the database that it holds.
    struct KasseIdentitet {
        QString Maskine;     // machine name
        QString Mappe;       // configuration folder
        QString KasseNummer; // till number of the store row (may be empty before the first row)
        bool sammeKasse(const KasseIdentitet &o) const { return Maskine == o.Maskine && Mappe == o.Mappe; }
    };
    struct EjerSvar {
        bool Ok = false;          // this till holds the database now
        bool Overtaget = false;   // it was taken over from another till just now
        KasseIdentitet Ejer;      // the holder found (the other till when !Ok)
    };
    // Makes this till the holder of the database when none is recorded (or `overtag` moves it
    // here on purpose); otherwise writes nothing and answers with the holder. Database errors
    // are thrown. Sets KasseEjerNr.
    EjerSvar KraevDatabase(const KasseIdentitet &mig, bool overtag);
    // The holder count of this till (BONMASTER.KASSE of the receipts it opens); 0 before KraevDatabase.
    int KasseEjerNr = 0;
    // Creates CLEANCASH when missing; shows its message on failure.
    void EnsureCleanCashTable();
    // One CLEANCASH row on its own transaction; never reports a failure.
    void WriteCleanCash(int art, int bonnr, const QString &controlCode, const QString &afdeling,
                        const QString &maskine) noexcept;
    // Sets the export statements for `condition`: empty, or a WHERE clause whose values
    // are parameters (PFRA, PTIL), never text typed by a user.
    void SetExportCondition(const QString &condition);

    // GETNEXTBONNR with the given STEP (1 draws a number, 0 reads the current value).
    int RunNextBonNr(int step, db::Transaction *tr = nullptr);
    // Makes the next receipt get number `next` (sets the generator to next - 1).
    void SetNextBonNr(qint64 next);

    // Applies the schema to a new database; used by kolvani-initdb and the tests.
    static void CreateSchema(const QString &databaseString, const QString &user, const QString &password);
    static QString SchemaText();
};
