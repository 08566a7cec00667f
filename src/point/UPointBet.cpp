#include "UPointBet.h"
#include "UPointHandler.h"
#include "UPointMenu.h"
#include "appcontext.h"
#include "focushighlight.h"
#include "pointrecovery.h"
#include "salesui.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"
#include "ufrmShared.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kPoint = QStringLiteral("POINT");
const QString kOfflineTrans = QStringLiteral("Offline trans");
const QString kSignatur = QStringLiteral("Underskrifts godkendelse [F5]");
const QString kPin = QStringLiteral("PIN kode godkendelse [F5]");

// The dialog that is showing, for the time-out rule of the yes/no questions.
QPointer<TfrmPointBet> g_showing;
}

TfrmPointBet::TfrmPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_h(handler), m_sale(handler.terminal(), *this)
{
    setObjectName(QStringLiteral("frmPointBet"));
    setWindowTitle(QStringLiteral("Afventer Point Terminal"));
    setModal(true);

    grpBelob = new QGroupBox(QStringLiteral("Beløbshåndtering (*)"), this);
    grpBelob->setObjectName(QStringLiteral("grpBelob"));
    lblBelob = new QLabel(QStringLiteral("Beløb"), grpBelob);
    lblBelob->setObjectName(QStringLiteral("lblBelob"));
    edBelob = new QLineEdit(grpBelob);
    edBelob->setObjectName(QStringLiteral("edBelob"));
    edBelob->setReadOnly(true);
    edBelob->setAlignment(Qt::AlignRight);
    edBelob->setFocusPolicy(Qt::NoFocus);
    QFont bf = edBelob->font();
    bf.setBold(true);
    bf.setPointSize(bf.pointSize() + 4);
    edBelob->setFont(bf);
    auto mk = [this](QPushButton *&b, const char *name, const QString &text, QWidget *owner) {
        b = new QPushButton(text, owner);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(true);
        b->setMinimumHeight(34);
    };
    mk(btnOverfor, "btnOverfor", QStringLiteral("Overfør til Terminal [&T]"), grpBelob);
    mk(btnPIN, "btnPIN", QStringLiteral("PIN kode godkendelse [&G]"), grpBelob);
    btnPIN->setCheckable(true);
    cbOffline = new QCheckBox(QStringLiteral("Offline ekspedition"), grpBelob);
    cbOffline->setObjectName(QStringLiteral("cbOffline"));
    mk(btnAfbryd, "btnAfbryd", QStringLiteral("Afbryd kommunikation"), grpBelob);
    mk(btnOK, "btnOK", QStringLiteral("&Ok"), grpBelob);
    auto *bl = new QVBoxLayout(grpBelob);
    bl->addWidget(lblBelob);
    bl->addWidget(edBelob);
    bl->addWidget(btnOverfor);
    bl->addWidget(btnPIN);
    bl->addWidget(cbOffline);
    bl->addWidget(btnAfbryd);
    bl->addWidget(btnOK);
    bl->addStretch();

    auto *lamps = new QGridLayout;
    auto lamp = [&](QLabel *&l, const char *name, const QString &text, int row) {
        l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFixedSize(18, 18);
        l->setAutoFillBackground(true);
        l->setFrameShape(QFrame::Box);
        auto *t = new QLabel(text, this);
        lamps->addWidget(l, row, 0);
        lamps->addWidget(t, row, 1);
    };
    lamp(VisBelobSendt, "VisBelobSendt", QStringLiteral("Beløb sendt"), 0);
    lamp(VisGodkendt, "VisGodkendt", QStringLiteral("Godkendt"), 1);
    lamp(SignBon, "SignBon", QStringLiteral("Sign. bon "), 2);
    lamp(VisESletAlt, "VisESletAlt", QStringLiteral("Slet alt (E)"), 3);
    lamp(VisFuldfort, "VisFuldfort", QStringLiteral("Fuldført"), 4);
    bl->addLayout(lamps);

    GroupBox3 = new QGroupBox(QStringLiteral("Display"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    QVBoxLayout *dl = TfrmPointHandler2::makeDisplayLines(GroupBox3, {&lblDisp1, &lblDisp2, &lblDisp3, &lblDisp4}, 2);
    pBar = new QProgressBar(GroupBox3);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setTextVisible(false);
    dl->addWidget(pBar);

    mmoStatus = new QPlainTextEdit(this);
    mmoStatus->setObjectName(QStringLiteral("mmoStatus"));
    mmoStatus->setReadOnly(true);
    mmoStatus->setFocusPolicy(Qt::NoFocus);
    mmoBon = new QPlainTextEdit(this);
    mmoBon->setObjectName(QStringLiteral("mmoBon"));
    mmoBon->setReadOnly(true);
    mmoBon->setFocusPolicy(Qt::NoFocus);
    QFont mf(QStringLiteral("Courier New"));
    mf.setStyleHint(QFont::Monospace);
    mmoBon->setFont(mf);

    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox3);
    right->addWidget(mmoStatus, 1);
    right->addWidget(mmoBon, 2);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(grpBelob);
    lay->addLayout(right, 1);
    resize(780, 560);

    auto timer = [this](QTimer *&t, const char *name, int ms, bool single) {
        t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(ms);
        t->setSingleShot(single);
    };
    timer(tiDisplay, "tiDisplay", 200, false);
    timer(tiSekund, "tiSekund", 1000, false);
    timer(tiMenu, "tiMenu", 250, false);
    timer(timervent, "timervent", 10000, true);
    timer(tiAutoLuk, "tiAutoLuk", 500, true);
    connect(tiDisplay, &QTimer::timeout, this, &TfrmPointBet::tiDisplayTimer);
    connect(tiSekund, &QTimer::timeout, this, &TfrmPointBet::tiSekundTimer);
    connect(tiMenu, &QTimer::timeout, this, &TfrmPointBet::tiMenuTimer);
    connect(timervent, &QTimer::timeout, this, [this] { btnAfbryd->setEnabled(true); });
    connect(tiAutoLuk, &QTimer::timeout, this, [this] {
        if (btnOK->isEnabled())
            btnOK->click();
    });

    connect(btnOverfor, &QPushButton::clicked, this, &TfrmPointBet::btnOverforClick);
    connect(btnAfbryd, &QPushButton::clicked, this, &TfrmPointBet::btnAfbrydClick);
    connect(btnPIN, &QPushButton::clicked, this, &TfrmPointBet::btnPINClick);
    connect(cbOffline, &QCheckBox::clicked, this, &TfrmPointBet::cbOfflineClick);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (m_mayClose)
            done(1);
    });
    FocusHighlighter::install(this);

    // The yes/no questions answer a time-out only while a card payment dialog shows.
    TfrmBekreft2::cardPaymentDialogShowing = [] { return g_showing && g_showing->isVisible(); };
}

TfrmPointBet::~TfrmPointBet()
{
    qApp->removeEventFilter(this);
    if (g_showing == this)
        g_showing = nullptr;
}

bool TfrmPointBet::Running() { return g_showing && g_showing->m_sale.running(); }

PointOutcome TfrmPointBet::outcome() const
{
    PointOutcome o;
    o.DKOK = DKOK;
    o.DKAfbrudt = DKAfbrudt;
    o.DKAfvist = DKAfvist;
    o.EkspFuldfort = EkspFuldfort;
    o.OvfBelob = OvfBelob;
    o.KreditKortNr = KreditKortNr;
    o.KreditkortNrType = KreditkortNrType;
    o.FejlTekst = FejlTekst;
    o.OpdBetVej = OpdBetVej;
    o.Ukendt = m_sale.unknown();
    return o;
}

// ---------------------------------------------------------------- what the payment shows

void TfrmPointBet::status(const QString &line) { mmoStatus->appendPlainText(line); }

void TfrmPointBet::setLamp(QLabel *l, const char *colour)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(QLatin1String(colour)));
    l->setPalette(p);
    l->setProperty("lamp", QLatin1String(colour));
}

void TfrmPointBet::lamp(PointLamp which, const char *colour)
{
    QLabel *const lamps[] = {VisBelobSendt, VisGodkendt, SignBon, VisESletAlt, VisFuldfort};
    setLamp(lamps[int(which)], colour);
}

void TfrmPointBet::message(const QString &text) { salesui::VisBesked(this, text); }

void TfrmPointBet::receiptShown(const QStringList &lines, bool noLines)
{
    mmoBon->clear();
    for (const QString &l : lines)
        mmoBon->appendPlainText(l);
    if (noLines)
        grpBelob->setTitle(QStringLiteral("Ingen linier"));
}

void TfrmPointBet::tellUnfinished(PointRecovery::When when, bool receiptPrinted)
{
    PointRecovery::TellUnfinishedPayment(this, QString::number(BonNr), when, receiptPrinted);
}

void TfrmPointBet::cancelAllowed(bool allowed) { btnAfbryd->setEnabled(allowed); }

void TfrmPointBet::developerNumber(const QString &text) { lblBelob->setText(text); }

void TfrmPointBet::step(PointSaleStep s)
{
    switch (s) {
    case PointSaleStep::Approved: m_mayClose = true; break;
    case PointSaleStep::LoopEnded:
        cbOffline->setEnabled(true);
        tiSekund->stop();
        tiMenu->stop();
        break;
    case PointSaleStep::Abandoning:
        tiSekund->stop();
        tiMenu->stop();
        m_mayClose = true;
        break;
    case PointSaleStep::Abandoned: done(2); break;
    }
}

bool TfrmPointBet::signatureMode() const { return btnPIN->isChecked(); }

void TfrmPointBet::forceSignature()
{
    btnPIN->setChecked(true);
    btnPIN->setEnabled(false);
    btnPIN->setText(kSignatur);
}

void TfrmPointBet::showTerminalInfo(const QStringList &lines)
{
    TfrmInfo info(this);
    info.setWindowTitle(QStringLiteral("Terminals information"));
    info.pnlOverskrift->setText(QStringLiteral("TERMINALS INFORMATION"));
    QFont f = info.Memo1->font();
    f.setPointSize(14);
    info.Memo1->setFont(f);
    info.btnFortryd->hide();
    info.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    info.exec();
}

// ---------------------------------------------------------------- showing and closing

void TfrmPointBet::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmPointBet::FormShow()
{
    g_showing = this;
    qApp->installEventFilter(this);
    cbOffline->setVisible(true);
    m_sale.CurrencyToTerminal = m_ctx.options.CurrencyToTerminal;
    m_sale.prepare();
    cbOffline->setChecked(m_ctx.KolvaniOffLineIni.readBool(kPoint, kOfflineTrans, false));

    m_mayClose = false;
    tiSekund->stop();
    timervent->stop();
    tiAutoLuk->stop();

    if (m_sale.mustSign(cbOffline->isChecked())) {
        forceSignature();
    } else {
        btnPIN->setChecked(false);
        btnPIN->setEnabled(true);
        btnPIN->setText(kPin);
    }
    mmoStatus->clear();
    mmoBon->clear();
    lblDisp1->setText(m_h.PointAaben ? QStringLiteral("TERMINALEN ER KLAR") : QStringLiteral("LUKKET"));
    lblDisp2->clear();
    lblDisp3->clear();
    lblDisp4->clear();
    for (QLabel *l : {VisBelobSendt, VisGodkendt, SignBon, VisESletAlt, VisFuldfort})
        setLamp(l, "red");
    grpBelob->setTitle(QStringLiteral("Beløbshåndtering (*)"));

    pBar->setRange(0, lTimeOut);
    pBar->setValue(0);
    edBelob->setText(OvfBelob.formatPlain());

    btnOK->setEnabled(false);
    btnOverfor->setEnabled(true);
    btnAfbryd->setEnabled(true);
    tiDisplay->start();
    btnOverfor->setFocus(Qt::OtherFocusReason);
}

void TfrmPointBet::reject()
{
    // Escape and the close box go the way of "&Ok": only once the dialog may close.
    if (m_mayClose)
        done(2);
}

void TfrmPointBet::closeEvent(QCloseEvent *e)
{
    if (!m_mayClose) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmPointBet::done(int r)
{
    if (!m_mayClose)
        return;
    tiDisplay->stop();
    tiSekund->stop();
    tiMenu->stop();
    timervent->stop();
    tiAutoLuk->stop();
    qApp->removeEventFilter(this);
    m_ctx.KolvaniOffLineIni.writeBool(kPoint, kOfflineTrans, cbOffline->isChecked());
    QDialog::done(r);
}

bool TfrmPointBet::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !isVisible())
        return QDialog::eventFilter(o, e);
    auto *w = qobject_cast<QWidget *>(o);
    if (!w || w->window() != this)
        return QDialog::eventFilter(o, e);
    auto *ke = static_cast<QKeyEvent *>(e);
    if (ke->key() == Qt::Key_F5) {
        if (btnPIN->isEnabled())
            btnPIN->click();
        return true;
    }
    if (ke->key() == Qt::Key_Q) {
        if (m_sale.keyQ())
            forcedAbort();
        return true;
    }
    if (!ke->text().isEmpty() || ke->key() < Qt::Key_Shift || ke->key() > Qt::Key_ScrollLock)
        m_sale.otherKey();
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- the switch and the offline box

void TfrmPointBet::btnPINClick()
{
    if (btnPIN->isChecked()) {
        btnPIN->setText(kSignatur);
        showTerminalInfo(PointSale::signatureInfo());
    } else {
        btnPIN->setText(kPin);
    }
}

void TfrmPointBet::cbOfflineClick()
{
    if (cbOffline->isChecked()) {
        showTerminalInfo(PointSale::offlineInfo());
        forceSignature();
    } else {
        btnPIN->setChecked(false);
        btnPIN->setEnabled(true);
        btnPIN->setText(kPin);
    }
}

// ---------------------------------------------------------------- the transfer

void TfrmPointBet::btnOverforClick()
{
    QString why;
    const PointStart start = m_sale.mayStart(m_h.ViaFellesFil, &why);
    if (start == PointStart::Refused) {
        message(why);
        m_mayClose = true;
    }
    if (start != PointStart::Go)
        return;
    btnOverfor->setEnabled(false);
    btnAfbryd->setEnabled(false);
    DKAfvist = false;
    m_mayClose = false;
    m_refreshCount = 0;
    m_withheld = false;
    if (OvfBelob < Money())
        forceSignature();

    std::optional<QString> code;
    if (cbOffline->isChecked()) {
        TfrmIndtastAutKode kode(this);
        m_withheld = kode.exec() != 1;
        if (!m_withheld)
            code = kode.edAutKode->text();
    }
    if (m_withheld) {
        m_sale.writeOfflineCode(std::nullopt);
        btnOverfor->setEnabled(true);
        btnOK->setEnabled(false);
    } else if (!m_sale.send(signatureMode(), cbOffline->isChecked(), code)) {
        message(PointSale::sendFailedText());
        btnOverfor->setEnabled(true);
        btnAfbryd->setEnabled(true);
        m_mayClose = true;
        btnAfbryd->click();
        return;
    } else {
        QPointer<TfrmPointBet> self(this);
        answerLoop();
        if (!self || m_sale.forcedAbort())
            return;
    }
    btnAfbryd->setEnabled(true);
    m_mayClose = true;
    btnOK->setEnabled(!m_withheld);
}

void TfrmPointBet::answerLoop()
{
    cbOffline->setEnabled(false); // its information window would hold the answer loop
    tiSekund->start();
    tiMenu->start();
    timervent->start();
    btnPIN->setEnabled(false);
    QPointer<TfrmPointBet> self(this);
    m_sale.answerLoop();
    if (!self || m_sale.forcedAbort())
        return;
    pBar->setValue(pBar->maximum());
    tiAutoLuk->start();
    btnOK->setEnabled(true);
}

bool TfrmPointBet::askSignature()
{
    std::unique_ptr<TfrmBekreftUnderskrift> own;
    TfrmBekreftUnderskrift *dlg = m_ctx.frmBekreftUnderskrift;
    if (!dlg) {
        own = std::make_unique<TfrmBekreftUnderskrift>(this);
        dlg = own.get();
    }
    QPointer<TfrmPointBet> self(this);
    dlg->setWindowTitle(QStringLiteral("Bekræft underskrift !"));
    dlg->pnlBekreft->setText(QStringLiteral("Er underskriften OK (JA=GODKEND og NEJ=AFVIS) ?"));
    dlg->setQuestionColour(Qt::red);
    dlg->BtnJaNej = true;
    dlg->TimeOut = SignaturTimeOut;
    dlg->readAnswerCode = [this] { return m_h.SvarAnkommet2(); };
    dlg->terminalDeclined = [self] {
        if (self)
            self->DKAfvist = true;
    };
    dlg->timeOutApplies = [self] { return self && self->isVisible(); };
    lamp(PointLamp::SignBon, "yellow");
    const bool accepted = dlg->exec() == 1;
    dlg->TimeOut = 0;
    dlg->readAnswerCode = {};
    dlg->terminalDeclined = {};
    dlg->timeOutApplies = {};
    if (self)
        lamp(PointLamp::SignBon, accepted ? "green" : "red");
    return accepted;
}


// ---------------------------------------------------------------- timers

void TfrmPointBet::tiDisplayTimer()
{
    ++m_refreshCount;
    if (!m_sale.running() || !tiSekund->isActive())
        GroupBox3->setTitle(QStringLiteral("Display (") + QLocale(QLocale::Danish).toString(m_refreshCount)
                            + QStringLiteral(")"));
    TfrmPointHandler2::showDisplay({lblDisp1, lblDisp2, lblDisp3, lblDisp4}, m_sale.display(),
                                   palette().color(QPalette::WindowText));
}

void TfrmPointBet::tiSekundTimer()
{
    const int pos = m_sale.tick(pBar->value());
    pBar->setValue(pos);
    GroupBox3->setTitle(QStringLiteral("Display (%1 / %2%3)").arg(pos).arg(lTimeOut).arg(m_sale.slowPoll() ? " *" : ""));
}

void TfrmPointBet::tiMenuTimer()
{
    const std::optional<PointMenuRequest> req = m_sale.takeMenuRequest();
    if (!req)
        return;
    tiMenu->stop();
    QPointer<TfrmPointBet> self(this);
    const PointMenuRequest &m = *req;
    QByteArray answer;
    if (m.isQuestion()) {
        std::unique_ptr<TfrmBekreft2> own;
        TfrmBekreft2 *q = m_ctx.frmBekreft2;
        if (!q) {
            own = std::make_unique<TfrmBekreft2>(this);
            q = own.get();
        }
        q->setWindowTitle(QStringLiteral("Point Terminal"));
        q->pnlBekreft->setText(m.lines.value(0));
        q->setQuestionColour(Qt::red);
        q->BtnJaNej = true;
        q->TimeOut = m.timeOutMs;
        const bool yes = q->exec() == 1;
        q->TimeOut = 0;
        answer = PointPayment::questionAnswerField(yes);
    } else {
        TfrmPointMenu menu(this);
        menu.lMenuLinieAntal = qMin(m.lineCount, PointPayment::MaxMenuLines);
        menu.lMenuLinier = m.lines;
        menu.lMenuTimeOut = m.timeOutMs;
        menu.lMenuSugg = m.suggestion;
        menu.exec();
        answer = PointPayment::menuAnswerField(menu.ReturValg);
    }
    if (!self)
        return;
    m_sale.answerMenu(answer);
    if (m_sale.running())
        tiMenu->start();
}

// ---------------------------------------------------------------- cancelling

void TfrmPointBet::btnAfbrydClick()
{
    status(QStringLiteral("Forsøger at afbryde... "));
    if (!btnOverfor->isEnabled()) {
        m_sale.cancelRequest();
        return;
    }
    DKAfbrudt = true;
    EkspFuldfort = 1;
    m_mayClose = true;
    done(2);
}

void TfrmPointBet::forcedAbort()
{
    TfrmInfo info(this);
    info.setWindowTitle(QStringLiteral("AFBRYDELSE AF DANKORTS TRANSAKTION"));
    info.pnlOverskrift->setText(QStringLiteral("AFBRYDELSE AF DANKORTS TRANSAKTION !!"));
    info.Memo1->setPlainText(PointSale::forcedAbortInfo().join(QLatin1Char('\n')));
    QPointer<TfrmPointBet> self(this);
    const int r = info.exec();
    if (!self)
        return;
    if (r == 1) {
        m_sale.otherKey();
        return;
    }
    m_sale.abortPayment(PointRecovery::When::ForcedAbort);
}
