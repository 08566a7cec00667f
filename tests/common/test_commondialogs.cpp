#include "clock.h"
#include "debuglog.h"
#include "dialogs.h"
#include "ufrmBekreft2.h"
#include "ufrmBekreftUnderskrift.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmInfo.h"
#include "ufrmInfoOK.h"
#include "ufrmMessage.h"
#include "ufrmVent.h"
#include "ufrmbekreft.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
QString focusName(QWidget *dlg) { return dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString(); }

// Sends a key to whatever has the focus in the dialog, as a user at the keyboard would.
void keyToFocus(QWidget *dlg, Qt::Key key)
{
    QWidget *target = dlg->focusWidget() ? dlg->focusWidget() : dlg;
    QTest::keyClick(target, key);
}

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QStringList g_debugMessages;
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &msg) { g_debugMessages << msg; }
}

class TestCommonDialogs : public QObject {
    Q_OBJECT
private slots:
    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void focusDefaultsAndResults();
    void yesNoTimeOutAnswersOnlyWhileCardPaymentShows_data();
    void yesNoTimeOutAnswersOnlyWhileCardPaymentShows();
    void signatureQuestionTimeOutAndTerminalDecline_data();
    void signatureQuestionTimeOutAndTerminalDecline();
    void waitBoxPaintsAtOnceWithoutTheEventLoop();
    void debugLogWritesDailyFilesAndAppends();
    void debugLogKeepsOnlyItsLastDays();
    void debugLogOffWritesNothing();
    void debugLogFolderWithoutSlashIsASibling();
    void debugLogFileErrorIsShownAndLost();
};

void TestCommonDialogs::messageBoxAnswers_data()
{
    QTest::addColumn<int>("action"); // 0 Enter at once, 1 Escape, 2 click Godkend, 3 click Fortryd
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter at once answers Fortryd") << 0 << false;
    QTest::newRow("Escape") << 1 << false;
    QTest::newRow("Godkend") << 2 << true;
    QTest::newRow("Fortryd") << 3 << false;
}

void TestCommonDialogs::messageBoxAnswers()
{
    QFETCH(int, action);
    QFETCH(bool, answer);
    TfrmMessage box;
    QCOMPARE(box.windowTitle(), QString("Besked"));
    ModalHandler h;
    QString caption, text, focus;
    h.arm([&](QWidget *w) {
        caption = w->windowTitle();
        text = box.lblMessage->text();
        focus = focusName(w);
        switch (action) {
        case 0: keyToFocus(w, Qt::Key_Return); break;
        case 1: keyToFocus(w, Qt::Key_Escape); break;
        case 2: box.btnGodkend->click(); break;
        default: box.btnCancel->click(); break;
        }
    });
    QCOMPARE(box.ConfirmDialog("Sletning af ekspedient", "Skal Ib fjernes fra listen ?"), answer);
    QVERIFY(h.done());
    QCOMPARE(caption, QString("Sletning af ekspedient"));
    QCOMPARE(text, QString("Skal Ib fjernes fra listen ?"));
    QCOMPARE(focus, QString("btnCancel"));
    QCOMPARE(box.result(), answer ? 1 : 2);

    // Without a shared box a box is made for the one question.
    h.arm([&](QWidget *w) { keyToFocus(w, Qt::Key_Return); });
    QCOMPARE(ConfirmDialog(nullptr, "Bogføring af Bonner", "?"), false);
    QVERIFY(h.done());
}

void TestCommonDialogs::focusDefaultsAndResults()
{
    ModalHandler h;
    QString focus;
    // Information window: VKnap chooses the focused button; the check box hands the focus on.
    for (int vknap : {0, 1}) {
        TfrmInfo info;
        QCOMPARE(info.windowTitle(), QString("INFORMATION"));
        QVERIFY(info.cbVisIkkeIgen->isHidden());
        info.VKnap = vknap;
        info.cbVisIkkeIgen->setVisible(true);
        QString afterCheck;
        h.arm([&](QWidget *w) {
            focus = focusName(w);
            QTest::mouseClick(info.cbVisIkkeIgen, Qt::LeftButton);
            afterCheck = focusName(w);
            keyToFocus(w, Qt::Key_Return);
        });
        QCOMPARE(info.exec(), 1);
        QVERIFY(h.done());
        QCOMPARE(focus, vknap ? QString("btnFortryd") : QString("btnOK"));
        QCOMPARE(afterCheck, QString("btnOK"));
        QVERIFY(info.cbVisIkkeIgen->isChecked());
    }
    {
        TfrmInfo info;
        info.VKnap = 1;
        h.arm([&](QWidget *w) { keyToFocus(w, Qt::Key_Return); });
        QCOMPARE(info.exec(), 2);
    }
    // Print confirmation: Enter at once is "&Fortryd".
    {
        Tfrmbekreft b;
        QCOMPARE(b.windowTitle(), QString("Bekræft udskrift"));
        h.arm([&](QWidget *w) {
            focus = focusName(w);
            keyToFocus(w, Qt::Key_Return);
        });
        QCOMPARE(b.exec(), 2);
        QCOMPARE(focus, QString("btnFortryd"));
    }
    // Yes/no question: BtnJaNej chooses the default answer; Escape answers nothing.
    TfrmBekreft2 q;
    QCOMPARE(q.windowTitle(), QString("Bekræft"));
    for (bool jaNej : {true, false}) {
        q.BtnJaNej = jaNej;
        h.arm([&](QWidget *w) {
            focus = focusName(w);
            keyToFocus(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            keyToFocus(w, Qt::Key_Return);
        });
        QCOMPARE(q.exec(), jaNej ? 2 : 1);
        QCOMPARE(focus, jaNej ? QString("btnNej") : QString("btnJA"));
        QVERIFY(!q.tiTImeOut->isActive());
    }
    // Two-line box: caption from lOverskrift; "&OK" is also the cancel button.
    {
        TfrmInfoOK ok;
        QCOMPARE(ok.lOverskrift, QString("Terminalsinformation"));
        ok.lOverskrift = "Point";
        QString caption;
        h.arm([&](QWidget *w) {
            caption = w->windowTitle();
            keyToFocus(w, Qt::Key_Escape);
        });
        QCOMPARE(ok.exec(), 1);
        QCOMPARE(caption, QString("Point"));
    }
    // Code entry: emptied and focused on show, at most 6 characters, Enter accepts.
    {
        TfrmIndtastAutKode code;
        QCOMPARE(code.windowTitle(), QString("Autorisations kode"));
        code.edAutKode->setText("old");
        h.arm([&](QWidget *w) {
            focus = focusName(w);
            QCOMPARE(code.edAutKode->text(), QString());
            QTest::keyClicks(code.edAutKode, "1234567");
            keyToFocus(w, Qt::Key_Return);
        });
        QCOMPARE(code.exec(), 1);
        QCOMPARE(focus, QString("edAutKode"));
        QCOMPARE(code.edAutKode->text(), QString("123456"));
        h.arm([&](QWidget *w) { keyToFocus(w, Qt::Key_Escape); });
        QCOMPARE(code.exec(), 2);
    }
}

void TestCommonDialogs::yesNoTimeOutAnswersOnlyWhileCardPaymentShows_data()
{
    QTest::addColumn<bool>("cardDialogShowing");
    QTest::addColumn<bool>("btnJaNej");
    QTest::addColumn<int>("expected"); // 0 = stays open
    QTest::newRow("card dialog, default Nej") << true << true << 2;
    QTest::newRow("card dialog, default Ja") << true << false << 1;
    QTest::newRow("no card dialog: stays open") << false << false << 0;
}

void TestCommonDialogs::yesNoTimeOutAnswersOnlyWhileCardPaymentShows()
{
    QFETCH(bool, cardDialogShowing);
    QFETCH(bool, btnJaNej);
    QFETCH(int, expected);
    TfrmBekreft2::cardPaymentDialogShowing = [&] { return cardDialogShowing; };
    auto reset = qScopeGuard([] { TfrmBekreft2::cardPaymentDialogShowing = nullptr; });
    TfrmBekreft2 q;
    q.BtnJaNej = btnJaNej;
    q.TimeOut = 40;
    bool frontRan = false;
    bool openAfterTimeOut = false;
    ModalHandler h;
    h.arm([&](QWidget *w) {
        frontRan = q.tiFront->isActive() && q.tiFront->interval() == 500;
        if (expected == 0) {
            QTest::qWait(300);
            openAfterTimeOut = w->isVisible();
            QVERIFY(!q.tiTImeOut->isActive()); // it stopped itself
            q.btnNej->click();
        }
    });
    const int r = q.exec();
    QVERIFY(h.done() || expected != 0);
    QVERIFY(frontRan || expected != 0);
    QCOMPARE(r, expected == 0 ? 2 : expected);
    if (expected == 0)
        QVERIFY(openAfterTimeOut);
    QVERIFY(!q.tiFront->isActive());
    QVERIFY(!q.tiTImeOut->isActive());
}

void TestCommonDialogs::signatureQuestionTimeOutAndTerminalDecline_data()
{
    QTest::addColumn<int>("answerCode");     // what the terminal reports each second
    QTest::addColumn<bool>("timeOutApplies"); // the payment dialog is showing
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("expected");        // 0 = still open after the wait
    QTest::addColumn<bool>("declined");
    QTest::newRow("time-out answers Nej") << 0 << true << 200 << 2 << false;
    QTest::newRow("terminal declines meanwhile") << 1 << true << 240000 << 2 << true;
    QTest::newRow("other answer codes do not decline") << 2 << true << 240000 << 0 << false;
    QTest::newRow("no payment dialog: the time-out waits") << 0 << false << 200 << 0 << false;
}

void TestCommonDialogs::signatureQuestionTimeOutAndTerminalDecline()
{
    QFETCH(int, answerCode);
    QFETCH(bool, timeOutApplies);
    QFETCH(int, timeOut);
    QFETCH(int, expected);
    QFETCH(bool, declined);
    TfrmBekreftUnderskrift q;
    QCOMPARE(q.windowTitle(), QString("Bekræft underskrift !"));
    q.BtnJaNej = true;
    q.TimeOut = timeOut;
    q.readAnswerCode = [&] { return answerCode; };
    bool sawDecline = false;
    q.terminalDeclined = [&] { sawDecline = true; };
    q.timeOutApplies = [&] { return timeOutApplies; };
    QString focus, progress;
    bool openAfterWait = false;
    ModalHandler h;
    h.arm([&](QWidget *w) {
        focus = focusName(w);
        QTest::qWait(1300);
        openAfterWait = w->isVisible();
        progress = q.lblTid->text();
        if (openAfterWait)
            q.btnJA->click();
    });
    const int r = q.exec();
    QCOMPARE(focus, QString("btnNej"));
    QCOMPARE(openAfterWait, expected == 0);
    QCOMPARE(r, expected == 0 ? 1 : expected);
    QCOMPARE(sawDecline, declined);
    // The bar counts seconds up to the time-out and wraps to 0.
    const int maxSeconds = timeOut / 1000;
    if (expected == 0)
        QCOMPARE(progress, QStringLiteral("%1 / %2").arg(maxSeconds ? 1 : 0).arg(maxSeconds));
    QVERIFY(!q.tiSekund->isActive() && !q.tiTImeOut->isActive() && !q.tiFront->isActive());
}

void TestCommonDialogs::waitBoxPaintsAtOnceWithoutTheEventLoop()
{
    TfrmVent vent;
    QCOMPARE(vent.windowTitle(), QString("Information"));
    QCOMPARE(vent.Label1->text(), QString("Vent et øjeblik.. .. .. .."));
    QVERIFY(!vent.isModal());
    PaintCounter counter;
    vent.Label1->installEventFilter(&counter);
    vent.TekstTilVisning = "Åbner CleanCash";
    vent.show();
    vent.OPdater();
    QCOMPARE(vent.Label1->text(), QString("Åbner CleanCash"));
    const int before = counter.paints;
    QVERIFY(before > 0);
    // The caller keeps the thread busy: no event loop runs between these lines.
    vent.TekstTilVisning = "Lukker CleanCash";
    vent.OPdater();
    QCOMPARE(vent.Label1->text(), QString("Lukker CleanCash"));
    QVERIFY(counter.paints > before);
    vent.hide();
}

void TestCommonDialogs::debugLogWritesDailyFilesAndAppends()
{
    QTemporaryDir dir;
    DebugLog log;
    log.enabled = true;
    log.configFolder = dir.path() + "/";
    QStringList errors;
    log.showError = [&](const QString &m) { errors << m; };
    QDateTime t(QDate(2026, 3, 9), QTime(23, 59, 58));
    Clock::setSource([&] { return t; });
    auto reset = qScopeGuard([] { Clock::setSource(nullptr); });

    // An existing file of the day is appended to.
    QDir().mkpath(dir.path() + "/DebugLog");
    const QString day1 = dir.path() + "/DebugLog/Offline_DebugLog20260309.Txt";
    {
        QFile f(day1);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    g_debugMessages.clear();
    QtMessageHandler prev = qInstallMessageHandler(captureMessages);
    log.write("INI FIL: /x/KolvaniOffline.ini");
    log.write("Forbindelse til DB oprettet ");
    t = QDateTime(QDate(2026, 3, 10), QTime(7, 5, 1));
    log.write("Prøve på æøå");
    qInstallMessageHandler(prev);

    QVERIFY(errors.isEmpty());
    QFile f1(day1);
    QVERIFY(f1.open(QIODevice::ReadOnly));
    QCOMPARE(f1.readAll(), QByteArray("old\r\n09-03-2026 23:59:58 - INI FIL: /x/KolvaniOffline.ini\r\n"
                                      "09-03-2026 23:59:58 - Forbindelse til DB oprettet \r\n"));
    QFile f2(dir.path() + "/DebugLog/Offline_DebugLog20260310.Txt");
    QVERIFY(f2.open(QIODevice::ReadOnly));
    QCOMPARE(f2.readAll(), QByteArray("10-03-2026 07:05:01 - Pr\xf8ve p\xe5 \xe6\xf8\xe5\r\n"));
    QVERIFY(g_debugMessages.contains("Kolvani Ofline: Prøve på æøå"));
}

void TestCommonDialogs::debugLogKeepsOnlyItsLastDays()
{
    QTemporaryDir dir;
    DebugLog log;
    log.enabled = true;
    log.configFolder = dir.path() + "/";
    log.keepDays = 90;
    log.showError = [](const QString &) {};
    QDateTime t(QDate(2026, 12, 18), QTime(8, 0, 0));
    Clock::setSource([&] { return t; });
    auto reset = qScopeGuard([] { Clock::setSource(nullptr); });
    QDir().mkpath(dir.path() + "/DebugLog");
    const auto file = [&](const QString &name) { return dir.path() + "/DebugLog/" + name; };
    // 2026-09-19 is the 90th day back: kept; the day before goes. Other files are not the log's.
    for (const char *name : {"Offline_DebugLog20260918.Txt", "Offline_DebugLog20260919.Txt",
                                "Offline_DebugLog2025.Txt", "noter.txt"}) {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    log.write("første");
    QVERIFY(!QFile::exists(file("Offline_DebugLog20260918.Txt")));
    for (const char *name : {"Offline_DebugLog20260919.Txt", "Offline_DebugLog2025.Txt", "noter.txt",
                                "Offline_DebugLog20261218.Txt"})
        QVERIFY2(QFile::exists(file(name)), name);
    // The next day, the next oldest file goes; 0 keeps everything.
    t = t.addDays(1);
    log.write("anden");
    QVERIFY(!QFile::exists(file("Offline_DebugLog20260919.Txt")));
    log.keepDays = 0;
    t = QDateTime(QDate(2028, 1, 1), QTime(8, 0, 0));
    log.write("tredje");
    QVERIFY(QFile::exists(file("Offline_DebugLog20261218.Txt")));
}

void TestCommonDialogs::debugLogOffWritesNothing()
{
    QTemporaryDir dir;
    DebugLog log;
    log.enabled = false;
    log.configFolder = dir.path() + "/";
    g_debugMessages.clear();
    QtMessageHandler prev = qInstallMessageHandler(captureMessages);
    log.write("Offline bruger oprettet");
    qInstallMessageHandler(prev);
    QVERIFY(g_debugMessages.isEmpty());
    QVERIFY(!QDir(dir.path() + "/DebugLog").exists());
}

void TestCommonDialogs::debugLogFolderWithoutSlashIsASibling()
{
    QTemporaryDir dir;
    DebugLog log;
    log.enabled = true;
    log.configFolder = dir.path() + "/cfg";
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 18), QTime(12, 0, 0)); });
    auto reset = qScopeGuard([] { Clock::setSource(nullptr); });
    log.write("x");
    QVERIFY(QFile::exists(dir.path() + "/cfgDebugLog/Offline_DebugLog20261218.Txt"));
    QVERIFY(!QDir(dir.path() + "/cfg").exists());
}

void TestCommonDialogs::debugLogFileErrorIsShownAndLost()
{
    QTemporaryDir dir;
    // A plain file where the log folder should be.
    QFile blocker(dir.path() + "/DebugLog");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DebugLog log;
    log.enabled = true;
    log.configFolder = dir.path() + "/";
    QStringList errors;
    log.showError = [&](const QString &m) { errors << m; };
    log.write("Bruger ikke oprettet.");
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("Fejl: ") && errors[0].size() > 6, qPrintable(errors[0]));
}

QTEST_MAIN(TestCommonDialogs)
#include "test_commondialogs.moc"
