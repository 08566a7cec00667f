#include "ufrmTestCleanCash.h"
#include "ccregistration.h"
#include "clock.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

TfrmTestCleanCash::TfrmTestCleanCash(ICommunication &unit, TestCleanCashDefaults defaults, QWidget *parent)
    : QDialog(parent), m_unit(unit), m_defaults(std::move(defaults))
{
    setObjectName(QStringLiteral("frmTestCleanCash"));
    setWindowTitle(QStringLiteral("Testing CleanCash"));
    resize(760, 520);
    const auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    grpSettings = new QGroupBox(QStringLiteral("Settings"), this);
    edCOMPort = edit("edCOMPort", QStringLiteral("COM31"));
    edBaud = edit("edBaud", QStringLiteral("9600"));
    edFlow = edit("edFlow", QStringLiteral("DTR"));
    edOptions = edit("edOptions", {});
    edRegNumber = edit("edRegNumber", QStringLiteral("1234567890"));
    edPosId = edit("edPosId", QStringLiteral("041"));
    btnOpen = button("btnOpen", QStringLiteral("Open"));
    btnClose = button("btnClose", QStringLiteral("Close"));
    btnRegisterPos = button("btnRegisterPos", QStringLiteral("Register POS"));
    BitBtn1 = button("BitBtn1", QStringLiteral("Information"));
    BitBtn3 = button("BitBtn3", QStringLiteral("Check status"));
    {
        auto *g = new QGridLayout(grpSettings);
        auto *f = new QFormLayout;
        f->addRow(QStringLiteral("COM Port"), edCOMPort);
        f->addRow(QStringLiteral("BAUD Rate"), edBaud);
        f->addRow(QStringLiteral("Flow"), edFlow);
        f->addRow(QStringLiteral("Options"), edOptions);
        f->addRow(QStringLiteral("Company registration number"), edRegNumber);
        f->addRow(QStringLiteral("POS ID"), edPosId);
        g->addLayout(f, 0, 0, 4, 1);
        g->addWidget(btnOpen, 0, 1);
        g->addWidget(btnClose, 1, 1);
        g->addWidget(btnRegisterPos, 2, 1);
        g->addWidget(BitBtn1, 3, 1);
        g->addWidget(BitBtn3, 4, 1);
    }
    grpAmount = new QGroupBox(QStringLiteral("Amount"), this);
    edAmount = edit("edAmount", QStringLiteral("0"));
    edReciept = edit("edReciept", QStringLiteral("100"));
    btnStartRec = button("btnStartRec", QStringLiteral("Start Receipt"));
    btnStartRec->setDefault(true);
    BitBtn2 = button("BitBtn2", QStringLiteral("Receipt"));
    {
        auto *f = new QFormLayout(grpAmount);
        f->addRow(QStringLiteral("Amount"), edAmount);
        f->addRow(QStringLiteral("Reciept number"), edReciept);
        f->addRow(btnStartRec, BitBtn2);
    }
    grpAmount->hide();
    grpOutput = new QGroupBox(QStringLiteral("Output"), this);
    mmoInfo = new QPlainTextEdit(this);
    mmoInfo->setObjectName(QStringLiteral("mmoInfo"));
    mmoResult = new QPlainTextEdit(this);
    mmoResult->setObjectName(QStringLiteral("mmoResult"));
    for (QPlainTextEdit *m : {mmoInfo, mmoResult}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    {
        auto *split = new QSplitter(Qt::Horizontal, grpOutput);
        split->addWidget(mmoInfo);
        split->addWidget(mmoResult);
        auto *l = new QVBoxLayout(grpOutput);
        l->addWidget(split);
    }
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grpSettings);
    lay->addWidget(grpAmount);
    lay->addWidget(grpOutput, 1);

    // Enter in a field moves on, and on a focused button presses it.
    for (QLineEdit *e : {edCOMPort, edBaud, edFlow, edOptions, edRegNumber, edPosId, edAmount, edReciept})
        FocusHighlighter::enterMovesOn(e);
    FocusHighlighter::install(this);

    connect(btnOpen, &QPushButton::clicked, this, &TfrmTestCleanCash::Open);
    connect(btnClose, &QPushButton::clicked, this, &TfrmTestCleanCash::Close);
    connect(btnRegisterPos, &QPushButton::clicked, this, &TfrmTestCleanCash::RegisterPos);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTestCleanCash::Information);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmTestCleanCash::CheckStatus);
    connect(btnStartRec, &QPushButton::clicked, this, &TfrmTestCleanCash::StartReceipt);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmTestCleanCash::Receipt);
}

void TfrmTestCleanCash::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    mmoInfo->clear();
    info(QStringLiteral("Test routine started"));
    mmoResult->clear();
    edCOMPort->setText(m_defaults.port);
    edBaud->setText(m_defaults.baud);
    edFlow->setText(m_defaults.flow);
    edOptions->setText(m_defaults.options);
    edRegNumber->setText(m_defaults.regNumber);
    edPosId->setText(m_defaults.posId);
    CheckStatus();
    btnOpen->setFocus();
}

void TfrmTestCleanCash::info(const QString &line) { mmoInfo->appendPlainText(line); }

void TfrmTestCleanCash::errorBlock(int code, const QString &codeText, const QString &extra)
{
    info(QStringLiteral(" "));
    info(CleanCashRegistration::Message(QStringLiteral("FEJL!   Resultcode: "), code, codeText));
    if (!extra.isEmpty())
        info(extra);
    info(QStringLiteral(" "));
}

// A unit that cannot be reached is shown like a result, with the error's own text.
void TfrmTestCleanCash::raised(const QString &text)
{
    info(QStringLiteral(" "));
    info(QStringLiteral("FEJL!   ") + text);
    info(QStringLiteral(" "));
}

void TfrmTestCleanCash::Open()
{
    info(QStringLiteral("Opening ") + edCOMPort->text());
    const QString cs =
        CleanCashRegistration::ConnectionString(edCOMPort->text(), edBaud->text(), edFlow->text(), edOptions->text());
    info(QStringLiteral("  ConnectionString: ") + cs);
    try {
        const int r = m_unit.Open(cs);
        info(QStringLiteral("  Resultcode: ") + QString::number(r));
        if (r == 0)
            info(QStringLiteral("  ConnectionString: ") + m_unit.connectionString());
        else
            errorBlock(r, CleanCash::ResultText(r));
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}

void TfrmTestCleanCash::Close()
{
    info(QStringLiteral("Closing ") + edCOMPort->text());
    try {
        m_unit.Close();
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}

void TfrmTestCleanCash::RegisterPos()
{
    if (edRegNumber->text().size() != 10) {
        QMessageBox box(QMessageBox::NoIcon, windowTitle(), QStringLiteral("Reg. number must be 10 digits long"),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    info(QStringLiteral("Registering POS ") + edPosId->text());
    try {
        const int r = m_unit.RegisterPos(edRegNumber->text(), edPosId->text());
        info(QStringLiteral("  Resultcode: ") + QString::number(r));
        if (r != 0)
            errorBlock(r, CleanCash::ResultText(r));
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}

void TfrmTestCleanCash::CheckStatus()
{
    try {
        const int r = m_unit.CheckStatus();
        if (r == 0)
            info(QStringLiteral("  ConnectionString: ") + m_unit.connectionString());
        else
            errorBlock(r, CleanCash::StatusText(r));
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}

void TfrmTestCleanCash::Information()
{
    mmoResult->clear();
    const QList<std::pair<QString, QString (ICommunication::*)()>> items = {
        {QStringLiteral("API Desc."), &ICommunication::ApiDescription},
        {QStringLiteral("API Version"), &ICommunication::ApiVersion},
        {QStringLiteral("Reg. number"), &ICommunication::organisationNumber},
        {QStringLiteral("POS ID"), &ICommunication::posId},
        {QStringLiteral("Unit ID"), &ICommunication::UnitId},
        {QStringLiteral("Unit Version"), &ICommunication::UnitVersion},
        {QStringLiteral("Cashier ID"), &ICommunication::CashierId},
    };
    for (const auto &[heading, get] : items) {
        mmoResult->appendPlainText(heading);
        try {
            mmoResult->appendPlainText((m_unit.*get)());
        } catch (const CleanCashError &e) {
            mmoResult->appendPlainText(QStringLiteral("FEJL!   ") + e.message());
        }
        mmoResult->appendPlainText(QStringLiteral(" "));
    }
}

void TfrmTestCleanCash::StartReceipt()
{
    info(QStringLiteral("Starting on receipt"));
    try {
        const int r = m_unit.StartReceipt();
        if (r != 0)
            errorBlock(r, CleanCash::ResultText(r));
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}

void TfrmTestCleanCash::Receipt()
{
    info(QStringLiteral("Starting on receipt "));
    try {
        const int r = m_unit.SendReceipt(Clock::now().toString(QStringLiteral("yyyyMMddHHmm")), edReciept->text(), 0,
                                         edAmount->text(), QStringLiteral("0,00"), QStringLiteral("25,00;30,00"),
                                         QStringLiteral("0,00;0,00"), QStringLiteral("0,00;0,00"),
                                         QStringLiteral("0,00;0,00"));
        if (r == 0) {
            info(QStringLiteral("  Resultcode:  ") + QStringLiteral("0"));
            info(QStringLiteral("  ControlCode: ") + m_unit.LastControlCode());
        } else {
            errorBlock(r, CleanCash::ResultText(r),
                       r == CleanCash::InvalidParameter
                           ? QStringLiteral("FEJL!   Parameter: ") + QString::number(m_unit.LastExtendedError())
                           : QString());
        }
    } catch (const CleanCashError &e) {
        raised(e.message());
    }
}
