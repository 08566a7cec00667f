#include "ufrmgeteksp.h"
#include "focushighlight.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmgeteksp::Tfrmgeteksp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmgeteksp"));
    setWindowTitle(QStringLiteral("Indtast kortnummer"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto *lbl = new QLabel(QStringLiteral("Kortnummer"), this);
    edKortNummer = new QLineEdit(this);
    edKortNummer->setObjectName(QStringLiteral("edKortNummer"));
    edKortNummer->setMaxLength(5);
    lbl->setBuddy(edKortNummer);
    btnGodkend = new QPushButton(QStringLiteral("Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnFortryd = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));
    // Enter anywhere means "Godkend", also while "&Fortryd" has the focus.
    btnGodkend->setAutoDefault(false);
    btnFortryd->setAutoDefault(false);
    btnGodkend->setDefault(true);

    auto *lay = new QVBoxLayout(this);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(lbl);
    r1->addWidget(edKortNummer);
    lay->addLayout(r1);
    auto *r2 = new QHBoxLayout;
    r2->addStretch();
    r2->addWidget(btnGodkend);
    r2->addWidget(btnFortryd);
    lay->addLayout(r2);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    FocusHighlighter::install(this);
    connect(btnGodkend, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
}

QString Tfrmgeteksp::KortNummer() const { return edKortNummer->text().trimmed(); }

void Tfrmgeteksp::showEvent(QShowEvent *e)
{
    edKortNummer->clear();
    QDialog::showEvent(e);
    edKortNummer->setFocus();
}
