#include "UPointBet.h"
#include "UPointHandler.h"
#include "UPointMenu.h"
#include "appcontext.h"
#include "codepage.h"
#include "danish.h"
#include "focushighlight.h"
#include "pointlog.h"
#include "pointrecovery.h"
#include "receiptstore.h"
#include "salesui.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"
#include "ufrmShared.h"
#include "waitloop.h"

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
#include <QElapsedTimer>
#include <QFileInfo>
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
constexpr int kFastPollMs = 50;  // longest gap between looks while the driver writes nothing
constexpr int kSlowPollMs = 250; // after the first 14 seconds
constexpr int kReadAttempts = 101;
// After the attempts of the Part, a receipt that still cannot be read gives up after this many.
constexpr int kExtraReadAttempts = 40;

// The dialog that is showing, for the time-out rule of the yes/no questions.
QPointer<TfrmPointBet> g_showing;

const QStringList kCleanupA = {QStringLiteral("Sale.Res2"), QStringLiteral("Sale.Ok"), QStringLiteral("Sale.Error"),
                               QStringLiteral("epsSale.IK"), QStringLiteral("Sale.CSletAlt"),
                               QStringLiteral("Sale.ESletAlt"), QStringLiteral("Sale.Card"),
                               QStringLiteral("Display1.Res"), QStringLiteral("Display2.Res")};
const QStringList kCleanupB = kCleanupA + QStringList{QStringLiteral("SigNotValid.p"), QStringLiteral("SigValid.p"),
                                                      QStringLiteral("Sale.Sig")};
}

TfrmPointBet::TfrmPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_h(handler)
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

bool TfrmPointBet::Running() { return g_showing && g_showing->m_transferRunning; }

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
    o.Ukendt = m_engine.result() == PointResult::Unknown;
    return o;
}

// ---------------------------------------------------------------- small helpers

void TfrmPointBet::status(const QString &line) { mmoStatus->appendPlainText(line); }

void TfrmPointBet::setLamp(QLabel *l, const char *colour)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QColor(QLatin1String(colour)));
    l->setPalette(p);
    l->setProperty("lamp", QLatin1String(colour));
}

void TfrmPointBet::message(const QString &text) { salesui::VisBesked(this, text); }

bool TfrmPointBet::signatureMode() const { return btnPIN->isChecked(); }

void TfrmPointBet::forceSignature()
{
    btnPIN->setChecked(true);
    btnPIN->setEnabled(false);
    btnPIN->setText(kSignatur);
}

QString TfrmPointBet::resultPath(const QString &name) const { return m_h.files().path(name); }

bool TfrmPointBet::readResultFile(const QString &path, QStringList *lines) const
{
    return PointLog::readResultFile(path, lines);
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
    m_h.WriteKommPFil(QByteArray(Komm::OfflineCodeLen, Komm::Fill), Komm::OfflineCodeLen, Komm::OfflineCode, Komm::Fill);
    cbOffline->setChecked(m_ctx.KolvaniOffLineIni.readBool(kPoint, kOfflineTrans, false));

    m_mayClose = false;
    m_slowPoll = false;
    DKAfvist = false;
    DKOK = false;
    KreditKortNr.clear();
    KreditkortNrType.clear();
    FejlTekst.clear();
    OpdBetVej.clear();
    EkspFuldfort = 0;
    tiSekund->stop();
    timervent->stop();
    tiAutoLuk->stop();

    if (OvfBelob < 0 || cbOffline->isChecked()) {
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

    if (lTimeOut < 90)
        lTimeOut = 90;
    pBar->setRange(0, lTimeOut);
    pBar->setValue(0);
    edBelob->setText(std::isfinite(OvfBelob) ? dk::formatFixed(OvfBelob, 2) : QStringLiteral("0.00"));
    m_h.EraseSingleFile(m_h.ResultatFilNavn);
    for (const QString &f : kCleanupA)
        m_h.EraseSingleFile(f);

    btnOK->setEnabled(false);
    btnOverfor->setEnabled(true);
    btnAfbryd->setEnabled(true);
    tiDisplay->start();
    m_qCount = 0;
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
        if (++m_qCount >= 4) {
            m_qCount = 0;
            forcedAbort();
        }
        return true;
    }
    if (!ke->text().isEmpty() || ke->key() < Qt::Key_Shift || ke->key() > Qt::Key_ScrollLock)
        m_qCount = 0;
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- the switch and the offline box

void TfrmPointBet::btnPINClick()
{
    if (btnPIN->isChecked()) {
        btnPIN->setText(kSignatur);
        showTerminalInfo({QStringLiteral(" "),
                          QStringLiteral("Når der vælges underskrifts godkendelse, er det VIGTIGT, at kunden VENTER med at "
                                         "føre kortet igennem til beløbet er overført fra Kolvani Salgsregistrering. "),
                          QStringLiteral(" "),
                          QStringLiteral("Kører kunden kortet igennem før overførsel fra Kolvani Salgsregistrering, vil "
                                         "Point Terminalen går i \"PIN Kode tilstand\" "),
                          QStringLiteral(" "),
                          QStringLiteral("Ved underskrifts godkendelse, beder Kolvani Salgsregistrering om, at terminalen "
                                         "går i \"Underskrifts tilstand\". "),
                          QStringLiteral(" "), QStringLiteral("Herved bliver terminal transaktionen afbrudt af terminalen. "),
                          QStringLiteral(" "), QStringLiteral("Tryk på en tast for at fortsætte. ")});
    } else {
        btnPIN->setText(kPin);
    }
}

void TfrmPointBet::cbOfflineClick()
{
    if (cbOffline->isChecked()) {
        showTerminalInfo({QStringLiteral(" "), QStringLiteral("Du er ved at udføre en offline transaktion. "),
                          QStringLiteral(" "),
                          QStringLiteral("Det skal bemærkes, at denne type transaktion har en større selvrisiko end "
                                         "almindelig transaktioner.  "),
                          QStringLiteral(" "), QStringLiteral("Offline transaktioner er altid underskrift baseret."),
                          QStringLiteral(" "), QStringLiteral("Tryk på en tast for at fortsætte. ")});
        forceSignature();
    } else {
        btnPIN->setChecked(false);
        btnPIN->setEnabled(true);
        btnPIN->setText(kPin);
    }
}

// ---------------------------------------------------------------- the transfer

bool TfrmPointBet::StartOverfoersel()
{
    PointFiles &f = m_h.files();
    if (!f.reopenKomm())
        return false;
    bool ok = m_h.WriteKommPFil("0", 1, Komm::PaymentFlag);
    setLamp(VisBelobSendt, "yellow");
    status(QStringLiteral("Overfører beløb "));
    m_h.EraseSingleFile(m_h.ResultatFilNavn);
    m_h.EraseSingleFile(QStringLiteral("Sale.Res2"));
    const QByteArray fill(1, Komm::Fill);
    struct Reset {
        int pos;
        QByteArray bytes;
    };
    const Reset resets[] = {
        {Komm::AnswerCode, QByteArray(20, Komm::Fill)}, {Komm::Extended, QByteArray(20, Komm::Fill)},
        {Komm::ReceiptReady, fill}, {Komm::KeepAlive, fill}, {Komm::SignatureRequest, "0"},
        {Komm::SignatureVerdict, "2"}, {Komm::CardData, QByteArray(40, Komm::Fill)}, {Komm::CardDataAck, fill},
        {Komm::CancelRequest, "2"}, {163, "0"}, {164, "0"}, {Komm::Zeros165, QByteArray(20, '0')},
        {Komm::MenuRequest, fill}, {Komm::MenuLines, "000"}, {Komm::MenuText, QByteArray(210, Komm::Fill)},
        {Komm::MenuAnswer, "000"}, {Komm::MenuSuggestion, "000"}, {Komm::MenuTimeOut, "0000000000"},
        {Komm::Last474, fill}};
    for (const Reset &r : resets)
        ok = m_h.WriteKommPFil(r.bytes, int(r.bytes.size()), r.pos) && ok;
    m_h.EraseSingleFile(QStringLiteral("Sale.CSletAlt"));
    m_h.EraseSingleFile(QStringLiteral("Sale.ESletAlt"));

    const bool offline = cbOffline->isChecked();
    const bool signature = signatureMode() || offline || m_x < 0;
    ok = m_h.WriteKommPFil(PointPayment::amountField(m_x), Komm::AmountLen, Komm::Amount, '0') && ok;
    ok = m_h.WriteKommPFil(PointPayment::transType(m_x), Komm::TransTypeLen, Komm::TransType, ' ') && ok;
    ok = m_h.WriteKommPFil(PointPayment::pinFlag(signature), 1, Komm::PinFlag) && ok;
    ok = m_h.WriteKommPFil(PointPayment::verifyMode(signature, offline), 1, Komm::VerifyMode) && ok;
    ok = m_h.WriteKommPFil(PointPayment::currencyCode(m_ctx.options.CurrencyToTerminal), Komm::CurrencyLen,
                           Komm::Currency, ' ') && ok;
    ok = m_h.WriteKommPFil(QByteArray::number(BonNr), Komm::ReceiptNoLen, Komm::ReceiptNo, ' ') && ok;
    if (!ok)
        return false;
    // From here on the terminal may charge the card: the mark stays until the answer is in.
    if (!m_h.WriteKommPFil("1", 1, Komm::PaymentFlag))
        return false;
    status(QStringLiteral("Kommunikation startet..."));
    const QString digits = PointFiles::fifteenDigits(BonNr);
    m_h.ResultatFilNavn = QStringLiteral("Sale.") + digits;
    ok = m_h.WriteKommPFil(digits.toLatin1(), 15, Komm::ReceiptNo15) && ok;
    ok = m_h.WriteKommPFil(digits.toLatin1(), 15, Komm::ResultNumber) && ok;
    status(QStringLiteral("Svar kommer i: "));
    status(QStringLiteral("  ") + m_h.ResultatFilNavn);
    return m_h.WriteKommPFil("Sale.p", Komm::CommandLen, Komm::Command, ' ') && ok;
}

void TfrmPointBet::btnOverforClick()
{
    if (edBelob->text() == QLatin1String("0,00")) {
        message(QStringLiteral("Kan ikke lave ekspedition på 0 kroner "));
        m_mayClose = true;
        return;
    }
    if (!m_h.ViaFellesFil || m_transferRunning)
        return;
    if (m_h.LaesKommPFil(Komm::PaymentFlag, 1) == "1") {
        // A new request would clear the mark of a payment the terminal may have charged.
        message(QStringLiteral("Terminalen er låst efter en kortbetaling, der ikke blev afsluttet. Kontroller den "
                               "i \"Point håndtering [F7]\", før der betales med kort igen."));
        m_mayClose = true;
        return;
    }
    btnOverfor->setEnabled(false);
    btnAfbryd->setEnabled(false);
    DKAfvist = false;
    m_mayClose = false;
    m_refreshCount = 0;
    m_slowPoll = false;
    m_withheld = false;
    double x = 0;
    if (!dk::parseAmount(edBelob->text(), &x))
        x = 0;
    m_x = x;
    if (x < 0)
        forceSignature();

    if (x == 0) {
        message(QStringLiteral("Beløb på 0 kroner kan ikke overføres til terminalen."));
    } else {
        bool send = true;
        if (cbOffline->isChecked()) {
            TfrmIndtastAutKode kode(this);
            if (kode.exec() == 1) {
                m_h.WriteKommPFil(PointPayment::offlineCodeField(kode.edAutKode->text()), Komm::OfflineCodeLen,
                                  Komm::OfflineCode, Komm::Fill);
            } else {
                m_h.WriteKommPFil(QByteArray(Komm::OfflineCodeLen, Komm::Fill), Komm::OfflineCodeLen, Komm::OfflineCode,
                                  Komm::Fill);
                btnOverfor->setEnabled(true);
                btnOK->setEnabled(false);
                m_withheld = true;
                send = false;
            }
        } else {
            m_h.WriteKommPFil(QByteArray(Komm::OfflineCodeLen, Komm::Fill), Komm::OfflineCodeLen, Komm::OfflineCode,
                              Komm::Fill);
        }
        if (send) {
            if (!StartOverfoersel()) {
                setLamp(VisBelobSendt, "red");
                // Nothing was asked of the terminal: no payment is outstanding.
                m_h.WriteKommPFil("0", 1, Komm::PaymentFlag);
                message(QStringLiteral("Kunne ikke aflevere beløbet til Point Terminalen. Prøv igen !"));
                EkspFuldfort = 1;
                btnOverfor->setEnabled(true);
                btnAfbryd->setEnabled(true);
                m_mayClose = true;
                btnAfbryd->click();
                return;
            }
            answerLoop(x);
            if (m_forcedAbort)
                return;
        }
    }
    btnAfbryd->setEnabled(true);
    m_mayClose = true;
    btnOK->setEnabled(x != 0 && !m_withheld);
}

void TfrmPointBet::answerLoop(double)
{
    m_transferRunning = true;
    cbOffline->setEnabled(false); // its information window would hold the answer loop
    tiSekund->start();
    tiMenu->start();
    timervent->start();
    setLamp(VisBelobSendt, "green");
    DKAfbrudt = false;
    EkspFuldfort = 255;
    DKOK = false;
    btnPIN->setEnabled(false);
    status(QStringLiteral("Afventer svar fra term."));
    setLamp(VisFuldfort, "yellow");
    m_receiptsFetched = 0;
    m_cardSeen = false;
    m_customerApproved = false;
    m_forcedAbort = false;
    m_keepLocked = false;
    m_engine.sent();
    QElapsedTimer clock;
    clock.start();
    QPointer<TfrmPointBet> self(this);

    // One look at the driver's fields per pass; a write to KOMM2.P or DISP2.P, or a file the
    // driver makes, wakes the wait at once, the poll being only the longest gap.
    auto pass = [&]() -> bool {
        if (!self)
            return true;
        if (DKOK || DKAfbrudt)
            return true;
        m_engine.look(m_h.LaesKommPFil(0, Komm::Size), m_h.files().LaesDispPFil(0, Disp::Size), clock.elapsed() + 1);
        if (driverGone() || m_engine.silent(clock.elapsed() + 1, StilleGraenseMs)) {
            // No driver is left to answer: end as the forced abort does, the terminal marked locked.
            status(QStringLiteral("Point driveren svarer ikke mere."));
            tiSekund->stop();
            tiMenu->stop();
            abortPayment(PointRecovery::When::DriverGone);
            return true;
        }
        const int a = m_h.SvarAnkommet2();
        // The customer's approval shown with the answer counts for that answer.
        if (m_h.files().displayLines().value(0).trimmed().toUpper() == QLatin1String("VENT (ARBEJDER)"))
            m_engine.customerApproved();
        const QByteArray ready = m_h.LaesKommPFil(Komm::ReceiptReady, 1);
        if (IsDeveloperPC)
            lblBelob->setText(cp::fromCp1252(m_h.LaesKommPFil(Komm::ReceiptNo15, 15)));

        const QByteArray nr = m_h.LaesKommPFil(Komm::ResultNumber, Komm::ResultNumberLen);
        // Only 15 digits name a result file: a failed read or anything else keeps the last name.
        if (PointFiles::isResultNumber(nr)) {
            const QString name = QStringLiteral("Sale.") + cp::fromCp1252(nr);
            if (name != m_h.ResultatFilNavn) {
                m_h.ResultatFilNavn = name;
                status(QStringLiteral("Svar kommer i: "));
                status(QStringLiteral("  ") + name);
            }
        }
        if (!m_cardSeen) {
            const QByteArray card = m_h.LaesKommPFil(Komm::CardData, Komm::CardDataLen);
            if (card != QByteArray(Komm::CardDataLen, Komm::Fill) && card != QByteArray(20, '\xEE')) {
                m_h.WriteKommPFil(QByteArray(20, '0'), 20, Komm::Zeros165);
                m_h.WriteKommPFil("1", 1, Komm::CardDataAck);
                m_cardSeen = true;
            }
        }
        if (ready == "1") {
            status(QStringLiteral("BON HENTES OG UDSKRIVES!"));
            fetchAndPrint();
            collectedLines.clear();
            ++m_receiptsFetched;
            m_h.WriteKommPFil(QByteArray(1, Komm::Fill), 1, Komm::ReceiptReady);
            const bool accepted = m_h.LaesKommPFil(Komm::SignatureRequest, 1) == "1" ? signatureCheck() : true;
            if (!self)
                return true;
            pumpFor(50);
            m_h.WriteKommPFil(accepted ? "1" : "0", 1, Komm::SignatureVerdict);
            pumpFor(200);
            m_h.WriteKommPFil("0", 1, Komm::SignatureRequest);
            if (!self || DKAfbrudt)
                return true;
        }
        const PointResult r = m_engine.answer(a);
        if (r == PointResult::Approved) {
            status(QStringLiteral("EKSPEDITION FULDFØRT (GODKENDT)"));
            setLamp(VisFuldfort, "green");
            EkspFuldfort = 0;
            DKOK = true;
            m_mayClose = true;
            // The mark stays until the sale screen has committed the payment line.
            m_keepLocked = true;
            if (m_receiptsFetched == 0)
                HentBon();
        } else if (r == PointResult::Declined) {
            endNotApproved(QStringLiteral("EKSPEDITION FULDFØRT (AFVIST)"));
        } else if (r == PointResult::Unknown) {
            endOnDriverError(a);
            if (!self)
                return true;
            // The terminal may have charged the card and its answer is lost or an error: the
            // mark stays, so that the payment is settled before the card is used again.
            m_keepLocked = true;
            PointRecovery::TellUnfinishedPayment(this, QString::number(BonNr), a == Answer::Undeliverable
                                                     ? PointRecovery::When::AnswerLost : PointRecovery::When::ErrorAfterApproval,
                                                 m_receiptsFetched > 0 || m_lastFetchRead);
            if (!self)
                return true;
        } else if (a != Answer::None) {
            endOnDriverError(a);
        }

        const QStringList disp = m_h.files().displayLines();
        const QString l1 = disp.value(0).trimmed().toUpper();
        if (l1 == QLatin1String("AFVENTER KORT"))
            btnAfbryd->setEnabled(true);
        if (!m_customerApproved && (m_h.files().exists(QStringLiteral("Sale.Card")) || l1 == QStringLiteral("AFVENTER PIN/BELØB")))
            setLamp(VisGodkendt, "yellow");
        if (l1 == QLatin1String("VENT (ARBEJDER)")) {
            setLamp(VisGodkendt, "green");
            btnAfbryd->setEnabled(false);
            if (!m_customerApproved) {
                status(QStringLiteral("Kunden har trykket GODKEND."));
                status(QStringLiteral(" Kan ikke mere afbrydes."));
            }
            m_customerApproved = true;
            m_engine.customerApproved();
        }
        return DKOK || DKAfbrudt;
    };
    WaitOptions o;
    while (self && !DKOK && !DKAfbrudt) {
        o.pollMs = m_slowPoll ? kSlowPollMs : kFastPollMs;
        o.timeoutMs = 1000; // the slow poll may have begun meanwhile
        waitUntil(pass, o, m_h.files().watch());
    }
    if (!self)
        return;
    m_transferRunning = false;
    cbOffline->setEnabled(true);
    tiSekund->stop();
    tiMenu->stop();
    if (m_forcedAbort)
        return; // the terminal stays marked locked: the recovery finds what the driver did
    if (!m_keepLocked)
        m_h.WriteKommPFil("0", 1, Komm::PaymentFlag);
    const QString l4 = m_h.files().displayLines().value(3);
    if (!l4.isEmpty() && l4 != QLatin1String("KVITTERING UDSKRIVES"))
        pumpFor(500);
    pBar->setValue(pBar->maximum());
    tiAutoLuk->start();
    btnOK->setEnabled(true);
}

bool TfrmPointBet::driverGone()
{
    return !m_h.files().kommExists() || m_h.LaesKommPFil(Komm::DriverState, 1) == "0";
}

void TfrmPointBet::endNotApproved(const QString &statusText)
{
    status(statusText);
    setLamp(VisFuldfort, "red");
    EkspFuldfort = 255;
    DKOK = true;
    // The terminal's receipt of the refusal, unless one was printed already.
    if (m_receiptsFetched == 0) {
        fetchAndPrint();
        mmoBon->clear();
        collectedLines.clear();
    }
}

void TfrmPointBet::endOnDriverError(int answer)
{
    // A driver error ends the payment as not approved, with the driver's explanation.
    endNotApproved(QStringLiteral("EKSPEDITION FULDFØRT (FEJL %1)").arg(answer));
    m_h.LastAnswer = answer;
    m_h.VisFejlForklaring();
}

bool TfrmPointBet::signatureCheck()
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
    setLamp(SignBon, "yellow");
    const bool accepted = dlg->exec() == 1;
    dlg->TimeOut = 0;
    dlg->readAnswerCode = {};
    dlg->terminalDeclined = {};
    dlg->timeOutApplies = {};
    if (self)
        setLamp(SignBon, accepted ? "green" : "red");
    return accepted;
}

void TfrmPointBet::fetchAndPrint()
{
    HentBon();
    m_h.mmobon->setPlainText(collectedLines.join(QLatin1Char('\n')));
    if (collectedLines.isEmpty())
        m_h.mmobon->clear();
    m_h.btnUdskrivClick();
    // Only what this fetch read: a receipt that was not there leaves the file as it was.
    const QString bon = m_lastFetchRead ? mmoBon->toPlainText() : QString();
    if (!bon.isEmpty())
        m_h.SkrivPointBonFil(BonNr, bon.split(QLatin1Char('\n')));
}

void TfrmPointBet::HentBon(Hent variant)
{
    const bool abort = variant != Hent::Normal;
    m_lastFetchRead = false;
    const QString name = variant == Hent::AbortSecond ? QStringLiteral("Sale.Res2") : m_h.ResultatFilNavn;
    if (m_h.files().exists(name)) {
        const QString path = resultPath(name);
        bool read = false;
        QPointer<TfrmPointBet> self(this);
        for (int attempt = 1;; ++attempt) {
            // A file that grows during the pause is still being written: it is read only once
            // it stood still across the pause, and kept when it changed while it was read.
            const QFileInfo before(path);
            const qint64 size0 = before.size();
            const QDateTime mod0 = before.lastModified();
            pumpFor(LaesPauseMs);
            if (!self)
                return;
            auto still = [&] {
                const QFileInfo now(path);
                return now.size() == size0 && now.lastModified() == mod0;
            };
            QStringList lines;
            if (still() && readResultFile(path, &lines) && still()) {
                mmoBon->clear();
                for (const QString &l : lines)
                    mmoBon->appendPlainText(l);
                if (lines.isEmpty())
                    grpBelob->setTitle(QStringLiteral("Ingen linier"));
                read = true;
                break;
            }
            if (!abort)
                pumpFor(10);
            if (attempt >= kReadAttempts && !mmoBon->toPlainText().isEmpty())
                break;
            if (attempt >= kReadAttempts + kExtraReadAttempts) {
                // A receipt that stays unreadable is left where it is for the recovery.
                message(QStringLiteral("Kvitteringen fra Point terminalen kunne ikke læses (") + name
                        + QStringLiteral("). Filen er gemt i mappen ") + m_h.Mappe
                        + QStringLiteral(" . Kontroller betalingen på terminalen."));
                break;
            }
        }
        m_lastFetchRead = read;
        if (read) {
            if (!abort)
                m_h.EraseSingleFile(name);
            const QString text = mmoBon->toPlainText();
            const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
            collectedLines += lines;
            m_h.SkrivDKLog(BonNr, lines);
        }
    }
    if (abort) {
        OpdBetVej = PointPayment::LaesKortFil(resultPath(QStringLiteral("Sale.Card")), variant == Hent::AbortFirst);
        DKOK = true;
        return;
    }
    const QByteArray card = m_h.LaesKommPFil(Komm::CardData, Komm::CardDataLen);
    if (card != QByteArray(Komm::CardDataLen, Komm::Fill) && card != QByteArray(20, '\xEE'))
        TolkKortData(PointPayment::cardText(card));
    else
        OpdBetVej.clear();
}

void TfrmPointBet::TolkKortData(const QString &cardData)
{
    const PointCardData d = PointPayment::TolkKortData(cardData);
    if (IsDeveloperPC)
        status(d.OpdBetVej);
    KreditKortNr = d.KreditKortNr;
    KreditkortNrType = d.KreditkortNrType;
    if (IsDeveloperPC)
        status(QStringLiteral("Type: ") + KreditkortNrType);
    OpdBetVej = d.OpdBetVej;
}

// ---------------------------------------------------------------- timers

void TfrmPointBet::tiDisplayTimer()
{
    ++m_refreshCount;
    if (!m_transferRunning || !tiSekund->isActive())
        GroupBox3->setTitle(QStringLiteral("Display (") + QLocale(QLocale::Danish).toString(m_refreshCount)
                            + QStringLiteral(")"));
    const QStringList d = m_h.files().displayLines();
    QLabel *labels[] = {lblDisp1, lblDisp2, lblDisp3, lblDisp4};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(d.value(i));
    if (!d.value(1).isEmpty())
        FejlTekst = d.value(1);
    QPalette p = lblDisp4->palette();
    p.setColor(QPalette::WindowText,
               d.value(3) == QLatin1String("KVITTERING UDSKRIVES") ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lblDisp4->setPalette(p);
}

void TfrmPointBet::tiSekundTimer()
{
    int pos = pBar->value() + 1;
    if (pos >= lTimeOut)
        pos = 0;
    pBar->setValue(pos);
    if (pos > 14)
        m_slowPoll = true;
    GroupBox3->setTitle(QStringLiteral("Display (%1 / %2%3)").arg(pos).arg(lTimeOut).arg(m_slowPoll ? " *" : ""));
}

void TfrmPointBet::tiMenuTimer()
{
    if (m_h.LaesKommPFil(Komm::MenuRequest, 1) != "1")
        return;
    tiMenu->stop();
    QPointer<TfrmPointBet> self(this);
    m_h.WriteKommPFil("0", 1, Komm::MenuRequest);
    const PointMenuRequest m = PointPayment::parseMenu(m_h.LaesKommPFil(Komm::MenuRequest, Komm::Extended - Komm::MenuRequest));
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
    m_h.WriteKommPFil(answer, 3, Komm::MenuAnswer);
    if (m_transferRunning)
        tiMenu->start();
}

// ---------------------------------------------------------------- cancelling

void TfrmPointBet::btnAfbrydClick()
{
    status(QStringLiteral("Forsøger at afbryde... "));
    if (!btnOverfor->isEnabled()) {
        m_h.WriteKommPFil("1", 1, Komm::CancelRequest);
        setLamp(VisESletAlt, "green");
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
    info.Memo1->setPlainText(
        QStringList{QStringLiteral(" "), QStringLiteral("Du er ved at afbryde en dankorts / kreditkorts transaktion. "),
                    QStringLiteral(" "), QStringLiteral("Dette er IKKE normal fremgangsmåde. "), QStringLiteral(" "),
                    QStringLiteral("Den afbrydelse, BØR KUN anvendes, hvis der ikke er andre muligheder for at afbryde "
                                   "rutinen. "),
                    QStringLiteral(" "),
                    QStringLiteral("Normalt, vil man forsøge at trykke på tasten \"AFBRYD KOMMUNIKATION\". "),
                    QStringLiteral("Dette kan foretages indtil kunden har tastet GODKEND på kundedelen. "),
                    QStringLiteral("Trykkes der på tasten \"AFBRYD KOMMUNIKATION\" kan der godt gå et par sekunder, førend "
                                   "programmet er klar til at afbryde."),
                    QStringLiteral("Herefter skal man i nogle tilfælde trykke på tasten \"OK\" for at programmet "
                                   "fortsætter. "),
                    QStringLiteral(" ")}
            .join(QLatin1Char('\n')));
    QPointer<TfrmPointBet> self(this);
    const int r = info.exec();
    if (!self)
        return;
    if (r == 1) {
        m_qCount = 0;
        return;
    }
    abortPayment(PointRecovery::When::ForcedAbort);
}

void TfrmPointBet::abortPayment(PointRecovery::When when)
{
    QPointer<TfrmPointBet> self(this);
    const bool sent = m_transferRunning;
    m_forcedAbort = sent;
    m_engine.lost();
    m_mayClose = true;
    DKAfbrudt = true;
    EkspFuldfort = 1;
    collectedLines.clear();
    HentBon(Hent::AbortFirst);
    HentBon(Hent::AbortSecond);
    if (!self)
        return;
    if (sent) {
        // What the driver left is printed at once; the terminal stays marked locked.
        const bool printed = !collectedLines.isEmpty();
        if (printed) {
            m_h.mmobon->setPlainText(collectedLines.join(QLatin1Char('\n')));
            m_h.btnUdskrivClick();
            m_h.SkrivPointBonFil(BonNr, collectedLines);
        }
        PointRecovery::TellUnfinishedPayment(this, QString::number(BonNr), when, printed);
    }
    if (!self)
        return;
    m_h.EraseSingleFile(m_h.ResultatFilNavn);
    for (const QString &f : kCleanupB)
        m_h.EraseSingleFile(f);
    done(2);
}

// ---------------------------------------------------------------- the sale screen's hook

bool PointKortlinieBogfoert(ReceiptStore &store, int bonNr, double amount)
{
    const int art = amount <= 0 ? BonArt::Retur : BonArt::Betaling;
    for (const BonLinie &l : store.LaesBon(bonNr).Linier)
        if (l.Art == art && l.Betvej.startsWith(QStringLiteral("Kort : ")) && dk::roundTo(l.Salgspris, 2) == dk::roundTo(std::abs(amount), 2))
            return true;
    return false;
}

bool PointBookApprovedAtStart(TfrmPointHandler2 &h, ReceiptStore &store, QWidget *parent)
{
    const PointPending p = h.pendingPayment();
    if (!p.locked || p.answer != 0 || p.bonNr <= 0)
        return false;
    const double amount = PointFiles::trimmed(p.amount).toLongLong() / 100.0
                          * (p.transType == "FLX_TRANS_REFUND" ? -1 : 1);
    if (amount == 0 || p.amount != PointPayment::amountField(amount))
        return false;
    try {
        const BonIndhold bon = store.LaesBon(p.bonNr);
        if (!bon.Hoved)
            return false; // no receipt in progress holds it: the unlock in F7 settles it
        if (!PointKortlinieBogfoert(store, p.bonNr, amount)) {
            const PointCardData card = PointPayment::TolkKortData(PointPayment::cardText(p.cardData));
            const QString tekst = QStringLiteral("Kort : ") + TsfrmSalg::MaskerKortnummer(card.KreditKortNr)
                                  + QStringLiteral(",") + card.KreditkortNrType;
            store.IndsaetBonLinie(p.bonNr, LinieType::Betaling, amount < 0 ? BonArt::Retur : BonArt::Betaling, 0,
                                  std::abs(amount), 0, tekst.left(100), card.OpdBetVej.left(11));
        }
    } catch (const std::exception &e) {
        salesui::VisBesked(parent, QStringLiteral("Fejl under bogføring af kortbetalingen på bon %1: ").arg(p.bonNr)
                                       + QString::fromLocal8Bit(e.what()));
        return false; // the mark stays: the next card payment on the receipt books it
    }
    h.BetalingBogfoert();
    salesui::VisBesked(parent, QStringLiteral("Terminalen godkendte kortbetalingen på bon %1 på %2, før kassen "
                                              "stoppede. Betalingen er nu bogført på bonen; kortet trækkes ikke igen.")
                                   .arg(p.bonNr)
                                   .arg(dk::formatAmount(amount)));
    return true;
}

PointOutcome RunPointBet(AppContext &ctx, TfrmPointHandler2 &handler, QWidget *parent, double OvfBelob, int lTimeOut,
                         int BonNr, bool isDeveloperPC, const std::function<bool(double)> &cardLineBooked)
{
    // What the terminal did with a payment left outstanding on this receipt comes first.
    const PointPending p = handler.pendingPayment();
    const PointSettle settle =
        PointEngine::Settle(p, BonNr, OvfBelob, p.locked && cardLineBooked && cardLineBooked(OvfBelob));
    PointOutcome o;
    o.OvfBelob = OvfBelob;
    switch (settle) {
    case PointSettle::Approved: {
        const PointCardData card = PointPayment::TolkKortData(PointPayment::cardText(p.cardData));
        salesui::VisBesked(parent, QStringLiteral("Terminalen godkendte kortbetalingen på bon %1 på %2, før kassen "
                                                  "stoppede. Betalingen bogføres nu; kortet trækkes ikke igen.")
                                       .arg(BonNr)
                                       .arg(dk::formatAmount(OvfBelob)));
        o.DKOK = true;
        o.EkspFuldfort = 0;
        o.KreditKortNr = card.KreditKortNr;
        o.KreditkortNrType = card.KreditkortNrType;
        o.OpdBetVej = card.OpdBetVej;
        return o; // the mark goes once the line is committed
    }
    case PointSettle::Unknown:
    case PointSettle::OtherReceipt:
        PointRecovery::TellUnfinishedPayment(parent, QString::number(p.bonNr), PointRecovery::When::BeforePayment);
        o.DKAfbrudt = true;
        o.EkspFuldfort = 1;
        o.Ukendt = true;
        return o;
    case PointSettle::Declined:
    case PointSettle::AlreadyBooked:
        handler.WriteKommPFil("0", 1, Komm::PaymentFlag);
        break;
    case PointSettle::Free:
        break;
    }
    TfrmPointBet dlg(ctx, handler, parent);
    dlg.OvfBelob = OvfBelob;
    dlg.lTimeOut = lTimeOut;
    dlg.BonNr = BonNr;
    dlg.IsDeveloperPC = isDeveloperPC;
    dlg.StilleGraenseMs = PointStilleGraenseSetting(ctx) * 1000;
    dlg.exec();
    return dlg.outcome();
}
