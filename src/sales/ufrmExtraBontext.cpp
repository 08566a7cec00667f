#include "ufrmExtraBontext.h"
#include "receiptstore.h"
#include "focushighlight.h"
#include "salesui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

TfrmExtraBontext::TfrmExtraBontext(ReceiptStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("frmExtraBontext"));
    setWindowTitle(QStringLiteral("Extra Bontext"));
    edEKSTRABONTEXT = new QPlainTextEdit(this);
    edEKSTRABONTEXT->setObjectName(QStringLiteral("edEKSTRABONTEXT"));
    edEKSTRABONTEXT->setTabChangesFocus(true);
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnFortryd = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnFortryd->setObjectName(QStringLiteral("btnFortryd"));
    btnGodkend->setAutoDefault(false);
    btnFortryd->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(edEKSTRABONTEXT);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnGodkend);
    row->addWidget(btnFortryd);
    lay->addLayout(row);
    resize(460, 260);

    FocusHighlighter::install(this);
    FocusHighlighter::enterPressesButtons(this);
    edEKSTRABONTEXT->installEventFilter(this);
    connect(btnGodkend, &QPushButton::clicked, this, [this] { btnGodkendClick(); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { done(2); });
}

void TfrmExtraBontext::showEvent(QShowEvent *e)
{
    edEKSTRABONTEXT->setPlainText(m_store.state.EkstraBontekst);
    QDialog::showEvent(e);
    edEKSTRABONTEXT->setFocus();
}

bool TfrmExtraBontext::eventFilter(QObject *o, QEvent *e)
{
    if (o == edEKSTRABONTEXT && e->type() == QEvent::KeyRelease) {
        const QString t = edEKSTRABONTEXT->toPlainText();
        if (t.size() > MaxLength) {
            // The cursor stays where the clerk types: at the start, the next keys would go
            // in front and push the end of the text out.
            const int pos = std::min(edEKSTRABONTEXT->textCursor().position(), MaxLength);
            edEKSTRABONTEXT->setPlainText(t.left(MaxLength));
            QTextCursor c = edEKSTRABONTEXT->textCursor();
            c.setPosition(pos);
            edEKSTRABONTEXT->setTextCursor(c);
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmExtraBontext::btnGodkendClick()
{
    // A paste without a key release afterwards still must not exceed the column.
    const QString text = edEKSTRABONTEXT->toPlainText().left(MaxLength);
    const bool ok = salesui::VisFejl(this, [&] {
        m_store.SaetEkstraBontekst(QString::number(m_store.state.AktuelBonNr), text);
    });
    if (ok)
        done(1);
}
