#include "ufrmBekreftUnderskrift.h"
#include "ufrmShared.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmBekreftUnderskrift::TfrmBekreftUnderskrift(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBekreftUnderskrift"));
    setWindowTitle(QStringLiteral("Bekræft underskrift !"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    pnlBekreft = new QLabel(this);
    pnlBekreft->setObjectName(QStringLiteral("pnlBekreft"));
    pnlBekreft->setFrameShape(QFrame::Panel);
    pnlBekreft->setFrameShadow(QFrame::Raised);
    pnlBekreft->setAlignment(Qt::AlignCenter);
    pnlBekreft->setWordWrap(true);
    QFont f = pnlBekreft->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    pnlBekreft->setFont(f);
    pBar = new QProgressBar(this);
    pBar->setObjectName(QStringLiteral("pBar"));
    pBar->setTextVisible(false);
    lblTid = new QLabel(this);
    lblTid->setObjectName(QStringLiteral("lblTid"));
    lblTid->setAlignment(Qt::AlignCenter);
    btnJA = new QPushButton(QStringLiteral("&Ja"), this);
    btnJA->setObjectName(QStringLiteral("btnJA"));
    btnNej = new QPushButton(QStringLiteral("&Nej"), this);
    btnNej->setObjectName(QStringLiteral("btnNej"));
    tiFront = new QTimer(this);
    tiFront->setObjectName(QStringLiteral("tiFront"));
    tiFront->setInterval(500);
    tiSekund = new QTimer(this);
    tiSekund->setObjectName(QStringLiteral("tiSekund"));
    tiSekund->setInterval(1000);
    tiTimeOut = new QTimer(this);
    tiTimeOut->setObjectName(QStringLiteral("tiTimeOut"));
    tiTimeOut->setSingleShot(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnJA);
    buttons->addWidget(btnNej);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pnlBekreft, 1);
    lay->addWidget(pBar);
    lay->addWidget(lblTid);
    lay->addLayout(buttons);
    setFixedSize(480, 240);

    connect(btnJA, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnNej, &QPushButton::clicked, this, [this] { done(2); });
    connect(tiFront, &QTimer::timeout, this, &TfrmBekreftUnderskrift::bringToFront);
    connect(tiSekund, &QTimer::timeout, this, &TfrmBekreftUnderskrift::tiSekundTimer);
    connect(tiTimeOut, &QTimer::timeout, this, &TfrmBekreftUnderskrift::tiTimeOutTimer);
}

void TfrmBekreftUnderskrift::setQuestionColour(const QColor &c)
{
    QPalette p = pnlBekreft->palette();
    p.setColor(QPalette::WindowText, c);
    pnlBekreft->setPalette(p);
}

QPushButton *TfrmBekreftUnderskrift::defaultButton() const { return BtnJaNej ? btnNej : btnJA; }

void TfrmBekreftUnderskrift::reject() { done(2); }

void TfrmBekreftUnderskrift::keyPressEvent(QKeyEvent *e)
{
    // Only the clerk's verdict closes the question: Escape is no answer.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmBekreftUnderskrift::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    QPushButton *def = defaultButton();
    (BtnJaNej ? btnJA : btnNej)->setDefault(false);
    def->setDefault(true);
    def->setFocus(Qt::OtherFocusReason);
    const int maxSeconds = TimeOut > 0 ? TimeOut / 1000 : 0;
    pBar->setRange(0, maxSeconds);
    pBar->setValue(0);
    lblTid->setText(QStringLiteral("0 / %1").arg(maxSeconds));
    tiFront->start();
    tiSekund->start();
    if (TimeOut > 0)
        tiTimeOut->start(TimeOut);
    else
        tiTimeOut->stop();
    bringToFront();
}

void TfrmBekreftUnderskrift::hideEvent(QHideEvent *e)
{
    // Nothing left over from this question may answer the next one.
    tiFront->stop();
    tiSekund->stop();
    tiTimeOut->stop();
    QDialog::hideEvent(e);
}

void TfrmBekreftUnderskrift::tiSekundTimer()
{
    if (!isVisible())
        return;
    int pos = pBar->value() + 1;
    if (pos > pBar->maximum())
        pos = 0;
    pBar->setValue(pos);
    lblTid->setText(QStringLiteral("%1 / %2").arg(pos).arg(pBar->maximum()));
    if (readAnswerCode && readAnswerCode() == 1) {
        if (terminalDeclined)
            terminalDeclined();
        btnNej->click();
    }
}

void TfrmBekreftUnderskrift::tiTimeOutTimer()
{
    if (isVisible() && (!timeOutApplies || timeOutApplies()))
        defaultButton()->click();
}

void TfrmBekreftUnderskrift::bringToFront()
{
    raise();
    activateWindow();
}
