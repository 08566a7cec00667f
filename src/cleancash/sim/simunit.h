#pragma once
// The simulated control unit: keeps the order of operations, checks every argument, makes a
// control code from each receipt's data, journals every call, and plays the faults of its
// scenario file.
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A call that fails outright (what a broken link to a unit does).
struct SimRaised : std::runtime_error {
    explicit SimRaised(const QString &t) : std::runtime_error(t.toStdString()) {}
};

class SimulatedUnit {
public:
    // journal and scenario are file paths; the journal's registered receipts are read back.
    // Throws SimRaised when the scenario makes the unit unavailable.
    SimulatedUnit(const QString &journal, const QString &scenario);

    int Open(const char *connectionString);
    int RegisterPos(const char *organisationNumber, const char *posId);
    int CheckStatus();
    int StartReceipt();
    int SendReceipt(const char *dateTime, const char *receiptId, int receiptType, const char *receiptTotal,
                    const char *negativeTotal, const char *vat1, const char *vat2, const char *vat3, const char *vat4);
    int Close();
    // A property read the scenario makes fail raises, and is journalled.
    void propertyFault(const QString &name);

    QString LastControlCode, UnitId, ConnectionString, OrganisationNumber, PosId;
    QString CashierId = QStringLiteral("0");
    int LastExtendedError = 0;
    int ReceiptsRegistered = 0; // over every run on this journal
    // The receipt registered last, over every run on this journal.
    QString LastReceiptId;
    int LastReceiptType = 0;

    static QString ApiDescription() { return QStringLiteral("Kolvani simuleret CleanCash-enhed"); }
    static QString ApiVersion() { return QStringLiteral("1.1"); }
    static QString UnitVersion() { return QStringLiteral("SIM 1.0"); }

    // Argument checks of SendReceipt, shared with the tests' expectations.
    static bool ValidDateTime(const QString &s);
    static bool ValidAmount(const QString &s, bool mayBeNegative);
    static bool ValidVat(const QString &s);

private:
    struct Fault {
        QString op;
        int result = 0;
        int extendedError = 0;
        QString raise;
        int times = -1; // -1: every call
        int delayMs = 0;      // this call is slow
        int delayAfterMs = 0; // the unit has done it, its answer is slow
        bool hasResult = true;
    };
    // The scenario is read again whenever its file changes; counts start afresh then.
    void loadScenario();
    // Plays the scenario for op: sleeps, raises, or gives a forced result (>= 0), else -1.
    int play(const QString &op, const QJsonArray &args);
    int done(const QString &op, const QJsonArray &args, int result, const QString &controlCode = {});
    int m_answerDelayMs = 0; // set by play for the call in progress
    void journal(const QString &op, const QJsonArray &args, const QString &key, const QJsonValue &value,
                 const QString &controlCode = {});

    QString m_journal, m_scenario;
    QFile m_journalFile;
    QDateTime m_scenarioStamp;
    qint64 m_scenarioSize = -1;
    QList<Fault> m_faults;
    QStringList m_busyPorts;
    int m_delayMs = 0;
    int m_licenceLimit = -1;
    bool m_notCleanCash = false;
    QString m_unavailable;
    QString m_unitId = QStringLiteral("CCSIM0000000001");

    bool m_open = false;
    bool m_registered = false;
    bool m_receipt = false;
};
