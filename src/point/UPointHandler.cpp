#include "UPointHandler.h"
#include "focushighlight.h"
#include "pointlog.h"
#include "salesui.h"
#include "ufrmBonDirekte.h"
#include "ufrmInfo.h"
#include "ufrmVent.h"
#include "waitloop.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kPoint = QStringLiteral("POINT");
const QString kLocked = QStringLiteral("Terminalen er låst. Udfør funktionen \"Lås Terminal op (INGEN KVITTERING)\".");
constexpr int kPollMs = 100; // longest gap between reads of KOMM2.P; its change wakes a wait at once
constexpr int kDefaultVenteTid = 45;
}

using C = PointAdminCommand::Counter;
using S = PointAdminCommand::Success;

const PointAdminCommand &PointAdminCommand::TerminalRapport()
{
    static const PointAdminCommand c{"TRap.p", "TRap.Res", "Terminal Rapport (1)", C::Continues, 250, S::ShowResultTaken, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::DllVersion()
{
    static const PointAdminCommand c{"DLLv.p", "DLLv.Res", "nuv. beholdning (1)", C::StartsAtOne, 250, S::ShowResultTaken, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::NuvBeholdning()
{
    static const PointAdminCommand c{"NuLog.p", "NuLog.Res", "nuv. beholdning (1)", C::StartsAtOne, 250, S::ShowResult, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::SidsteBon()
{
    static const PointAdminCommand c{"LastBon.p", "LastBon.Res", "Forrige log (1)", C::Continues, 300, S::ReceiptFetch, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::LaasOp()
{
    static const PointAdminCommand c{"LaasOp.p", "LaasOp.Res", "Forrige log (1)", C::Continues, 300, S::ReceiptFetch, {}};
    return c;
}
const PointAdminCommand &PointAdminCommand::UrPBS()
{
    static const PointAdminCommand c{"UrPBS.p", {}, "Sæt ur via PBS (1)", C::None, 250, S::Nothing,
                                     QStringLiteral("Afventer terminal. Kan godt tage lidt tid....")};
    return c;
}
const PointAdminCommand &PointAdminCommand::UrPoint()
{
    static const PointAdminCommand c{"UrPoint.p", {}, "Sæt ur via Point (1)", C::None, 250, S::Nothing,
                                     QStringLiteral("Afventer terminal. Kan godt tage lidt tid...")};
    return c;
}

QString PointFolderSetting(AppContext &ctx)
{
    // The driver's folder on this machine; a demo runs it inside the configuration folder.
    QString def = ctx.ConfigFolder;
    if (!def.isEmpty() && !def.endsWith(QLatin1Char('/')))
        def += QLatin1Char('/');
    def += QStringLiteral("Point2/");
    QString m = ctx.KolvaniOffLineIni.readString(kPoint, QStringLiteral("Mappe"), def).trimmed();
    if (m.isEmpty())
        m = def;
    else if (QDir::isRelativePath(m) && !ctx.ConfigFolder.isEmpty())
        m = QDir(ctx.ConfigFolder).filePath(m); // like the other paths of the configuration
    if (!m.endsWith(QLatin1Char('/')))
        m += QLatin1Char('/');
    return m;
}

int PointVenteTidSetting(AppContext &ctx)
{
    const int v = ctx.KolvaniOffLineIni.readInteger(kPoint, QStringLiteral("VenteTid"), kDefaultVenteTid);
    return v > 0 && v <= 3600 ? v : kDefaultVenteTid;
}

int PointStilleGraenseSetting(AppContext &ctx)
{
    const int v = ctx.KolvaniOffLineIni.readInteger(kPoint, QStringLiteral("Driver stille sek"), 180);
    return v > 0 && v <= 3600 ? v : 180;
}

PointPending TfrmPointHandler2::pendingPayment()
{
    if (!m_files.isOpen())
        return {};
    PointPending live = PointEngine::Pending(m_files);
    if (!live.locked) {
        m_pending.reset();
        return live;
    }
    return m_pending && m_pending->bonNr == live.bonNr ? *m_pending : live;
}

void TfrmPointHandler2::notePending()
{
    if (!m_files.isOpen())
        return;
    const PointPending p = PointEngine::Pending(m_files);
    if (p.locked && !m_pending)
        m_pending = p;
}

void TfrmPointHandler2::BetalingBogfoert()
{
    m_pending.reset();
    if (m_files.isOpen())
        WriteKommPFil("0", 1, Komm::PaymentFlag);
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
    connect(btnAfbryd, &QPushButton::clicked, this, [this] { m_cancel = true; });
    connect(btnUdskriv, &QPushButton::clicked, this, &TfrmPointHandler2::btnUdskrivClick);
    connect(btnNulstil, &QPushButton::clicked, mmobon, &QPlainTextEdit::clear);
    connect(btnClose, &QPushButton::clicked, this, &TfrmPointHandler2::reject);
    cbFunktion->installEventFilter(this);
    for (QPushButton *b : {btnTermRapport, btnLastBon, btnFunktion, btnAfbryd, btnUdskriv, btnNulstil, btnClose})
        b->setAutoDefault(true);
    FocusHighlighter::install(this);
    VenteTid = PointVenteTidSetting(m_ctx);
}

TfrmPointHandler2::~TfrmPointHandler2()
{
    m_files.close();
}

void TfrmPointHandler2::message(const QString &text)
{
    salesui::VisBesked(isVisible() ? static_cast<QWidget *>(this) : parentWidget(), text);
}

void TfrmPointHandler2::ShowWait(const QString &text)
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

void TfrmPointHandler2::HideWait()
{
    if (m_ctx.frmVent)
        m_ctx.frmVent->hide();
    if (m_ownVent)
        m_ownVent->hide();
}

void TfrmPointHandler2::SetFolders()
{
    Mappe = PointFolderSetting(m_ctx);
    LogMappe = Mappe + QStringLiteral("LOg/");
    LogBonMappe = LogMappe + QStringLiteral("Offline bonner/");
    m_files.setFolder(Mappe);
    VenteTid = PointVenteTidSetting(m_ctx);
}

bool TfrmPointHandler2::PointAabenFUnc()
{
    ShowWait(QStringLiteral("Kontrollere forbindelse til Terminal. Vent..."));
    SetFolders();
    KommMangler = false;
    DriverSlukket = false; // a driver found off before says nothing about this check
    bool result = false;
    if (!m_files.kommExists() || !m_files.open()) {
        KommMangler = true;
    } else {
        ViaFellesFil = true;
        if (LaesKommPFil(Komm::DriverState, 1) == "0") {
            DriverSlukket = true;
        } else {
            DriverSlukket = false;
            result = LaesKommPFil(Komm::TerminalState, 1) == "1";
        }
    }
    HideWait();
    return result;
}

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

bool TfrmPointHandler2::sendAndWaitPresent(const QByteArray &command, int pauseMs, const QElapsedTimer &started,
                                           const QString &timeOutText, int *answer)
{
    if (!m_channel.sendCommand(command)) {
        HideWait();
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (") + QString::fromLatin1(command)
                + QStringLiteral(") "));
        return false;
    }
    // The pause before the first look ends early when the driver writes.
    pumpFor(pauseMs, m_files.watch());
    PointWait w;
    w.pollMs = kPollMs;
    w.timeoutMs = qMax<qint64>(0, timeoutMs() - started.elapsed());
    *answer = Answer::None;
    // Only a number is an answer: anything else in the field keeps the wait going, within its bound.
    if (m_channel.waitDecoded(w, answer) != PointWaitEnd::Answered) {
        HideWait();
        message(timeOutText);
        return false;
    }
    LastAnswer = *answer;
    return true;
}

bool TfrmPointHandler2::Init()
{
    ShowWait(QStringLiteral("Klargør Terminal. Vent..."));
    if (PointAaben) {
        HideWait();
        message(QStringLiteral("Point terminal allerede åbnet!"));
        return true;
    }
    QElapsedTimer started;
    started.start();
    int answer = Answer::None;
    if (!sendAndWaitPresent("Init.p", 500, started, QStringLiteral("Time out ved åbning af Point Terminal !"), &answer))
        return false;
    pumpFor(600);
    HideWait();
    if (answer != 0)
        VisFejlForklaring(); // the driver refused: the clerk is told why
    return answer == 0;
}

bool TfrmPointHandler2::OpenConnection()
{
    ShowWait(QStringLiteral("Åbner Terminal. Vent..."));
    QElapsedTimer started;
    started.start();
    int answer = Answer::None;
    if (!sendAndWaitPresent("Open.p", 1000, started, QStringLiteral("Åbning af Point terminal fik Time Out !"), &answer))
        return false;
    if (started.elapsed() < 600) // the 600 ms pause runs from before the poll
        pumpFor(int(600 - started.elapsed()));
    HideWait();
    if (answer != 0)
        VisFejlForklaring();
    return answer == 0;
}

bool TfrmPointHandler2::CloseConnection()
{
    ShowWait(QStringLiteral("Lukker Terminal. Vent..."));
    if (LaesKommPFil(Komm::TerminalState, 1) == "0") {
        HideWait();
        return true;
    }
    if (!m_channel.sendCommand("Close.p")) {
        HideWait();
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (Close.p) "));
        return false;
    }
    PointWait w;
    w.pollMs = kPollMs;
    w.timeoutMs = timeoutMs();
    int answer = Answer::None;
    const PointWaitEnd end = m_channel.waitPresent(w, &answer);
    HideWait();
    if (end != PointWaitEnd::Answered)
        return false;
    LastAnswer = answer;
    if (answer != 0) {
        // The driver refused: the terminal is still open, and the clerk is told why.
        VisFejlForklaring();
        return false;
    }
    return true;
}

void TfrmPointHandler2::OpenTerminal(QWidget *)
{
    if (PointAaben) {
        message(QStringLiteral("Point terminal allerede åbnet"));
        return;
    }
    PointAaben = PointAabenFUnc();
    if (PointAaben)
        return;
    if (DriverSlukket) {
        message(QStringLiteral("Driveren er ikke startet op!"));
        return;
    }
    if (KommMangler) {
        message(QStringLiteral("Point driverens fil KOMM2.P findes ikke i mappen ") + Mappe
                + QStringLiteral(" . Point terminalen kan ikke åbnes."));
        return;
    }
    notePending(); // Init clears the answer a payment left
    if (Init())
        PointAaben = OpenConnection();
}

void TfrmPointHandler2::CloseTerminal(QWidget *)
{
    if (!PointAaben) {
        message(QStringLiteral("Point terminal allerede Lukket"));
        return;
    }
    if (CloseConnection())
        PointAaben = false;
}

void TfrmPointHandler2::ShowHandling(QWidget *)
{
    if (!PointAaben) {
        message(QStringLiteral("Point terminal er lukket"));
        return;
    }
    exec();
}

bool TfrmPointHandler2::LaesResultatFil(const QString &path)
{
    QStringList lines;
    if (!PointLog::readResultFile(path, &lines))
        return false;
    for (const QString &l : lines)
        mmobon->appendPlainText(l);
    return true;
}

bool TfrmPointHandler2::UdfoerKommando(const PointAdminCommand &cmd)
{
    const bool clock = cmd.resultFile.isEmpty();
    bool success = false;
    LastAnswered = false;
    const bool prepared = m_channel.clearAnswer() && (clock || EraseSingleFile(cmd.resultFile));
    if (!prepared) {
        message(QStringLiteral("Kunne ikke aflevere markeringsfil til terminalen (") + cmd.tag + QStringLiteral(") "));
    } else {
        WriteKommPFil(cmd.command, Komm::CommandLen, Komm::Command, ' ');
        m_cancel = false;
        if (cmd.counter == C::StartsAtOne)
            WaitCounter = 1;
        auto waitText = [&] {
            return clock ? cmd.waitText
                         : QStringLiteral("Afventer terminal. Kan godt tage lidt tid. (%1)").arg(WaitCounter);
        };
        ShowWait(waitText());
        PointWait w;
        w.pollMs = kPollMs;
        w.timeoutMs = timeoutMs();
        w.cancel = &m_cancel;
        w.keepAlive = !clock;
        w.onKeepAlive = [&] {
            ++WaitCounter;
            ShowWait(waitText());
        };
        LastAnswer = Answer::None;
        const PointWaitEnd end = m_channel.waitDecoded(w, &LastAnswer);
        LastAnswered = end == PointWaitEnd::Answered;
        pumpFor(cmd.pauseMs);
        HideWait();
        const bool laasOp = cmd.command == "LaasOp.p";
        if (end == PointWaitEnd::Cancelled) {
            ShowWait(QStringLiteral("Rutinen er afbrudt. Vent venligst..."));
            pumpFor(600);
            HideWait();
        } else if (end == PointWaitEnd::TimedOut || !(LastAnswer == 0 || (laasOp && LastAnswer == 1))) {
            VisFejlForklaring();
        } else {
            success = true;
            switch (cmd.success) {
            case S::ShowResultTaken:
                WriteKommPFil("1", 1, Komm::ResultTaken);
                showResult(cmd.resultFile);
                break;
            case S::ShowResult: showResult(cmd.resultFile); break;
            case S::ReceiptFetch: receiptFetch(cmd); break;
            case S::Nothing: break;
            }
        }
        if (cmd.command == "TRap.p" || cmd.command == "LastBon.p" || laasOp) {
            WriteKommPFil("0", 1, Komm::ReceiptReady);
            WriteKommPFil("0", 1, Komm::KeepAlive);
        }
    }
    m_channel.clearAnswer();
    if (!clock)
        EraseSingleFile(cmd.resultFile);
    return success;
}

void TfrmPointHandler2::showResult(const QString &file)
{
    if (!LaesResultatFil(Mappe + file))
        message(QStringLiteral("Kunne ikke læse resultatfilen ") + Mappe + file);
    btnUdskriv->show();
    btnUdskriv->setEnabled(true);
}

void TfrmPointHandler2::deleteCleanupSetC()
{
    for (const QString &f : {ResultatFilNavn, QStringLiteral("Sale.Res2"), QStringLiteral("Sale.Ok"),
                             QStringLiteral("Sale.Error"), QStringLiteral("Display1.Res"), QStringLiteral("Display2.Res"),
                             QStringLiteral("epsSale.IK"), QStringLiteral("Sale.CSletAlt"), QStringLiteral("Sale.ESletAlt"),
                             QStringLiteral("Sale.OnGoing")})
        EraseSingleFile(f);
}

void TfrmPointHandler2::receiptFetch(const PointAdminCommand &cmd)
{
    if (!m_files.exists(cmd.resultFile)) {
        message(QStringLiteral("Der er ingen bonner til stede i terminalen !"));
        deleteCleanupSetC();
        return;
    }
    WriteKommPFil("1", 1, Komm::ResultTaken);
    if (!LaesResultatFil(Mappe + cmd.resultFile))
        message(QStringLiteral("Kunne ikke læse resultatfilen ") + Mappe + cmd.resultFile);
    btnUdskriv->show();
    btnUdskriv->setEnabled(true);
    if (m_files.exists(QStringLiteral("Sale.OnGoing"))) {
        deleteCleanupSetC();
        btnUdskriv->click();
    }
}

void TfrmPointHandler2::VisFejlForklaring()
{
    TfrmInfo info(isVisible() ? static_cast<QWidget *>(this) : parentWidget());
    info.setWindowTitle(QStringLiteral("POINT TERMINAL"));
    info.pnlOverskrift->setText(QStringLiteral("Problemer med lukning af Point Terminal"));
    info.btnFortryd->hide();
    info.Memo1->setPlainText(PointLog::explanationLines(LastAnswer, LaesKommPFil(Komm::Extended, Komm::ExtendedLen)).join('\n'));
    info.exec();
}

void TfrmPointHandler2::SkrivDKLog(qint64 bonNr, const QStringList &lines)
{
    const PointLogOutcome r = PointLog::writeDKLog(LogMappe, bonNr, lines);
    if (r.folderFailed)
        message(QStringLiteral("Kunne ikke lave mappen til log filer (") + LogMappe + QStringLiteral(") "));
    if (r.writeFailed)
        message(QStringLiteral("Kunne ikke skrive til DK Log fil "));
}

void TfrmPointHandler2::SkrivPointBonFil(qint64 bonNr, const QStringList &lines)
{
    const PointLogOutcome r = PointLog::writeBonFile(LogBonMappe, bonNr, lines);
    if (r.folderFailed)
        message(QStringLiteral("Kunne ikke lave mappen til bon log filer (") + LogBonMappe + QStringLiteral(") "));
    if (r.writeFailed)
        message(QStringLiteral("Kunne ikke skrive til Point Bon fil."));
}

void TfrmPointHandler2::btnUdskrivClick()
{
    if (!mmobon->toPlainText().isEmpty() && m_printout)
        m_printout->SkrivPointLog2(mmobon->toPlainText() + QLatin1Char('\n')); // an empty last line is printed too
    WriteKommPFil("1", 1, Komm::ResultTaken);
}

// The administration window

void TfrmPointHandler2::setDisplay(const QStringList &lines)
{
    QLabel *labels[] = {lblDisp1, lblDisp2, lblDisp3, lblDisp4};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(lines.value(i));
    QPalette p = lblDisp4->palette();
    p.setColor(QPalette::WindowText, lines.value(3) == QLatin1String("KVITTERING UDSKRIVES")
                                         ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    lblDisp4->setPalette(p);
}

void TfrmPointHandler2::refreshDisplay()
{
    tiDisplay->stop();
    setDisplay(m_files.displayLines());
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
    mmobon->clear();
    tiDisplay->start();
    btnAfbryd->hide();
    btnAfbryd->setEnabled(false);
    btnUdskriv->hide();
    btnUdskriv->setEnabled(false);
}

QString TfrmPointHandler2::lockedResultFile()
{
    // After a restart the name held in memory is gone; the driver's offset 453 still has it.
    const QString n = m_files.resultNumber();
    return n.isEmpty() ? ResultatFilNavn : QStringLiteral("Sale.") + n;
}

bool TfrmPointHandler2::appendAndPrint(const QString &file)
{
    // Each file the driver left is printed once, across a restart and this window alike.
    const QFileInfo fi(Mappe + file);
    const QString key = file + QLatin1Char('|') + QString::number(fi.size()) + QLatin1Char('|')
                        + QString::number(fi.lastModified().toMSecsSinceEpoch());
    if (m_printedFiles.contains(key))
        return true;
    mmobon->clear();
    if (!LaesResultatFil(Mappe + file)) {
        message(QStringLiteral("Kunne ikke læse resultatfilen ") + Mappe + file);
        return false;
    }
    btnUdskriv->setEnabled(true);
    btnUdskriv->show();
    btnUdskriv->click();
    m_printedFiles.insert(key);
    return true;
}

void TfrmPointHandler2::checkLocked()
{
    const bool locked = LaesKommPFil(Komm::PaymentFlag, 1) == "1";
    if (PointAaben && locked) {
        message(kLocked);
        cbFunktion->setCurrentIndex(3);
    }
    if (!locked)
        return;
    const QString sale = lockedResultFile();
    const bool haveSale = m_files.exists(sale);
    const bool haveRes2 = m_files.exists(QStringLiteral("Sale.Res2"));
    if (haveSale || haveRes2) {
        bool ok = true;
        if (haveRes2)
            ok = appendAndPrint(QStringLiteral("Sale.Res2"));
        if (haveSale)
            ok = appendAndPrint(sale) && ok;
        // An unreadable file keeps the terminal marked locked, so nothing the driver left is lost.
        if (ok)
            WriteKommPFil("0", 1, Komm::PaymentFlag);
    } else if (cbFunktion->currentIndex() != 3) {
        message(kLocked);
    }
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
    case 3:
        // Only an unlock the driver carried out clears the mark.
        if (PointAaben && runFunction(PointAdminCommand::LaasOp()))
            BetalingBogfoert();
        break;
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
        mmobon->clear();
    }
    // The clock functions explain a driver's refusal once more after the exchange, as the
    // driver's own tools do; a time-out is explained once.
    const bool ok = UdfoerKommando(cmd);
    if (!ok && clock && LastAnswered)
        VisFejlForklaring();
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
