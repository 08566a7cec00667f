#include "mainengine.h"

#include <QScopeGuard>
#include "configuration.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace {
const QString kCaption = QStringLiteral("Kolvani Offline Kasse");
// Typed digits are one number while they come within this gap; then the full list returns.
constexpr int kPrefixGapMs = 2000;
}

MainEngine::MainEngine(AppContext &ctx, MainActions actions, MainView view)
    : m_ctx(ctx), m_actions(std::move(actions)), m_view(std::move(view))
{
    m_prefixTimer.setObjectName(QStringLiteral("EkspTimer"));
    m_prefixTimer.setInterval(kPrefixGapMs);
    m_prefixTimer.setSingleShot(false);
    QObject::connect(&m_prefixTimer, &QTimer::timeout, [this] {
        m_prefixTimer.stop();
        resetSearch();
    });
}

void MainEngine::warn(const QString &text) const
{
    if (m_view.warn)
        m_view.warn(text);
}

void MainEngine::clerksChanged() const
{
    if (m_view.clerksChanged)
        m_view.clerksChanged();
}

void MainEngine::resetSearch()
{
    SearchPrefix.clear();
    ReloadClerkList();
}

void MainEngine::addStartupError(const QString &text)
{
    StartupErrors += text + "\r\n";
    m_ctx.StartupOK = false;
}

QString MainEngine::StartupFailureText() const
{
    return QStringLiteral("Følgende fejl opstod ved start af programmet\r\n") + StartupErrors + "\r\n"
        + QStringLiteral("Kontakt Holmvik for yderligere information");
}

QString MainEngine::WriteFailureText() const
{
    if (StartupWriteFailures.isEmpty())
        return {};
    return QStringLiteral("Følgende kunne ikke skrives i INI filen (programmet fortsætter):\r\n")
        + StartupWriteFailures.join(QStringLiteral("\r\n"));
}

void MainEngine::RunStartup(const QStringList &arguments)
{
    m_ctx.CC_Ready = false;
    m_ctx.CC_UnitID.clear();
    m_ctx.log.enabled = false;
    m_ctx.SetupCancelled = false;
    StartupErrors.clear();
    StartupWriteFailures.clear();
    m_ctx.StartupOK = true;

    if (arguments.isEmpty()) {
        addStartupError(QStringLiteral("Der er ikke angivet korrekt antal parametre (1. parameter = Sti til INI fil)"));
        return;
    }
    m_ctx.ConfigFolder = arguments.first();
    m_ctx.log.configFolder = m_ctx.ConfigFolder;
    const QString iniPath = Configuration::iniPathFor(m_ctx.ConfigFolder);
    m_ctx.KolvaniOffLineIni.setFileName(iniPath);

    if (!m_ctx.KolvaniOffLineIni.exists()) {
        if ((m_view.confirm && m_view.confirm("INI Fil findes ikke (" + iniPath + ")", QStringLiteral("Skal ny INI fil oprettes ?")))) {
            try {
                Configuration::WriteNewIniFile(m_ctx, m_ctx.ConfigFolder + "/KOLVANIOFFLINE.FDB");
            } catch (const KError &) {
                // Reported below as a missing file.
            }
        } else {
            m_quit = true;
            m_ctx.StartupOK = false;
            return;
        }
    }
    if (!m_ctx.KolvaniOffLineIni.exists()) {
        addStartupError(QStringLiteral("Sti til inifil er ikke korrekt"));
        return;
    }
    try {
        Configuration::LoadStartupKeys(m_ctx, &StartupWriteFailures);
    } catch (const KError &e) {
        addStartupError(e.message());
        return;
    }
    const QString alias = m_ctx.startup.DatabaseAliasA;
    if (alias.trimmed().isEmpty()) {
        addStartupError(QStringLiteral("Ingen database angivet i INI fil"));
        m_ctx.WriteDumpFil(QStringLiteral("DATABASE STI IKKE ANGIVET"));
        return;
    }
    const bool connected = m_ctx.dm.TestConnection(alias);
    if (!connected && m_ctx.dm.LastConnectFailure != db::DbFailure::LoginRefused) {
        // Only a refused log-in is mended by adding the user; a server that cannot be reached
        // is named, and nothing asks for the administrator's password.
        m_ctx.WriteDumpFil(QStringLiteral("Forbindelse ikke skabt: ") + m_ctx.dm.LastConnectError);
        addStartupError(QStringLiteral("Der er ikke forbindelse til database"));
        if (m_ctx.dm.LastConnectFailure == db::DbFailure::ConnectionLost) {
            const QString host = db::Connection::hostOf(alias);
            const QString server = host.isEmpty() ? alias : host;
            // A hung server takes the connection and never answers; a closed port refuses it.
            addStartupError(m_ctx.dm.LastConnectNoAnswer
                                ? QStringLiteral("Databaseserveren %1 svarer ikke").arg(server)
                                : QStringLiteral("Databaseserveren %1 kan ikke nås").arg(server));
        } else if (db::Connection::hostOf(alias).isEmpty() && !QFileInfo::exists(alias)) {
            addStartupError(QStringLiteral("Databasen %1 findes ikke. Den oprettes med: kolvani-initdb %1").arg(alias));
        }
        return;
    }
    if (!connected) {
        m_ctx.WriteDumpFil(QStringLiteral("Forbindelse ikke skabt. Prøve at lave Offline bruger"));
        if (!m_ctx.dm.CreateOfflineUser(alias)) {
            m_ctx.WriteDumpFil(QStringLiteral("Bruger ikke oprettet."));
            addStartupError(QStringLiteral("Databasebruger kunne ikke oprettes"));
            return;
        }
        m_ctx.WriteDumpFil(QStringLiteral("Offline bruger oprettet"));
        if (!m_ctx.dm.TestConnection(alias)) {
            m_ctx.WriteDumpFil(QStringLiteral("Bruger ikke oprettet og forbindelse ikke skabt."));
            addStartupError(QStringLiteral("Der er ikke forbindelse til database"));
            return;
        }
    }
    m_ctx.WriteDumpFil(QStringLiteral("Forbindelse til DB oprettet "));
    if (!ClaimDatabase(alias))
        return;
    m_ctx.StartupOK = EnsureStartupData() && m_ctx.StartupOK;
    try {
        Configuration::LoadOptionKeys(m_ctx, &StartupWriteFailures);
    } catch (const KError &e) {
        addStartupError(e.message());
    }
}

bool MainEngine::ClaimDatabase(const QString &alias)
{
    // Two tills on one database settle each other's open receipts and mix their rows in one
    // export: a database belongs to the till that first started on it, and another till is
    // turned away before it writes anything.
    TDMOffline &dm = m_ctx.dm;
    TDMOffline::KasseIdentitet mig{QSysInfo::machineHostName(), QDir(m_ctx.ConfigFolder).absolutePath(), {}};
    const QString kOvertag = QStringLiteral("OvertagDatabase");
    const bool overtag = m_ctx.KolvaniOffLineIni.readInteger(QStringLiteral("GENERAL"), kOvertag, 0) == 1;
    TDMOffline::EjerSvar svar;
    try {
        dm.EnsureKasseEjer();
        svar = dm.KraevDatabase(mig, overtag);
    } catch (const KError &e) {
        m_ctx.WriteDumpFil(QStringLiteral("Kassens ejerskab af databasen kunne ikke afgøres: ") + e.message());
        addStartupError(QStringLiteral("Det kunne ikke afgøres, om databasen tilhører denne kasse"));
        addStartupError(e.message());
        return false;
    }
    const auto navn = [](const TDMOffline::KasseIdentitet &k) {
        return QStringLiteral("maskinen %1 (mappe %2)").arg(k.Maskine, k.Mappe);
    };
    if (!svar.Ok) {
        m_ctx.WriteDumpFil(QStringLiteral("Databasen tilhører en anden kasse: ") + navn(svar.Ejer));
        addStartupError(QStringLiteral("Databasen %1 tilhører en anden kasse: kasse %2 på %3.")
                            .arg(alias, svar.Ejer.KasseNummer.isEmpty() ? QStringLiteral("?") : svar.Ejer.KasseNummer,
                                 navn(svar.Ejer)));
        addStartupError(QStringLiteral("Denne kasse er %1. To kasser kan ikke dele en database.").arg(navn(mig)));
        addStartupError(QStringLiteral("Skal databasen flyttes til denne kasse, så sæt %1=1 under [GENERAL] i %2")
                            .arg(kOvertag, m_ctx.KolvaniOffLineIni.fileName()));
        return false;
    }
    if (svar.Overtaget) {
        m_ctx.WriteDumpFil(QStringLiteral("Databasen er flyttet til denne kasse fra ") + navn(svar.Ejer));
        try {
            // Once moved it stays; a setting left on would take it back from any later holder.
            m_ctx.KolvaniOffLineIni.writeInteger(QStringLiteral("GENERAL"), kOvertag, 0);
        } catch (const KError &e) {
            StartupWriteFailures << kOvertag + ": " + e.message();
        }
    }
    return true;
}

bool MainEngine::EnsureStartupData()
{
    auto clerkCount = [this]() -> int {
        try {
            m_ctx.dm.QCountEksp.open(&m_ctx.dm.trRead);
            const int n = m_ctx.dm.QCountEksp.field(0).asInteger();
            m_ctx.dm.QCountEksp.close();
            m_ctx.dm.trRead.commit();
            return n;
        } catch (const KError &) {
            m_ctx.dm.QCountEksp.close();
            m_ctx.dm.trRead.rollbackQuietly();
            return -1;
        }
    };
    int n = clerkCount();
    while (n == 0 && !m_ctx.SetupCancelled) {
        if (!m_actions.createClerkAtStartup)
            break;
        m_actions.createClerkAtStartup(m_view.owner);
        n = clerkCount();
    }
    bool ok = n > 0;
    if (ok) {
        m_ctx.SetupCancelled = false;
        while (ok && !Configuration::LoadSalesSettings(m_ctx)) {
            if (m_actions.createDepartmentAtStartup)
                m_actions.createDepartmentAtStartup(m_view.owner);
            ok = Configuration::LoadSalesSettings(m_ctx) && !m_ctx.SetupCancelled;
            if (!m_actions.createDepartmentAtStartup)
                break;
        }
    }
    if (ok) {
        m_ctx.SetupCancelled = false;
        if (m_actions.loadPrinterChoice) {
            while (!m_actions.loadPrinterChoice(m_view.owner) && !m_ctx.SetupCancelled) {
            }
        }
        return !m_ctx.SetupCancelled;
    }
    return false;
}

void MainEngine::ReloadClerkList()
{
    TDMOffline &dm = m_ctx.dm;
    QList<ClerkRow> rows;
    // The pattern may not be longer than NUMMER itself (the database refuses it): a full-width
    // prefix matches without the wildcard, and a longer one matches no clerk.
    constexpr int kNummerWidth = 5;
    if (SearchPrefix.size() <= kNummerWidth) {
        try {
            if (SearchPrefix.isEmpty()) {
                dm.QGetEkspedienter.setSql(QStringLiteral("Select * From Ekspedienter Order By Nummer"));
            } else {
                dm.QGetEkspedienter.setSql(QStringLiteral("Select * From Ekspedienter Where Nummer Like :P1"));
                dm.QGetEkspedienter.setParam(QStringLiteral("P1"),
                                             SearchPrefix.size() == kNummerWidth ? SearchPrefix : SearchPrefix + "%");
            }
            // Straight from the fetched rows: the list is the start-up's largest read.
            db::Query &q = dm.QGetEkspedienter;
            q.setRawRows(true);
            q.open(&dm.trRead);
            const QStringList names = q.fieldNames();
            const int cNummer = int(names.indexOf(QStringLiteral("NUMMER")));
            const int cId = int(names.indexOf(QStringLiteral("ID")));
            const int cNavn = int(names.indexOf(QStringLiteral("NAVN")));
            for (; !q.eof(); q.next())
                rows.push_back({QString::fromUtf8(q.rawText(cNummer)), int(q.rawInt(cId)),
                                QString::fromUtf8(q.rawText(cNavn))});
            q.close();
            q.setRawRows(false);
            dm.trRead.commit();
        } catch (const KError &e) {
            dm.QGetEkspedienter.close();
            dm.QGetEkspedienter.setRawRows(false);
            dm.trRead.rollbackQuietly();
            // A lost connection is told as such: the keys that reload the list are often an item
            // number typed after a sale ended, and a heading about clerks misleads then.
            const auto *d = dynamic_cast<const db::DbError *>(&e);
            warn(d && d->connectionLost() ? e.message()
                                          : QStringLiteral("Fejl under indlæsning af ekspedienter\r\n") + e.message());
        }
    }
    m_clerks = std::move(rows);
    clerksChanged();
}

std::optional<ClerkRow> MainEngine::FindClerkByNumber(const QString &text)
{
    TDMOffline &dm = m_ctx.dm;
    try {
        dm.trDefault.startIfInactive();
        dm.QGetEkspedienter.setSql(QStringLiteral("SELECT * FROM EKSPEDIENTER WHERE NUMMER=:P1"));
        dm.QGetEkspedienter.setParam(QStringLiteral("P1"), text);
        dm.QGetEkspedienter.open();
        std::optional<ClerkRow> row;
        if (!dm.QGetEkspedienter.eof())
            row = ClerkRow{dm.QGetEkspedienter.field("NUMMER").asString(), dm.QGetEkspedienter.field("ID").asInteger(),
                           dm.QGetEkspedienter.field("NAVN").asString()};
        dm.QGetEkspedienter.close();
        dm.trDefault.commitIfActive();
        return row;
    } catch (const db::DbError &e) {
        dm.trDefault.rollbackQuietly();
        // A number longer than the column is no clerk; anything else is worth telling.
        if (text.size() <= 5)
            warn(QStringLiteral("Fejl under opslag af ekspedient\r\n") + e.message());
        return std::nullopt;
    }
}

std::optional<ClerkRow> MainEngine::AskClerkCard()
{
    if (!m_actions.askCardNumber)
        return std::nullopt;
    const std::optional<QString> typed = m_actions.askCardNumber(m_view.owner);
    if (!typed)
        return std::nullopt;
    return FindClerkByNumber(typed->left(5));
}

void MainEngine::StartSale(const QString &nummer, const QString &id, const QString &navn)
{
    FinishStartup();
    if (m_closing)
        return;
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    if (ok) {
        m_ctx.clerk.EkspNr = nummer;
        m_ctx.clerk.EkspID = n;
        m_ctx.clerk.EkspNavn = navn;
        m_ctx.clerk.SalgAktiv = true;
        bool failed = false;
        try {
            if (m_actions.saleScreen)
                m_actions.saleScreen(m_view.owner);
        } catch (const std::exception &e) {
            failed = true;
            warn(QString::fromUtf8(e.what()));
        }
        SearchPrefix.clear();
        ReloadClerkList();
        if (!failed)
            return;
    }
    m_ctx.clerk.SalgAktiv = false;
    EnsureStartupData();
}


QList<int> MainEngine::ReadFileVersion()
{
    QList<int> v;
    for (const QString &p : QString::fromLatin1(KOLVANI_VERSION).split('.'))
        v << p.toInt();
    while (v.size() < 4)
        v << 0;
    return v;
}

QString MainEngine::VersionCaption()
{
    const QList<int> v = ReadFileVersion();
    return QStringLiteral("%1 (version: %2.%3.%4.%5)").arg(kCaption).arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

void MainEngine::ReadUser()
{
    m_userDomain = qEnvironmentVariable("USERDOMAIN");
    m_userName = qEnvironmentVariable("USERNAME");
}

bool MainEngine::IsDeveloperPC() const { return Configuration::IsDeveloperPC(m_ctx, m_userDomain, m_userName); }

QString MainEngine::PrepareDatabase()
{
    if (!m_ctx.StartupOK)
        return {};
    try {
        m_ctx.dm.EnsureOverfortColumn();
    } catch (const KError &e) {
        return e.message();
    }
    if (const QString why = m_ctx.dm.EnsureUnpostedIndex(); !why.isEmpty())
        m_ctx.WriteDumpFil(QStringLiteral("Indeks til bogføringsrapporten ikke oprettet: ") + why);
    return {};
}

int MainEngine::ChooseTerminalMode()
{
    m_ctx.TerminalMode = 0;
    if (m_ctx.settings.BenytDKKOffline) {
        const QString folder = m_ctx.KolvaniOffLineIni.readString(QStringLiteral("VIM Integration"),
                                                                  QStringLiteral("Communicationfolder"));
        m_ctx.TerminalMode = folder.trimmed().isEmpty() ? 1 : 2;
    }
    return m_ctx.TerminalMode;
}

MainEngine::TerminalButtons MainEngine::ButtonsFor(int mode)
{
    TerminalButtons b;
    b.shown = mode != 0;
    b.handling = mode == 1;
    if (mode == 2) {
        b.open = QStringLiteral("Åben P400 Terminal [F5]");
        b.close = QStringLiteral("Luk P400 Terminal [F5]");
    }
    return b;
}

void MainEngine::OpenForSelling()
{
    if (!m_ctx.StartupOK) {
        if (m_ctx.TerminalMode == 2 && m_actions.createVimWindow)
            m_actions.createVimWindow();
        return;
    }
    m_ctx.clerk = CurrentClerk{};
    resetSearch();
    m_startupPending = true;
}

void MainEngine::FinishStartup()
{
    if (!m_startupPending)
        return;
    m_startupPending = false;
    // A window closed meanwhile (a signal, "&Afslut") has released the devices: none is opened again.
    if (m_closing)
        return;
    m_startupRunning = true;
    const auto done = qScopeGuard([this] { m_startupRunning = false; });
    if (m_actions.createLongLivedWindows)
        m_actions.createLongLivedWindows();
    if (const QString why = PrepareDatabase(); !why.isEmpty()) {
        if (m_view.fail)
            m_view.fail(why);
        return;
    }
    if (m_ctx.TerminalMode == 2 && m_actions.createVimWindow)
        m_actions.createVimWindow();
    m_ctx.clerk = CurrentClerk{};
    // The control unit is open before a left receipt is resumed or its cancellation printed.
    if (m_actions.openCleanCash)
        m_actions.openCleanCash();
    // A card payment left unfinished is told before a left receipt is resumed.
    if (m_actions.checkCardTerminal)
        m_actions.checkCardTerminal(m_view.owner);
    if (m_actions.settleUnfinishedReceipts)
        m_actions.settleUnfinishedReceipts(m_view.owner);
    m_ctx.clerk = CurrentClerk{};
    if (const QString failures = WriteFailureText(); !failures.isEmpty())
        warn(failures);
}

std::optional<ClerkRow> MainEngine::ClerkAt(int row) const
{
    if (row < 0 || row >= m_clerks.size() || m_clerks[row].ID <= 0)
        return std::nullopt;
    return m_clerks[row];
}

bool MainEngine::ClerkKey(int key, const QString &text)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter) {
        // No sale inside a terminal wait: it would pay by card on a terminal being opened or
        // closed; nor inside the start-up's checks, before the control unit is open and left
        // receipts are settled.
        if (!m_terminalBusy && !m_startupRunning) {
            if (const auto clerk = FindClerkByNumber(SearchPrefix))
                StartSale(clerk->NUMMER, QString::number(clerk->ID), clerk->NAVN);
            else if (const auto asked = AskClerkCard())
                StartSale(asked->NUMMER, QString::number(asked->ID), asked->NAVN);
        }
        resetSearch();
        // The Enter character itself then empties the prefix, as any non-digit does.
    }
    if (text.isEmpty())
        return enter; // arrows, function keys: no character
    const QChar c = text[0];
    if (c >= '0' && c <= '9') {
        SearchPrefix += c;
        if (!m_prefixTimer.isActive())
            m_prefixTimer.start();
    } else {
        SearchPrefix.clear();
    }
    ReloadClerkList();
    return enter || c.isPrint();
}

void MainEngine::ClerkDoubleClick()
{
    if (m_terminalBusy || m_startupRunning)
        return;
    if (const auto asked = AskClerkCard())
        StartSale(asked->NUMMER, QString::number(asked->ID), asked->NAVN);
    resetSearch();
}

void MainEngine::CreateClerk()
{
    if (m_actions.createClerk)
        m_actions.createClerk(m_view.owner);
    ReloadClerkList();
}

void MainEngine::EditClerk(const std::optional<ClerkRow> &row)
{
    if (row && m_actions.editClerk)
        m_actions.editClerk(m_view.owner, *row);
    ReloadClerkList();
}

void MainEngine::DeleteClerk(const std::optional<ClerkRow> &row)
{
    if (row && m_actions.deleteClerk && m_actions.deleteClerk(m_view.owner, *row)) {
        if (m_view.close)
            m_view.close();
        return;
    }
    ReloadClerkList();
}

void MainEngine::OpenDrawer()
{
    if (const auto clerk = AskClerkCard()) {
        if (m_actions.openCashDrawer)
            m_actions.openCashDrawer(m_view.owner, clerk->NUMMER, clerk->NAVN);
    }
    resetSearch();
}

void MainEngine::RunExport()
{
    const auto clerk = AskClerkCard();
    if (!clerk)
        return;
    m_ctx.clerk.EkspNr = clerk->NUMMER;
    m_ctx.clerk.EkspID = clerk->ID;
    m_ctx.clerk.EkspNavn = clerk->NAVN;
    if (m_actions.exportDialog)
        m_actions.exportDialog(m_view.owner);
}

bool MainEngine::BeginTerminalWait()
{
    const bool outer = !m_terminalBusy;
    m_terminalBusy = true;
    return outer;
}

bool MainEngine::EndTerminalWait(bool outer)
{
    if (!outer)
        return false;
    m_terminalBusy = false;
    const bool closeNow = m_closeDeferred;
    m_closeDeferred = false;
    return closeNow;
}

MainEngine::CloseStep MainEngine::BeginClose()
{
    if (m_closing)
        return CloseStep::AlreadyClosing;
    if (m_terminalBusy) {
        // The terminal action still uses the terminal and its window: the window closes once
        // that bounded wait is over, as "&Afslut" is off meanwhile.
        m_closeDeferred = true;
        return CloseStep::Defer;
    }
    m_closing = true;
    // Only an open Point terminal is closed; the VIM window is released without its close action.
    // During a card payment no close is sent: it would overwrite the payment's answer, which
    // the next start settles the payment from.
    if (m_actions.pointAaben && m_actions.pointAaben()
        && !(m_actions.cardPaymentRunning && m_actions.cardPaymentRunning()))
        return CloseStep::CloseTerminalFirst;
    return CloseStep::Close;
}

void MainEngine::FinishClose()
{
    if (m_actions.releaseVimWindow)
        m_actions.releaseVimWindow();
    if (m_actions.closeCleanCash)
        m_actions.closeCleanCash();
}
