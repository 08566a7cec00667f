#include "TDMOffline.h"

#include "clock.h"
#include <QFile>
#include <functional>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace {
const char *kUnpostedIndex = "IX_BONTRANS_ART_BONPRINTET";
const char *kCleanCashInsert =
    "INSERT INTO CLEANCASH ( DATO, ART, KV_BONNR, AFDELING_ID, MASKINE, CONTROLCODE) VALUES ( :PDATO, :PART, "
    ":PKV_BONNR, :PAFDELING_ID, :PMASKINE, :PCONTROLCODE);";
}

TDMOffline::TDMOffline()
    : trDefault(Database1),
      trCleanCash(Database1),
      trRead(Database1, true),
      Qtemp(Database1, &trDefault),
      OpdatBonTrans(Database1, trDefault),
      OpdatCC(Database1, trCleanCash),
      QCountEksp(Database1, &trDefault, "Select Count(*) As NumbEksp From Ekspedienter"),
      QGetEkspedienter(Database1, &trDefault),
      CmdInsertEksp(Database1, &trDefault, "Insert Into EKSPEDIENTER ( NUMMER, NAVN, NUMMERINT) Values ( :P1, :P2, :P3)"),
      CmdUpdateEksp(Database1, &trDefault, "Update Ekspedienter Set Navn=:P1 Where ID=:P2"),
      CmdDelEksp(Database1, &trDefault, "Delete From  EKSPEDIENTER Where ID=:P1;"),
      QCheckEksp(Database1, &trDefault,
                 "Select Count(*) as CheckEksp From EKSPEDIENTER Where ID<>:P1 And NUMMERINT=:P2"),
      CmdInsertAfdeling(Database1, &trDefault,
                        "Insert Into AFDELINGSOPLYSNINGER( AFDELINGSNUMMER, KASSENUMMER, NAVN, ADRESSE1, ADRESSE2, "
                        "ADRESSE3, POSTBY, CVRNUMMER, SENUMMER, TELEFON) Values ( :P1, :P10, :P2, :P3, :P4, :P5, "
                        ":P6, :P7, :P8, :P9 )"),
      CmdUpdateAfdeling(Database1, &trDefault,
                        "Update AFDELINGSOPLYSNINGER Set AFDELINGSNUMMER =:P1, NAVN=:P2, ADRESSE1=:P3, "
                        "ADRESSE2=:P4, ADRESSE3=:P5, POSTBY=:P6, CVRNUMMER=:P7, SENUMMER=:P8, TELEFON=:P9, "
                        "KASSENUMMER=:P11 Where ID=:P10"),
      QAfd(Database1, &trDefault, "SELECT * From AFDELINGSOPLYSNINGER"),
      QGetSettings(Database1, &trDefault, "Select * From AFDELINGSOPLYSNINGER"),
      CmdUpdateSettings(Database1, &trDefault,
                        "Update AFDELINGSOPLYSNINGER Set ALTVALUTANAVN=:P1, ALTVALUTAKURS=:P2, BENYTALTVALUTA=:P3, "
                        "UDSKRIVDOBBELTBON=:P5, UDSKRIVANNULERETBON=:P6, BENYTDKKOFFLINE=:P7, MOMSSATS=:P8, "
                        "STDBONTEXT=:P9, STDVARETEKST=:P10, VARETEXT1=:P11, VARETEXT2=:P12, VARETEXT3=:P13, "
                        "VARETEXT4=:P14, VARETEXT5=:P15, VARETEXT6=:P16, VARETEXT7=:P17, VARETEXT8=:P18, "
                        "VARETEXT9=:P19, VARETEXT10=:P20, BENYTALTVALUTA1=:P21, BENYTALTVALUTA2=:P22, "
                        "BENYTALTVALUTA3=:P23, ALTVALUTANAVN1=:P24, ALTVALUTANAVN2=:P25, ALTVALUTANAVN3=:P26, "
                        "ALTVALUTAKURS1=:P27, ALTVALUTAKURS2=:P28, ALTVALUTAKURS3=:P29 Where ID=:P4"),
      NextBonNr(Database1, &trDefault, "EXECUTE PROCEDURE GETNEXTBONNR :STEP"),
      Upd_NextBonNr(Database1, &trDefault),
      CmdInsertBonMaster(Database1, &trDefault,
                         "Insert Into BONMASTER ( BONNR, EKSPEDIENT, DATO, DEBITORNR, EKSTRABONTEXT, EKSPEDIENTNAVN, "
                         "KASSE) Values ( :P1, :P2, :P3, :P4, :P5, :P6, :P7)"),
      QGetBonMaster(Database1, &trDefault, "Select * From BonMaster Where Bonnr=:P1"),
      CmdUpdateExtraBontext(Database1, &trDefault, "Update BONMASTER Set EKSTRABONTEXT=:P1 Where Bonnr=:P2;"),
      CmdUpdateBonDebitor(Database1, &trDefault, "Update BONMASTER Set DEBITORNR=:P1 Where Bonnr=:P2;"),
      CmdUpdateMomsEkspMaster(Database1, &trDefault, "Update BonMaster Set BONMOMS=1 Where Bonnr=:P1;"),
      CmdDeleteBonMaster(Database1, &trDefault, "Delete From BONMASTER Where BONNR=:P1;"),
      QBon_Master(Database1, &trDefault),
      CmdInsertBonDetail(Database1, &trDefault,
                         "Insert Into BONDETAIL( BONNR, VARENUMMER, KOSTPRIS, SALGSPRIS, ANTAL, MOMSLINIE, BETVEJ, "
                         "ART, VARETEKST) Values ( :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9) RETURNING ID"),
      QGetBonDetail(Database1, &trDefault, "Select * From BonDetail Where Bonnr=:P1 Order By ID"),
      QGetBOnLinie(Database1, &trDefault, "Select * From BonDetail Where Bonnr=:P1 And ID=:P2"),
      CmdUpdateBonlinie(Database1, &trDefault,
                        "Update BONDETAIL Set VARENUMMER=:P1, KOSTPRIS=:P2, SALGSPRIS=:P3, ANTAL=:P4, "
                        "MOMSLINIE=:P5, VARETEKST=:P6 WHERE ID=:P7"),
      CmdUpdateMomsEkspDetail(Database1, &trDefault, "Update BonDetail Set MOMSLINIE=0 Where Bonnr=:P1;"),
      CmdDeleteBonLinie(Database1, &trDefault, "Delete From BONDETAIL Where BONNR=:P1 And ID=:P2;"),
      CmdDeleteBonDetail(Database1, &trDefault, "Delete From BONDETAIL Where BONNR=:P1;"),
      QBon_Detail(Database1, &trDefault),
      CmdInsertBontrans(Database1, &trDefault,
                        "Insert Into BONTRANS( DATO, ART, BONNR, EKSPEDIENT, DEBITORNUMMER, EKSTRABONTEKST, "
                        "VARENUMMER, KOSTPRIS, SALGSPRIS, ANTAL, MOMS, BETVEJ, VARETEKST, MOMSBON) Values( :P1, :P2, "
                        ":P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11, :P12, :P13, :P14)"),
      // The columns the report prints, sorted after the index of row kind and posting state has
      // found the heads: "Order By ID" alone walks the whole primary key, and every column of a
      // sorted row is carried at its full width.
      QGetBonTransMaster(Database1, &trDefault,
                         "Select ID, ART, BONNR, DATO, EKSPEDIENT From BonTrans Where ((Art=99) or (Art=255)) And "
                         "BONPRINTET=0 Order By ID+0"),
      // Every line of every unposted receipt in one pass, unsorted: the report orders them by
      // receipt number and ID itself, cheaper than the server sorting wide rows. The outer join
      // keeps the heads first whatever the index statistics say (an inner join was seen to
      // start from every line), and ART+0 leaves the lines only the receipt number's indexes.
      QGetBonTransLinier(Database1, &trDefault,
                         "Select L.ID, L.BONNR, L.ART, L.VARENUMMER, L.VARETEKST, L.SALGSPRIS, L.KOSTPRIS, L.ANTAL, "
                         "L.MOMS, L.BETVEJ From BonTrans H Left Join BonTrans L On L.Bonnr = H.Bonnr And L.Art+0 In "
                         "(0, 16, 20) Where ((H.Art=99) or (H.Art=255)) And H.BONPRINTET=0"),
      QGetMinBon(Database1, &trDefault,
                 "SELECT MIN(BONNR), MIN(DATO) FROM BONTRANS WHERE ART=99 And (BONPRINTET=0)"),
      CmdUpdateBonReg(Database1, &trDefault,
                      "Update BonTrans Set BONPRINTET=1 Where BONPRINTET=0 And ((Art=99) Or (Art=255))"),
      // One page of the lookup's list: at most P2 heads with a receipt number of P1 or less, highest
      // first. The descending BONNR index serves the order and the bound, so a page costs the same
      // at any table size; ART+0 keeps the optimizer from also scanning the ART index for every head.
      // Only the columns the list shows (and the key that pages it) are read.
      QGetBons(Database1, &trDefault,
               "SELECT FIRST (:P2) ID, Dato, Bonnr, (Select "
               "Sum(SalgsPris) From BonTrans Where Art=0 And Bonnr = A.Bonnr) As TotSalg From BONTRANS A WHERE "
               "((ART+0=99) Or (Art+0=255)) And (Bonnr <= :P1) Order By Bonnr Desc"),
      QGetBons_Detail(Database1, &trDefault, "SELECT * From BONTRANS A WHERE (ART=0) And (Bonnr=:P1) Order By ID"),
      QGetBons_Detail_Payment(Database1, &trDefault,
                              "SELECT * From BONTRANS A WHERE (Art=16) And (Bonnr=:P1) Order By ID"),
      QGetBons_Detail_Retur(Database1, &trDefault,
                            "SELECT * From BONTRANS A WHERE (Art=20) And (Bonnr=:P1) Order By ID"),
      CmdInsertPengeSkuffe(Database1, &trDefault,
                           "Insert Into LogPengeSkuffe ( EKSPID, EKSPNAVN, DATO, LogType ) Values ( :P1, :P2, :P3, :P4 )"),
      CmdSetBonMoms(Database1, &trDefault, "Update BonMaster Set BONMOMS=:P1 Where Bonnr=:P2;"),
      QBonRegistreret(Database1, &trDefault,
                      "Select (Select Count(*) From BonTrans Where Bonnr=:P1 And Art=99) As REG, (Select Count(*) From "
                      "BonTrans Where Bonnr=:P1 And Art=255) As ANN, (Select Count(*) From BonDetail Where Bonnr=:P1) "
                      "As LINIER, M.BONNR, M.EKSPEDIENT, M.EKSPEDIENTNAVN, M.DATO, M.DEBITORNR, M.EKSTRABONTEXT, "
                      "M.BONMOMS From RDB$DATABASE Left Join (Select First 1 * From BONMASTER Where Bonnr=:P1) M "
                      "On 1=1"),
      QGetAabneBonnr(Database1, &trDefault,
                     "Select BONNR From BONMASTER Where KASSE=:P1 Or (KASSE Is Null And :P2=1) Union Select D.BONNR "
                     "From BONDETAIL D Where Not Exists (Select 1 From BONMASTER M Where M.BONNR=D.BONNR) "
                     "Order By 1"),
      CmdInsertCleanCash(Database1, &trCleanCash, kCleanCashInsert),
      QGiftCardLookup(Database1, &trDefault, "Select ID, Dato, Salgspris from bonTrans Where VareTekst=:P1 and Art=0 "),
      QExportCount(Database1, &trDefault),
      QExportTrans(Database1, &trDefault),
      // The CleanCash rows of the chosen receipts are picked by the exporter from the receipt
      // numbers it wrote: an IN over BONTRANS for every CleanCash row takes minutes on a large table.
      QExportCleanCash(Database1, &trDefault,
                       "SELECT CLEANCASH.ID, CLEANCASH.DATO, CLEANCASH.ART, CLEANCASH.KV_BONNR, CLEANCASH.CONTROLCODE "
                       "FROM CLEANCASH WHERE ART IN (1,2) ORDER BY CLEANCASH.ID"),
      CmdExportMark(Database1, &trDefault),
      QGetUnpostedBons(Database1, &trDefault,
                       "SELECT ID, ART, BONNR, DATO, EKSPEDIENT From BONTRANS WHERE ((ART=99) Or (Art=255)) And "
                       "(BONPRINTET=0) Order By ID Desc")
{
    askAdminPassword = []() -> std::optional<QString> {
        bool ok = false;
        const QString pwd = QInputDialog::getText(nullptr, QStringLiteral("Databasepassword"),
                                                  QStringLiteral("Indtast adgangskode for database"),
                                                  QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return pwd;
    };
    showMessage = [](const QString &text) { QMessageBox::information(nullptr, QString(), text); };
}

TDMOffline::~TDMOffline() { Database1.disconnect(); }

bool TDMOffline::TestConnection(const QString &databaseString)
{
    Database1.disconnect();
    Database1.setParams(databaseString, DataBaseUser, DataBasePwd);
    LastConnectFailure = db::DbFailure::Other;
    LastConnectError.clear();
    LastConnectNoAnswer = false;
    try {
        // The attachment that proves the connection is the one the run goes on with: attaching
        // an embedded database again would open the whole file a second time.
        Database1.connect();
        return true;
    } catch (const db::DbError &e) {
        Database1.disconnect();
        LastConnectFailure = e.kind();
        LastConnectError = e.detail();
        LastConnectNoAnswer = e.noAnswer();
        return false;
    }
}

bool TDMOffline::CreateOfflineUser(const QString &databaseString)
{
    const QString host = db::Connection::hostOf(databaseString);
    try {
        db::Connection::addUser(host, QStringLiteral("sysdba"), AdminPassword, QStringLiteral("Offline"), DataBasePwd);
        return true;
    } catch (const db::DbError &) {
    }
    // A cancelled box leaves the password empty, and it is still tried.
    const std::optional<QString> typed = askAdminPassword ? askAdminPassword() : std::nullopt;
    try {
        db::Connection::addUser(host, QStringLiteral("sysdba"), typed.value_or(QString()), QStringLiteral("Offline"),
                                DataBasePwd);
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

namespace {
// Runs `ddl` on the administrator's login (only the owner of a table may change it) and
// goes back to the till's own login; the connection never stays on the administrator's.
void asAdministrator(TDMOffline &dm, const std::function<void()> &ddl)
{
    const QString dbString = dm.Database1.databaseString();
    try {
        dm.Database1.disconnect();
        dm.Database1.setParams(dbString, QStringLiteral("SYSDBA"), dm.AdminPassword);
        dm.Database1.connect();
        ddl();
        dm.Database1.disconnect();
        dm.Database1.setParams(dbString, dm.DataBaseUser, dm.DataBasePwd);
        dm.Database1.connect();
    } catch (...) {
        dm.trDefault.rollbackQuietly();
        if (dm.Database1.user() != dm.DataBaseUser) {
            dm.Database1.disconnect();
            dm.Database1.setParams(dbString, dm.DataBaseUser, dm.DataBasePwd);
        }
        throw;
    }
}

const QStringList kReportIndexes = {QLatin1String(kUnpostedIndex), QStringLiteral("IX_BONTRANS_ART"),
                                    QStringLiteral("IX_BONTRANS_BONPRINTET")};

// Which of the named "RELATION.FIELD" pairs (or "RELATION." for a table, or index names) the
// database has. One statement answers for all the start-up's checks while the attachment lasts;
// every change of the schema here connects again (as the administrator and back), which ends it.
QStringList presentOf(TDMOffline &dm, const QStringList &wanted)
{
    if (!dm.Database1.connected() || dm.SchemaSeenGeneration != dm.Database1.generation()) {
        QStringList found;
        dm.Qtemp.setSql(QStringLiteral("select trim(RDB$RELATION_NAME) || '.' || trim(RDB$FIELD_NAME) from "
                                       "RDB$RELATION_FIELDS where RDB$RELATION_NAME in ('BONTRANS', 'BONMASTER', "
                                       "'KASSEEJER') and RDB$FIELD_NAME in ('OVERFORT', 'KASSE', 'ID') union all "
                                       "select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$INDEX_NAME in "
                                       "('%1', '%2', '%3')")
                            .arg(kReportIndexes[0], kReportIndexes[1], kReportIndexes[2]));
        try {
            for (dm.Qtemp.open(&dm.trRead); !dm.Qtemp.eof(); dm.Qtemp.next()) {
                const QString f = dm.Qtemp.field(0).asString().trimmed();
                found << f;
                if (f.contains('.'))
                    found << f.section('.', 0, 0) + '.';
            }
            dm.Qtemp.close();
            dm.trRead.commit();
        } catch (...) {
            dm.Qtemp.close();
            dm.trRead.rollbackQuietly();
            dm.SchemaSeenGeneration = -1;
            throw;
        }
        dm.SchemaSeen = found;
        dm.SchemaSeenGeneration = dm.Database1.generation();
    }
    QStringList out;
    for (const QString &w : wanted)
        if (dm.SchemaSeen.contains(w))
            out << w;
    return out;
}

const QString kCreateFailed = QStringLiteral("Fejl under Oprettelse. Programmet kan ikke fortsætte .\r\n");
} // namespace

void TDMOffline::EnsureOverfortColumn()
{
    try {
        if (!presentOf(*this, {QStringLiteral("BONTRANS.OVERFORT")}).isEmpty())
            return;
        asAdministrator(*this, [this] {
            trDefault.start();
            OpdatBonTrans.run(QStringLiteral("ALTER TABLE BONTRANS ADD Overfort INTEGER DEFAULT 0"));
            trDefault.commitIfActive();
            trDefault.start();
            OpdatBonTrans.run(QStringLiteral("Update Bontrans set Overfort=1000"));
            trDefault.commitIfActive();
        });
    } catch (const KError &e) {
        throw KError(kCreateFailed + e.message());
    }
}

void TDMOffline::EnsureKasseEjer()
{
    try {
        const QStringList present =
            presentOf(*this, {QStringLiteral("KASSEEJER."), QStringLiteral("BONMASTER.KASSE")});
        if (present.size() == 2)
            return;
        asAdministrator(*this, [&] {
            if (!present.contains(QStringLiteral("KASSEEJER."))) {
                trDefault.start();
                OpdatBonTrans.run(QStringLiteral(
                    "CREATE TABLE KASSEEJER ( ID INTEGER NOT NULL, MASKINE VARCHAR(100), MAPPE VARCHAR(500), "
                    "KASSENUMMER VARCHAR(3), DATO TIMESTAMP, OVERTAGELSE INTEGER, CONSTRAINT PK_KASSEEJER "
                    "PRIMARY KEY (ID) )"));
                trDefault.commit();
                trDefault.start();
                OpdatBonTrans.run(QStringLiteral("GRANT SELECT, INSERT, UPDATE ON KASSEEJER TO USER OFFLINE"));
                trDefault.commit();
            }
            if (!present.contains(QStringLiteral("BONMASTER.KASSE"))) {
                trDefault.start();
                OpdatBonTrans.run(QStringLiteral("ALTER TABLE BONMASTER ADD KASSE INTEGER"));
                trDefault.commit();
            }
        });
    } catch (const KError &e) {
        throw KError(kCreateFailed + e.message());
    }
}

TDMOffline::EjerSvar TDMOffline::KraevDatabase(const KasseIdentitet &migSelv, bool overtag)
{
    db::Query q(Database1, &trDefault,
                QStringLiteral("Select E.ID, E.MASKINE, E.MAPPE, E.KASSENUMMER, E.OVERTAGELSE, (Select First 1 "
                               "KASSENUMMER From AFDELINGSOPLYSNINGER Order By ID) As EGETNR From RDB$DATABASE "
                               "Left Join KASSEEJER E On E.ID=1"));
    EjerSvar svar;
    KasseIdentitet mig = migSelv;
    trDefault.startIfInactive();
    try {
        q.open();
        const bool findes = !q.field("ID").isNull();
        if (mig.KasseNummer.isEmpty())
            mig.KasseNummer = q.field("EGETNR").asString().trimmed();
        int nr = 0;
        if (findes) {
            svar.Ejer = {q.field("MASKINE").asString(), q.field("MAPPE").asString(), q.field("KASSENUMMER").asString()};
            nr = q.field("OVERTAGELSE").asInteger();
        }
        q.close();
        if (findes && !svar.Ejer.sammeKasse(mig) && !overtag) {
            // Held by another till: nothing is written.
            trDefault.commit();
            return svar;
        }
        db::Query w(Database1, &trDefault);
        if (!findes) {
            w.setSql(QStringLiteral("Insert Into KASSEEJER (ID, MASKINE, MAPPE, KASSENUMMER, DATO, OVERTAGELSE) "
                                    "Values (1, :P1, :P2, :P3, :P4, 1)"));
            nr = 1;
        } else if (!svar.Ejer.sammeKasse(mig)) {
            w.setSql(QStringLiteral("Update KASSEEJER Set MASKINE=:P1, MAPPE=:P2, KASSENUMMER=:P3, DATO=:P4, "
                                    "OVERTAGELSE=OVERTAGELSE+1 Where ID=1"));
            svar.Overtaget = true;
            ++nr;
        } else if (svar.Ejer.KasseNummer != mig.KasseNummer && !mig.KasseNummer.isEmpty()) {
            w.setSql(QStringLiteral("Update KASSEEJER Set KASSENUMMER=:P3 Where ID=1"));
        }
        if (!w.sql().isEmpty()) {
            for (const QString &p : w.paramNames()) {
                if (p == QLatin1String("P1"))
                    w.setParam(p, mig.Maskine.left(100));
                else if (p == QLatin1String("P2"))
                    w.setParam(p, mig.Mappe.left(500));
                else if (p == QLatin1String("P3"))
                    w.setParam(p, mig.KasseNummer.left(3));
                else if (p == QLatin1String("P4"))
                    w.setParam(p, Clock::now());
            }
            w.exec();
        }
        trDefault.commit();
        KasseEjerNr = nr;
        svar.Ok = true;
        if (!svar.Overtaget)
            svar.Ejer = mig;
        return svar;
    } catch (const db::DbError &e) {
        q.close();
        trDefault.rollbackQuietly();
        // Two tills claiming an empty table at once: the one that lost sees the other.
        if (!overtag && e.sqlCode() == -803) {
            return KraevDatabase(migSelv, false);
        }
        throw;
    }
}

QString TDMOffline::EnsureUnpostedIndex()
{
    const QString wanted = kReportIndexes[0];
    const QStringList replaced = {kReportIndexes[1], kReportIndexes[2]};
    QStringList present;
    try {
        present = presentOf(*this, kReportIndexes);
    } catch (const KError &e) {
        return e.message();
    }
    QStringList ddl;
    if (!present.contains(wanted))
        ddl << QStringLiteral("CREATE INDEX %1 ON BONTRANS (ART, BONPRINTET)").arg(wanted);
    for (const QString &old : replaced)
        if (present.contains(old))
            ddl << QStringLiteral("DROP INDEX ") + old;
    if (ddl.isEmpty())
        return {};
    // Indexes belong to the table's owner. The till's own attachment goes first, so that none
    // of its prepared statements holds an index being dropped; the next statement connects again.
    Database1.disconnect();
    db::Connection admin;
    admin.setParams(Database1.databaseString(), QStringLiteral("SYSDBA"), AdminPassword);
    try {
        admin.connect();
        db::Transaction tr(admin);
        for (const QString &sql : ddl) {
            tr.startIfInactive();
            try {
                admin.executeImmediate(sql, tr);
                tr.commit();
            } catch (...) {
                tr.rollbackQuietly();
                throw;
            }
        }
    } catch (const KError &e) {
        return e.message();
    }
    return {};
}

void TDMOffline::EnsureCleanCashTable()
{
    try {
        db::Query probe(Database1, &trRead, QStringLiteral("Select ID from CLEANCASH where ID=0"));
        probe.open();
        probe.close();
        trRead.commit();
        return;
    } catch (const db::DbError &) {
        trRead.rollbackQuietly();
    }
    try {
        trCleanCash.start();
        OpdatCC.run(QStringLiteral(
            "CREATE TABLE CLEANCASH ( ID INTEGER NOT NULL, DATO DATE DEFAULT 'NOW', ART INTEGER NOT NULL, KV_BONNR "
            "INTEGER NOT NULL, AFDELING_ID Varchar(30), MASKINE Varchar(30), CONTROLCODE VARCHAR( 200) NOT NULL, "
            "CONSTRAINT PK_CLEANCASH PRIMARY KEY (ID) )"));
        OpdatCC.run(QStringLiteral("CREATE GENERATOR CLEANCASH_GEN"));
        OpdatCC.run(QStringLiteral(
            "CREATE TRIGGER CLEANCASH_ID FOR CLEANCASH ACTIVE BEFORE INSERT POSITION 0 AS begin if ( (new.ID is "
            "null) or (new.ID = 0) ) then new.ID = gen_id(CLEANCASH_GEN, 1); end"));
        trCleanCash.commit();
    } catch (const db::DbError &) {
        trCleanCash.rollbackQuietly();
        if (showMessage)
            showMessage(QStringLiteral("KUNNE IKKE OPRETTE CLEANCASH TABEL. KONTAKT HOLMVIK"));
    }
}

void TDMOffline::WriteCleanCash(int art, int bonnr, const QString &controlCode, const QString &afdeling,
                                const QString &maskine) noexcept
{
    try {
        trCleanCash.startIfInactive();
        CmdInsertCleanCash.setParam("PDATO", Clock::now());
        CmdInsertCleanCash.setParam("PART", art);
        CmdInsertCleanCash.setParam("PKV_BONNR", bonnr);
        CmdInsertCleanCash.setParam("PCONTROLCODE", controlCode.left(200));
        CmdInsertCleanCash.setParam("PAFDELING_ID", afdeling);
        CmdInsertCleanCash.setParam("PMASKINE", maskine);
        CmdInsertCleanCash.exec(&trCleanCash);
        trCleanCash.commit();
    } catch (...) {
        trCleanCash.rollbackQuietly();
    }
}

void TDMOffline::SetExportCondition(const QString &condition)
{
    QExportCount.setSql(QStringLiteral("Select Count(ID)As Antal from Bontrans\n") + condition);
    QExportTrans.setSql(QStringLiteral("Select * from Bontrans\n") + condition + QStringLiteral("\nOrder By ID"));
    CmdExportMark.setSql(QStringLiteral("Update Bontrans Set Overfort=Overfort+1\n") + condition);
}

int TDMOffline::RunNextBonNr(int step, db::Transaction *tr)
{
    NextBonNr.setParam("STEP", step);
    NextBonNr.exec(tr);
    return NextBonNr.field("BONNR").asInteger();
}

void TDMOffline::SetNextBonNr(qint64 next)
{
    // Only a number this program formatted goes into the statement text.
    Upd_NextBonNr.setSql(QStringLiteral("Set Generator NEXTBONNROFFLINE To ") + QString::number(next - 1) + ";");
    trDefault.startIfInactive();
    try {
        Upd_NextBonNr.exec();
        trDefault.commit();
    } catch (...) {
        trDefault.rollbackQuietly();
        throw;
    }
}

QString TDMOffline::SchemaText()
{
    Q_INIT_RESOURCE(data);
    QFile f(QStringLiteral(":/kolvani/schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw KError(QStringLiteral("Databaseskemaet mangler i programmet"));
    return QString::fromUtf8(f.readAll());
}

void TDMOffline::CreateSchema(const QString &databaseString, const QString &user, const QString &password)
{
    db::Connection::createDatabase(databaseString, user, password);
    db::Connection c;
    c.setParams(databaseString, user, password);
    c.connect();
    db::Transaction tr(c);
    for (const QString &stmt : db::splitScript(SchemaText())) {
        tr.startIfInactive();
        c.executeImmediate(stmt, tr);
        tr.commit(); // DDL must be committed before later statements can use it
    }
}
