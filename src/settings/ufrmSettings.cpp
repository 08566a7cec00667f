#include "ufrmSettings.h"
#include "appcontext.h"
#include "focushighlight.h"
#include "numberedit.h"
#include "settingsstore.h"
#include "ufrmShared.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>

namespace {
const char *kGeneral = "GENERAL";
const char *kCC = "CleanCash";

void showMsg(QWidget *parent, const QString &text) { QMessageBox::information(parent, QString(), text); }

QString suffix(int i) { return i == 0 ? QString() : QString::number(i); }

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit *edit(QWidget *parent, const QString &name, int maxLen = 32767)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLen);
    return e;
}

NumberEdit *number(QWidget *parent, const QString &name, double max)
{
    auto *e = new NumberEdit(parent, 2);
    e->setObjectName(name);
    e->setAllowNegative(false);
    e->setRange(0, max);
    return e;
}
}

TfrmSettings::TfrmSettings(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Indstillinger for Salg"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Page "Standard"
    auto *pgStandard = new QWidget;
    pgStandard->setObjectName(QStringLiteral("tsStandard"));
    edNextBonnr = new QSpinBox(pgStandard);
    edNextBonnr->setObjectName(QStringLiteral("edNextBonnr"));
    edNextBonnr->setRange(1, INT_MAX);
    edNextBonnr->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edHiddenBonnr = new QSpinBox(pgStandard);
    edHiddenBonnr->setObjectName(QStringLiteral("edHiddenBonnr"));
    edHiddenBonnr->setRange(1, INT_MAX);
    edHiddenBonnr->setVisible(false);
    cbUDSKRIVDOBBELTBON = check(pgStandard, "cbUDSKRIVDOBBELTBON", QStringLiteral("Udskriv Dobbeltbon"));
    cbUDSKRIVANNULERETBON = check(pgStandard, "cbUDSKRIVANNULERETBON", QStringLiteral("Udskriv Bon ved annulering"));
    cbDobbBonGavekort = check(pgStandard, "cbDobbBonGavekort", QStringLiteral("Udskriv Dobbeltbon v. gavekort"));
    cbDobbBonTilg = check(pgStandard, "cbDobbBonTilg", QStringLiteral("Udskriv dobbeltbon ved tilgodes."));
    edMomsSats = number(pgStandard, QStringLiteral("edMomsSats"), 100);
    cbBENYTDKKOFFLINE = check(pgStandard, "cbBENYTDKKOFFLINE", QStringLiteral("Benyt Dankort Offline"));
    cbStopiKode = check(pgStandard, "cbStopiKode", QStringLiteral("Stop I kodefelt"));
    cbStregKoderIBonData = check(pgStandard, "cbStregKoderIBonData", QStringLiteral("Stop I kodefelt"));
    cbElektroniskGV = check(pgStandard, "cbElektroniskGV", QStringLiteral("Elektronisk gavekort"));
    cbKolvaniElektroniskGV =
        check(pgStandard, "cbKolvaniElektroniskGV", QStringLiteral("Kolvani elektronisk gavekort"));
    edElekGVLaengde = new QSpinBox(pgStandard);
    edElekGVLaengde->setObjectName(QStringLiteral("edElekGVLaengde"));
    edElekGVLaengde->setRange(0, 999);
    cbAlmindeligeGavekort =
        check(pgStandard, "cbAlmindeligeGavekort", QStringLiteral("Almindelige gavekort IKKE IMPLEMENTERET"));
    cbAlmindeligeGavekort->setVisible(false);
    lblCurrencyToTerminal = new QLabel(QStringLiteral("Beløb der sendes til terminal er i:"), pgStandard);
    lblCurrencyToTerminal->setObjectName(QStringLiteral("lblCurrencyToTerminal"));
    lblCurrencyToTerminal->installEventFilter(this);
    cbCurrencyToTerminal = new QComboBox(pgStandard);
    cbCurrencyToTerminal->setObjectName(QStringLiteral("cbCurrencyToTerminal"));
    cbCurrencyToTerminal->addItems({QStringLiteral("Danske kroner (208)"), QStringLiteral("Euro (978)"),
                                    QStringLiteral("Svenske kroner (752)"), QStringLiteral("Norske kroner (578)")});
    cbCurrencyToTerminal->setEnabled(false);
    {
        auto *g = new QGridLayout(pgStandard);
        int r = 0;
        g->addWidget(new QLabel(QStringLiteral("Næste Bonnr"), pgStandard), r, 0);
        g->addWidget(edNextBonnr, r, 1);
        g->addWidget(edHiddenBonnr, r++, 2);
        g->addWidget(cbUDSKRIVDOBBELTBON, r, 0);
        g->addWidget(cbDobbBonGavekort, r++, 1);
        g->addWidget(cbUDSKRIVANNULERETBON, r, 0);
        g->addWidget(cbDobbBonTilg, r++, 1);
        g->addWidget(new QLabel(QStringLiteral("Momssats"), pgStandard), r, 0);
        g->addWidget(edMomsSats, r++, 1);
        g->addWidget(cbBENYTDKKOFFLINE, r, 0);
        g->addWidget(cbStopiKode, r++, 1);
        g->addWidget(cbStregKoderIBonData, r++, 1);
        g->addWidget(cbElektroniskGV, r, 0);
        g->addWidget(cbKolvaniElektroniskGV, r++, 1);
        g->addWidget(new QLabel(QStringLiteral("Stregkodelængde"), pgStandard), r, 0);
        g->addWidget(edElekGVLaengde, r++, 1);
        g->addWidget(cbAlmindeligeGavekort, r++, 0);
        g->addWidget(lblCurrencyToTerminal, r, 0);
        g->addWidget(cbCurrencyToTerminal, r++, 1);
        g->setRowStretch(r, 1);
    }
    PageControl1->addTab(pgStandard, QStringLiteral("Standard"));

    // Page "Valuta"
    auto *pgValuta = new QWidget;
    pgValuta->setObjectName(QStringLiteral("tsValuta"));
    {
        auto *g = new QGridLayout(pgValuta);
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::number(i + 1);
            cbBenytAltValuta[i] = new QCheckBox(QStringLiteral("Benyt Alternavtiv Valuta ") + n, pgValuta);
            cbBenytAltValuta[i]->setObjectName(QStringLiteral("cbBENYTALTVALUTA") + suffix(i));
            edAltValutaNavnN[i] = edit(pgValuta, QStringLiteral("edAltValutaNavn") + suffix(i), 30);
            edAltValutaKursN[i] = number(pgValuta, QStringLiteral("edALTVALUTAKURS") + suffix(i), 1e9);
            const int r = i * 3;
            g->addWidget(cbBenytAltValuta[i], r, 0, 1, 2);
            g->addWidget(new QLabel(QStringLiteral("Navn Alternativ Valuta ") + n, pgValuta), r + 1, 0);
            g->addWidget(edAltValutaNavnN[i], r + 1, 1);
            g->addWidget(new QLabel(QStringLiteral("Alternativ valuta Kurs ") + n + QStringLiteral("(Pr. 100)"),
                                    pgValuta),
                         r + 2, 0);
            g->addWidget(edAltValutaKursN[i], r + 2, 1);
        }
        g->setRowStretch(12, 1);
    }
    PageControl1->addTab(pgValuta, QStringLiteral("Valuta"));

    // Page "Standard Tekster"
    auto *pgTekst = new QWidget;
    pgTekst->setObjectName(QStringLiteral("tsStdTekster"));
    edSTDBONTEXT = new QPlainTextEdit(pgTekst);
    edSTDBONTEXT->setObjectName(QStringLiteral("edSTDBONTEXT"));
    cbStdText = new QComboBox(pgTekst);
    cbStdText->setObjectName(QStringLiteral("cbStdText"));
    cbStdText->addItem(QStringLiteral("Ingen"));
    for (int i = 1; i <= 9; ++i)
        cbStdText->addItem(QStringLiteral("Varetekst   %1.").arg(i));
    cbStdText->addItem(QStringLiteral("Varetekst 10."));
    {
        auto *g = new QGridLayout(pgTekst);
        g->addWidget(new QLabel(QStringLiteral("Standard Bontext"), pgTekst), 0, 0);
        g->addWidget(edSTDBONTEXT, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Standard Varetekst"), pgTekst), 1, 0);
        g->addWidget(cbStdText, 1, 1);
        for (int i = 0; i < 10; ++i) {
            stdvare[i] = edit(pgTekst, QStringLiteral("stdvare%1").arg(i + 1), 40);
            const QString label = i < 9 ? QStringLiteral("Varetekst  %1.").arg(i + 1) : QStringLiteral("Varetekst 10.");
            g->addWidget(new QLabel(label, pgTekst), i + 2, 0);
            g->addWidget(stdvare[i], i + 2, 1);
        }
    }
    PageControl1->addTab(pgTekst, QStringLiteral("Standard Tekster"));

    // Page "CleanCash"
    auto *pgCC = new QWidget;
    pgCC->setObjectName(QStringLiteral("tsCleanCash"));
    edRegNumber = edit(pgCC, QStringLiteral("edRegNumber"), 10);
    edCOMport = edit(pgCC, QStringLiteral("edCOMport"));
    edBAUDRate = edit(pgCC, QStringLiteral("edBAUDRate"));
    edFlow = edit(pgCC, QStringLiteral("edFlow"));
    edOptions = edit(pgCC, QStringLiteral("edOptions"));
    edUnderAfdeling = edit(pgCC, QStringLiteral("edUnderAfdeling"));
    edAfdeling = edit(pgCC, QStringLiteral("edAfdeling"));
    BitBtn1 = new QPushButton(QStringLiteral("Test "), pgCC);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    {
        auto *f = new QFormLayout(pgCC);
        f->addRow(QStringLiteral("Registreringsnummmer (gælder for alle maskiner i afdelingen)"), edRegNumber);
        f->addRow(QStringLiteral("COM Port"), edCOMport);
        f->addRow(QStringLiteral("BAUD Rate"), edBAUDRate);
        f->addRow(QStringLiteral("Flow"), edFlow);
        f->addRow(QStringLiteral("Options"), edOptions);
        f->addRow(QStringLiteral("Underafdeling"), edUnderAfdeling);
        f->addRow(QStringLiteral("Afdeling"), edAfdeling);
        f->setRowVisible(edUnderAfdeling, false);
        f->setRowVisible(edAfdeling, false);
        f->addRow(QString(), BitBtn1);
    }
    PageControl1->addTab(pgCC, QStringLiteral("CleanCash"));

    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));
    btnCancel = new QPushButton(QStringLiteral("&Fortryd"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnGodkend->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(PageControl1);
    lay->addLayout(buttons);

    // Keyboard: Enter moves on from every field, check box and list (not the memo);
    // releasing Up jumps to a fixed control.
    FocusHighlighter::install(this);
    for (QWidget *w : findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w)
             || qobject_cast<QSpinBox *>(w)))
            FocusHighlighter::enterMovesOn(w);
    // A spin box's own line edit gets the keys; it is part of the spin box.
    auto up = [this](QWidget *from, QWidget *to) {
        m_upTarget.insert(from, to);
        from->installEventFilter(this);
    };
    up(edMomsSats, cbBENYTDKKOFFLINE);
    for (QWidget *w : std::initializer_list<QWidget *>{cbBENYTDKKOFFLINE, cbStopiKode, cbStregKoderIBonData,
                                                       cbElektroniskGV, cbKolvaniElektroniskGV, cbAlmindeligeGavekort})
        up(w, edAltValutaKursN[0]);
    up(cbUDSKRIVDOBBELTBON, edNextBonnr);
    up(cbDobbBonGavekort, edNextBonnr);
    up(cbUDSKRIVANNULERETBON, cbUDSKRIVDOBBELTBON);
    up(cbDobbBonTilg, cbUDSKRIVDOBBELTBON);
    up(cbBenytAltValuta[0], cbUDSKRIVANNULERETBON);
    for (int i = 0; i < 4; ++i) {
        up(edAltValutaNavnN[i], cbBenytAltValuta[i]);
        up(edAltValutaKursN[i], edAltValutaNavnN[i]);
        if (i > 0)
            up(cbBenytAltValuta[i], edAltValutaKursN[i - 1]);
    }
    up(cbStdText, edSTDBONTEXT);
    up(stdvare[0], cbStdText);
    for (int i = 1; i < 10; ++i)
        up(stdvare[i], stdvare[i - 1]);

    connect(btnGodkend, &QPushButton::clicked, this, &TfrmSettings::btnGodkendClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (openCleanCashTest)
            openCleanCashTest(this);
    });

    FormCreate();
}

void TfrmSettings::FormCreate()
{
    if (!m_ctx.StartupOK)
        return;
    QString error;
    if (!LoadAllSettings(m_ctx, &error)) {
        if (!error.isEmpty())
            showMsg(nullptr, error);
        return;
    }
    refillFromMemory();
    // The next receipt number is read when the dialog is shown, the only time it is seen or
    // checked; reading it here as well cost every start a transaction and the procedure's load.
    const OptionKeys &o = m_ctx.options;
    cbStopiKode->setChecked(o.StopIKode == 1);
    cbStregKoderIBonData->setChecked(o.StregKoderIBonData == 1);
    cbElektroniskGV->setChecked(o.ElektroniskGavekort2 == 1);
    cbKolvaniElektroniskGV->setChecked(o.KolvaniElektroniskGavekort == 1);
    cbAlmindeligeGavekort->setChecked(o.KolvaniAlmindeligeGavekort == 1);
    cbDobbBonGavekort->setChecked(o.DobbeltbonVGavekort == 1);
    cbDobbBonTilg->setChecked(o.DobbeltbonVTilgodeseddel == 1);
    edElekGVLaengde->setValue(o.KolvaniElektroniskGavekortLaengde);
    const SalesSettings &s = m_ctx.settings;
    edUnderAfdeling->setText(s.KasseNummer);
    edAfdeling->setText(s.AfdelingsNummer);
    edRegNumber->setText(s.CCRegNumber);
    edCOMport->setText(s.CCComPort);
    edBAUDRate->setText(s.CCBaud);
    edFlow->setText(s.CCFlow);
    edOptions->setText(s.CCOptions);
}

void TfrmSettings::refillFromMemory()
{
    const SalesSettings &s = m_ctx.settings;
    cbUDSKRIVDOBBELTBON->setChecked(s.UdskrivDobbeltBon);
    cbUDSKRIVANNULERETBON->setChecked(s.UdskrivAnnuleretBon);
    cbBENYTDKKOFFLINE->setChecked(s.BenytDKKOffline);
    for (int i = 0; i < 4; ++i) {
        cbBenytAltValuta[i]->setChecked(s.BenytAltValuta[i]);
        edAltValutaNavnN[i]->setText(s.AltValutaNavn[i]);
        edAltValutaKursN[i]->setValue(s.AltValutaKurs[i]);
    }
    edMomsSats->setValue(s.MOMSSATS);
    edSTDBONTEXT->setPlainText(s.StdBonText);
    cbStdText->setCurrentIndex(qBound(0, s.StdVareTekst, 10));
    for (int i = 0; i < 10; ++i)
        stdvare[i]->setText(s.VareText[i]);
    // The store row's numbers may have been changed by the department editor.
    edUnderAfdeling->setText(s.KasseNummer);
    edAfdeling->setText(s.AfdelingsNummer);
}

void TfrmSettings::readNextBonNr()
{
    auto &dm = m_ctx.dm;
    try {
        const int current = dm.RunNextBonNr(0);
        dm.trDefault.commitIfActive();
        edHiddenBonnr->setValue(current + 1);
        edNextBonnr->setValue(current + 1);
    } catch (const KError &e) {
        dm.trDefault.rollbackQuietly();
        // The field keeps the last number read, so an unchanged field changes nothing.
        edNextBonnr->setValue(edHiddenBonnr->value());
        showMsg(this, e.message());
    }
}

void TfrmSettings::showEvent(QShowEvent *e)
{
    // A window restored from minimised gets a spontaneous show: what was typed stays.
    if (e->spontaneous()) {
        QDialog::showEvent(e);
        return;
    }
    centreOnScreen(this);
    QDialog::showEvent(e);
    cbCurrencyToTerminal->setEnabled(false);
    cbCurrencyToTerminal->setCurrentIndex(qBound(0, m_ctx.options.CurrencyToTerminal, 3));
    refillFromMemory();
    readNextBonNr();
    PageControl1->setCurrentIndex(0);
    edNextBonnr->setFocus(Qt::OtherFocusReason);
    edNextBonnr->selectAll();
}

void TfrmSettings::reject() { done(2); }

void TfrmSettings::keyPressEvent(QKeyEvent *e)
{
    // No button is a default button, so Enter in a field never saves; Enter on the focused
    // button presses it, as Enter through the fields ends on "&Godkend".
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
    QDialog::keyPressEvent(e);
}

bool TfrmSettings::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblCurrencyToTerminal && e->type() == QEvent::MouseButtonDblClick) {
        cbCurrencyToTerminal->setEnabled(true);
        return true;
    }
    if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Up) {
        if (QWidget *to = m_upTarget.value(o))
            upTo(to);
    }
    return QDialog::eventFilter(o, e);
}

void TfrmSettings::upTo(QWidget *target)
{
    // The target may be on another page.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->isAncestorOf(target))
            PageControl1->setCurrentIndex(i);
    target->setFocus(Qt::OtherFocusReason);
}

QString TfrmSettings::validate()
{
    QString msg;
    if (edNextBonnr->value() < edHiddenBonnr->value()) {
        msg += QStringLiteral("Næste Bonnummer skal være større eller lig med ") +
               QString::number(edHiddenBonnr->value()) + QStringLiteral("\r\n");
        edNextBonnr->setValue(edHiddenBonnr->value());
    }
    for (int i = 0; i < 4; ++i) {
        if (!cbBenytAltValuta[i]->isChecked())
            continue;
        if (edAltValutaNavnN[i]->text().trimmed().isEmpty())
            msg += i == 0 ? QStringLiteral("Valutanavn 1skal udfyldes\r\n")
                          : QStringLiteral("Valutanavn %1 skal udfyldes\r\n").arg(i + 1);
        if (edAltValutaKursN[i]->value() < 100)
            msg += i == 0 ? QStringLiteral("Valuta  Kurs 1 skal angives")
                          : QStringLiteral("Valuta Kurs %1 skal angives").arg(i + 1);
    }
    // Text that is no number would be saved as 0 (a VAT rate of 0, a lost rate) without a word.
    auto badNumber = [](const NumberEdit *e) { return !e->text().trimmed().isEmpty() && !e->isValidNumber(); };
    if (badNumber(edMomsSats))
        msg += QStringLiteral("Feltet Momssats skal udfyldes korrekt med et tal\r\n");
    for (int i = 0; i < 4; ++i)
        if (badNumber(edAltValutaKursN[i]))
            msg += QStringLiteral("Feltet Alternativ valuta Kurs %1 skal udfyldes korrekt med et tal\r\n").arg(i + 1);
    // A ":" would break the payment texts built from the name, used or not.
    for (int i = 0; i < 4; ++i)
        if (edAltValutaNavnN[i]->text().contains(QLatin1Char(':'))) {
            msg = QStringLiteral("\"Navn Alternativ Valuta %1\" må ikke indeholde \":\"").arg(i + 1);
            break;
        }
    return msg;
}

void TfrmSettings::btnGodkendClick()
{
    const QString msg = validate();
    if (!msg.isEmpty()) {
        showMsg(this, msg);
        return;
    }
    save();
}

bool TfrmSettings::save()
{
    auto &dm = m_ctx.dm;
    auto &ini = m_ctx.KolvaniOffLineIni;
    SalesSettings &s = m_ctx.settings;
    OptionKeys &o = m_ctx.options;
    auto flag = [](QCheckBox *c) { return c->isChecked() ? 1 : 0; };
    bool closed = false;
    try {
        // The settings row's new values; the row itself is written below.
        dm.trDefault.startIfInactive();
        auto &q = dm.CmdUpdateSettings;
        auto p = [&](int n, const QVariant &v) { q.setParam(QStringLiteral("P%1").arg(n), v); };
        const double moms = qBound(0.0, edMomsSats->value(), 100.0);
        p(1, edAltValutaNavnN[0]->text().trimmed());
        p(2, edAltValutaKursN[0]->value());
        p(3, flag(cbBenytAltValuta[0]));
        p(4, s.ID);
        p(5, flag(cbUDSKRIVDOBBELTBON));
        p(6, flag(cbUDSKRIVANNULERETBON));
        p(7, flag(cbBENYTDKKOFFLINE));
        p(8, moms);
        p(9, edSTDBONTEXT->toPlainText());
        p(10, cbStdText->currentIndex());
        for (int i = 0; i < 10; ++i)
            p(11 + i, stdvare[i]->text());
        for (int i = 1; i < 4; ++i) {
            p(20 + i, flag(cbBenytAltValuta[i]));
            p(23 + i, edAltValutaNavnN[i]->text().trimmed());
            p(26 + i, edAltValutaKursN[i]->value());
        }

        // Memory and the configuration file take the switches at once.
        s.UdskrivDobbeltBon = cbUDSKRIVDOBBELTBON->isChecked();
        s.UdskrivAnnuleretBon = cbUDSKRIVANNULERETBON->isChecked();
        s.BenytDKKOffline = cbBENYTDKKOFFLINE->isChecked();
        o.CurrencyToTerminal = cbCurrencyToTerminal->currentIndex();
        ini.writeInteger(QStringLiteral("POINT"), QStringLiteral("Currency to terminal"), o.CurrencyToTerminal);
        auto keep = [&](const char *key, int &mem, int value) {
            ini.writeInteger(kGeneral, QString::fromUtf8(key), value);
            mem = value;
        };
        keep("StopIKode", o.StopIKode, flag(cbStopiKode));
        keep("Elektronisk Gavekort2", o.ElektroniskGavekort2, flag(cbElektroniskGV));
        keep("Kolvani Elektronisk Gavekort", o.KolvaniElektroniskGavekort, flag(cbKolvaniElektroniskGV));
        keep("Kolvani Almindelige Gavekort", o.KolvaniAlmindeligeGavekort, flag(cbAlmindeligeGavekort));
        keep("Kolvani Elektronisk Gavekort længde", o.KolvaniElektroniskGavekortLaengde, edElekGVLaengde->value());
        keep("Dobbeltbon v. gavekort", o.DobbeltbonVGavekort, flag(cbDobbBonGavekort));
        keep("Dobbeltbon v. tilgodeseddel", o.DobbeltbonVTilgodeseddel, flag(cbDobbBonTilg));
        keep("StregKoderIBonData", o.StregKoderIBonData, flag(cbStregKoderIBonData));
        s.MOMSSATS = moms;
        s.StdBonText = edSTDBONTEXT->toPlainText();
        s.StdVareTekst = cbStdText->currentIndex();
        for (int i = 0; i < 10; ++i)
            s.VareText[i] = stdvare[i]->text();
        for (int i = 0; i < 4; ++i) {
            s.BenytAltValuta[i] = cbBenytAltValuta[i]->isChecked();
            s.AltValutaNavn[i] = edAltValutaNavnN[i]->text();
            s.AltValutaKurs[i] = edAltValutaKursN[i]->value();
        }

        q.exec();

        // The receipt number, from the field's integer value only, and only when it was changed.
        if (edNextBonnr->value() != edHiddenBonnr->value()) {
            dm.SetNextBonNr(edNextBonnr->value());
            edHiddenBonnr->setValue(edNextBonnr->value());
        }

        dm.trDefault.commitIfActive();
        done(1);
        closed = true;

        // The CleanCash keys, after the commit; they count in memory from now on.
        s.CCRegNumber = edRegNumber->text();
        s.CCComPort = edCOMport->text();
        s.CCBaud = edBAUDRate->text();
        s.CCFlow = edFlow->text();
        s.CCOptions = edOptions->text();
        ini.writeString(kCC, QStringLiteral("Reg.number"), s.CCRegNumber);
        ini.writeString(kCC, QStringLiteral("COMPOrt"), s.CCComPort);
        ini.writeString(kCC, QStringLiteral("BAUD"), s.CCBaud);
        ini.writeString(kCC, QStringLiteral("Flow"), s.CCFlow);
        ini.writeString(kCC, QStringLiteral("Optiosn"), s.CCOptions);
    } catch (const std::exception &) {
        dm.trDefault.rollbackQuietly();
        showMsg(closed ? parentWidget() : this, QStringLiteral("Fejl under Opdatering af indstillinger"));
        return false;
    }
    return true;
}
