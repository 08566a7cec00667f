// The real program, driven as a clerk would, up to one point of a sale where the test kills
// it (SIGKILL): kolvani_kill_driver <config folder> <point>. Prints "bon <n>" once the
// receipt has its lines and "AT <point>" when it stands there; then it waits to be killed.
// Points: foer-betaling (two lines rung up), betalingsdialog (payment dialog open),
// byttepengedialog (paid 100 on 75, change dialog open), efter-udskrift (receipt printed and
// drawer opened, before the registration), kortbetaling (the Point terminal opened, the card
// payment of 75,00 sent to the driver and waiting for its answer), kortgodkendt (the same
// payment approved by the terminal, the dialog about to close: the card line not yet booked),
// aabner (F5 pressed, the opening waiting on the driver; the test stops it with SIGTERM),
// vim-kortbetaling (the VIM terminal opened and its payment window showing; it sends the payment
// of 75,00 itself). With the control unit configured: foer-cleancash (paid, before the unit is
// called), under-cleancash (the unit has registered the receipt, its answer not yet back: the
// scenario holds it), efter-cleancash (the control code logged, nothing printed), under-udskrift
// (the receipt's job about to reach the printer).
#include "application.h"
#include "termination.h"
#include "printerstate.h"
#include "program.h"
#include "rawprinter.h"
#include "ufrmMain.h"
#include "ufrmSalg.h"
#include "ufrmBonDirekte.h"

#include "numberedit.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
QString g_point;
int g_step = 0;

void at(const char *point)
{
    std::printf("AT %s\n", point);
    std::fflush(stdout);
}

// Passes every job on; after the drawer kick of the kill point it stops for good.
class StopAfterDrawer : public PrintBackend {
public:
    explicit StopAfterDrawer(std::shared_ptr<PrintBackend> inner) : m_inner(std::move(inner)) {}
    QStringList printers() override { return m_inner->printers(); }
    QString defaultPrinter() override { return m_inner->defaultPrinter(); }
    void checkPrinter(const QString &p) override { m_inner->checkPrinter(p); }
    void submit(const QString &p, const QString &title, const QByteArray &bytes) override
    {
        if (g_point == "under-udskrift" && title.startsWith(QStringLiteral("Kolvani. Bonnr"))) {
            at("under-udskrift");
            for (;;)
                pause();
        }
        m_inner->submit(p, title, bytes);
        if (g_point == "efter-udskrift" && title.contains(QStringLiteral("pengeskuffe"))) {
            at("efter-udskrift");
            for (;;)
                pause();
        }
    }
private:
    std::shared_ptr<PrintBackend> m_inner;
};

void line(TsfrmSalg *s, const QString &nr, const QString &tekst, const QString &pris)
{
    QTest::keyClicks(s->edtVarenr, nr);
    QTest::keyClick(s->edtVarenr, Qt::Key_Return);
    s->edVaretekst->selectAll();
    QTest::keyClicks(s->edVaretekst, tekst);
    QTest::keyClick(s->edVaretekst, Qt::Key_Return);
    s->edtStkPris->selectAll();
    QTest::keyClicks(s->edtStkPris, pris);
    QTest::keyClick(s->edtStkPris, Qt::Key_Return);
    QTest::keyClick(s->edtAntal, Qt::Key_Return);
}

// One step per call; the next call is scheduled first, because a step may open a modal
// window whose event loop runs the following steps.
void poll(KolvaniProgram *p)
{
    QTimer::singleShot(20, [p] { poll(p); });
    TsfrmMain &w = p->mainWindow();
    TsfrmSalg *s = p->saleScreen();
    QWidget *modal = QApplication::activeModalWidget();
    switch (g_step) {
    case 0:
        // The control unit's wait window took the activation while the unit opened.
        if (w.isVisible() && !modal && !w.isActiveWindow())
            w.activateWindow();
        if (w.isVisible() && !w.startupPending() && w.GrEksp->hasFocus() && !modal && g_point == "aabner") {
            // F5, and the test's stop signal arrives while the opening waits on the driver.
            g_step = 99;
            QTimer::singleShot(100, [] { at("aabner"); });
            w.btnAabenPoint->click();
            break;
        }
        if (w.isVisible() && !w.startupPending() && w.GrEksp->hasFocus() && !modal) {
            g_step = 1;
            if (g_point.startsWith("kort") || g_point == "vim-kortbetaling")
                w.btnAabenPoint->click(); // the driver reports the terminal open: no command
            QTest::keyClicks(w.GrEksp, QStringLiteral("1"));
            QTest::keyClick(w.GrEksp, Qt::Key_Return);
        }
        break;
    case 1:
        if (modal == s && s->edtVarenr->hasFocus()) {
            g_step = 2;
            line(s, QStringLiteral("100"), QStringLiteral("Vare en"), QStringLiteral("50,00"));
            line(s, QStringLiteral("200"), QStringLiteral("Vare to"), QStringLiteral("25,00"));
            std::printf("bon %s\n", qPrintable(s->lblbonnr->text()));
            std::fflush(stdout);
            if (g_point == "foer-betaling") {
                at("foer-betaling");
                g_step = 99;
            }
        }
        break;
    case 2:
        g_step = 3;
        QTest::keyClick(s->edtVarenr, Qt::Key_Return); // to the amount received
        if (g_point == "byttepengedialog") {
            s->edtModtaget->selectAll();
            QTest::keyClicks(s->edtModtaget, QStringLiteral("100,00"));
        }
        QTest::keyClick(s->edtModtaget, Qt::Key_Return); // the payment dialog
        break;
    case 3:
        if (modal && modal != s && modal->objectName() == "frmBetvej") {
            if (g_point == "betalingsdialog") {
                at("betalingsdialog");
                g_step = 99;
                break;
            }
            if (g_point.startsWith("kort") || g_point == "vim-kortbetaling") {
                g_step = 5;
                modal->findChild<QPushButton *>(QStringLiteral("btnTerminal"))->click();
                break;
            }
            g_step = 4;
            QTest::keyClick(modal, Qt::Key_1); // Kontant
        }
        break;
    case 4:
        if (modal && modal->objectName() == "frmBetvej" && g_point == "byttepengedialog") {
            at("byttepengedialog");
            g_step = 99;
        }
        break;
    case 5:
        if (modal && modal->objectName() == "frmVerifoneVIMIntegration") {
            at("vim-kortbetaling"); // the window sends the payment by itself; the test picks the moment
            g_step = 99;
        } else if (modal && modal->objectName() == "frmPointBet") {
            g_step = 6;
            modal->findChild<QPushButton *>(QStringLiteral("btnOverfor"))->click(); // the answer loop runs
        }
        break;
    case 6:
        if (g_point == "kortbetaling" && modal && modal->objectName() == "frmPointBet"
            && !modal->findChild<QPushButton *>(QStringLiteral("btnOverfor"))->isEnabled()) {
            at("kortbetaling");
            g_step = 99;
        }
        if (g_point == "kortgodkendt" && modal && modal->objectName() == "frmPointBet"
            && modal->findChild<QPushButton *>(QStringLiteral("btnOK"))->isEnabled()) {
            // Approved; the dialog's auto-close and the booking never come.
            at("kortgodkendt");
            for (;;)
                pause();
        }
        break;
    default:
        break;
    }
}
}

int main(int argc, char **argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
    blockTerminationSignals(); // SIGTERM as the program takes it
    KolvaniApplication app(argc, argv);
    installTerminationHandler();
    if (argc < 3) {
        std::fprintf(stderr, "usage: kolvani_kill_driver <folder> <point>\n");
        return 2;
    }
    g_point = QString::fromLocal8Bit(argv[2]);
    KolvaniProgram program({QString::fromLocal8Bit(argv[1])});
    if (program.quitRequested() || !program.context().StartupOK) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    PrinterState &ps = printerState(program.context());
    ps.backend = std::make_shared<StopAfterDrawer>(ps.backend);
    // The receipt's registration with the control unit, stopped before or after it.
    if (TfrmBonDirekte *bon = program.receiptPrintout(); bon && bon->RegisterControlUnit) {
        auto inner = bon->RegisterControlUnit;
        bon->RegisterControlUnit = [inner](int bonnr, int kind, Money total) {
            if (g_point == "foer-cleancash" || g_point == "under-cleancash")
                at(qPrintable(g_point));
            if (g_point == "foer-cleancash")
                for (;;)
                    pause();
            const QString code = inner(bonnr, kind, total);
            if (g_point == "efter-cleancash") {
                at("efter-cleancash");
                for (;;)
                    pause();
            }
            return code;
        };
    }
    program.show();
    QTimer::singleShot(20, [&program] { poll(&program); });
    return app.exec();
}
