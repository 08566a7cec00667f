#include "UPointHandler.h"
#include "focushighlight.h"
#include "salesui.h"
#include "ufrmBonDirekte.h"
#include "ufrmInfo.h"
#include "ufrmVent.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kLocked = QStringLiteral("Terminalen er låst. Udfør funktionen \"Lås Terminal op (INGEN KVITTERING)\".");
}

TfrmPointHandler2::TfrmPointHandler2(AppContext &ctx, TfrmBonDirekte *printout, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_printout(printout)
{
    setObjectName(QStringLiteral("frmPointHandler2"));
    setWindowTitle(QStringLiteral("Point terminal håndtering"));
    setModal(true);

    grpDisplay = new QGroupBox(QStringLiteral("Display"), this);
    grpDisplay->setObjectName(QStringLiteral("grpDisplay"));
    makeDisplayLines(grpDisplay, {&lblDisp1, &lblDisp2, &lblDisp3, &lblDisp4}, 0);

    mmobon = new QPlainTextEdit(this);
    mmobon->setObjectName(QStringLiteral("mmobon"));
    mmobon->setReadOnly(true);
    QFont mf(QStringLiteral("Courier New"));
    mf.setStyleHint(QFont::Monospace);
    mf.setBold(true);
    mmobon->setFont(mf);

    auto *grpFunk = new QGroupBox(QStringLiteral("Terminal funktioner"), this);
    grpFunk->setObjectName(QStringLiteral("grpFunktioner"));
    auto mk = [this](QPushButton *&b, const char *name, const QString &text, QWidget *owner) {
        b = new QPushButton(text, owner);
        b->setObjectName(QLatin1String(name));
    };
    mk(btnTermRapport, "btnTermRapport", QStringLiteral("Terminal rapport [&T]"), grpFunk);
    mk(btnLastBon, "btnLastBon", QStringLiteral("Hent sidste bon\n(ekspedition) [&S]"), grpFunk);
    auto *lblVaelg = new QLabel(QStringLiteral("Vælg funktion"), grpFunk);
    cbFunktion = new QComboBox(grpFunk);
    cbFunktion->setObjectName(QStringLiteral("cbFunktion"));
    const QString na = QStringLiteral("Ikke tilgængelig");
    cbFunktion->addItems({na, na, QStringLiteral("Hent nuv. beholdning"), QStringLiteral("Lås Terminal op (INGEN KVITTERING)"),
                          QStringLiteral("Sæt ur efter PBS"), QStringLiteral("Sæt ur efter Point"), na, na, na, na, na, na,
                          QStringLiteral("DLL Version")});
    lblVaelg->setBuddy(cbFunktion);
    mk(btnFunktion, "btnFunktion", QStringLiteral("Udfør funktion"), grpFunk);
    auto *fl = new QVBoxLayout(grpFunk);
    fl->addWidget(btnTermRapport);
    fl->addWidget(btnLastBon);
    fl->addSpacing(8);
    fl->addWidget(lblVaelg);
    fl->addWidget(cbFunktion);
    fl->addWidget(btnFunktion);
    fl->addStretch();

    mk(btnAfbryd, "btnAfbryd", QStringLiteral("&Afbryd"), this);
    mk(btnUdskriv, "btnUdskriv", QStringLiteral("&Udskriv"), this);
    mk(btnNulstil, "btnNulstil", QStringLiteral("&Nulstil"), this);
    mk(btnClose, "btnClose", QStringLiteral("&Luk"), this);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(grpDisplay);
    left->addWidget(mmobon, 1);
    top->addLayout(left, 1);
    top->addWidget(grpFunk);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnAfbryd);
    bottom->addWidget(btnUdskriv);
    bottom->addWidget(btnNulstil);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);
    resize(720, 520);

    tiDisplay = new QTimer(this);
    tiDisplay->setObjectName(QStringLiteral("tiDisplay"));
    tiDisplay->setInterval(250);
    connect(tiDisplay, &QTimer::timeout, this, &TfrmPointHandler2::refreshDisplay);

    connect(btnTermRapport, &QPushButton::clicked, this, [this] { runFunction(PointAdminCommand::TerminalRapport()); });
    connect(btnLastBon, &QPushButton::clicked, this, [this] { runFunction(PointAdminCommand::SidsteBon()); });
    connect(btnFunktion, &QPushButton::clicked, this, &TfrmPointHandler2::btnFunktionClick);
    connect(btnAfbryd, &QPushButton::clicked, this, [this] { m_term.cancel = true; });
    connect(btnUdskriv, &QPushButton::clicked, this, &TfrmPointHandler2::btnUdskrivClick);
    connect(btnNulstil, &QPushButton::clicked, this, [this] { m_term.clearLog(); });
    connect(btnClose, &QPushButton::clicked, this, &TfrmPointHandler2::reject);
    cbFunktion->installEventFilter(this);
    for (QPushButton *b : {btnTermRapport, btnLastBon, btnFunktion, btnAfbryd, btnUdskriv, btnNulstil, btnClose})
        b->setAutoDefault(true);
    FocusHighlighter::install(this);
    m_term.view = this;
    m_term.settings = [this] { return PointTerminal::ReadSettings(m_ctx); };
    m_term.printLog = [this](const QString &text) {
        if (m_printout)
            m_printout->SkrivPointLog2(text);
    };
    VenteTid = PointVenteTidSetting(m_ctx);
}

TfrmPointHandler2::~TfrmPointHandler2() = default;

// ---------------------------------------------------------------- what the terminal shows

void TfrmPointHandler2::message(const QString &text)
{
    salesui::VisBesked(isVisible() ? static_cast<QWidget *>(this) : parentWidget(), text);
}

void TfrmPointHandler2::showWait(const QString &text)
{
    TfrmVent *v = m_ctx.frmVent;
    if (!v) {
        if (!m_ownVent)
            m_ownVent = new TfrmVent(this);
        v = m_ownVent;
    }
    v->TekstTilVisning = text;
    v->show();
    v->OPdater();
}

void TfrmPointHandler2::hideWait()
{
    if (m_ctx.frmVent)
        m_ctx.frmVent->hide();
    if (m_ownVent)
        m_ownVent->hide();
}

void TfrmPointHandler2::explain(const QStringList &lines)
{
    TfrmInfo info(isVisible() ? static_cast<QWidget *>(this) : parentWidget());
    info.setWindowTitle(QStringLiteral("POINT TERMINAL"));
    info.pnlOverskrift->setText(QStringLiteral("Problemer med lukning af Point Terminal"));
    info.btnFortryd->hide();
    info.Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    info.exec();
}

void TfrmPointHandler2::logChanged()
{
    const QStringList &l = m_term.log();
    if (l.isEmpty())
        mmobon->clear();
    else
        mmobon->setPlainText(l.join(QLatin1Char('\n')));
}

void TfrmPointHandler2::printable()
{
    btnUdskriv->show();
    btnUdskriv->setEnabled(true);
}

void TfrmPointHandler2::OpenTerminal(QWidget *) { m_term.OpenTerminal(); }

void TfrmPointHandler2::CloseTerminal(QWidget *) { m_term.CloseTerminal(); }

QVBoxLayout *TfrmPointHandler2::makeDisplayLines(QGroupBox *box, std::array<QLabel **, 4> labels, int largerBy)
{
    auto *dl = new QVBoxLayout(box);
    for (int i = 0; i < 4; ++i) {
        *labels[i] = new QLabel(box);
        (*labels[i])->setObjectName(QStringLiteral("lblDisp%1").arg(i + 1));
        (*labels[i])->setAlignment(Qt::AlignCenter);
        QFont f = (*labels[i])->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + largerBy);
        (*labels[i])->setFont(f);
        dl->addWidget(*labels[i]);
    }
    return dl;
}

void TfrmPointHandler2::ShowHandling(QWidget *)
{
    if (!PointAaben) {
        message(QStringLiteral("Point terminal er lukket"));
        return;
    }
    exec();
}

// The administration window

void TfrmPointHandler2::showDisplay(std::array<QLabel *, 4> labels, const QStringList &lines, const QColor &normal)
{
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(lines.value(i));
    QPalette p = labels[3]->palette();
    p.setColor(QPalette::WindowText, lines.value(3) == QLatin1String("KVITTERING UDSKRIVES") ? QColor(Qt::red) : normal);
    labels[3]->setPalette(p);
}

void TfrmPointHandler2::setDisplay(const QStringList &lines)
{
    showDisplay({lblDisp1, lblDisp2, lblDisp3, lblDisp4}, lines, palette().color(QPalette::WindowText));
}

void TfrmPointHandler2::refreshDisplay()
{
    tiDisplay->stop();
    setDisplay(m_term.files().displayLines());
    if (isVisible())
        tiDisplay->start();
}

void TfrmPointHandler2::enableButtons()
{
    for (QPushButton *b : {btnTermRapport, btnLastBon, btnNulstil, btnClose, btnUdskriv})
        b->setEnabled(PointAaben);
    btnClose->setEnabled(true);
    cbFunktion->setEnabled(true);
    btnFunktion->setEnabled(true);
}

void TfrmPointHandler2::prepareWindow()
{
    cbFunktion->setCurrentIndex(4);
    setDisplay({PointAaben ? QStringLiteral("TERMINALEN ER KLAR") : QStringLiteral("LUKKET"), {}, {}, {}});
    EraseSingleFile(QStringLiteral("Display1.Res"));
    EraseSingleFile(QStringLiteral("Display2.Res"));
    enableButtons();
    m_term.clearLog();
    tiDisplay->start();
    btnAfbryd->hide();
    btnAfbryd->setEnabled(false);
    btnUdskriv->hide();
    btnUdskriv->setEnabled(false);
}

void TfrmPointHandler2::checkLocked()
{
    const bool locked = m_term.locked();
    if (PointAaben && locked) {
        message(kLocked);
        cbFunktion->setCurrentIndex(3);
    }
    if (locked && !m_term.printLeftFiles() && cbFunktion->currentIndex() != 3)
        message(kLocked);
}

void TfrmPointHandler2::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_busy) {
        prepareWindow();
        btnTermRapport->setFocus();
        QTimer::singleShot(0, this, [this] { checkLocked(); });
    }
}

void TfrmPointHandler2::hideEvent(QHideEvent *e)
{
    tiDisplay->stop();
    QDialog::hideEvent(e);
}

void TfrmPointHandler2::reject()
{
    if (m_busy)
        return; // a command is running: "&Afbryd" ends it
    QDialog::reject();
}

bool TfrmPointHandler2::eventFilter(QObject *o, QEvent *e)
{
    if (o == cbFunktion && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && btnFunktion->isEnabled()) {
            btnFunktion->click();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmPointHandler2::btnFunktionClick()
{
    const int i = cbFunktion->currentIndex();
    if (i < 0) {
        message(QStringLiteral("Funktion ikke implementeret"));
        return;
    }
    switch (i) {
    case 2: if (PointAaben) runFunction(PointAdminCommand::NuvBeholdning()); break;
    case 3: if (PointAaben) runFunction(PointAdminCommand::LaasOp()); break;
    case 4: if (PointAaben) runFunction(PointAdminCommand::UrPBS()); break;
    case 5: if (PointAaben) runFunction(PointAdminCommand::UrPoint()); break;
    case 12: runFunction(PointAdminCommand::DllVersion()); break;
    default: break;
    }
}

void TfrmPointHandler2::closeWhenIdle()
{
    if (!isVisible())
        return;
    if (m_busy)
        m_closeWhenIdle = true;
    else
        done(0);
}

bool TfrmPointHandler2::runFunction(const PointAdminCommand &cmd)
{
    const bool clock = cmd.resultFile.isEmpty();
    m_busy = true;
    for (QPushButton *b : {btnTermRapport, btnLastBon, btnFunktion, btnNulstil, btnClose, btnUdskriv})
        b->setEnabled(false);
    cbFunktion->setEnabled(false);
    if (!clock) {
        btnAfbryd->show();
        btnAfbryd->setEnabled(true);
        btnAfbryd->setFocus();
        m_term.clearLog();
    }
    const bool ok = m_term.runFunction(cmd);
    m_busy = false;
    enableButtons();
    btnAfbryd->hide();
    btnAfbryd->setEnabled(false);
    lblDisp1->setText(PointAaben ? QStringLiteral("TERMINALEN ER KLAR") : QStringLiteral("LUKKET"));
    lblDisp2->clear();
    (btnUdskriv->isVisible() && btnUdskriv->isEnabled() ? btnUdskriv : btnTermRapport)->setFocus();
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        done(0);
    }
    return ok;
}
