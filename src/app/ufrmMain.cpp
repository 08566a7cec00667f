#include "ufrmMain.h"
#include "focushighlight.h"
#include "ufrmMessage.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// Start-up progress for a maintainer (and the package test), off unless asked for:
// QT_LOGGING_RULES="kolvani.main.debug=true".
namespace {
Q_LOGGING_CATEGORY(lcMain, "kolvani.main", QtInfoMsg)
const QString kCaption = QStringLiteral("Kolvani Offline Kasse");
}

TsfrmMain::TsfrmMain(AppContext &ctx, MainActions actions, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent),
      m_engine(ctx, std::move(actions),
               MainView{this,
                        [this](const QString &caption, const QString &question) {
                            return frmMessage->ConfirmDialog(caption, question);
                        },
                        [this](const QString &text) { QMessageBox::warning(this, QString(), text); },
                        [this] { showClerks(); }, [this] { close(); },
                        [this](const QString &why) {
                            QMessageBox::critical(this, QString(), why);
                            close();
                        }}),
      StartupErrors(m_engine.StartupErrors), StartupWriteFailures(m_engine.StartupWriteFailures),
      SearchPrefix(m_engine.SearchPrefix)
{
    buildUi();
    m_engine.RunStartup(arguments);
}

TsfrmMain::~TsfrmMain()
{
    qApp->removeEventFilter(this);
    AppContext &ctx = m_engine.context();
    if (ctx.frmMessage == frmMessage)
        ctx.frmMessage = nullptr;
    ctx.runExport = nullptr;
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

    EkspTimer = &m_engine.prefixTimer();
    CloseTImer = new QTimer(this);
    CloseTImer->setObjectName(QStringLiteral("CloseTImer"));
    CloseTImer->setInterval(500);

    frmMessage = new TfrmMessage(this);
    m_engine.context().frmMessage = frmMessage;

    connect(btnAfslut, &QPushButton::clicked, this, &QWidget::close);
    // "&Afslut" is also the window's cancel button.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("scAfslut"));
    connect(escape, &QShortcut::activated, btnAfslut, &QPushButton::click);
    connect(btnCreateEksp, &QPushButton::clicked, this, [this] { m_engine.CreateClerk(); GrEksp->setFocus(); });
    connect(btnRetEksp, &QPushButton::clicked, this, [this] {
        m_engine.EditClerk(selectedClerk());
        GrEksp->setFocus();
    });
    connect(btnDeleteEksp, &QPushButton::clicked, this, [this] {
        m_engine.DeleteClerk(selectedClerk());
        GrEksp->setFocus();
    });
    auto menuAction = [this](QAction *a, std::function<void(QWidget *)> MainActions::*member) {
        connect(a, &QAction::triggered, this, [this, member] {
            if (const auto &fn = m_engine.actions().*member)
                fn(this);
            GrEksp->setFocus();
        });
    };
    menuAction(mnuSalg, &MainActions::salesSettings);
    menuAction(mnuPrinter, &MainActions::printerSetup);
    menuAction(mnuAfdeling, &MainActions::department);
    menuAction(mnuUdskrivTransaktioner, &MainActions::printSales);
    menuAction(mnuForespoergPaaBon, &MainActions::receiptLookup);
    connect(mnuVIMIntegration, &QAction::triggered, this, [this] {
        if (m_engine.actions().vimAdministration)
            m_engine.actions().vimAdministration(this);
    });
    connect(mnuAabenPengeskuffe, &QAction::triggered, this, [this] { m_engine.OpenDrawer(); });
    connect(mnuEksporter, &QAction::triggered, this, [this] { m_engine.RunExport(); });
    connect(btnAabenPoint, &QPushButton::clicked, this, [this] { terminalAction(m_engine.actions().terminalOpen, true); });
    connect(btnLukPoint, &QPushButton::clicked, this, [this] { terminalAction(m_engine.actions().terminalClose, true); });
    connect(btnPointHandtering, &QPushButton::clicked, this,
            [this] { terminalAction(m_engine.actions().terminalHandling, false); });
    connect(CloseTImer, &QTimer::timeout, this, &TsfrmMain::closeTimerFired);
    connect(GrEksp, &QTableWidget::cellDoubleClicked, this, [this] { m_engine.ClerkDoubleClick(); });

    GrEksp->installEventFilter(this);
    FocusHighlighter::install(this);
    // A main window's buttons are never auto-default: without this Enter on a tabbed-to button did nothing.
    FocusHighlighter::enterPressesButtons(central);
    qApp->installEventFilter(this); // key preview: F5/F8/F7 anywhere in this window

    m_engine.context().runExport = [this] { m_engine.RunExport(); };
}


void TsfrmMain::BringToFront()
{
    // Not showNormal(): a maximised or full-screen till keeps its size.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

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
    setWindowTitle(MainEngine::VersionCaption());
    m_engine.ReadUser();
    sharedLines.clear();
    Label2->clear();
    const MainEngine::TerminalButtons b = MainEngine::ButtonsFor(m_engine.ChooseTerminalMode());
    if (!b.open.isEmpty()) {
        btnAabenPoint->setText(b.open);
        btnLukPoint->setText(b.close);
    }
    if (b.shown) {
        btnAabenPoint->show();
        btnLukPoint->show();
        btnPointHandtering->setVisible(b.handling);
    }
    m_engine.OpenForSelling();
    if (m_engine.context().StartupOK) {
        GrEksp->setFocus();
        // The list's first paint starts the rest; this is for a window that is never painted.
        QTimer::singleShot(200, this, &TsfrmMain::finishStartup);
    } else {
        qCDebug(lcMain).noquote() << "start-up failed:" << StartupErrors.trimmed();
        CloseTImer->start();
    }
}

void TsfrmMain::closeTimerFired()
{
    CloseTImer->stop();
    QMessageBox::information(this, QString(), m_engine.StartupFailureText());
    close();
}

void TsfrmMain::showClerks()
{
    const QList<ClerkRow> &rows = m_engine.clerks();
    GrEksp->clearContents();
    GrEksp->setRowCount(std::max<int>(1, rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        GrEksp->setItem(i, 0, new QTableWidgetItem(rows[i].NUMMER));
        GrEksp->setItem(i, 1, new QTableWidgetItem(rows[i].NAVN));
        GrEksp->setItem(i, 2, new QTableWidgetItem(QString::number(rows[i].ID)));
    }
}

std::optional<ClerkRow> TsfrmMain::selectedClerk() const { return m_engine.ClerkAt(GrEksp->currentRow()); }

bool TsfrmMain::eventFilter(QObject *o, QEvent *e)
{
    if (m_engine.startupArmed()) {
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
            // The start-up's checks may still be opening the terminal or the control unit.
            if (!ke->isAutoRepeat() && !m_engine.startupPending()) {
                if (ke->key() == Qt::Key_F5) { btnAabenPoint->click(); return true; }
                if (ke->key() == Qt::Key_F8) { btnLukPoint->click(); return true; }
                if (ke->key() == Qt::Key_F7) { btnPointHandtering->click(); return true; }
            }
        }
        return false;
    }
    if (o == GrEksp && e->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(e);
        const bool eaten = m_engine.ClerkKey(ke->key(), ke->text());
        if (!ke->text().isEmpty())
            Label2->setText(SearchPrefix);
        if (eaten)
            return true;
    }
    return QMainWindow::eventFilter(o, e);
}

void TsfrmMain::finishStartup()
{
    if (!m_engine.startupArmed())
        return;
    // Nothing opens from the menus or buttons over the checks' waits, as during a terminal wait.
    setWaitEnabled(true, true, false);
    m_engine.FinishStartup();
    setWaitEnabled(true, true, true);
    qCDebug(lcMain) << "clerk list shown";
}

void TsfrmMain::setWaitEnabled(bool menus, bool buttons, bool on)
{
    // Also off: the handling window and the VIM administration, which would show the terminal's
    // window above the running wait (the VIM window then could never close again).
    // No other window opens from the menus over the wait, by mouse or shortcut.
    if (menus)
        for (QAction *a : {mnuSalg, mnuPrinter, mnuAfdeling, mnuVIMIntegration, mnuUdskrivTransaktioner,
                           mnuForespoergPaaBon, mnuAabenPengeskuffe, mnuEksporter})
            a->setEnabled(on);
    if (buttons)
        for (QPushButton *b : {btnAfslut, btnCreateEksp, btnDeleteEksp, btnRetEksp, btnAabenPoint, btnLukPoint,
                               btnPointHandtering})
            b->setEnabled(on);
}

void TsfrmMain::terminalAction(const std::function<void(QWidget *)> &fn, bool disable)
{
    const bool outer = m_engine.BeginTerminalWait();
    setWaitEnabled(outer, disable, false);
    if (fn)
        fn(this);
    const bool closeNow = m_engine.EndTerminalWait(outer);
    setWaitEnabled(outer, disable, true);
    GrEksp->setFocus();
    if (closeNow)
        close();
}

void TsfrmMain::closeEvent(QCloseEvent *e)
{
    switch (m_engine.BeginClose()) {
    case MainEngine::CloseStep::Defer:
        e->ignore();
        return;
    case MainEngine::CloseStep::CloseTerminalFirst:
        terminalAction(m_engine.actions().terminalClose, true);
        [[fallthrough]];
    case MainEngine::CloseStep::Close:
        sharedLines.clear();
        m_engine.FinishClose();
        break;
    case MainEngine::CloseStep::AlreadyClosing:
        break;
    }
    QMainWindow::closeEvent(e);
}
