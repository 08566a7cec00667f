// Takes the README's pictures from the real program on a fresh demo configuration: the clerk
// list, the sale screen with a few lines, and the screen printer's preview of that receipt.
// Usage: make-screenshots OUTPUT-FOLDER (run offscreen; scripts/make-screenshots.sh does).
#include "democonfig.h"
#include "dialogs.h"
#include "numberedit.h"
#include "printerstate.h"
#include "program.h"
#include "ufrmMain.h"
#include "ufrmSalg.h"
#include "ufrmSkaermprinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdio>

namespace {
QString g_out;
bool g_ok = true;

void save(QWidget *w, const QString &name)
{
    const QString path = g_out + "/" + name;
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "make-screenshots: cannot write %s\n", qPrintable(path));
        g_ok = false;
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void type(QWidget *w, const QString &text)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->clear();
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
    settle();
}

// Clicks after the handler returned, so that the dialog it opens meets the next handler.
ModalHandler::Fn clickLater(const QString &text)
{
    return [text](QWidget *w) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().remove('&') == QString(text).remove('&')) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                return;
            }
        std::fprintf(stderr, "make-screenshots: no button %s in %s\n", qPrintable(text), qPrintable(w->windowTitle()));
        g_ok = false;
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    };
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make-screenshots OUTPUT-FOLDER\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir tmp;
    const QString demo = tmp.filePath("demo");
    DemoConfig::Create(demo);

    KolvaniProgram p({demo});
    p.show();
    TsfrmMain &main = p.mainWindow();
    if (!QTest::qWaitForWindowExposed(&main) || !QTest::qWaitFor([&] { return main.GrEksp->item(0, 1); }, 10000)) {
        std::fprintf(stderr, "make-screenshots: no clerk list\n");
        return 1;
    }
    settle();
    save(&main, "clerk-list.png");

    // The clerk's card number and Enter open the sale screen; the lines are typed into it,
    // then it is paid in cash with change.
    TsfrmSalg *salg = p.saleScreen();
    ModalHandler h;
    h.armSequence({[salg](QWidget *) {
                       const QList<QStringList> lines = {{"5701234", "Kaffekrus", "49,95", "2"},
                                                         {"5709876", "Tekande", "129,00", "1"},
                                                         {"5705555", "Servietter", "24,50", "3"}};
                       for (const QStringList &l : lines) {
                           type(salg->edtVarenr, l[0]);
                           type(salg->edVaretekst, l[1]);
                           type(salg->edtStkPris, l[2]);
                           type(salg->edtAntal, l[3]);
                       }
                       QTest::keyClick(salg->edtVarenr, Qt::Key_Return); // to the amount received
                       settle();
                       salg->edtModtaget->clear();
                       QTest::keyClicks(salg->edtModtaget, "350");
                       settle();
                       save(salg, "sale-screen.png");
                       QTimer::singleShot(0, salg->edtModtaget,
                                          [salg] { QTest::keyClick(salg->edtModtaget, Qt::Key_Return); });
                   },
                   clickLater("Kontant [&1]"), clickLater("Kontant [&1]")});
    QTest::keyClicks(main.GrEksp, "1");
    QTest::keyClick(main.GrEksp, Qt::Key_Return);
    if (!h.done()) {
        std::fprintf(stderr, "make-screenshots: the sale did not run through\n");
        return 1;
    }

    TfrmSkaermprinter preview(demo, printerState(p.context()).profile);
    preview.resize(460, 640);
    preview.show();
    if (!QTest::qWaitForWindowExposed(&preview))
        g_ok = false;
    settle();
    save(&preview, "receipt-preview.png");
    return g_ok ? 0 : 1;
}
