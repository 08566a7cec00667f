#include "ufrmBetValuta.h"

#include "focushighlight.h"
#include "money.h"
#include "numberedit.h"
#include "salesui.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmBetValuta::TfrmBetValuta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBetValuta"));
    setWindowTitle(QStringLiteral("Omregningsinformation"));
    auto *box = new QGroupBox(QStringLiteral("Omregningsinformation"), this);
    auto *grid = new QGridLayout(box);
    lblVal = new QLabel(box);
    lblValBelob = new QLabel(box);
    lblKrBelob = new QLabel(box);
    lblValbelobiKr = new QLabel(box);
    edtModtaget = new NumberEdit(box, 2);
    lblVal->setObjectName(QStringLiteral("lblVal"));
    lblValBelob->setObjectName(QStringLiteral("lblValBelob"));
    lblKrBelob->setObjectName(QStringLiteral("lblKrBelob"));
    lblValbelobiKr->setObjectName(QStringLiteral("lblValbelobiKr"));
    edtModtaget->setObjectName(QStringLiteral("edtModtaget"));
    edtModtaget->setMaxLength(12);
    edtModtaget->setRange(-9999999, 9999999);
    edtModtaget->setToolTip(QStringLiteral("Indtast det modtagne beløb"));
    for (QLabel *l : {lblValBelob, lblKrBelob, lblValbelobiKr})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    grid->addWidget(lblVal, 0, 0);
    grid->addWidget(lblValBelob, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kr."), box), 1, 0);
    grid->addWidget(lblKrBelob, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Modtaget"), box), 2, 0);
    grid->addWidget(edtModtaget, 2, 1);
    grid->addWidget(lblValbelobiKr, 3, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setVisible(false);
    btnFortryd = new QPushButton(QStringLiteral("Tilbage til salg"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));
    btnFortryd->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
    // Enter confirms; the OK button is hidden, so the field answers it itself.
    connect(edtModtaget, &QLineEdit::returnPressed, this, [this] {
        // Confirmed without leaving the field: its range holds all the same.
        if (edtModtaget->isValidNumber())
            edtModtaget->setValue(edtModtaget->value());
        // Nothing received, or a negative amount, is no payment: it would book a line of 0 or
        // less. "Tilbage til salg" is the way out without a payment.
        if (!(edtModtaget->value() > 0) || !iKroner(edtModtaget->value(), ValutaBrugt)) {
            salesui::VisBesked(this, QStringLiteral("Indtast det modtagne beløb"));
            edtModtaget->setFocus();
            edtModtaget->selectAll();
            return;
        }
        done(1);
    });
    connect(edtModtaget, &QLineEdit::textChanged, this, [this] { edtModtagetChange(); });
    edtModtaget->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnFortryd);
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    FocusHighlighter::install(this);
    FocusHighlighter::enterPressesButtons(this);
}

std::optional<Money> TfrmBetValuta::iKroner(double beloeb, double kurs)
{
    // The currency amount is taken in whole cents first, as the payment line shows it.
    const auto v = Money::fromKroner(beloeb);
    return v ? v->atRate(kurs) : std::nullopt;
}

QString TfrmBetValuta::IKroner(const QString &beloebTekst, double kurs)
{
    const auto v = Money::parse(beloebTekst);
    const auto kr = v ? v->atRate(kurs) : std::nullopt;
    return kr ? kr->format() : QStringLiteral("0,00");
}

std::optional<Money> TfrmBetValuta::Modtaget() const { return Money::fromKroner(edtModtaget->value()); }

void TfrmBetValuta::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    ValChanged = false;
    CurrentVal = Modtaget();
    lblValbelobiKr->setText(IKroner(edtModtaget->text(), ValutaBrugt));
    edtModtaget->setFocus();
    edtModtaget->selectAll();
}

void TfrmBetValuta::edtModtagetChange()
{
    lblValbelobiKr->setText(IKroner(edtModtaget->text(), ValutaBrugt));
    if (const auto v = Money::parse(edtModtaget->text()))
        lblValBelob->setText(v->format());
}

bool TfrmBetValuta::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtModtaget && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, edtModtaget, [this] { edtModtaget->selectAll(); });
    return QDialog::eventFilter(o, e);
}

void TfrmBetValuta::done(int r)
{
    // Compared as shown, so a change below half an øre does not count.
    ValChanged = Modtaget() != CurrentVal;
    QDialog::done(r);
}
