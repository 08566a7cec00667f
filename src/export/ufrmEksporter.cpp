#include "ufrmEksporter.h"

#include "appcontext.h"
#include "clock.h"
#include "focushighlight.h"
#include "passwordhash.h"
#include "transexporter.h"
#include "ufrmIndtastAutKode.h"
#include "ufrmShared.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QDateEdit *dateField(const char *name, const QString &calendarTitle, QWidget *parent)
{
    auto *d = named(new QDateEdit(parent), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    d->calendarWidget()->setWindowTitle(calendarTitle);
    return d;
}
}

TfrmEksporter::TfrmEksporter(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmEksporter"));
    setWindowTitle(QStringLiteral("Eksporter"));

    auto *top = new QHBoxLayout;
    btnCancel = named(new QPushButton(QStringLiteral("&Luk"), this), "btnCancel");
    btnOverfor = named(new QPushButton(QStringLiteral("&Eksporter"), this), "btnOverfor");
    btnCancel->setAutoDefault(false);
    btnOverfor->setAutoDefault(false);
    top->addWidget(btnCancel);
    top->addWidget(btnOverfor);
    top->addStretch();

    rgTransTyper = named(new QGroupBox(QStringLiteral("Hvilke transaktioner"), this), "rgTransTyper");
    m_group = new QButtonGroup(this);
    const QString texts[4] = {
        QStringLiteral("Alle transaktioner i dato intervallet: også allerede ekspoterede"),
        QStringLiteral("Alle transaktioner i dato intervallet: men ikke allerede ekspoterede"),
        QStringLiteral("Alle transaktioner også allerede eksporteret transaktioner"),
        QStringLiteral("Alle transaktioner men ikke allerede eksporterede transaktioner"),
    };
    auto *rg = new QGridLayout(rgTransTyper);
    dtAlleTransFra = dateField("dtAlleTransFra", QStringLiteral("Vælg fra dato"), this);
    dtAlleTransTil = dateField("dtAlleTransTil", QStringLiteral("Vælg til dato"), this);
    dtTransFra = dateField("dtTransFra", QStringLiteral("Vælg fra dato"), this);
    dtTransTil = dateField("dtTransTil", QStringLiteral("Vælg til dato"), this);
    for (int i = 0; i < 4; ++i) {
        rbChoice[i] = new QRadioButton(texts[i], rgTransTyper);
        rbChoice[i]->setObjectName(QStringLiteral("rgTransTyper_%1").arg(i));
        m_group->addButton(rbChoice[i], i);
        rg->addWidget(rbChoice[i], i, 0);
    }
    rg->addWidget(dtAlleTransFra, 0, 1);
    rg->addWidget(dtAlleTransTil, 0, 2);
    rg->addWidget(dtTransFra, 1, 1);
    rg->addWidget(dtTransTil, 1, 2);
    rbChoice[3]->setChecked(true);

    auto *folder = new QHBoxLayout;
    Edit1 = named(new QLineEdit(this), "Edit1");
    btnGennemse = named(new QPushButton(QStringLiteral("Gennemse"), this), "btnGennemse");
    Button1 = named(new QPushButton(QStringLiteral("Gem som standard bibliotek"), this), "Button1");
    btnGennemse->setAutoDefault(false);
    Button1->setAutoDefault(false);
    folder->addWidget(Edit1, 1);
    folder->addWidget(btnGennemse);
    folder->addWidget(Button1);

    lblAntal = named(new QLabel(this), "lblAntal");
    pbAntal = named(new QProgressBar(this), "pbAntal");
    pbAntal->setRange(0, 100);
    lblAntal->hide();
    pbAntal->hide();

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(rgTransTyper);
    main->addLayout(folder);
    main->addWidget(lblAntal);
    main->addWidget(pbAntal);
    setFixedSize(sizeHint().expandedTo(QSize(640, 300)));

    connect(btnCancel, &QPushButton::clicked, this, &TfrmEksporter::reject);
    connect(btnOverfor, &QPushButton::clicked, this, &TfrmEksporter::btnOverforClick);
    connect(btnGennemse, &QPushButton::clicked, this, &TfrmEksporter::btnGennemseClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmEksporter::Button1Click);
    connect(m_group, &QButtonGroup::idToggled, this, &TfrmEksporter::choiceChanged);
    // Editing a date selects the choice it belongs to, which is guarded like a click.
    for (QDateEdit *d : {dtAlleTransFra, dtAlleTransTil})
        connect(d, &QDateEdit::dateChanged, this, [this] { if (m_guarded) SetItemIndex(0); });
    for (QDateEdit *d : {dtTransFra, dtTransTil})
        connect(d, &QDateEdit::dateChanged, this, [this] { if (m_guarded) SetItemIndex(1); });

    askPassword = [this]() -> std::optional<QString> {
        TfrmIndtastAutKode dlg(this);
        dlg.setWindowTitle(QStringLiteral("Password"));
        dlg.Label1->setText(QStringLiteral("Indtast password"));
        dlg.edAutKode->setMaxLength(20);
        dlg.edAutKode->setEchoMode(QLineEdit::Password);
        if (dlg.exec() != 1)
            return std::nullopt;
        return dlg.edAutKode->text();
    };
    chooseFolder = [this](const QString &start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Vis"), start);
    };
    showMessage = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };

    FocusHighlighter::install(this);
    for (QWidget *w : std::initializer_list<QWidget *>{dtAlleTransFra, dtAlleTransTil, dtTransFra, dtTransTil, Edit1})
        FocusHighlighter::enterMovesOn(w);
    FocusHighlighter::enterPressesButtons(this);
}

int TfrmEksporter::ItemIndex() const { return m_group->checkedId(); }

void TfrmEksporter::SetItemIndex(int i)
{
    if (i >= 0 && i < 4 && !rbChoice[i]->isChecked())
        rbChoice[i]->setChecked(true);
}

void TfrmEksporter::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    m_guarded = false;
    const QDate today = Clock::now().date();
    for (QDateEdit *d : {dtAlleTransFra, dtAlleTransTil, dtTransFra, dtTransTil})
        d->setDate(today);
    SetItemIndex(3);
    Edit1->setText(m_ctx.startup.Eksportsti);
    lblAntal->hide();
    centreOnScreen(this);
    m_guarded = true;
}

void TfrmEksporter::choiceChanged(int id, bool checked)
{
    if (!checked || !m_guarded || m_reverting || id == 3)
        return;
    const std::optional<QString> typed = askPassword ? askPassword() : std::nullopt;
    if (typed && PasswordHash::verify(m_ctx.startup.ExportPasswordHash, *typed))
        return;
    m_reverting = true;
    SetItemIndex(3);
    m_reverting = false;
}

void TfrmEksporter::setInputsEnabled(bool on)
{
    btnCancel->setEnabled(on);
    btnOverfor->setEnabled(on);
    rgTransTyper->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{dtAlleTransFra, dtAlleTransTil, dtTransFra, dtTransTil, Edit1,
                                                       btnGennemse, Button1})
        w->setEnabled(on);
}

void TfrmEksporter::btnOverforClick()
{
    if (!btnOverfor->isEnabled())
        return;
    setInputsEnabled(false);
    pbAntal->setValue(0);
    pbAntal->show();
    lblAntal->clear();
    lblAntal->show();

    ExportSelection sel;
    sel.choice = ItemIndex();
    sel.fra0 = dtAlleTransFra->date();
    sel.til0 = dtAlleTransTil->date();
    sel.fra1 = dtTransFra->date();
    sel.til1 = dtTransTil->date();

    TransExporter ex(m_ctx.dm);
    ex.afterStep = afterStep;
    int lastPercent = -1;
    ex.progress = [&](int n, int total) {
        lblAntal->setText(QStringLiteral("%1/%2").arg(n).arg(total));
        const int percent = int(qint64(n) * 100 / qMax(total, 1));
        // Painting every row would cost more than the export itself.
        if (percent != lastPercent || n == total) {
            lastPercent = percent;
            pbAntal->setValue(qMin(percent, 100));
            lblAntal->repaint();
            pbAntal->repaint();
        }
    };
    ex.cleanCashProgress = [&](const QString &id) {
        lblAntal->setText(QStringLiteral("Eksporterer CleanCash poster ") + id);
        lblAntal->repaint();
    };
    const TransExporter::Result r = ex.run(sel, Edit1->text(), m_ctx.clerk.EkspNr, m_ctx.clerk.EkspNavn);
    if (r.outcome == TransExporter::Outcome::Exported) {
        lblAntal->setText(QStringLiteral("%1/%2 transaktionerne er eksporteret.").arg(r.written).arg(r.total));
        pbAntal->setValue(100);
    }
    if (showMessage)
        showMessage(r.message);
    setInputsEnabled(true);
    if (r.outcome == TransExporter::Outcome::Exported)
        done(1);
}

void TfrmEksporter::btnGennemseClick()
{
    const QString chosen = chooseFolder ? chooseFolder(Edit1->text()) : QString();
    if (chosen.isEmpty())
        return;
    m_ctx.startup.Eksportsti = chosen;
    Edit1->setText(chosen);
}

void TfrmEksporter::Button1Click()
{
    if (Edit1->text().trimmed().isEmpty()) {
        if (showMessage)
            showMessage(TransExporter::NoFolderMessage());
        Edit1->setText(m_ctx.startup.Eksportsti);
        return;
    }
    try {
        m_ctx.KolvaniOffLineIni.writeString(QStringLiteral("EKSPORT"), QStringLiteral("Eksportsti"), Edit1->text());
        m_ctx.startup.Eksportsti = Edit1->text();
    } catch (const KError &e) {
        if (showMessage)
            showMessage(e.message());
    }
}

void TfrmEksporter::reject()
{
    // Closing is allowed only while "&Luk" is enabled, so never in the middle of an export.
    if (btnCancel->isEnabled())
        QDialog::reject();
}

void TfrmEksporter::closeEvent(QCloseEvent *e)
{
    if (!btnCancel->isEnabled()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
