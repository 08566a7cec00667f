#include "ufrmMain.h"
#include "configuration.h"
#include "focushighlight.h"
#include "ufrmMessage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

// Start-up progress for a maintainer (and the package test), off unless asked for:
// QT_LOGGING_RULES="kolvani.main.debug=true".
namespace {
Q_LOGGING_CATEGORY(lcMain, "kolvani.main", QtInfoMsg)
const QString kCaption = QStringLiteral("Kolvani Offline Kasse");
}

TsfrmMain::TsfrmMain(AppContext &ctx, MainActions actions, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_actions(std::move(actions))
{
    buildUi();
    runStartup(arguments);
}

TsfrmMain::~TsfrmMain()
{
    qApp->removeEventFilter(this);
    if (m_ctx.frmMessage == frmMessage)
        m_ctx.frmMessage = nullptr;
    m_ctx.runExport = nullptr;
}

void TsfrmMain::buildUi()
{
    setObjectName(QStringLiteral("sfrmMain"));
    setWindowTitle(kCaption);
    setMinimumSize(700, 570);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    lblHeading = new QLabel(kCaption, central);
    lblHeading->setObjectName(QStringLiteral("pnlTop"));
    QFont f = lblHeading->font();
    f.setPointSize(24);
    f.setBold(true);
    lblHeading->setFont(f);
    lblHeading->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblHeading);

    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto mk = [&](QPushButton *&b, const char *name, const QString &text) {
        b = new QPushButton(text, central);
        b->setObjectName(QString::fromLatin1(name));
    };
    mk(btnCreateEksp, "btnCreateEksp", QStringLiteral("&Opret Ekspedient"));
    mk(btnRetEksp, "btnRetEksp", QStringLiteral("&Ret Ekspedient"));
    mk(btnDeleteEksp, "btnDeleteEksp", QStringLiteral("&Slet Ekspedient"));
    auto *btnRow = new QHBoxLayout;
    btnRow->addWidget(btnCreateEksp);
    btnRow->addWidget(btnRetEksp);
    btnRow->addWidget(btnDeleteEksp);
    left->addLayout(btnRow);

    GrEksp = new QTableWidget(1, 3, central);
    GrEksp->setObjectName(QStringLiteral("GrEksp"));
    GrEksp->setHorizontalHeaderLabels({QStringLiteral("Nummer"), QStringLiteral("Navn"), QStringLiteral("ID")});
    GrEksp->setColumnHidden(2, true);
    GrEksp->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrEksp->setSelectionMode(QAbstractItemView::SingleSelection);
    GrEksp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrEksp->horizontalHeader()->setStretchLastSection(true);
    GrEksp->verticalHeader()->hide();
    GrEksp->setColumnWidth(0, 120);
    left->addWidget(GrEksp, 1);
    mk(btnAfslut, "btnAfslut", QStringLiteral("&Afslut"));
    left->addWidget(btnAfslut);
    row->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    mk(btnAabenPoint, "btnAabenPoint", QStringLiteral("Åben Point terminal [F5]"));
    mk(btnLukPoint, "btnLukPoint", QStringLiteral("Luk Point terminal [F8]"));
    mk(btnPointHandtering, "btnPointHandtering", QStringLiteral("Point håndtering [F7]"));
    right->addWidget(btnAabenPoint);
    right->addWidget(btnLukPoint);
    right->addWidget(btnPointHandtering);
    Label2 = new QLabel(central);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    right->addWidget(Label2);
    right->addStretch();
    row->addLayout(right, 1);
    outer->addLayout(row, 1);
    setCentralWidget(central);

    for (QPushButton *b : {btnCreateEksp, btnRetEksp, btnDeleteEksp, btnAfslut, btnAabenPoint, btnLukPoint,
                           btnPointHandtering})
        b->setFocusPolicy(Qt::TabFocus);

    auto addAction = [&](QMenu *menu, QAction *&a, const char *name, const QString &text, const QKeySequence &key) {
        a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
    };
    QMenu *mSettings = menuBar()->addMenu(QStringLiteral("&Indstillinger"));
    addAction(mSettings, mnuSalg, "mnuSalg", QStringLiteral("&Salg"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    addAction(mSettings, mnuPrinter, "mnuPrinter", QStringLiteral("&Printer"),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addAction(mSettings, mnuAfdeling, "mnuAfdeling", QStringLiteral("&Afdeling"),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    addAction(mSettings, mnuVIMIntegration, "mnuVIMIntegration",
              QStringLiteral("VIM Integration (administrative funktioner)"), QKeySequence());
    QMenu *mDiv = menuBar()->addMenu(QStringLiteral("&Diverse"));
    addAction(mDiv, mnuUdskrivTransaktioner, "mnuUdskrivTransaktioner", QStringLiteral("&Udskriv Transaktioner"),
              QKeySequence(Qt::CTRL | Qt::Key_T));
    addAction(mDiv, mnuForespoergPaaBon, "mnuForespoergPaaBon", QStringLiteral("&Forespørg på Bon"), QKeySequence());
    mnuForespoergPaaBon->setVisible(false);
    addAction(mDiv, mnuAabenPengeskuffe, "mnuAabenPengeskuffe", QStringLiteral("&Åben Pengeskuffe"),
              QKeySequence(Qt::CTRL | Qt::Key_A));
    addAction(mDiv, mnuEksporter, "mnuEksporter", QStringLiteral("&Eksporter"), QKeySequence());
    // Shortcuts work while the (hidden) entry is still reachable for a test or a future menu.
    QWidget::addAction(mnuForespoergPaaBon);

    EkspTimer = new QTimer(this);
    EkspTimer->setObjectName(QStringLiteral("EkspTimer"));
    EkspTimer->setInterval(2000);
    EkspTimer->setSingleShot(false);
    CloseTImer = new QTimer(this);
    CloseTImer->setObjectName(QStringLiteral("CloseTImer"));
    CloseTImer->setInterval(500);

    frmMessage = new TfrmMessage(this);
    m_ctx.frmMessage = frmMessage;

    connect(btnAfslut, &QPushButton::clicked, this, &QWidget::close);
    // "&Afslut" is also the window's cancel button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("scAfslut"));
    connect(escape, &QShortcut::activated, btnAfslut, &QPushButton::click);
    connect(btnCreateEksp, &QPushButton::clicked, this, [this] {
        runAndRefocus([this](QWidget *w) { if (m_actions.createClerk) m_actions.createClerk(w); ReloadClerkList(); });
    });
    connect(btnRetEksp, &QPushButton::clicked, this, [this] {
        runAndRefocus([this](QWidget *w) {
            if (const auto row = selectedClerk(); row && m_actions.editClerk)
                m_actions.editClerk(w, *row);
            ReloadClerkList();
        });
    });
    connect(btnDeleteEksp, &QPushButton::clicked, this, [this] {
        runAndRefocus([this](QWidget *w) {
            if (const auto row = selectedClerk(); row && m_actions.deleteClerk) {
                if (m_actions.deleteClerk(w, *row)) {
                    close();
                    return;
                }
            }
            ReloadClerkList();
        });
    });
    auto menuAction = [this](QAction *a, std::function<void(QWidget *)> MainActions::*member) {
        connect(a, &QAction::triggered, this, [this, member] {
            runAndRefocus([this, member](QWidget *w) { if (m_actions.*member) (m_actions.*member)(w); });
        });
    };
    menuAction(mnuSalg, &MainActions::salesSettings);
    menuAction(mnuPrinter, &MainActions::printerSetup);
    menuAction(mnuAfdeling, &MainActions::department);
    menuAction(mnuUdskrivTransaktioner, &MainActions::printSales);
    menuAction(mnuForespoergPaaBon, &MainActions::receiptLookup);
    connect(mnuVIMIntegration, &QAction::triggered, this, [this] {
        if (m_actions.vimAdministration)
            m_actions.vimAdministration(this);
    });
    connect(mnuAabenPengeskuffe, &QAction::triggered, this, &TsfrmMain::openDrawer);
    connect(mnuEksporter, &QAction::triggered, this, &TsfrmMain::runExport);
    connect(btnAabenPoint, &QPushButton::clicked, this, [this] { terminalAction(m_actions.terminalOpen, true); });
    connect(btnLukPoint, &QPushButton::clicked, this, [this] { terminalAction(m_actions.terminalClose, true); });
    connect(btnPointHandtering, &QPushButton::clicked, this,
            [this] { terminalAction(m_actions.terminalHandling, false); });
    connect(EkspTimer, &QTimer::timeout, this, [this] {
        EkspTimer->stop();
        SearchPrefix.clear();
        ReloadClerkList();
    });
    connect(CloseTImer, &QTimer::timeout, this, &TsfrmMain::closeTimerFired);
    connect(GrEksp, &QTableWidget::cellDoubleClicked, this, [this] { clerkDoubleClick(); });

    GrEksp->installEventFilter(this);
    FocusHighlighter::install(this);
    // A main window's buttons are never auto-default: without this Enter on a tabbed-to button did nothing.
    FocusHighlighter::enterPressesButtons(central);
    qApp->installEventFilter(this); // key preview: F5/F8/F7 anywhere in this window

    m_ctx.runExport = [this] { runExport(); };
}

void TsfrmMain::addStartupError(const QString &text)
{
    StartupErrors += text + "\r\n";
    m_ctx.StartupOK = false;
}

void TsfrmMain::runStartup(const QStringList &arguments)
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
        if (frmMessage->ConfirmDialog("INI Fil findes ikke (" + iniPath + ")", QStringLiteral("Skal ny INI fil oprettes ?"))) {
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

bool TsfrmMain::ClaimDatabase(const QString &alias)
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

bool TsfrmMain::EnsureStartupData()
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
        m_actions.createClerkAtStartup(this);
        n = clerkCount();
    }
    bool ok = n > 0;
    if (ok) {
        m_ctx.SetupCancelled = false;
        while (ok && !Configuration::LoadSalesSettings(m_ctx)) {
            if (m_actions.createDepartmentAtStartup)
                m_actions.createDepartmentAtStartup(this);
            ok = Configuration::LoadSalesSettings(m_ctx) && !m_ctx.SetupCancelled;
            if (!m_actions.createDepartmentAtStartup)
                break;
        }
    }
    if (ok) {
        m_ctx.SetupCancelled = false;
        if (m_actions.loadPrinterChoice) {
            while (!m_actions.loadPrinterChoice(this) && !m_ctx.SetupCancelled) {
            }
        }
        return !m_ctx.SetupCancelled;
    }
    return false;
}

QList<int> TsfrmMain::ReadFileVersion()
{
    QList<int> v;
    for (const QString &p : QString::fromLatin1(KOLVANI_VERSION).split('.'))
        v << p.toInt();
    while (v.size() < 4)
        v << 0;
    return v;
}

void TsfrmMain::BringToFront()
{
    // Not showNormal(): a maximised or full-screen till keeps its size.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

bool TsfrmMain::IsDeveloperPC() const { return Configuration::IsDeveloperPC(m_ctx, m_userDomain, m_userName); }

void TsfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
        // After the window is on screen, as the form's show handler ran.
        QTimer::singleShot(0, this, &TsfrmMain::formShow);
    }
}

void TsfrmMain::formShow()
{
    const QList<int> v = ReadFileVersion();
    setWindowTitle(QStringLiteral("Kolvani Offline Kasse (version: %1.%2.%3.%4)").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]));
    m_userDomain = qEnvironmentVariable("USERDOMAIN");
    m_userName = qEnvironmentVariable("USERNAME");
    sharedLines.clear();
    Label2->clear();

    m_ctx.TerminalMode = 0;
    if (m_ctx.settings.BenytDKKOffline) {
        const QString folder = m_ctx.KolvaniOffLineIni.readString(QStringLiteral("VIM Integration"),
                                                                  QStringLiteral("Communicationfolder"));
        if (!folder.trimmed().isEmpty()) {
            m_ctx.TerminalMode = 2;
            btnAabenPoint->setText(QStringLiteral("Åben P400 Terminal [F5]"));
            btnLukPoint->setText(QStringLiteral("Luk P400 Terminal [F5]"));
            btnAabenPoint->show();
            btnLukPoint->show();
            btnPointHandtering->hide();
        } else {
            m_ctx.TerminalMode = 1;
            btnAabenPoint->show();
            btnLukPoint->show();
            btnPointHandtering->show();
        }
    }
    if (m_ctx.StartupOK) {
        m_ctx.clerk = CurrentClerk{};
        SearchPrefix.clear();
        ReloadClerkList();
        GrEksp->setFocus();
        // The list's first paint starts the rest; this is for a window that is never painted.
        m_startupPending = true;
        QTimer::singleShot(200, this, &TsfrmMain::finishStartup);
    } else {
        qCDebug(lcMain).noquote() << "start-up failed:" << StartupErrors.trimmed();
        CloseTImer->start();
    }
}

void TsfrmMain::finishStartup()
{
    if (!m_startupPending)
        return;
    m_startupPending = false;
    // A window closed meanwhile (a signal, "&Afslut") has released the devices: none is opened again.
    if (m_closing)
        return;
    // Its waits handle events: a key or timer there must not start a sale on a unit not yet open.
    m_startupRunning = true;
    const auto done = qScopeGuard([this] { m_startupRunning = false; });
    if (m_actions.createLongLivedWindows)
        m_actions.createLongLivedWindows();
    try {
        m_ctx.dm.EnsureOverfortColumn();
    } catch (const KError &e) {
        QMessageBox::critical(this, QString(), e.message());
        close();
        return;
    }
    if (const QString why = m_ctx.dm.EnsureUnpostedIndex(); !why.isEmpty())
        m_ctx.WriteDumpFil(QStringLiteral("Indeks til bogføringsrapporten ikke oprettet: ") + why);
    if (m_ctx.TerminalMode == 2 && m_actions.createVimWindow)
        m_actions.createVimWindow();
    // The control unit is open before a left receipt is resumed or its cancellation printed.
    if (m_actions.openCleanCash)
        m_actions.openCleanCash();
    // A card payment left unfinished is told before a left receipt is resumed.
    if (m_actions.checkCardTerminal)
        m_actions.checkCardTerminal(this);
    if (m_actions.settleUnfinishedReceipts)
        m_actions.settleUnfinishedReceipts(this);
    m_ctx.clerk = CurrentClerk{};
    qCDebug(lcMain) << "clerk list shown";
    if (!StartupWriteFailures.isEmpty())
        QMessageBox::warning(this, QString(),
                             QStringLiteral("Følgende kunne ikke skrives i INI filen (programmet fortsætter):\r\n")
                                 + StartupWriteFailures.join(QStringLiteral("\r\n")));
}

void TsfrmMain::closeTimerFired()
{
    CloseTImer->stop();
    QMessageBox::information(this, QString(),
                             QStringLiteral("Følgende fejl opstod ved start af programmet\r\n") + StartupErrors +
                                 "\r\n" + QStringLiteral("Kontakt Holmvik for yderligere information"));
    close();
}

void TsfrmMain::ReloadClerkList()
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
            QMessageBox::warning(this, QString(),
                                 d && d->connectionLost()
                                     ? e.message()
                                     : QStringLiteral("Fejl under indlæsning af ekspedienter\r\n") + e.message());
        }
    }
    GrEksp->clearContents();
    GrEksp->setRowCount(std::max<int>(1, rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        GrEksp->setItem(i, 0, new QTableWidgetItem(rows[i].NUMMER));
        GrEksp->setItem(i, 1, new QTableWidgetItem(rows[i].NAVN));
        GrEksp->setItem(i, 2, new QTableWidgetItem(QString::number(rows[i].ID)));
    }
}

std::optional<ClerkRow> TsfrmMain::FindClerkByNumber(const QString &text)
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
            QMessageBox::warning(this, QString(), QStringLiteral("Fejl under opslag af ekspedient\r\n") + e.message());
        return std::nullopt;
    }
}

std::optional<ClerkRow> TsfrmMain::AskClerkCard()
{
    if (!m_actions.askCardNumber)
        return std::nullopt;
    const std::optional<QString> typed = m_actions.askCardNumber(this);
    if (!typed)
        return std::nullopt;
    return FindClerkByNumber(typed->left(5));
}

void TsfrmMain::StartSale(const QString &nummer, const QString &id, const QString &navn)
{
    finishStartup();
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
                m_actions.saleScreen(this);
        } catch (const std::exception &e) {
            failed = true;
            QMessageBox::warning(this, QString(), QString::fromUtf8(e.what()));
        }
        SearchPrefix.clear();
        ReloadClerkList();
        if (!failed)
            return;
    }
    m_ctx.clerk.SalgAktiv = false;
    EnsureStartupData();
}

std::optional<ClerkRow> TsfrmMain::selectedClerk() const
{
    const int r = GrEksp->currentRow();
    QTableWidgetItem *id = r >= 0 ? GrEksp->item(r, 2) : nullptr;
    if (!id || id->text().toInt() <= 0)
        return std::nullopt;
    return ClerkRow{GrEksp->item(r, 0)->text(), id->text().toInt(), GrEksp->item(r, 1)->text()};
}

bool TsfrmMain::eventFilter(QObject *o, QEvent *e)
{
    if (m_startupPending) {
        switch (e->type()) {
        case QEvent::Paint:
            if (o == GrEksp->viewport())
                QTimer::singleShot(0, this, &TsfrmMain::finishStartup);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            finishStartup();
            break;
        default:
            break;
        }
    }
    if (e->type() == QEvent::KeyRelease) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w->window() == this && QApplication::activeModalWidget() == nullptr) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (!ke->isAutoRepeat()) {
                if (ke->key() == Qt::Key_F5) { btnAabenPoint->click(); return true; }
                if (ke->key() == Qt::Key_F8) { btnLukPoint->click(); return true; }
                if (ke->key() == Qt::Key_F7) { btnPointHandtering->click(); return true; }
            }
        }
        return false;
    }
    if (o == GrEksp && e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        clerkKeyPress(ke->key(), ke->text());
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || (!ke->text().isEmpty() && ke->text()[0].isPrint()))
            return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TsfrmMain::clerkKeyPress(int key, const QString &text)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        clerkEnter();
        // The Enter character itself then empties the prefix, as any non-digit does.
    }
    if (text.isEmpty())
        return; // arrows, function keys: no character
    const QChar c = text[0];
    if (c >= '0' && c <= '9') {
        SearchPrefix += c;
        if (!EkspTimer->isActive())
            EkspTimer->start();
    } else {
        SearchPrefix.clear();
    }
    ReloadClerkList();
    Label2->setText(SearchPrefix);
}

void TsfrmMain::clerkEnter()
{
    // No sale inside a terminal wait: it would pay by card on a terminal being opened or closed;
    // nor inside the start-up's checks, before the control unit is open and left receipts settled.
    if (m_terminalBusy || m_startupRunning) {
        SearchPrefix.clear();
        ReloadClerkList();
        return;
    }
    if (const auto clerk = FindClerkByNumber(SearchPrefix)) {
        StartSale(clerk->NUMMER, QString::number(clerk->ID), clerk->NAVN);
    } else if (const auto asked = AskClerkCard()) {
        StartSale(asked->NUMMER, QString::number(asked->ID), asked->NAVN);
    }
    SearchPrefix.clear();
    ReloadClerkList();
}

void TsfrmMain::clerkDoubleClick()
{
    if (m_terminalBusy || m_startupRunning)
        return;
    if (const auto asked = AskClerkCard())
        StartSale(asked->NUMMER, QString::number(asked->ID), asked->NAVN);
    SearchPrefix.clear();
    ReloadClerkList();
}

void TsfrmMain::runAndRefocus(const std::function<void(QWidget *)> &fn)
{
    fn(this);
    GrEksp->setFocus();
}

void TsfrmMain::openDrawer()
{
    if (const auto clerk = AskClerkCard()) {
        if (m_actions.openCashDrawer)
            m_actions.openCashDrawer(this, clerk->NUMMER, clerk->NAVN);
    }
    SearchPrefix.clear();
    ReloadClerkList();
}

void TsfrmMain::runExport()
{
    const auto clerk = AskClerkCard();
    if (!clerk)
        return;
    m_ctx.clerk.EkspNr = clerk->NUMMER;
    m_ctx.clerk.EkspID = clerk->ID;
    m_ctx.clerk.EkspNavn = clerk->NAVN;
    if (m_actions.exportDialog)
        m_actions.exportDialog(this);
}

void TsfrmMain::terminalAction(const std::function<void(QWidget *)> &fn, bool disable)
{
    const QList<QPushButton *> buttons = {btnAfslut, btnCreateEksp, btnDeleteEksp, btnRetEksp, btnAabenPoint, btnLukPoint};
    // Also off: the handling window and the VIM administration, which would show the terminal's
    // window above the running wait (the VIM window then could never close again).
    // No other window opens from the menus over the wait, by mouse or shortcut.
    const QList<QAction *> menus = {mnuSalg, mnuPrinter, mnuAfdeling, mnuVIMIntegration, mnuUdskrivTransaktioner,
                                    mnuForespoergPaaBon, mnuAabenPengeskuffe, mnuEksporter};
    const bool outerWait = !m_terminalBusy;
    if (outerWait)
        for (QAction *a : menus)
            a->setEnabled(false);
    if (disable) {
        for (QPushButton *b : buttons)
            b->setEnabled(false);
        btnPointHandtering->setEnabled(false);
    }
    const bool outer = !m_terminalBusy;
    m_terminalBusy = true;
    if (fn)
        fn(this);
    if (outer)
        m_terminalBusy = false;
    if (outerWait)
        for (QAction *a : menus)
            a->setEnabled(true);
    if (disable) {
        for (QPushButton *b : buttons)
            b->setEnabled(true);
        btnPointHandtering->setEnabled(true);
    }
    GrEksp->setFocus();
    if (outer && m_closeDeferred) {
        m_closeDeferred = false;
        close();
    }
}

void TsfrmMain::closeEvent(QCloseEvent *e)
{
    if (m_terminalBusy && !m_closing) {
        // The terminal action below still uses the terminal and its window: the window closes
        // once that bounded wait is over, as "&Afslut" is off meanwhile.
        m_closeDeferred = true;
        e->ignore();
        return;
    }
    if (!m_closing) {
        m_closing = true;
        // Only an open Point terminal is closed; the VIM window is released without its close action.
        // During a card payment no close is sent: it would overwrite the payment's answer, which
        // the next start settles the payment from.
        if (m_actions.pointAaben && m_actions.pointAaben()
            && !(m_actions.cardPaymentRunning && m_actions.cardPaymentRunning()))
            terminalAction(m_actions.terminalClose, true);
        sharedLines.clear();
        if (m_actions.releaseVimWindow)
            m_actions.releaseVimWindow();
        if (m_actions.closeCleanCash)
            m_actions.closeCleanCash();
    }
    QMainWindow::closeEvent(e);
}
