#include "UVerifoneVIMIntegration.h"

#include "UVerifoneVIMIntegrationSettings.h"
#include "appcontext.h"
#include "codepage.h"
#include "danish.h"
#include "errors.h"
#include "focushighlight.h"
#include "receiptstore.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmBonDirekte.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"
#include "waitloop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {
const QString kSection = QStringLiteral("VIM Integration");
const QString kOld = QStringLiteral("Old_Offline");
const QString kNotConnected = QStringLiteral("Terminal er ikke tilsluttet.");
const QString kTimeout = QStringLiteral("Timeout - Rutinen afbrudt.");

// A result file's text as the memo holds it: lines joined by "\n", no closing line break.
QString memoText(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t;
}

QString firstLine(const QString &memo) { return memo.section(QLatin1Char('\n'), 0, 0); }

QLabel *panel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumHeight(24);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

TfrmVerifoneVIMIntegration::TfrmVerifoneVIMIntegration(AppContext &ctx, ReceiptStore *store, TfrmBonDirekte *printout,
                                                       QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_store(store), m_printout(printout)
{
    buildUi();
    pnlVIM->setText(QStringLiteral("Terminalinformation"));
    readFolder();
    if (io.configured() && QFileInfo::exists(io.configPath())) {
        config = readVimConfig(io.configPath());
        DDB_commandlineSplit = config.value(QStringLiteral("commandlineSplit"));
        DDB_password = config.value(QStringLiteral("password"));
        if (!config.error.isEmpty())
            QTimer::singleShot(0, this, [this] {
                message(QStringLiteral("Filen DDB2VIM_INTG.json kunne ikke læses (") + config.error
                        + QStringLiteral("). Dens værdier læses som tomme."));
            });
        else if (!config.missing.isEmpty())
            QTimer::singleShot(0, this, [this] {
                message(QStringLiteral("Filen DDB2VIM_INTG.json mangler: ") + config.missing.join(QStringLiteral(", "))
                        + QStringLiteral(". De læses som tomme."));
            });
    }
    for (QLabel *l : {lblResult, lblStatus, lblCommand})
        l->clear();
    mmoReceiptWithoutCodes->clear();
    mmoReceiptWithCodes->clear();
    m_mayClose = true;
    io.pruneArchive(m_ctx.KolvaniOffLineIni.readInteger(kSection, QStringLiteral("Archive days"), 90));
    m_lateWatch = new QFileSystemWatcher(this);
    connect(m_lateWatch, &QFileSystemWatcher::directoryChanged, this, [this] {
        // Between exchanges only: inside one the running wait reads the files itself.
        if (m_mayClose && ResultReady() && settleLateAnswer())
            watchForLate();
    });
    watchForLate();
}

void TfrmVerifoneVIMIntegration::watchForLate()
{
    const QString dir = io.DDB_Folder + io.DDB_ToPOSFolder;
    const bool wanted = io.configured() && (!m_lateWord.isEmpty() || engine.anyUnanswered());
    const bool watching = m_lateWatch->directories().contains(dir);
    if (wanted && !watching && QFileInfo(dir).isDir())
        m_lateWatch->addPath(dir);
    else if (!wanted && !m_lateWatch->directories().isEmpty())
        m_lateWatch->removePaths(m_lateWatch->directories());
}

QString TfrmVerifoneVIMIntegration::unknownText(int receipt, const QString &why)
{
    return QStringLiteral("Kortbetalingen på bon %1 er UAFKLARET: ").arg(receipt) + why
           + QStringLiteral("\r\nKortet KAN være trukket, selv om betalingen ikke står på bonen.\r\n"
                            "Kontroller terminalens kvittering, før kunden betaler på anden måde.\r\n"
                            "Vælg Kort igen: terminalens svar hentes da, før kortet kan trækkes igen.");
}

bool TfrmVerifoneVIMIntegration::settleLateAnswer()
{
    if (!ResultReady())
        return false;
    const bool payments = !engine.pending().isEmpty();
    if (!payments && m_lateWord.isEmpty())
        return false;
    VimResults r = io.readResults();
    // A status file still being written is read again for a while.
    QElapsedTimer t;
    t.start();
    while (!VimJson(VimPaymentEngine::answerText(r)).isObject() && t.elapsed() < timing.rereadMs) {
        pumpFor(qMin(100, timing.pollMs), {io.statusPath()});
        r = io.readResults();
    }
    const QString text = VimPaymentEngine::answerText(r);
    if (payments && VimPaymentEngine::isFinalAnswer(r)) {
        const VimJudgement j = engine.judge(text, m_sentReceipt);
        engine.apply(j);
        const std::optional<VimPending> p = engine.pendingFor(j.receipt);
        const QString word = p ? p->word : QStringLiteral("CMD_BETAL");
        m_ctx.WriteDumpFil(QStringLiteral("VIM sent svar på bon %1: %2")
                               .arg(j.receipt)
                               .arg(j.verdict == VimVerdict::Approved   ? QStringLiteral("godkendt")
                                    : j.verdict == VimVerdict::Declined ? QStringLiteral("afvist")
                                                                        : QStringLiteral("ukendt")));
        io.archive(word);
        watchForLate();
        return true;
    }
    if (!m_lateWord.isEmpty()) {
        const VimJson j(text);
        if (j.isObject() && j.get(QStringLiteral("CMD")).toUpper() == m_lateWord) {
            // A report the program finished after the wait gave up: its totals are already
            // reset, so it is printed now.
            DoReadResults();
            lblStatus->setText(m_lateWord + QStringLiteral(": svaret kom efter tidsgrænsen og udskrives nu"));
            DoPrintReceipt();
            io.archive(m_lateWord);
            m_lateWord.clear();
            watchForLate();
            return true;
        }
    }
    return false;
}

TfrmVerifoneVIMIntegration::~TfrmVerifoneVIMIntegration() = default;

void TfrmVerifoneVIMIntegration::buildUi()
{
    setObjectName(QStringLiteral("frmVerifoneVIMIntegration"));
    setWindowTitle(QStringLiteral("Verifone VIM Integration"));
    auto button = [this](const char *name, const QString &text, QList<QPushButton *> &group) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumHeight(44);
        group << b;
        return b;
    };
    btnPayment = button("btnPayment", QStringLiteral("Overfør til terminal\nOnline"), m_paymentButtons);
    btnPaymentOffline = button("btnPaymentOffline", QStringLiteral("Overfør til terminal\nOffline"), m_paymentButtons);
    btnUdbetaling = button("btnUdbetaling", QStringLiteral("Udbetaling"), m_paymentButtons);
    btnXRapport = button("btnXRapport", QStringLiteral("X-rapport"), m_admin);
    btnZRapport = button("btnZRapport", QStringLiteral("Z-rapport"), m_admin);
    btnAfstemning = button("btnAfstemning", QStringLiteral("Afstemning"), m_admin);
    btnIndstillinger = button("btnIndstillinger", QStringLiteral("Indstillinger"), m_admin);
    btnHentIndstillinger = button("btnHentIndstillinger", QStringLiteral("Hent indstillinger"), m_admin);
    btnResetInput = button("btnResetInput", QStringLiteral("Reset input"), m_admin);
    btnSidsteKvittering = button("btnSidsteKvittering", QStringLiteral("Sidste kvittering"), m_admin);
    btnSendOffline = button("btnSendOffline", QStringLiteral("Send offline\ntransaktioner"), m_admin);
    btnOfflineMode = button("btnOfflineMode", QStringLiteral("Sæt transaktioner\ntil offline"), m_admin);
    btnOpen = button("btnOpen", QStringLiteral("Åben\nterminal"), m_other);
    btnClose = button("btnClose", QStringLiteral("Luk\nterminal"), m_other);
    btnSetPosition = button("btnSetPosition", QStringLiteral("Set position"), m_other);
    btnUdskriv = button("btnUdskriv", QStringLiteral("&Udskriv"), m_other);
    btnAfbryd = button("btnAfbryd", QStringLiteral("Afbryd"), m_other);
    btnHide = button("btnHide", QStringLiteral("Hide"), m_other);

    lblResult = panel(this, "lblResult", QStringLiteral("Result"));
    lblStatus = panel(this, "lblStatus", QStringLiteral("Status"));
    lblCommand = panel(this, "lblCommand", QStringLiteral("Command"));
    pnlVIM = panel(this, "pnlVIM", QStringLiteral("Terminalinformation"));
    pnlVIM->setAlignment(Qt::AlignCenter);
    pnlVIM->setMinimumSize(360, 200);
    edAmount = new QLineEdit(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    edAmount->setReadOnly(true);
    edAmount->setEnabled(false);
    edTop = new QLineEdit(QStringLiteral("200"), this);
    edTop->setObjectName(QStringLiteral("edTop"));
    edLeft = new QLineEdit(QStringLiteral("300"), this);
    edLeft->setObjectName(QStringLiteral("edLeft"));
    for (QLineEdit *e : {edTop, edLeft})
        e->setMaximumWidth(70);
    cbLogPosition = new QCheckBox(QStringLiteral("Lås"), this);
    cbLogPosition->setObjectName(QStringLiteral("cbLogPosition"));
    lblOffline = new QLabel(QStringLiteral("OFFLINE TRANSAKTIONER"), this);
    lblOffline->setObjectName(QStringLiteral("lblOffline"));
    lblOffline->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblOffline->setVisible(false);
    mmoReceiptWithoutCodes = new QPlainTextEdit(this);
    mmoReceiptWithoutCodes->setObjectName(QStringLiteral("mmoReceiptWithoutCodes"));
    mmoReceiptWithCodes = new QPlainTextEdit(this);
    mmoReceiptWithCodes->setObjectName(QStringLiteral("mmoReceiptWithCodes"));
    for (QPlainTextEdit *m : {mmoReceiptWithoutCodes, mmoReceiptWithCodes}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::Monospace);
        m->setFont(f);
    }

    auto *buttons = new QGridLayout;
    const QList<QPushButton *> order = {btnPayment, btnPaymentOffline, btnUdbetaling, btnXRapport, btnZRapport,
                                        btnAfstemning, btnSidsteKvittering, btnSendOffline, btnOfflineMode,
                                        btnHentIndstillinger, btnIndstillinger, btnResetInput, btnOpen, btnClose,
                                        btnSetPosition, btnUdskriv, btnHide, btnAfbryd};
    for (int i = 0; i < order.size(); ++i)
        buttons->addWidget(order[i], i / 3, i % 3);

    auto *top = new QHBoxLayout;
    auto *amountLbl = new QLabel(QStringLiteral("Beløb"), this);
    amountLbl->setBuddy(edAmount);
    top->addWidget(amountLbl);
    top->addWidget(edAmount);
    top->addSpacing(12);
    auto *topLbl = new QLabel(QStringLiteral("Top"), this);
    topLbl->setBuddy(edTop);
    auto *leftLbl = new QLabel(QStringLiteral("Venstre"), this);
    leftLbl->setBuddy(edLeft);
    top->addWidget(topLbl);
    top->addWidget(edTop);
    top->addWidget(leftLbl);
    top->addWidget(edLeft);
    top->addWidget(cbLogPosition);
    top->addStretch();
    top->addWidget(lblOffline);

    auto *left = new QVBoxLayout;
    left->addLayout(buttons);
    left->addWidget(pnlVIM, 1);
    auto *memos = new QHBoxLayout;
    memos->addWidget(mmoReceiptWithoutCodes, 1);
    memos->addWidget(mmoReceiptWithCodes, 1);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(memos, 1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(middle, 1);
    lay->addWidget(lblResult);
    lay->addWidget(lblStatus);
    lay->addWidget(lblCommand);

    tiAfbryd = new QTimer(this);
    tiAfbryd->setObjectName(QStringLiteral("tiAfbryd"));
    tiAfbryd->setSingleShot(true);
    connect(tiAfbryd, &QTimer::timeout, this, [this] {
        btnAfbryd->setEnabled(true);
        btnAfbryd->setFocus(Qt::OtherFocusReason);
    });
    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setSingleShot(true);
    connect(tiStart, &QTimer::timeout, this, &TfrmVerifoneVIMIntegration::startTransactionTimer);
    m_posTimer = new QTimer(this);
    m_posTimer->setSingleShot(true);
    m_posTimer->setInterval(300);
    connect(m_posTimer, &QTimer::timeout, this, &TfrmVerifoneVIMIntegration::positionChanged);

    auto closeAfter = [this](void (TfrmVerifoneVIMIntegration::*fn)()) {
        return [this, fn] {
            (this->*fn)();
            if (DDB_DoTimer && m_mayClose)
                done(1);
        };
    };
    connect(btnPayment, &QPushButton::clicked, this, closeAfter(&TfrmVerifoneVIMIntegration::DoPayment));
    connect(btnPaymentOffline, &QPushButton::clicked, this, closeAfter(&TfrmVerifoneVIMIntegration::DoPaymentOffline));
    connect(btnUdbetaling, &QPushButton::clicked, this, closeAfter(&TfrmVerifoneVIMIntegration::DoRefund));
    connect(btnXRapport, &QPushButton::clicked, this,
            [this] { DoAdminCommand(QStringLiteral("CMD_XREPORT"), QStringLiteral("X-Rapport er udført")); });
    connect(btnZRapport, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::zReportClicked);
    connect(btnAfstemning, &QPushButton::clicked, this,
            [this] { DoAdminCommand(QStringLiteral("CMD_AFSLUTDAG_ADMIN"), QStringLiteral("Afstemning er udført")); });
    connect(btnSidsteKvittering, &QPushButton::clicked, this, [this] {
        DoAdminCommand(QStringLiteral("CMD_SIDSTE_KVITTERING"), QStringLiteral("Sidste kvittering er hentet"));
    });
    connect(btnSendOffline, &QPushButton::clicked, this, [this] {
        DoAdminCommand(QStringLiteral("CMD_SEND_OFFLINE"), QStringLiteral("Offline transaktioner er sendt"));
    });
    connect(btnOfflineMode, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::offlineModeClicked);
    connect(btnHentIndstillinger, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::showSettingsClicked);
    connect(btnIndstillinger, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::settingsClicked);
    connect(btnResetInput, &QPushButton::clicked, this, [this] { DoArchiveResults(kOld, true); });
    connect(btnOpen, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::openClicked);
    connect(btnClose, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::closeClicked);
    connect(btnSetPosition, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::DoSendFormPos);
    connect(btnUdskriv, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::DoPrintReceipt);
    connect(btnAfbryd, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::afbrydClicked);
    connect(btnHide, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::hideClicked);
    FocusHighlighter::install(this);
}

void TfrmVerifoneVIMIntegration::readFolder()
{
    io.setFolder(m_ctx.KolvaniOffLineIni.readString(kSection, QStringLiteral("Communicationfolder")));
}

int TfrmVerifoneVIMIntegration::answerTimeoutMs() const
{
    const int v = m_ctx.KolvaniOffLineIni.readInteger(kSection, QStringLiteral("Answer timeout ms"), 300000);
    return v > 0 ? v : 300000;
}

bool TfrmVerifoneVIMIntegration::alwaysPrint() const
{
    return m_ctx.KolvaniOffLineIni.readBool(kSection, QStringLiteral("Always print reciept"), true);
}

void TfrmVerifoneVIMIntegration::message(const QString &text)
{
    if (showMessage)
        showMessage(text);
    else
        QMessageBox::information(this, QString(), text);
}

void TfrmVerifoneVIMIntegration::terminalInfo(const QString &caption, const QString &heading, const QStringList &lines,
                                              int textSize)
{
    if (showMessage) {
        showMessage(heading + '\n' + lines.join('\n'));
        return;
    }
    TfrmInfo dlg(this);
    dlg.setWindowTitle(caption);
    dlg.pnlOverskrift->setText(heading);
    QFont f = dlg.Memo1->font();
    f.setPointSize(textSize);
    dlg.Memo1->setFont(f);
    dlg.Memo1->setPlainText(lines.join('\n'));
    dlg.btnFortryd->hide();
    dlg.exec();
}

// ---------------------------------------------------------------- file exchange

bool TfrmVerifoneVIMIntegration::DoSendCommand(const QString &line, const QString &shown)
{
    if (QFileInfo::exists(io.commandPath())) {
        // The program has not taken the last command yet (a cancel, say): a position is
        // dropped, anything else waits a while for it to be taken.
        if (line.startsWith(QLatin1String("CMD_FORMPOS")))
            return false;
        WaitOptions o;
        o.pollMs = timing.pollMs;
        o.timeoutMs = timing.commandTakeMs;
        o.watch = {io.commandPath()};
        if (waitUntil([this] { return !QFileInfo::exists(io.commandPath()); }, o) != WaitResult::Done)
            m_ctx.WriteDumpFil(QStringLiteral("VIM kommando ikke hentet af programmet, erstattes"));
    }
    const QString visible = shown.isEmpty() ? line : shown;
    lblCommand->setText(visible);
    m_ctx.WriteDumpFil(QStringLiteral("VIM kommando: ") + visible);
    QString err;
    if (!io.writeCommand(line, &err)) {
        lblStatus->setText(QStringLiteral("Kunne ikke skrive kommandofilen ") + io.commandPath() + QStringLiteral(": ") + err);
        return false;
    }
    return true;
}

bool TfrmVerifoneVIMIntegration::ResultReady() const { return io.resultReady(); }

void TfrmVerifoneVIMIntegration::DoReadResults()
{
    const VimResults r = io.readResults();
    if (r.hasStatus) {
        const QString t = memoText(r.status);
        mmoReceiptWithCodes->setPlainText(t);
        QString shown = r.status;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("  -  "));
        shown.replace(QLatin1Char('\n'), QStringLiteral("  -  "));
        shown.replace(QLatin1Char('\r'), QStringLiteral("  -  "));
        lblResult->setText(shown);
        DDB_LastTransStatusFirstLine = firstLine(t);
    }
    if (r.hasMS)
        mmoReceiptWithCodes->setPlainText(memoText(r.ms));
    if (r.hasUS)
        mmoReceiptWithoutCodes->setPlainText(memoText(r.us));
}

void TfrmVerifoneVIMIntegration::rereadUntilJson()
{
    QElapsedTimer t;
    t.start();
    while (!VimJson(mmoReceiptWithCodes->toPlainText()).isObject() && t.elapsed() < timing.rereadMs) {
        pumpFor(qMin(100, timing.pollMs), {io.statusPath(), io.toPos(io.DDB_KvitMS)});
        DoReadResults();
    }
}

void TfrmVerifoneVIMIntegration::DoArchiveResults(const QString &tag, bool clear)
{
    if (tag == kOld)
        settleLateAnswer();
    io.archive(tag);
    DDB_LastTransStatusFirstLine.clear();
    m_timedOut = false;
    if (clear) {
        lblResult->clear();
        lblStatus->clear();
        lblCommand->clear();
        setResultRed(false);
        mmoReceiptWithoutCodes->clear();
        mmoReceiptWithCodes->clear();
    }
}

bool TfrmVerifoneVIMIntegration::waitForStatus(int timeoutMs, bool *timedOut)
{
    WaitOptions o;
    o.pollMs = timing.pollMs;
    o.timeoutMs = timeoutMs;
    o.watch = {io.statusPath()};
    m_cancelled.invalidate();
    const WaitResult r = waitUntil([this] { return ResultReady() || cancelExpired(); }, o);
    *timedOut = r == WaitResult::TimedOut || !ResultReady();
    m_timedOut = *timedOut;
    if (*timedOut)
        lblStatus->setText(kTimeout);
    return !*timedOut;
}

void TfrmVerifoneVIMIntegration::setResultRed(bool red)
{
    lblResult->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

void TfrmVerifoneVIMIntegration::DoDisableButtons()
{
    for (QPushButton *b : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        b->setEnabled(false);
    m_mayClose = false;
}

void TfrmVerifoneVIMIntegration::DoEnableButtons()
{
    const bool folder = io.configured();
    for (QPushButton *b : m_admin)
        b->setEnabled(DDB_PaymentMethod == 0 && folder);
    for (QPushButton *b : m_paymentButtons)
        b->setEnabled(DDB_PaymentMethod == 1 && folder);
    for (QPushButton *b : m_other)
        b->setEnabled(folder);
    if (DDB_PaymentMethod == 1) {
        btnPayment->setEnabled(btnPayment->isEnabled() && trAmount > 0);
        btnPaymentOffline->setEnabled(btnPaymentOffline->isEnabled() && trAmount > 0);
        btnUdbetaling->setEnabled(btnUdbetaling->isEnabled() && trAmount < 0);
    }
    if (!folder)
        btnIndstillinger->setEnabled(true);
    edAmount->setEnabled(false);
    m_mayClose = true;
}

void TfrmVerifoneVIMIntegration::DoShowCaption()
{
    QString c = QStringLiteral("Verifone VIM Integration");
    c += DDB_TerminalConnected ? QStringLiteral(" - Terminal forbundet") : QStringLiteral(" - Terminal ikke forbundet");
    if (DDB_SystemInOfflineMode)
        c += QStringLiteral(" OFFLINE");
    c += QStringLiteral(" - DDB Version: ") + DDB_FromOpen.DDBVersion + QStringLiteral(" (Terminalversion: ")
         + DDB_FromOpen.TerminalSoftwareversion + QStringLiteral(")");
    setWindowTitle(c);
}

// ---------------------------------------------------------------- placement

void TfrmVerifoneVIMIntegration::DoSendFormPos()
{
    if (!cbLogPosition->isChecked()) {
        const QPoint p = pnlVIM->mapTo(this, QPoint(0, 0));
        edLeft->setText(QString::number(x() + p.x() + 15));
        edTop->setText(QString::number(y() + p.y() + 35));
    }
    if (!io.configured())
        return;
    const QString line = vimcmd::line(QStringLiteral("CMD_FORMPOS"), {edLeft->text(), edTop->text()}, DDB_commandlineSplit);
    m_lastFormPos = line;
    DoSendCommand(line);
    try {
        m_ctx.KolvaniOffLineIni.writeString(kSection, QStringLiteral("Left position"), edLeft->text());
        m_ctx.KolvaniOffLineIni.writeString(kSection, QStringLiteral("Top position"), edTop->text());
    } catch (const KError &) {
    }
}

void TfrmVerifoneVIMIntegration::placeOnShow()
{
    m_placing = true;
    const IniFile &ini = m_ctx.KolvaniOffLineIni;
    cbLogPosition->setChecked(ini.readBool(kSection, QStringLiteral("Lås position"), false));
    // Without a saved placement the window is sized for its contents and centred over the
    // window it belongs to (the main window), not left at the corner of the screen.
    const QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect avail = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    QSize size = ini.hasKey(kSection, QStringLiteral("Form width position"))
                     ? this->size()
                     : sizeHint().expandedTo(QSize(1000, 640)).boundedTo(avail.size() - QSize(10, 10));
    QPoint at = pos();
    if (!ini.hasKey(kSection, QStringLiteral("Form left position")) || !ini.hasKey(kSection, QStringLiteral("Form top position"))) {
        const QRect over = parentWidget() && parentWidget()->isVisible() ? parentWidget()->window()->frameGeometry() : avail;
        at = over.center() - QPoint(size.width() / 2, size.height() / 2);
        at.setX(qBound(avail.left() + 5, at.x(), qMax(avail.left() + 5, avail.right() - size.width() - 5)));
        at.setY(qBound(avail.top() + 5, at.y(), qMax(avail.top() + 5, avail.bottom() - size.height() - 5)));
    }
    int t = ini.readInteger(kSection, QStringLiteral("Form top position"), at.y());
    int l = ini.readInteger(kSection, QStringLiteral("Form left position"), at.x());
    int w = ini.readInteger(kSection, QStringLiteral("Form width position"), size.width());
    int h = ini.readInteger(kSection, QStringLiteral("Form height position"), size.height());
    // A saved size smaller than the contents would cut off buttons.
    w = qMax(w, minimumSizeHint().width());
    h = qMax(h, minimumSizeHint().height());
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        if (l + w > g.width()) {
            l = 5;
            w = g.width() - 10;
        }
        if (t + h > g.height()) {
            t = 5;
            h = g.height() - 10;
        }
    }
    move(l, t);
    resize(w, h);
    if (cbLogPosition->isChecked()) {
        edLeft->setText(ini.readString(kSection, QStringLiteral("Left position"), QStringLiteral("300")));
        edTop->setText(ini.readString(kSection, QStringLiteral("Top position"), QStringLiteral("200")));
    }
    DoSendFormPos();
    pumpFor(timing.formPosPauseMs);
    m_placing = false;
}

void TfrmVerifoneVIMIntegration::saveWindowKeys()
{
    IniFile &ini = m_ctx.KolvaniOffLineIni;
    try {
        ini.writeBool(kSection, QStringLiteral("Lås position"), cbLogPosition->isChecked());
        ini.writeString(kSection, QStringLiteral("Left position"), edLeft->text());
        ini.writeString(kSection, QStringLiteral("Top position"), edTop->text());
        ini.writeInteger(kSection, QStringLiteral("Form top position"), y());
        ini.writeInteger(kSection, QStringLiteral("Form left position"), x());
        ini.writeInteger(kSection, QStringLiteral("Form width position"), width());
        ini.writeInteger(kSection, QStringLiteral("Form height position"), height());
    } catch (const KError &) {
    }
}

void TfrmVerifoneVIMIntegration::moveEvent(QMoveEvent *e)
{
    QDialog::moveEvent(e);
    if (isVisible() && !m_placing)
        m_posTimer->start();
}

void TfrmVerifoneVIMIntegration::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (isVisible() && !m_placing)
        m_posTimer->start();
}

void TfrmVerifoneVIMIntegration::positionChanged()
{
    // A command the program has not taken yet must not be replaced by a position.
    if (!m_mayClose || !io.configured())
        return;
    const QPoint p = pnlVIM->mapTo(this, QPoint(0, 0));
    const QString left = cbLogPosition->isChecked() ? edLeft->text() : QString::number(x() + p.x() + 15);
    const QString top = cbLogPosition->isChecked() ? edTop->text() : QString::number(y() + p.y() + 35);
    if (vimcmd::line(QStringLiteral("CMD_FORMPOS"), {left, top}, DDB_commandlineSplit) != m_lastFormPos)
        DoSendFormPos();
}

// ---------------------------------------------------------------- showing and closing

void TfrmVerifoneVIMIntegration::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    tiAfbryd->stop();
    pnlVIM->setText(QStringLiteral("Terminalinformation"));
    setWindowTitle(QStringLiteral("Verifone VIM Integration ") + DDB_FromOpen.DDBVersion);
    clearPaymentResults();
    DDB_CardUsed.clear();
    DDB_LastTransStatusFirstLine.clear();
    DDB_FromStartUp = false;
    if (DDB_PaymentMethod == 1)
        edAmount->setText(vimcmd::amount(trAmount));
    else
        edAmount->clear();
    btnOfflineMode->setText(DDB_SystemInOfflineMode ? QStringLiteral("Sæt transaktioner\ntil online")
                                                    : QStringLiteral("Sæt transaktioner\ntil offline"));
    lblOffline->setVisible(DDB_SystemInOfflineMode);
    DoShowCaption();
    // The placement pauses, so it runs once the window is on screen; until it is done the
    // buttons stay off, so that no command of the clerk's is replaced by the position.
    DoDisableButtons();
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            placeOnShow();
            DoArchiveResults(kOld, true);
        }
        DoEnableButtons();
        if (isVisible() && DDB_PaymentMethod == 1 && DDB_DoTimer)
            tiStart->start(timing.autoStartMs);
    });
}

void TfrmVerifoneVIMIntegration::closeEvent(QCloseEvent *e)
{
    if (!m_mayClose) {
        lblStatus->setText(QStringLiteral("Kan ikke lukke vinduet. Kommunikation i gang."));
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmVerifoneVIMIntegration::done(int r)
{
    if (!m_mayClose) {
        lblStatus->setText(QStringLiteral("Kan ikke lukke vinduet. Kommunikation i gang."));
        return;
    }
    saveWindowKeys();
    tiStart->stop();
    QDialog::done(r);
}

void TfrmVerifoneVIMIntegration::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        done(0);
        return;
    }
    // While an exchange runs the window stays open; Escape then cancels it, as "Afbryd" does.
    if (e->key() == Qt::Key_Escape && !m_mayClose) {
        if (btnAfbryd->isEnabled())
            btnAfbryd->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- printing and filing

void TfrmVerifoneVIMIntegration::DoPrintReceipt()
{
    const QString left = mmoReceiptWithoutCodes->toPlainText();
    if (!alwaysPrint() || left.isEmpty() || !m_printout)
        return;
    try {
        m_printout->SkrivVIMReceipt(1, left, mmoReceiptWithCodes->toPlainText());
    } catch (const KError &e) {
        message(QStringLiteral("Unable to print receipt. \r\n") + e.message());
    } catch (const std::exception &e) {
        message(QStringLiteral("Unable to print receipt. \r\n") + QString::fromLocal8Bit(e.what()));
    }
}

void TfrmVerifoneVIMIntegration::DoSaveReceiptFile()
{
    const QString dir = DDB_Folder + QStringLiteral("Offline bonner");
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        message(QStringLiteral("Kunne ikke lave mappen til bon log filer (") + dir + QStringLiteral(") "));
    const int bonnr = m_store ? m_store->state.AktuelBonNr : trReceiptNumber;
    QFile f(dir + QStringLiteral("/P") + QString::number(bonnr) + QStringLiteral(".Bon"));
    QString text;
    const QString memo = mmoReceiptWithoutCodes->toPlainText();
    for (const QString &l : memo.split(QLatin1Char('\n')))
        text += vimcard::maskInText(l) + QStringLiteral("\r\n");
    const QByteArray bytes = cp::toCp1252(text);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        message(QStringLiteral("Kunne ikke skrive til Point Bon fil."));
}

void TfrmVerifoneVIMIntegration::printAndFile()
{
    DoPrintReceipt();
    DoSaveReceiptFile();
}

void TfrmVerifoneVIMIntegration::DoShowCardNamesNumbers()
{
    TfrmInfo dlg(this);
    dlg.pnlOverskrift->setText(QStringLiteral("Kortnavne og numre"));
    QFont f(QStringLiteral("Courier New"), 8);
    f.setStyleHint(QFont::Monospace);
    dlg.Memo1->setFont(f);
    dlg.Memo1->setPlainText(cardNameLines(KortNavne).join('\n'));
    dlg.btnFortryd->hide();
    dlg.exec();
}

QString TfrmVerifoneVIMIntegration::FindPaymentMethod(const QString &name, const QString &number,
                                                      const QString &type) const
{
    return ::FindPaymentMethod(KortNavne, name, number, type);
}

// ---------------------------------------------------------------- log-in and log-out

void TfrmVerifoneVIMIntegration::openClicked()
{
    if (DDB_TerminalConnected) {
        lblStatus->setText(QStringLiteral("Terminal er allerede tilslulttet."));
        if (!isVisible())
            message(lblStatus->text());
        return;
    }
    DoDisableButtons();
    placeOnShow();
    pumpFor(timing.openPauseMs);
    DoArchiveResults(kOld, true);
    DDB_TerminalConnected = DoLogin();
    DoEnableButtons();
    DoShowCaption();
}

bool TfrmVerifoneVIMIntegration::DoLogin()
{
    lblStatus->setText(QStringLiteral("Åbner Terminal. Vent..."));
    if (!io.configured() || !QFileInfo::exists(io.configPath())) {
        lblStatus->setText(QStringLiteral("Integration findes ikke på '") + DDB_Folder + QStringLiteral("' "));
        if (!isVisible())
            message(lblStatus->text());
        return false;
    }
    if (DDB_TerminalConnected) {
        pumpFor(500);
        return true;
    }
    DoArchiveResults(kOld, true);
    bool ok = false;
    if (DoSendCommand(QStringLiteral("CMD_LOGIN"))) {
        bool timedOut = false;
        waitForStatus(timing.loginTimeoutMs, &timedOut);
        DoReadResults();
        if (!timedOut) {
            rereadUntilJson();
            const VimLoginAnswer a = parseLoginAnswer(mmoReceiptWithCodes->toPlainText());
            if (a.isObject) {
                DDB_FromOpen = a.info;
                lblStatus->setText(a.CMD + QStringLiteral(": ") + a.OUTPUT);
                if (!a.valid) {
                    const QString err = VimJson(mmoReceiptWithCodes->toPlainText()).get(QStringLiteral("ERROR"));
                    lblStatus->setText(QStringLiteral("Terminalen blev ikke logget ind. ") + lblStatus->text()
                                       + (err.isEmpty() ? QString() : QStringLiteral(" - ") + err));
                }
            } else {
                lblStatus->setText(QStringLiteral("Terminalen blev ikke logget ind. Ukendt svar fra VIM-programmet."));
            }
            ok = a.valid;
        }
    }
    // Opened from the main window the window is not on screen: a failure must still be seen.
    if (!ok && !isVisible())
        message(lblStatus->text());
    DoArchiveResults(QStringLiteral("CMD_LOGIN"), false);
    if (DDB_FromStartUp)
        DoArchiveResults(kOld, true);
    return ok;
}

void TfrmVerifoneVIMIntegration::closeClicked()
{
    if (!DDB_TerminalConnected) {
        lblStatus->setText(QStringLiteral("Terminalen er allerede lukket."));
        return;
    }
    DoDisableButtons();
    DoArchiveResults(kOld, true);
    DoLogout();
    DDB_TerminalConnected = false;
    DoEnableButtons();
    DoShowCaption();
}

void TfrmVerifoneVIMIntegration::DoLogout()
{
    DoArchiveResults(kOld, true);
    if (DoSendCommand(QStringLiteral("CMD_LOGOUT"))) {
        bool timedOut = false;
        if (waitForStatus(answerTimeoutMs(), &timedOut)) {
            DoReadResults();
            rereadUntilJson();
            const VimJson j(mmoReceiptWithCodes->toPlainText());
            if (j.isObject())
                lblStatus->setText(j.get(QStringLiteral("CMD")) + QStringLiteral(": ") + j.get(QStringLiteral("OUTPUT")));
        }
    }
    DoArchiveResults(QStringLiteral("CMD_LOGOUT"), false);
}

// ---------------------------------------------------------------- administration

void TfrmVerifoneVIMIntegration::DoAdminCommand(const QString &word, const QString &successText)
{
    if (!DDB_TerminalConnected) {
        lblStatus->setText(kNotConnected);
        return;
    }
    DoDisableButtons();
    DoArchiveResults(kOld, true);
    if (!DoSendCommand(word)) {
        DoEnableButtons();
        return;
    }
    btnAfbryd->setEnabled(true);
    bool timedOut = false;
    if (!waitForStatus(answerTimeoutMs(), &timedOut)) {
        lblResult->setText(QStringLiteral("Intet svar på ") + word);
        // Its answer may still come; it is printed when it does.
        m_lateWord = word;
        watchForLate();
        DoArchiveResults(word, false);
        DoEnableButtons();
        return;
    }
    DoReadResults();
    rereadUntilJson();
    const QString memo = mmoReceiptWithCodes->toPlainText();
    QString answer;
    if (memo.isEmpty()) {
        answer = QStringLiteral("Ingen resultat");
    } else {
        const VimJson j(memo);
        QStringList v;
        QString err;
        const bool reconcile = word == QLatin1String("CMD_AFSLUTDAG_ADMIN");
        if (j.read(reconcile ? QStringList{"CMD", "ERROR"} : QStringList{"CMD"}, &v, &err)) {
            answer = v[0];
            lblResult->setText(answer);
            if (reconcile && !v[1].trimmed().isEmpty())
                terminalInfo(QStringLiteral("Terminals information"), QStringLiteral("TERMINALS INFORMATION"),
                             {" ", "Fejl ved afstemning", " ", "FEJL: " + v[1], " ",
                              QStringLiteral("Tryk på en tast for at fortsætte. ")},
                             14);
        } else {
            answer = QStringLiteral("Error");
        }
    }
    if (answer.toUpper() == word) {
        lblStatus->setText(successText);
        DoPrintReceipt();
    } else {
        lblStatus->setText(answer);
    }
    DoArchiveResults(word, false);
    DoEnableButtons();
}

void TfrmVerifoneVIMIntegration::zReportClicked()
{
    std::unique_ptr<TfrmBekreft2> own;
    TfrmBekreft2 *b = m_ctx.frmBekreft2;
    if (!b) {
        own = std::make_unique<TfrmBekreft2>(this);
        b = own.get();
    }
    b->setWindowTitle(QStringLiteral("Kolvani Salgsregistrering"));
    b->pnlBekreft->setText(QStringLiteral("Skal Z-Rapport udskrives og nulstilles?"));
    b->setQuestionColour(Qt::red);
    b->BtnJaNej = true;
    b->TimeOut = 0;
    if (b->exec() != 1)
        return;
    DoAdminCommand(QStringLiteral("CMD_ZREPORT"), QStringLiteral("Z-Rapport er udført"));
}

void TfrmVerifoneVIMIntegration::hideClicked()
{
    if (!DDB_TerminalConnected) {
        lblStatus->setText(kNotConnected);
        return;
    }
    DoSendCommand(QStringLiteral("CMD_MINIMIZE"));
    lblStatus->setText(QStringLiteral("Informationsvindue minimeret"));
}

void TfrmVerifoneVIMIntegration::afbrydClicked()
{
    // A program that has stopped answering must not keep the clerk waiting the whole bound.
    m_cancelled.start();
    DoSendCommand(QStringLiteral("CMD_AFBRYD_TRANS"));
    lblStatus->setText(QStringLiteral("Ekspedient afbrydelse..."));
}

void TfrmVerifoneVIMIntegration::offlineModeClicked()
{
    DDB_SystemInOfflineMode = !DDB_SystemInOfflineMode;
    if (DDB_SystemInOfflineMode) {
        if (showMessage) {
            showMessage(QStringLiteral("Betalinger offline"));
        } else {
            TfrmInfo dlg(this);
            dlg.setWindowTitle(QStringLiteral("Offline betalingstransaktioner"));
            dlg.pnlOverskrift->setText(QStringLiteral("Betalinger offline"));
            dlg.btnFortryd->hide();
            dlg.Memo1->setPlainText(QStringList{QStringLiteral("Systemet er nu sat i offline tilstand.  "), " ",
                                                QStringLiteral("Betalingstransaktioner vil blive foretaget offline.  "),
                                                " ",
                                                QStringLiteral("Dette er aktivt indtil det igen fravælges, eller indtil "
                                                               "Kolvani Salg genstartes. "),
                                                " "}
                                        .join('\n'));
            dlg.exec();
        }
        btnOfflineMode->setText(QStringLiteral("Sæt transaktioner\ntil online"));
    } else {
        btnOfflineMode->setText(QStringLiteral("Sæt transaktioner\ntil offline"));
    }
    lblOffline->setVisible(DDB_SystemInOfflineMode);
    DoShowCaption();
}

void TfrmVerifoneVIMIntegration::showSettingsClicked()
{
    DoArchiveResults(kOld, true);
    QFile f(io.configPath());
    if (!io.configured() || !f.open(QIODevice::ReadOnly)) {
        lblStatus->setText(QStringLiteral("Integration findes ikke på '") + DDB_Folder + QStringLiteral("' "));
        return;
    }
    const QString text = decodeVimFile(f.readAll());
    const QString secret = VimJson(text).get(QStringLiteral("password"));
    QString shown = text;
    if (!secret.isEmpty()) {
        static const QRegularExpression re(QStringLiteral("(\"password\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\s]+)"));
        shown.replace(re, QStringLiteral("\\1\"") + vimcmd::mask() + QStringLiteral("\""));
    }
    mmoReceiptWithCodes->setPlainText(memoText(shown));
    QStringList lines;
    auto add = [&lines](const QString &name, const QString &value) {
        lines << name.leftJustified(20, QLatin1Char('.')) + QStringLiteral(": ") + value;
    };
    const auto members = orderedJsonMembers(text);
    if (members.isEmpty())
        lblStatus->setText(QStringLiteral("Filen DDB2VIM_INTG.json er ikke et JSON-objekt"));
    for (const auto &[name, value] : members)
        add(name, name == QLatin1String("password") && !value.isEmpty() ? vimcmd::mask() : value);
    const QStringList labels = {"Terminalversion", "DDB Version", "DDB major version", "DDB minor version", "Butiksnavn",
                                "TerminalvtCVRersion", "ECR ID", "Terminalnr. i reg.", "Terminalnr. i brug"};
    const QStringList info = DDB_FromOpen.asList();
    for (int i = 0; i < labels.size(); ++i)
        add(labels[i], info[i]);
    mmoReceiptWithoutCodes->setPlainText(lines.join('\n'));
}

void TfrmVerifoneVIMIntegration::settingsClicked()
{
    TfrmVerifoneVIMIntegrationSettings dlg(m_ctx, this);
    dlg.showCardNames = [this] { DoShowCardNamesNumbers(); };
    dlg.exec();
    readFolder();
    DoEnableButtons();
}

// ---------------------------------------------------------------- payments

void TfrmVerifoneVIMIntegration::clearPaymentResults()
{
    DDB_PaymentDoneOK = false;
    DDB_CardnameUsed.clear();
    DDB_CardNumber.clear();
    DB_PaymentmethodToUse.clear();
}

void TfrmVerifoneVIMIntegration::startTransactionTimer()
{
    btnAfbryd->setEnabled(false);
    if (!btnPayment->isEnabled()) {
        if (btnUdbetaling->isEnabled())
            btnUdbetaling->click();
    } else if (DDB_SystemInOfflineMode) {
        btnPaymentOffline->click();
    } else {
        btnPayment->click();
    }
}

void TfrmVerifoneVIMIntegration::DoPayment() { runTransaction(Variant::Online); }
void TfrmVerifoneVIMIntegration::DoPaymentOffline() { runTransaction(Variant::Offline); }
void TfrmVerifoneVIMIntegration::DoRefund() { runTransaction(Variant::Refund); }

bool TfrmVerifoneVIMIntegration::answerInput()
{
    const QString left = mmoReceiptWithoutCodes->toPlainText();
    const QString first = firstLine(left);
    if (first.trimmed().compare(QLatin1String("Angiv godkendelseskoden"), Qt::CaseInsensitive) == 0) {
        lblStatus->setText(QStringLiteral("Indtast autorisationskode"));
        DoArchiveResults(QStringLiteral("CMD_OFFLINE_KODE"), false);
        TfrmIndtastAutKode dlg(this);
        if (dlg.exec() == 1) {
            DoArchiveResults(QStringLiteral("CMD_OFFLINE_KODE"), true);
            QString code = dlg.edAutKode->text().trimmed();
            if (code.isEmpty())
                code = QStringLiteral("000000");
            DoSendCommand(vimcmd::line(QStringLiteral("CMD_OFFLINE_KODE"), {code}, DDB_commandlineSplit));
        } else {
            afbrydClicked();
        }
        return true;
    }
    if (!left.isEmpty() && left.contains(QLatin1String("signatur"), Qt::CaseInsensitive)) {
        printAndFile();
        const int answer = askSignature ? askSignature() : confirmSignature();
        const QString word = answer == 1 ? QStringLiteral("CMD_SIGNATUR_OK") : QStringLiteral("CMD_SIGNATUR_AFVIS");
        DoArchiveResults(word, false);
        DoSendCommand(word);
        return true;
    }
    lblStatus->setText(QStringLiteral("Some other input.  ") + first);
    return false;
}

int TfrmVerifoneVIMIntegration::confirmSignature()
{
    std::unique_ptr<TfrmBekreftUnderskrift> own;
    TfrmBekreftUnderskrift *b = m_ctx.frmBekreftUnderskrift;
    if (!b) {
        own = std::make_unique<TfrmBekreftUnderskrift>(this);
        b = own.get();
    }
    // The VIM program cannot decline on its own, and the time-out always answers "&Nej"; the
    // shared dialog's hooks are given back afterwards.
    const auto read = std::exchange(b->readAnswerCode, {});
    const auto declined = std::exchange(b->terminalDeclined, {});
    const auto applies = std::exchange(b->timeOutApplies, {});
    b->setWindowTitle(QStringLiteral("Bekræft underskrift !"));
    b->pnlBekreft->setText(QStringLiteral("Er underskriften OK (JA=GODKEND og NEJ=AFVIS) ?"));
    b->setQuestionColour(Qt::red);
    b->BtnJaNej = true;
    b->TimeOut = 240000;
    const int r = b->exec();
    b->readAnswerCode = read;
    b->terminalDeclined = declined;
    b->timeOutApplies = applies;
    return r;
}

void TfrmVerifoneVIMIntegration::runTransaction(Variant variant)
{
    const QString text = edAmount->text().trimmed();
    double amount = 0;
    if (text.isEmpty()) {
        lblStatus->setText(QStringLiteral("Intet beløb angivet"));
        DDB_PaymentDoneOK = false;
        return;
    }
    if (!dk::parseAmount(text, &amount)) {
        lblStatus->setText(QStringLiteral("Ugyldigt beløb angivet (") + text + QStringLiteral(")"));
        DDB_PaymentDoneOK = false;
        return;
    }
    if (!DDB_TerminalConnected) {
        lblStatus->setText(QStringLiteral("Terminalen er ikke tilsluttet."));
        DDB_PaymentDoneOK = false;
        return;
    }
    DoDisableButtons();
    DoArchiveResults(kOld, true); // a late final answer is settled first

    const bool refund = variant == Variant::Refund;
    const QString word = refund ? QStringLiteral("CMD_UDBETAL") : QStringLiteral("CMD_BETAL");
    const QString receipt = QString::number(trReceiptNumber);

    // A payment of this receipt that the terminal approved but the till never booked is
    // booked now, and the card is not charged again.
    if (const std::optional<VimPending> p = engine.pendingFor(trReceiptNumber);
        p && p->state == VimPending::Approved && dk::roundTo(p->trAmount, 2) == dk::roundTo(trAmount, 2)) {
        DDB_PaymentDoneOK = true;
        DDB_CardUsed = p->cardType;
        DDB_CardnameUsed = p->cardName;
        DDB_CardNumber = p->cardNumber;
        DB_PaymentmethodToUse = FindPaymentMethod(p->cardName, p->cardNumber, p->cardType);
        lblStatus->setText(QStringLiteral("Terminalen har godkendt betalingen på bon ") + receipt
                           + QStringLiteral("; den bogføres nu uden ny kortbetaling."));
        DoEnableButtons();
        return;
    }
    for (const VimPending &p : engine.pending())
        if (p.state == VimPending::Sent || p.receipt == trReceiptNumber) {
            // The program's answer to it may still come and would be taken for this one.
            clearPaymentResults();
            message(p.state == VimPending::Approved
                        ? QStringLiteral("Terminalen har godkendt %1 kr. på bon %2, som endnu ikke er bogført.\r\n"
                                         "Vælg Kort på bonen for at bogføre netop det beløb; kortet trækkes ikke igen.")
                              .arg(dk::formatAmount(qAbs(p.trAmount)))
                              .arg(p.receipt)
                        : unknownText(p.receipt, QStringLiteral("terminalen har ikke givet sit svar på den.")));
            lblStatus->setText(QStringLiteral("Kortbetaling på bon %1 er uafklaret").arg(p.receipt));
            DoEnableButtons();
            return;
        }

    // Only amounts take the decimal comma; the password and separator go as configured.
    const QString amountSent = refund ? vimcmd::amount(-trAmount) : QString(text).replace('.', ',');
    QStringList fields = {amountSent, receipt};
    if (variant == Variant::Offline)
        fields << QStringLiteral("OFFLINE");
    QString shown;
    if (refund) {
        shown = vimcmd::line(word, fields + QStringList{DDB_password.isEmpty() ? QString() : vimcmd::mask()},
                             DDB_commandlineSplit);
        fields << DDB_password;
    }
    VimPending pend;
    pend.receipt = trReceiptNumber;
    pend.trAmount = trAmount;
    pend.word = word;
    pend.amountSent = amountSent;
    QString err;
    if (!engine.begin(pend, &err)) {
        message(QStringLiteral("Kortbetalingen kan ikke registreres i ") + engine.folder() + QStringLiteral(": ") + err
                + QStringLiteral("\r\nBetalingen er ikke sendt til terminalen."));
        DoEnableButtons();
        return;
    }
    if (!DoSendCommand(vimcmd::line(word, fields, DDB_commandlineSplit), shown)) {
        engine.forget(trReceiptNumber); // nothing reached the program
        DoEnableButtons();
        return;
    }
    m_sentReceipt = trReceiptNumber;
    tiAfbryd->start(timing.cancelEnableMs);
    DDB_PaymentDoneOK = false;
    DDB_CardUsed.clear();
    bool printSeen = false;

    static const QStringList finals = {"TRANSAKTION_AFVIST", "TRANSAKTION_FEJL", "TRANSAKTION_OK",
                                       QStringLiteral("TRANSAKTION_GENNEMFØRT")};
    QElapsedTimer waited;
    waited.start();
    QString unknown; // why the outcome is not known
    m_cancelled.invalidate();
    const QStringList watch = {io.statusPath()};
    for (;;) {
        if (!ResultReady()) {
            if (cancelExpired()) {
                unknown = QStringLiteral("VIM-programmet svarede ikke efter afbrydelsen.");
                break;
            }
            if (waited.elapsed() >= answerTimeoutMs()) {
                unknown = QStringLiteral("intet svar fra VIM-programmet inden for %1 sekunder.").arg(answerTimeoutMs() / 1000);
                break;
            }
            // The pause is the longest gap between looks: the status file ends it.
            pumpFor(timing.pollMs, watch);
            continue;
        }
        DoReadResults();
        const QString first = DDB_LastTransStatusFirstLine.trimmed();
        if (first == QLatin1String("TRANSAKTION_BAXIPRINT")) {
            if (!mmoReceiptWithoutCodes->toPlainText().isEmpty())
                printAndFile();
            if (!io.deleteResults(5000)) {
                // The same print request would be read and printed again and again.
                unknown = QStringLiteral("svarfilerne i ") + io.DDB_Folder + io.DDB_ToPOSFolder
                          + QStringLiteral(" kan ikke slettes.");
                break;
            }
            DDB_LastTransStatusFirstLine = QStringLiteral("Baxi printed");
            printSeen = true;
            waited.restart();
        } else if (first == QLatin1String("TRANSAKTION_INPUT")) {
            if (answerInput())
                waited.restart();
            else if (waited.elapsed() >= answerTimeoutMs()) {
                unknown = QStringLiteral("VIM-programmet venter stadig på input.");
                break;
            }
            else
                pumpFor(timing.pollMs, watch);
        } else if (finals.contains(first)) {
            break;
        } else if (waited.elapsed() >= answerTimeoutMs()) {
            unknown = QStringLiteral("VIM-programmets svar kan ikke læses.");
            break;
        } else {
            pumpFor(timing.pollMs, watch);
        }
    }
    tiAfbryd->stop();

    if (!unknown.isEmpty()) {
        // The program is told to give up; its answer, when it comes, settles the payment.
        DoSendCommand(QStringLiteral("CMD_AFBRYD_TRANS"));
        clearPaymentResults();
        lblStatus->setText(cancelExpired() || waited.elapsed() >= answerTimeoutMs() ? kTimeout : unknown);
        setResultRed(true);
        message(unknownText(trReceiptNumber, unknown));
        if (ResultReady() && !VimPaymentEngine::isFinalAnswer(io.readResults()))
            DoArchiveResults(word, false); // a request that will not be answered now
        watchForLate();
        DoEnableButtons();
        return;
    }

    if (variant != Variant::Offline)
        DoReadResults();
    const bool declinedAfterPrint = DDB_LastTransStatusFirstLine.trimmed() == QLatin1String("TRANSAKTION_AFVIST") && printSeen;
    if (declinedAfterPrint) {
        mmoReceiptWithoutCodes->clear();
        QElapsedTimer t;
        t.start();
        for (;;) {
            DoReadResults();
            if (!mmoReceiptWithoutCodes->toPlainText().isEmpty() || t.elapsed() >= timing.receiptWaitMs)
                break;
            pumpFor(timing.pollMs, {io.toPos(io.DDB_KvitUS)});
        }
        if (!mmoReceiptWithoutCodes->toPlainText().isEmpty())
            printAndFile();
        clearPaymentResults();
        engine.forget(trReceiptNumber);
        message(QStringLiteral("Transaktion afvist eller afbrudt"));
        setResultRed(true);
    } else {
        rereadUntilJson();
        const QString right = mmoReceiptWithCodes->toPlainText();
        const VimJudgement j = engine.judge(right, trReceiptNumber);
        const VimPaymentAnswer &a = j.answer;
        QString why;
        if (a.kind == VimPaymentAnswer::Empty) {
            DDB_PaymentDoneOK = false;
            why = QStringLiteral("VIM-programmets svar er tomt.");
        } else if (a.kind == VimPaymentAnswer::Unreadable) {
            clearPaymentResults();
            message(QStringLiteral("UKENDT FEJL. ") + a.error);
            why = QStringLiteral("VIM-programmets svar kan ikke læses (") + a.error + ')';
        } else {
            lblResult->setText(QStringLiteral("Transaktion: ") + a.TRANSAKTION);
            lblStatus->setText(QStringLiteral("Statuskode: ") + a.STATUS + '(' + a.STATUSTXTDK + ')');
            if (a.kind == VimPaymentAnswer::NotApproved) {
                clearPaymentResults();
                engine.apply(j);
                terminalInfo(QStringLiteral("Terminals information"), QStringLiteral("TERMINALS INFORMATION"),
                             {" ", "Transaktion afvist eller afbrudt", " ",
                              a.TRANSAKTION + " -  Status: " + a.STATUSKODE + " - " + a.STATUSTXTDK + " ("
                                  + a.STATUSTXTEN + ")",
                              " ", QStringLiteral("Tryk på en tast for at fortsætte. ")},
                             14);
                if (variant != Variant::Online)
                    setResultRed(true);
            } else {
                lblStatus->setText(QStringLiteral("Statuskode: ") + a.STATUS + "  (" + a.BETTYPE + " - " + a.KORTNAVN
                                   + ")");
                QString keepErr;
                if (j.verdict == VimVerdict::Approved && j.receipt == trReceiptNumber && engine.apply(j, &keepErr)) {
                    DDB_PaymentDoneOK = true;
                    DDB_CardUsed = a.BETTYPE;
                    DDB_CardnameUsed = a.KORTNAVN;
                    DDB_CardNumber = vimcard::maskNumber(a.KORTNUMMER);
                    DB_PaymentmethodToUse = FindPaymentMethod(a.KORTNAVN, a.KORTNUMMER, a.BETTYPE);
                    lblStatus->setText(QStringLiteral("Statuskode: ") + a.STATUS + " (" + a.STATUSTXTDK + ") - ("
                                       + a.BETTYPE + " - " + a.KORTNAVN + ")" + " Kolvani Betalingsvej: "
                                       + DB_PaymentmethodToUse);
                } else if (j.verdict == VimVerdict::Approved && j.receipt == trReceiptNumber) {
                    // Approved, but the approval could not be kept until it is booked.
                    clearPaymentResults();
                    why = QStringLiteral("godkendelsen kunne ikke gemmes (") + keepErr + ')';
                } else {
                    clearPaymentResults();
                    if (j.verdict == VimVerdict::Approved)
                        engine.apply(j); // the late approval of an earlier receipt, kept for it
                    const bool own = j.match == VimMatch::OtherPayment;
                    message(QStringLiteral("FEJL. Beløb afsendt: ") + (own ? amountSent : a.BELOB_MODTAGET)
                            + QStringLiteral(" beløb modtaget: ") + a.BELOB_SENDT + QStringLiteral("\r\n")
                            + QStringLiteral("Kvitteringsnummer afsendt: ") + (own ? receipt : a.ECRTRANSIDMEM)
                            + QStringLiteral(" kvitteringsnummer modtaget: ") + a.ECRTRANSIDVIM
                            + QStringLiteral("\r\nTryk OK"));
                    why = QStringLiteral("terminalen godkendte en betaling, som ikke svarer til den sendte.");
                }
            }
        }
        if (!why.isEmpty() && engine.pendingFor(trReceiptNumber)) {
            lblStatus->setText(QStringLiteral("Kortbetaling på bon %1 er uafklaret").arg(trReceiptNumber));
            message(unknownText(trReceiptNumber, why));
        }
    }
    if (!mmoReceiptWithoutCodes->toPlainText().isEmpty() && !printSeen) {
        printAndFile();
        if (!DDB_PaymentDoneOK)
            for (int n = 4; n >= 1; --n) {
                setResultRed(true);
                lblResult->setText(QStringLiteral("Tjek den udskrevne bon - fortsætter om %1 sekunder").arg(n));
                pumpFor(timing.countdownStepMs);
            }
    }
    DoArchiveResults(word, false);
    watchForLate();
    DoEnableButtons();
}
