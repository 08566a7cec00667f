#pragma once
// The long-lived state of one run, created at program start and handed to every window
// that needs it. Windows never reach each other through globals.
#include "TDMOffline.h"
#include "debuglog.h"
#include "inifile.h"
#include "passwordhash.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

struct PrinterState; // src/printing: printer choice and profile in force

// Keys of "GENERAL" read before the database is touched.
struct StartupKeys {
    bool DebugMode = false;
    QString DataBaseUser;
    QString DataBasePwd;
    QString Eksportsti;
    QString DatabaseAliasA;
    int DatabaseConnectTimeoutMs = 5000;
    int DatabaseTimeoutMs = 15000;
    // Built-in secrets kept as settings ("GENERAL" "DataBaseAdminPwd", "EKSPORT" "EksportPwdHash").
    QString AdminPassword = QStringLiteral("quillomar");
    PasswordHash::Setting ExportPasswordHash; // verify with PasswordHash::verify
};

// Option keys read after the database connection works.
struct OptionKeys {
    int StopIKode = 0;
    int StregKoderIBonData = 0;
    int ElektroniskGavekort2 = 0;
    int KolvaniElektroniskGavekort = 0;
    int KolvaniElektroniskGavekortLaengde = 16;
    int KolvaniAlmindeligeGavekort = 0;
    int CurrencyToTerminal = 0;
    int DobbeltbonVGavekort = 1;
    int DobbeltbonVTilgodeseddel = 1;
};

// The settings row of AFDELINGSOPLYSNINGER and the "CleanCash" keys, held for the run.
struct SalesSettings {
    int ID = 0;
    double MOMSSATS = 0;
    std::array<bool, 4> BenytAltValuta{};     // BENYTALTVALUTA, ...1, ...2, ...3
    std::array<QString, 4> AltValutaNavn;     // ALTVALUTANAVN, ...1, ...2, ...3
    std::array<double, 4> AltValutaKurs{};    // per 100 units
    bool UdskrivDobbeltBon = false;
    bool UdskrivAnnuleretBon = false;
    bool BenytDKKOffline = false;
    QString StdBonText;
    int StdVareTekst = 0;
    std::array<QString, 10> VareText;         // VARETEXT1..VARETEXT10
    QString AfdelingsNummer;
    QString KasseNummer;
    // "CleanCash" section
    QString CCRegNumber, CCComPort, CCBaud = QStringLiteral("9600"), CCFlow = QStringLiteral("DTR"), CCOptions;
};

// The clerk handed to the sale screen or the export.
struct CurrentClerk {
    QString EkspNr;
    QString EkspNavn;
    int EkspID = 0;
    bool SalgAktiv = false;
};

struct AppContext {
    explicit AppContext(TDMOffline &module) : dm(module) {}
    TDMOffline &dm;
    QString ConfigFolder;          // as given on the command line
    IniFile KolvaniOffLineIni;     // ConfigFolder + "/KolvaniOffline.ini"
    DebugLog log;
    StartupKeys startup;
    OptionKeys options;
    SalesSettings settings;
    CurrentClerk clerk;
    std::shared_ptr<PrinterState> printer; // created by printerState(ctx)

    bool StartupOK = false;
    bool SetupCancelled = false;
    int TerminalMode = 0;          // 0 none, 1 Point, 2 VIM
    bool CC_Ready = false;
    QString CC_UnitID;

    bool CleanCashActive() const
    {
        return !settings.CCRegNumber.isEmpty() && !settings.CCComPort.isEmpty() && !settings.CCBaud.isEmpty();
    }
    bool CleanCashReady() const { return !CleanCashActive() || CC_Ready; }
    void WriteDumpFil(const QString &text) { log.write(text); }

    // The long-lived common dialogs, created at program start (null where none was made).
    class TfrmMessage *frmMessage = nullptr;
    class TfrmVent *frmVent = nullptr;
    class TfrmBekreft2 *frmBekreft2 = nullptr;
    class TfrmBekreftUnderskrift *frmBekreftUnderskrift = nullptr;
    // Every yes/no question of the system goes through the message box.
    bool ConfirmDialog(const QString &caption, const QString &message, QWidget *parent = nullptr);

    // Hooks the main window fills in, so that subsystems can start its actions
    // without depending on it (the sales report starts the export this way).
    std::function<void()> runExport;
};
