#include "UVerifoneVIMIntegration.h"

#include "UVerifoneVIMIntegrationSettings.h"
#include "appcontext.h"
#include "errors.h"
#include "focushighlight.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmBonDirekte.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"
#include "waitloop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {
const QString kOld = QStringLiteral("Old_Offline");
const QString kSection = QStringLiteral("VIM Integration");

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
    : QDialog(parent), session(ctx, store), m_ctx(ctx), m_printout(printout)
{
    buildUi();
    pnlVIM->setText(QStringLiteral("Terminalinformation"));
    connectView();
    for (QLabel *l : {lblResult, lblStatus, lblCommand})
        l->clear();
    mmoReceiptWithoutCodes->clear();
    mmoReceiptWithCodes->clear();
}

TfrmVerifoneVIMIntegration::~TfrmVerifoneVIMIntegration() = default;

void TfrmVerifoneVIMIntegration::connectView()
{
    VimView &v = session.view;
    v.text = [this](VimText t, const QString &s) {
        switch (t) {
        case VimText::Result: lblResult->setText(s); break;
        case VimText::Status: lblStatus->setText(s); break;
        case VimText::Command: lblCommand->setText(s); break;
        case VimText::WithCodes: mmoReceiptWithCodes->setPlainText(s); break;
        case VimText::WithoutCodes: mmoReceiptWithoutCodes->setPlainText(s); break;
        }
    };
    v.resultRed = [this](bool red) { lblResult->setStyleSheet(red ? QStringLiteral("color: red") : QString()); };
    v.busy = [this](bool busy) {
        if (busy)
            disableButtons();
        else
            enableButtons();
    };
    v.cancelAllowed = [this](bool focus) {
        btnAfbryd->setEnabled(true);
        if (focus)
            btnAfbryd->setFocus(Qt::OtherFocusReason);
    };
    v.message = [this](const QString &t) { message(t); };
    v.info = [this](const QString &caption, const QString &heading, const QStringList &lines, int size) {
        terminalInfo(caption, heading, lines, size);
    };
    v.askAuthCode = [this]() -> std::optional<QString> {
        TfrmIndtastAutKode dlg(this);
        if (dlg.exec() != 1)
            return std::nullopt;
        return dlg.edAutKode->text();
    };
    v.askSignature = [this] { return askSignature ? askSignature() : confirmSignature(); };
    v.print = [this](const QString &left, const QString &right) {
        if (m_printout)
            m_printout->SkrivVIMReceipt(1, left, right);
    };
    v.place = [this] { placeOnShow(); };
    v.shown = [this] { return isVisible(); };
}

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

    tiStart = new QTimer(this);
    tiStart->setObjectName(QStringLiteral("tiStart"));
    tiStart->setSingleShot(true);
    connect(tiStart, &QTimer::timeout, this, &TfrmVerifoneVIMIntegration::autoStart);
    m_posTimer = new QTimer(this);
    m_posTimer->setSingleShot(true);
    m_posTimer->setInterval(300);
    connect(m_posTimer, &QTimer::timeout, this, &TfrmVerifoneVIMIntegration::positionChanged);

    using Variant = VimSession::Variant;
    connect(btnPayment, &QPushButton::clicked, this, [this] { paymentClicked(Variant::Online); });
    connect(btnPaymentOffline, &QPushButton::clicked, this, [this] { paymentClicked(Variant::Offline); });
    connect(btnUdbetaling, &QPushButton::clicked, this, [this] { paymentClicked(Variant::Refund); });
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
    connect(btnHentIndstillinger, &QPushButton::clicked, this, [this] { session.showSettings(); });
    connect(btnIndstillinger, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::settingsClicked);
    connect(btnResetInput, &QPushButton::clicked, this, [this] { session.archiveResults(kOld, true); });
    connect(btnOpen, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::openClicked);
    connect(btnClose, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::closeClicked);
    connect(btnSetPosition, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::DoSendFormPos);
    connect(btnUdskriv, &QPushButton::clicked, this, &TfrmVerifoneVIMIntegration::DoPrintReceipt);
    connect(btnAfbryd, &QPushButton::clicked, this, [this] { session.cancel(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { session.minimize(); });
    FocusHighlighter::install(this);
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

void TfrmVerifoneVIMIntegration::disableButtons()
{
    for (QPushButton *b : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        b->setEnabled(false);
}

void TfrmVerifoneVIMIntegration::enableButtons()
{
    const VimSession::Allowed a = session.allowed();
    for (QPushButton *b : m_admin)
        b->setEnabled(a.admin);
    btnPayment->setEnabled(a.payment);
    btnPaymentOffline->setEnabled(a.payment);
    btnUdbetaling->setEnabled(a.refund);
    for (QPushButton *b : m_other)
        b->setEnabled(a.other);
    btnIndstillinger->setEnabled(a.settings);
    edAmount->setEnabled(false);
}

void TfrmVerifoneVIMIntegration::DoShowCaption() { setWindowTitle(session.caption()); }

// ---------------------------------------------------------------- placement

// Where the program's window goes: over the terminal panel.
QPoint TfrmVerifoneVIMIntegration::programPosition() const
{
    const QPoint p = pnlVIM->mapTo(this, QPoint(0, 0));
    return QPoint(x() + p.x() + 15, y() + p.y() + 35);
}

void TfrmVerifoneVIMIntegration::DoSendFormPos()
{
    if (!cbLogPosition->isChecked()) {
        const QPoint p = programPosition();
        edLeft->setText(QString::number(p.x()));
        edTop->setText(QString::number(p.y()));
    }
    session.sendFormPos(edLeft->text(), edTop->text());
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
    if (!session.mayClose())
        return;
    const QPoint p = programPosition();
    if (cbLogPosition->isChecked())
        session.sendFormPos(edLeft->text(), edTop->text(), true);
    else if (session.formPosMoved(QString::number(p.x()), QString::number(p.y())))
        DoSendFormPos();
}

// ---------------------------------------------------------------- showing and closing

void TfrmVerifoneVIMIntegration::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    pnlVIM->setText(QStringLiteral("Terminalinformation"));
    setWindowTitle(QStringLiteral("Verifone VIM Integration ") + DDB_FromOpen.DDBVersion);
    session.beginShowing();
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
    session.setBusy(true);
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) {
            placeOnShow();
            session.archiveResults(kOld, true);
        }
        session.setBusy(false);
        if (isVisible() && DDB_PaymentMethod == 1 && DDB_DoTimer)
            tiStart->start(timing.autoStartMs);
    });
}

void TfrmVerifoneVIMIntegration::closeEvent(QCloseEvent *e)
{
    if (!session.mayClose()) {
        lblStatus->setText(QStringLiteral("Kan ikke lukke vinduet. Kommunikation i gang."));
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TfrmVerifoneVIMIntegration::done(int r)
{
    if (!session.mayClose()) {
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
    if (e->key() == Qt::Key_Escape && !session.mayClose()) {
        if (btnAfbryd->isEnabled())
            btnAfbryd->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- the clerk's buttons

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

void TfrmVerifoneVIMIntegration::openClicked()
{
    session.open();
    DoShowCaption();
}

void TfrmVerifoneVIMIntegration::closeClicked()
{
    session.close();
    DoShowCaption();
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

void TfrmVerifoneVIMIntegration::offlineModeClicked()
{
    session.toggleOfflineMode();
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

void TfrmVerifoneVIMIntegration::settingsClicked()
{
    TfrmVerifoneVIMIntegrationSettings dlg(m_ctx, this);
    dlg.showCardNames = [this] { DoShowCardNamesNumbers(); };
    dlg.exec();
    session.readFolder();
    enableButtons();
}

// ---------------------------------------------------------------- payments

void TfrmVerifoneVIMIntegration::paymentClicked(VimSession::Variant v)
{
    session.pay(v, edAmount->text());
    if (DDB_DoTimer && session.mayClose())
        done(1);
}

void TfrmVerifoneVIMIntegration::autoStart()
{
    btnAfbryd->setEnabled(false);
    const std::optional<VimSession::Variant> v = session.autoVariant(btnPayment->isEnabled(), btnUdbetaling->isEnabled());
    if (!v)
        return;
    QPushButton *b = *v == VimSession::Variant::Refund    ? btnUdbetaling
                     : *v == VimSession::Variant::Offline ? btnPaymentOffline
                                                          : btnPayment;
    b->click();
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

