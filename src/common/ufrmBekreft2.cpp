#include "ufrmBekreft2.h"
#include "ufrmShared.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::function<bool()> TfrmBekreft2::cardPaymentDialogShowing;

TfrmBekreft2::TfrmBekreft2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBekreft2"));
    setWindowTitle(QStringLiteral("Bekræft"));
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
    btnJA = new QPushButton(QStringLiteral("&Ja"), this);
    btnJA->setObjectName(QStringLiteral("btnJA"));
    btnNej = new QPushButton(QStringLiteral("&Nej"), this);
    btnNej->setObjectName(QStringLiteral("btnNej"));
    tiTImeOut = new QTimer(this);
    tiTImeOut->setObjectName(QStringLiteral("tiTImeOut"));
    tiFront = new QTimer(this);
    tiFront->setObjectName(QStringLiteral("tiFront"));
    tiFront->setInterval(500);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnJA);
    buttons->addWidget(btnNej);
    buttons->addStretch();
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pnlBekreft, 1);
    lay->addLayout(buttons);
    setFixedSize(460, 200);

    connect(btnJA, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnNej, &QPushButton::clicked, this, [this] { done(2); });
    connect(tiTImeOut, &QTimer::timeout, this, &TfrmBekreft2::tiTImeOutTimer);
    connect(tiFront, &QTimer::timeout, this, &TfrmBekreft2::bringToFront);
}

void TfrmBekreft2::setQuestionColour(const QColor &c)
{
    QPalette p = pnlBekreft->palette();
    p.setColor(QPalette::WindowText, c);
    pnlBekreft->setPalette(p);
}

void TfrmBekreft2::reject() { done(2); }

void TfrmBekreft2::keyPressEvent(QKeyEvent *e)
{
    // The question has no cancel button: Escape answers nothing.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmBekreft2::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    QPushButton *def = defaultButton();
    (BtnJaNej ? btnJA : btnNej)->setDefault(false);
    def->setDefault(true);
    def->setFocus(Qt::OtherFocusReason);
    if (TimeOut != 0) {
        tiTImeOut->setInterval(TimeOut);
        tiTImeOut->start();
        tiFront->start();
    } else {
        tiTImeOut->stop();
    }
    bringToFront();
}

void TfrmBekreft2::hideEvent(QHideEvent *e)
{
    tiFront->stop();
    // A time-out left over from this question must not answer the next one.
    tiTImeOut->stop();
    QDialog::hideEvent(e);
}

void TfrmBekreft2::tiTImeOutTimer()
{
    tiTImeOut->stop();
    if (isVisible() && timeOutAnswers())
        defaultButton()->click();
}

bool TfrmBekreft2::timeOutAnswers() const { return cardPaymentDialogShowing && cardPaymentDialogShowing(); }

void TfrmBekreft2::bringToFront()
{
    raise();
    activateWindow();
}
