#pragma once
// The Point driver's two fixed files, "KOMM2.P" and "DISP2.P", and the byte layout that both
// sides read and write. No widgets: the handler window, the card payment and the tests use it.
//
// Writing a field:   files.WriteKommPFil("Init.p", 20, Komm::Command, ' ');
// Reading an answer: files.SvarAnkommet2()   (0..65, Answer::Undeliverable, Answer::None)
// A command and its bounded wait go through PointChannel (pointchannel.h).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

class FileWatch;

namespace Komm {
constexpr char Fill = '\xA5';          // an empty or not yet answered field
constexpr int DriverState = 0;         // "0" = driver not started
constexpr int TerminalState = 2;       // "1" open, "0" closed
constexpr int Command = 3, CommandLen = 20;
constexpr int AnswerCode = 23, AnswerLen = 20;
constexpr int ReceiptReady = 43;
constexpr int KeepAlive = 44;
constexpr int Amount = 46, AmountLen = 20;
constexpr int TransType = 66, TransTypeLen = 20;
constexpr int PinFlag = 86, VerifyMode = 87;
constexpr int Currency = 88, CurrencyLen = 10;
constexpr int ReceiptNo = 98, ReceiptNoLen = 20;
constexpr int SignatureRequest = 118, SignatureVerdict = 119;
constexpr int CardData = 120, CardDataLen = 40;
constexpr int CardDataAck = 160, CancelRequest = 161, PaymentFlag = 162;
constexpr int Zeros165 = 165;
constexpr int MenuRequest = 185, MenuLines = 186, MenuText = 189, MenuTextLen = 210;
constexpr int MenuAnswer = 399, MenuSuggestion = 402, MenuTimeOut = 405;
constexpr int Extended = 415, ExtendedLen = 20;
constexpr int ResultTaken = 437;
constexpr int ReceiptNo15 = 438;
constexpr int ResultNumber = 453, ResultNumberLen = 15;
constexpr int OfflineCode = 468, OfflineCodeLen = 6;
constexpr int Last474 = 474;
constexpr int Size = 475;              // the simulator makes the file this long
}

namespace Disp {
constexpr int LineLen = 50, Lines = 4, Size = 200;
}

namespace Answer {
constexpr int Undeliverable = 2147483647; // communication done, answer not delivered
constexpr int None = 2147483646;          // no answer yet, or not a valid answer
}

class PointFiles {
public:
    PointFiles();
    ~PointFiles();
    PointFiles(const PointFiles &) = delete;
    PointFiles &operator=(const PointFiles &) = delete;

    // The Point folder, always ending in "/".
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    QString path(const QString &name) const { return m_folder + name; }
    bool exists(const QString &name) const;
    bool kommExists() const { return exists(QStringLiteral("KOMM2.P")); }

    // Opens both files read-write (new handles each call); false when "KOMM2.P" cannot be
    // opened. "DISP2.P" may be missing: the display then reads as blanks.
    bool open();
    // The card payment reopens "KOMM2.P" before each payment.
    bool reopenKomm();
    void close();
    bool isOpen() const { return m_komm.isOpen(); }
    // Wakes a wait when the driver writes KOMM2.P or DISP2.P or makes a file in the folder;
    // kept for the folder, as a new watch costs more than an answer.
    FileWatch &watch();

    // Pads `str` to `len` with `fill` (a longer text is written whole) at `pos`.
    bool WriteKommPFil(const QByteArray &str, int len, int pos, char fill = ' ');
    // Exactly `len` bytes (past the end reads as 0); 20 x 0xEE when the read fails.
    QByteArray LaesKommPFil(int pos, int len);
    // The same on "DISP2.P"; 20 blanks when it fails.
    QByteArray LaesDispPFil(int pos, int len);
    // True when the file did not exist or was deleted. Names are taken within the folder only.
    bool EraseSingleFile(const QString &name) const;

    int SvarAnkommet2() { return decodeAnswer(LaesKommPFil(Komm::AnswerCode, Komm::AnswerLen)); }
    // The four display lines, trimmed.
    QStringList displayLines();
    // The 15 digits the driver left at offset 453, or empty when they are not 15 digits.
    QString resultNumber();

    // Answer decoding: 0..65 and 2147483647 as they are, everything else None.
    static int decodeAnswer(const QByteArray &field);
    // An answer is present when the field, trimmed, is neither empty nor all fill bytes.
    static bool answerPresent(const QByteArray &field);
    // Leading and trailing blanks and control bytes removed.
    static QByteArray trimmed(const QByteArray &b);
    static bool isResultNumber(const QByteArray &b);
    static QString fifteenDigits(qint64 n);

private:
    QByteArray readAt(QFile &f, int pos, int len, bool *ok);
    QString m_folder;
    std::unique_ptr<FileWatch> m_watch;
    QFile m_komm;
    QFile m_disp;
};
