#include "ufrmGetVariants.h"
#include "focushighlight.h"
#include "salesui.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmGetVariants::TfrmGetVariants(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetVariants"));
    lblvarName = new QLabel(this);
    lblvarName->setObjectName(QStringLiteral("lblvarName"));
    edVarName = new QLineEdit(this);
    edVarName->setObjectName(QStringLiteral("edVarName"));
    edVarName->setMaxLength(30);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnFortryd = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));
    btnFortryd->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblvarName);
    lay->addWidget(edVarName);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnGodkend);
    row->addWidget(btnFortryd);
    lay->addLayout(row);
    setTabOrder(edVarName, btnGodkend);
    setTabOrder(btnGodkend, btnFortryd);

    FocusHighlighter::install(this);
    FocusHighlighter::enterMovesOn(edVarName);
    FocusHighlighter::enterPressesButtons(this); // Enter on "&Fortryd" is no "&Godkend"
    connect(btnGodkend, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { reject(); });
}

QString TfrmGetVariants::CaptionFor(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Tilgodeseddel");
    case 2: return QStringLiteral("Gavekort");
    case 3: return QStringLiteral("Kortbetaling");
    case 4: return QStringLiteral("Debitorbetaling");
    }
    return {};
}

QString TfrmGetVariants::LabelFor(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Indtast nummer på tilgodeseddel");
    case 2: return QStringLiteral("Indtast nummer på gavekort");
    case 3: return QStringLiteral("Indtast type på kort");
    case 4: return QStringLiteral("Indtast debitor nummer");
    }
    return {};
}

QString TfrmGetVariants::EmptyMessageFor(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Der skal indtastes et tilgodeseddel nummer");
    case 2: return QStringLiteral("Der skal indtastes et gavekort nummer");
    case 3: return QStringLiteral("Der skal indtastes en kort type");
    case 4: return QStringLiteral("Der skal indtastes et debitor nummer");
    }
    return {};
}

QString TfrmGetVariants::Text() const { return edVarName->text().trimmed(); }

bool TfrmGetVariants::Ask(int variantsType, const QString &prefill)
{
    VariantsType = variantsType;
    edVarName->setText(prefill);
    return exec() == 1;
}

void TfrmGetVariants::showEvent(QShowEvent *e)
{
    m_cancelled = false;
    setWindowTitle(CaptionFor(VariantsType));
    lblvarName->setText(LabelFor(VariantsType));
    QDialog::showEvent(e);
    edVarName->setFocus();
}

void TfrmGetVariants::reject()
{
    // "&Fortryd" and Escape close without checking.
    m_cancelled = true;
    QDialog::done(2);
}

void TfrmGetVariants::closeEvent(QCloseEvent *e)
{
    // The close box is checked like "&Godkend", but gives no result.
    if (Text().isEmpty()) {
        e->ignore();
        salesui::VisBesked(this, EmptyMessageFor(VariantsType));
        edVarName->setFocus();
        return;
    }
    e->accept();
    QDialog::done(2);
}

void TfrmGetVariants::done(int r)
{
    if (!m_cancelled && Text().isEmpty()) {
        salesui::VisBesked(this, EmptyMessageFor(VariantsType));
        edVarName->setFocus();
        return;
    }
    QDialog::done(r);
}
