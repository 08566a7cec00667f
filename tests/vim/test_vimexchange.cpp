// The VIM file exchange without a window: command bytes, result files, archive, answers.
#include "clock.h"
#include "vimanswers.h"
#include "vimexchange.h"
#include "vimpayment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestVimExchange : public QObject {
    Q_OBJECT
private slots:
    void commandFileBytes_data();
    void commandFileBytes();
    void folderGetsItsSlashOnce();
    void archiveNamesAndTheSameSecond();
    void resultFilesFollowTheByteOrderMark_data();
    void resultFilesFollowTheByteOrderMark();
    void configurationFile_data();
    void configurationFile();
    void membersInFileOrder();
    void loginAnswers_data();
    void loginAnswers();
    void versionSplit_data();
    void versionSplit();
    void approvalBelongsToThePayment_data();
    void approvalBelongsToThePayment();
    void paymentAnswerWithAMissingMember();
    void cardNameLookup();
    void cardNumbersAreMasked();
    void archiveKeepsNoCardNumberAndIsPrunedByAge();
    void paymentInDoubtIsJudgedByTheFinalAnswer_data();
    void paymentInDoubtIsJudgedByTheFinalAnswer();
    void approvalIsKeptUntilBooked();
};

namespace {
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeBytes(const QString &path, const QByteArray &b)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
} // namespace

void TestVimExchange::commandFileBytes_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("payment") << "CMD_BETAL" << QStringList{vimcmd::amount(Money::fromOere(123450)), "42"} << ";"
                             << QByteArray("CMD_BETAL;1234,50;42\r\n");
    QTest::newRow("payment 125.5") << "CMD_BETAL" << QStringList{vimcmd::amount(Money::fromOere(12550)), "77"} << ";"
                                   << QByteArray("CMD_BETAL;125,50;77\r\n");
    QTest::newRow("offline") << "CMD_BETAL" << QStringList{vimcmd::amount(Money::fromOere(123450)), "42", "OFFLINE"} << ";"
                             << QByteArray("CMD_BETAL;1234,50;42;OFFLINE\r\n");
    // The decimal comma is for amounts only: the password and separator go unchanged.
    QTest::newRow("refund, password with dots") << "CMD_UDBETAL" << QStringList{vimcmd::amount(Money::fromOere(10000)), "42", "vim.24.68"}
                                                << "." << QByteArray("CMD_UDBETAL.100,00.42.vim.24.68\r\n");
    QTest::newRow("login") << "CMD_LOGIN" << QStringList{} << ";" << QByteArray("CMD_LOGIN\r\n");
    QTest::newRow("code in Windows-1252") << "CMD_OFFLINE_KODE" << QStringList{"12ø4"} << ";"
                                          << QByteArray("CMD_OFFLINE_KODE;12\xF8" "4\r\n");
    QTest::newRow("no line break inside a field") << "CMD_OFFLINE_KODE" << QStringList{"12\r\nCMD_LOGOUT"} << ";"
                                                  << QByteArray("CMD_OFFLINE_KODE;12CMD_LOGOUT\r\n");
    QTest::newRow("position") << "CMD_FORMPOS" << QStringList{"315", "235"} << ";" << QByteArray("CMD_FORMPOS;315;235\r\n");
}

void TestVimExchange::commandFileBytes()
{
    QFETCH(QString, word);
    QFETCH(QStringList, fields);
    QFETCH(QString, sep);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    writeBytes(io.commandPath(), "CMD_OLD\r\n"); // an old command not taken is replaced
    QVERIFY(io.writeCommand(vimcmd::line(word, fields, sep)));
    QCOMPARE(readBytes(io.commandPath()), bytes);
    QCOMPARE(QDir(dir.path() + "/Fra_POS").entryList(QDir::Files | QDir::Hidden), QStringList{"FraPOS.TXT"});
}

void TestVimExchange::folderGetsItsSlashOnce()
{
    VimExchange io;
    io.setFolder("/srv/vim");
    QCOMPARE(io.commandPath(), QString("/srv/vim/Fra_POS/FraPOS.TXT"));
    QCOMPARE(io.statusPath(), QString("/srv/vim/Til_POS/TransStatus.txt"));
    io.setFolder("/srv/vim/");
    QCOMPARE(io.configPath(), QString("/srv/vim/DDB2VIM_INTG.json"));
    io.setFolder("");
    QVERIFY(!io.configured());
    QVERIFY(!io.resultReady());
}

void TestVimExchange::archiveNamesAndTheSameSecond()
{
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); });
    const QString day = dir.path() + "/Til_POS/2026/03/04/";

    // No result files: only the day folders.
    QVERIFY(io.archive("Old_Offline").isEmpty());
    QVERIFY(QDir(day).exists());

    writeBytes(io.statusPath(), "first status");
    writeBytes(io.toPos("KvitteringUS.txt"), "first receipt");
    QCOMPARE(io.archive(" CMD_XREPORT "),
             (QStringList{day + "CMD_XREPORT-KvitteringUS-20260304-090507.txt",
                          day + "CMD_XREPORT-TransStatus-20260304-090507.txt"}));
    QVERIFY(!io.resultReady());

    // Twice in the same second: the second copy gets its own name and the first is kept.
    writeBytes(io.statusPath(), "second status");
    QCOMPARE(io.archive("CMD_XREPORT"), QStringList{day + "CMD_XREPORT-TransStatus-20260304-090507-2.txt"});
    writeBytes(io.statusPath(), "third status");
    QCOMPARE(io.archive("CMD_XREPORT"), QStringList{day + "CMD_XREPORT-TransStatus-20260304-090507-3.txt"});
    QCOMPARE(readBytes(day + "CMD_XREPORT-TransStatus-20260304-090507.txt"), QByteArray("first status"));
    QCOMPARE(readBytes(day + "CMD_XREPORT-TransStatus-20260304-090507-2.txt"), QByteArray("second status"));

    writeBytes(io.toPos("KvitteringMS.txt"), "ms");
    QCOMPARE(io.archive("  "), QStringList{day + "KvitteringMS-20260304-090507.txt"});
    Clock::setSource({});
}

void TestVimExchange::resultFilesFollowTheByteOrderMark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("Windows-1252") << QByteArray("Kr\xF8") << QString("Krø");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFKr\xC3\xB8") << QString("Krø");
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEK\0r\0\xF8\0", 8) << QString("Krø");
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0K\0r\0\xF8", 8) << QString("Krø");
    QTest::newRow("UTF-16 cut in a character") << QByteArray("\xFF\xFEK\0r", 5) << QString("K");
    // Without a mark the bytes are Windows-1252, even when they would be valid UTF-8.
    QTest::newRow("UTF-8 without mark") << QByteArray("Kr\xC3\xB8") << QString("KrÃ¸");
}

void TestVimExchange::resultFilesFollowTheByteOrderMark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    writeBytes(io.toPos("KvitteringMS.txt"), bytes);
    const VimResults r = io.readResults();
    QVERIFY(r.hasMS && !r.hasStatus && !r.hasUS);
    QCOMPARE(r.ms, text);
}

void TestVimExchange::configurationFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("split");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<bool>("error");
    QByteArray all = "{";
    for (const QString &n : VimConfig::memberNames())
        if (n != "commandlineSplit" && n != "password")
            all += "\"" + n.toUtf8() + "\": \"x\", ";
    QTest::newRow("complete") << all + "\"top\": 200, \"commandlineSplit\": \";\", \"password\": \"hemm\xE6lig\"}"
                              << ";" << QString("hemmælig") << QStringList{} << false;
    QTest::newRow("a member missing") << all + "\"commandlineSplit\": \"|\"}" << "|" << QString() << QStringList{"password"}
                                      << false;
    QTest::newRow("no object") << QByteArray("[1, 2]") << "" << QString() << VimConfig::memberNames() << true;
    QTest::newRow("garbage") << QByteArray("\x01{\"password\": ") << "" << QString() << VimConfig::memberNames() << true;
}

void TestVimExchange::configurationFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, split);
    QFETCH(QString, password);
    QFETCH(QStringList, missing);
    QFETCH(bool, error);
    QTemporaryDir dir;
    writeBytes(dir.path() + "/DDB2VIM_INTG.json", bytes);
    const VimConfig c = readVimConfig(dir.path() + "/DDB2VIM_INTG.json");
    QVERIFY(c.found);
    QCOMPARE(c.value("commandlineSplit"), split);
    QCOMPARE(c.value("password"), password);
    QCOMPARE(c.missing, missing);
    QCOMPARE(!c.error.isEmpty(), error);
    QCOMPARE(c.values.size(), VimConfig::memberNames().size());
    QVERIFY(!readVimConfig(dir.path() + "/none.json").found);
}

void TestVimExchange::membersInFileOrder()
{
    const auto m = orderedJsonMembers(R"({"zeta": "1", "alfa": {"inner": "x"}, "top": 200, "b\u00f8": "ø"})");
    QCOMPARE(m.size(), 4);
    QCOMPARE(m[0], (QPair<QString, QString>{"zeta", "1"}));
    QCOMPARE(m[1], (QPair<QString, QString>{"alfa", "{\"inner\":\"x\"}"}));
    QCOMPARE(m[2], (QPair<QString, QString>{"top", "200"}));
    QCOMPARE(m[3], (QPair<QString, QString>{"bø", "ø"}));
    QVERIFY(orderedJsonMembers("TRANSAKTION_OK").isEmpty());
}

void TestVimExchange::loginAnswers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("shop");
    const QString full = R"({"CMD":"CMD_LOGIN","OUTPUT":"OK","TERMINAL_SOFTWARE_VER":"2.1","DDB2VIM_VERSION":"3.2#15",
        "BUTIK":"Nord","BUTIK_CVRNR":"1","ECR_ID":"2","TERMINALNR_REGISTRERET":"3","TERMINALNR_DRIFT":"4"%1})";
    QTest::newRow("ok") << full.arg("") << true << true << "Nord";
    QTest::newRow("without TERMINALNR_DRIFT") << QString(full).replace(R"(,"TERMINALNR_DRIFT":"4")", "").arg("") << true
                                              << true << "";
    QTest::newRow("error reported") << full.arg(R"(,"ERROR":"Terminalen svarer ikke")") << true << false << "Nord";
    QTest::newRow("answer to another command") << QString(full).replace("\"CMD_LOGIN\"", "\"CMD_XREPORT\"").arg("")
                                               << true << false << "Nord";
    QTest::newRow("no JSON") << "TRANSAKTION_FEJL" << false << false << "";
}

void TestVimExchange::loginAnswers()
{
    QFETCH(QString, text);
    QFETCH(bool, isObject);
    QFETCH(bool, valid);
    QFETCH(QString, shop);
    const VimLoginAnswer a = parseLoginAnswer(text);
    QCOMPARE(a.isObject, isObject);
    QCOMPARE(a.valid, valid);
    QCOMPARE(a.info.SHopname, shop);
    if (shop.isEmpty())
        QCOMPARE(a.info.asList(), QStringList(9, QString()));
    else
        QCOMPARE(a.info.asList(), (QStringList{"2.1", "3.2#15", "3.2", "15", "Nord", "1", "2", "3", "4"}));
}

void TestVimExchange::versionSplit_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("major");
    QTest::addColumn<QString>("minor");
    QTest::newRow("3.2#15") << "3.2#15" << "3.2" << "15";
    QTest::newRow("spaces") << " 3 # 1 " << "3" << "1";
    QTest::newRow("no #") << "3.2" << "" << "3.2";
}

void TestVimExchange::versionSplit()
{
    QFETCH(QString, version);
    QFETCH(QString, major);
    QFETCH(QString, minor);
    QString gotMajor, gotMinor;
    splitVersion(version, &gotMajor, &gotMinor);
    QCOMPARE(gotMajor, major);
    QCOMPARE(gotMinor, minor);
}

void TestVimExchange::approvalBelongsToThePayment_data()
{
    QTest::addColumn<QString>("modtaget");
    QTest::addColumn<QString>("sendt");
    QTest::addColumn<QString>("mem");
    QTest::addColumn<QString>("vim");
    QTest::addColumn<int>("match");
    const int ok = int(VimMatch::Matches), bad = int(VimMatch::Inconsistent), other = int(VimMatch::OtherPayment);
    QTest::newRow("this payment") << "125,50" << "125,50" << "77" << "77" << ok;
    QTest::newRow("decimal point") << "125.50" << "125.50" << "77" << "77" << ok;
    QTest::newRow("ids differ") << "125,50" << "125,50" << "77" << "76" << bad;
    QTest::newRow("amounts differ") << "125,50" << "125,00" << "77" << "77" << bad;
    // Compared by value: the program's own formatting does not undo a payment.
    QTest::newRow("one decimal") << "125,5" << "125,5" << "77" << "77" << ok;
    QTest::newRow("refund echoed negative") << "-125,50" << "-125,50" << "77" << "77" << ok;
    QTest::newRow("receipt echoed with zeros") << "125,50" << "125,50" << "0077" << "0077" << ok;
    QTest::newRow("no number") << "125,50" << "125,50" << "x77" << "x77" << other;
    QTest::newRow("an earlier receipt") << "125,50" << "125,50" << "76" << "76" << other;
    QTest::newRow("another amount") << "12,55" << "12,55" << "77" << "77" << other;
}

void TestVimExchange::approvalBelongsToThePayment()
{
    QFETCH(QString, modtaget);
    QFETCH(QString, sendt);
    QFETCH(QString, mem);
    QFETCH(QString, vim);
    QFETCH(int, match);
    VimPaymentAnswer a;
    a.BELOB_MODTAGET = modtaget;
    a.BELOB_SENDT = sendt;
    a.ECRTRANSIDMEM = mem;
    a.ECRTRANSIDVIM = vim;
    QCOMPARE(int(matchApproval(a, "125,50", 77)), match);
}

void TestVimExchange::paymentAnswerWithAMissingMember()
{
    const VimPaymentAnswer a = parsePaymentAnswer(
        R"({"TRANSAKTION":"OK","STATUS":"0","STATUSKODE":"0","STATUSTXTDK":"x","STATUSTXTEN":"x","BELOB_MODTAGET":"1",
            "BELOB_SENDT":"1","ECRTRANSIDMEM":"1","ECRTRANSIDVIM":"1","BETTYPE":"D","KORTNAVN":"Dankort"})");
    QCOMPARE(a.kind, VimPaymentAnswer::Unreadable);
    QVERIFY2(a.error.contains("KORTNUMMER"), qPrintable(a.error));
    QCOMPARE(parsePaymentAnswer("").kind, VimPaymentAnswer::Empty);
    QCOMPARE(parsePaymentAnswer("TRANSAKTION_OK").kind, VimPaymentAnswer::Unreadable);
    QCOMPARE(parsePaymentAnswer(R"({"TRANSAKTION":"AFVIST","STATUS":"5","STATUSKODE":"105","STATUSTXTDK":"Afvist",
        "STATUSTXTEN":"Declined"})").kind,
             VimPaymentAnswer::NotApproved);
}

void TestVimExchange::cardNameLookup()
{
    KortNavnTabel t;
    QCOMPARE(FindPaymentMethod(t, "Dankort", "4571123456789012", "DANKORT"), QString("UKENDT KORT"));
    t[1] = {"Visa", "4571xxxx", "", "UKENDT KORT"}; // a match naming no method does not end the search
    t[2] = {"Dankort", "4571XXXX", "", "Dankort"};
    t[3] = {"MASTERCARD", "", "", "Mastercard"};
    QCOMPARE(FindPaymentMethod(t, "?", "45711234", "?"), QString("Dankort"));
    QCOMPARE(FindPaymentMethod(t, "?", "4571", "?"), QString("UKENDT KORT"));
    QCOMPARE(FindPaymentMethod(t, "mastercard", "5100", "?"), QString("Mastercard"));
    QCOMPARE(FindPaymentMethod(t, "?", "5100", "MasterCard"), QString("Mastercard"));
    QCOMPARE(cardNameLines(t).value(1), QString("Dankort").leftJustified(20) + QString("4571XXXX").leftJustified(15)
                                            + QString("Dankort").leftJustified(30));
}

void TestVimExchange::cardNumbersAreMasked()
{
    QCOMPARE(vimcard::maskNumber("4571123456781237"), QString("457112XXXXXX1237"));
    QCOMPARE(vimcard::maskNumber("4571XXXXXXXX1237"), QString("4571XXXXXXXX1237"));
    QCOMPARE(vimcard::maskNumber("4571 1234 5678 1237"), QString("4571 12XX XXXX 1237"));
    QCOMPARE(vimcard::maskNumber("1234"), QString("1234"));
    // In a file: card numbers only, not dates, times, amounts or receipt numbers.
    const QByteArray text = "{\"KORTNUMMER\": \"4571123456781237\", \"T\": \"20260314-103000\"}\r\n"
                            "4571 1234 5678 1237\r\nDKK 1234,50\r\nBon 42\r\n20260314103000\r\n";
    QCOMPARE(vimcard::maskInText(text), QByteArray("{\"KORTNUMMER\": \"457112XXXXXX1237\", \"T\": \"20260314-103000\"}\r\n"
                                                   "4571 12XX XXXX 1237\r\nDKK 1234,50\r\nBon 42\r\n20260314103000\r\n"));
    QCOMPARE(vimcard::maskInText(QString("Kort: 4571123456781237 ø")), QString("Kort: 457112XXXXXX1237 ø"));
}

void TestVimExchange::archiveKeepsNoCardNumberAndIsPrunedByAge()
{
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0)); });
    writeBytes(io.toPos("KvitteringMS.txt"), "{\"KORTNUMMER\": \"4571123456781237\"}\r\n");
    QByteArray utf16("\xFF\xFE");
    for (char c : QByteArray("4571123456781237"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    writeBytes(io.toPos("KvitteringUS.txt"), utf16);
    const QStringList done = io.archive("CMD_BETAL");
    QCOMPARE(done.size(), 2);
    for (const QString &f : done) {
        const QString text = decodeVimFile(readBytes(f));
        QVERIFY2(text.contains("457112XXXXXX1237") && !text.contains("4571123456781237"), qPrintable(text));
    }
    QVERIFY(io.toPos("KvitteringMS.txt") != done[0] && !QFileInfo::exists(io.toPos("KvitteringMS.txt")));

    // Day folders older than the bound go; the rest, and what is not a day folder, stay.
    for (const char *d : {"2025/12/13", "2025/12/14", "2026/01/01", "2026/03/14", "2026/02/31", "Nota/01/01"})
        QDir().mkpath(dir.path() + "/Til_POS/" + d);
    QCOMPARE(io.pruneArchive(90), 1);
    QVERIFY(!QFileInfo::exists(dir.path() + "/Til_POS/2025/12/13"));
    for (const char *d : {"2025/12/14", "2026/01/01", "2026/03/14", "2026/02/31", "Nota/01/01"})
        QVERIFY2(QFileInfo::exists(dir.path() + "/Til_POS/" + d), d);
    QCOMPARE(io.pruneArchive(30), 2);
    QVERIFY(!QFileInfo::exists(dir.path() + "/Til_POS/2025")); // emptied, so removed
    QCOMPARE(io.pruneArchive(0), 0);                             // 0: kept for ever
    Clock::setSource({});
}

namespace {
QString approval(const QString &amount, const QString &receipt)
{
    return QString(R"({"TRANSAKTION":"OK","STATUS":"00","STATUSKODE":"000","STATUSTXTDK":"Godkendt","STATUSTXTEN":"A",
        "BELOB_MODTAGET":"%1","BELOB_SENDT":"%1","ECRTRANSIDMEM":"%2","ECRTRANSIDVIM":"%2","BETTYPE":"DANKORT",
        "KORTNAVN":"Dankort","KORTNUMMER":"4571123456781237"})")
        .arg(amount, receipt);
}
VimPending sent(int receipt, double amount, const QString &word = "CMD_BETAL")
{
    VimPending p;
    p.receipt = receipt;
    p.trAmount = *Money::fromKroner(amount);
    p.word = word;
    p.amountSent = vimcmd::amount(magnitude(p.trAmount));
    return p;
}
} // namespace

void TestVimExchange::paymentInDoubtIsJudgedByTheFinalAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("settles");   // the receipt whose payment the answer settles
    QTest::addColumn<QList<int>>("left"); // receipts still in doubt afterwards
    const int ok = int(VimVerdict::Approved), no = int(VimVerdict::Declined), unknown = int(VimVerdict::Unknown);
    const QString declined = R"({"TRANSAKTION":"AFVIST","STATUS":"05","STATUSKODE":"105","STATUSTXTDK":"Afvist",
        "STATUSTXTEN":"Declined"})";
    // Receipt 42 was left in doubt earlier (100,00); 43 (250,00) and the refund 44 (-100,00) are sent.
    QTest::newRow("approved") << approval("250,00", "43") << ok << 43 << QList<int>{42, 43, 44};
    QTest::newRow("declined") << declined << no << 43 << QList<int>{42, 44};
    QTest::newRow("late approval of the earlier one") << approval("100,00", "42") << ok << 42 << QList<int>{42, 43, 44};
    QTest::newRow("refund echoed negative") << approval("-100,00", "44") << ok << 44 << QList<int>{42, 43, 44};
    QTest::newRow("receipt echoed with zeros") << approval("250,00", "0043") << ok << 43 << QList<int>{42, 43, 44};
    QTest::newRow("approval of no payment sent") << approval("250,00", "41") << unknown << 43 << QList<int>{42, 43, 44};
    QTest::newRow("another amount") << approval("25,00", "43") << unknown << 43 << QList<int>{42, 43, 44};
    QTest::newRow("garbled") << "\x01{\"CMD\":" << unknown << 43 << QList<int>{42, 43, 44};
    QTest::newRow("member missing") << QString(approval("250,00", "43")).remove(R"("KORTNAVN":"Dankort",)") << unknown
                                    << 43 << QList<int>{42, 43, 44};
    QTest::newRow("empty") << "" << unknown << 43 << QList<int>{42, 43, 44};
}

void TestVimExchange::paymentInDoubtIsJudgedByTheFinalAnswer()
{
    QFETCH(QString, answer);
    QFETCH(int, verdict);
    QFETCH(int, settles);
    QFETCH(QList<int>, left);
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    VimPaymentEngine e(io);
    QVERIFY(e.begin(sent(42, 100)));
    QVERIFY(e.begin(sent(44, -100, "CMD_UDBETAL")));
    QVERIFY(e.begin(sent(43, 250)));
    const int sentReceipt = answer.contains("-100,00") ? 44 : 43;
    const VimJudgement j = e.judge(answer, sentReceipt);
    QCOMPARE(int(j.verdict), verdict);
    QCOMPARE(j.receipt, verdict == int(VimVerdict::Approved) ? settles : sentReceipt);
    QVERIFY(e.apply(j));
    // What is kept is read back by another engine, as after a restart of the till.
    VimPaymentEngine after(io);
    QList<int> still;
    for (const VimPending &p : after.pending()) {
        still << p.receipt;
        QCOMPARE(p.state == VimPending::Approved, verdict == int(VimVerdict::Approved) && p.receipt == j.receipt);
    }
    QCOMPARE(still, left);
}

void TestVimExchange::approvalIsKeptUntilBooked()
{
    QTemporaryDir dir;
    VimExchange io;
    io.setFolder(dir.path());
    VimPaymentEngine e(io);
    QVERIFY(!e.anyUnanswered());
    QVERIFY(e.begin(sent(43, 250)));
    QVERIFY(e.anyUnanswered());
    QVERIFY(e.apply(e.judge(approval("250,00", "43"), 43)));
    const std::optional<VimPending> p = VimPaymentEngine(io).pendingFor(43);
    QVERIFY(p && p->state == VimPending::Approved);
    QCOMPARE(p->cardNumber, QString("457112XXXXXX1237"));
    QCOMPARE(p->cardName, QString("Dankort"));
    QCOMPARE(p->trAmount, Money::fromOere(25000));
    QVERIFY(!e.anyUnanswered());
    QVERIFY(!readBytes(e.folder() + "/bon-43.json").contains("4571123456781237"));
    e.forget(43);
    QVERIFY(VimPaymentEngine(io).pending().isEmpty());

    // Nothing can be kept without a folder, and then nothing may be sent.
    VimExchange none;
    QString why;
    QVERIFY(!VimPaymentEngine(none).begin(sent(45, 10), &why));
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(TestVimExchange)
#include "test_vimexchange.moc"
