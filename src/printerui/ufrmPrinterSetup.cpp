#include "ufrmPrinterSetup.h"

#include "appcontext.h"
#include "errors.h"
#include "focushighlight.h"
#include "printerstate.h"
#include "rawprinter.h"
#include "ufrmBonDirekte.h"
#include "ufrmSkaermprinter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
template <class T> T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}

TfrmPrinterSetup::TfrmPrinterSetup(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmPrinterSetup"));
    setWindowTitle(QStringLiteral("Printeropsætning"));
    resize(772, 462);
    setMinimumSize(788, 500);

    cbBonprinter = named(new QComboBox(this), "cbBonprinter");
    cbPrinterType = named(new QComboBox(this), "cbPrinterType");
    cbPrinterType->addItems(PrinterProfile::TypeNames());
    auto edit = [this](const char *n) {
        auto *e = named(new QLineEdit(this), n);
        e->setMaxLength(100);
        return e;
    };
    edFedOn = edit("edFedOn"); edFedOff = edit("edFedOff");
    edBredOn = edit("edBredOn"); edBredOff = edit("edBredOff");
    edKursivOn = edit("edKursivOn"); edKursivOff = edit("edKursivOff");
    edInit = edit("edInit"); edSideSkift = edit("edSideSkift");
    ed17TegnTomme = edit("ed17TegnTomme"); edStregKode = edit("edStregKode");
    edTegnLinie = named(new QSpinBox(this), "edTegnLinie");
    edTegnLinie->setRange(PrinterProfile::MinWidth, PrinterProfile::MaxWidth);
    edTegnLinie->setValue(42);
    edPengeSkuffe = edit("edPengeSkuffe");
    btnCancel = named(new QPushButton(QStringLiteral("&Fortryd"), this), "btnCancel");
    btnGodkend = named(new QPushButton(QStringLiteral("&Godkend"), this), "btnGodkend");
    Button1 = named(new QPushButton(QStringLiteral("&Hent Printerkoder"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Udskriv Ascii"), this), "Button2");
    btnVisSkaermprinter = named(new QPushButton(QStringLiteral("&Vis skærmprinter"), this), "btnVisSkaermprinter");
    for (QPushButton *b : {btnCancel, btnGodkend, Button1, Button2, btnVisSkaermprinter})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Bonprinter:"), this), row, 0);
    grid->addWidget(cbBonprinter, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Bonprinter Type:"), this), row, 0);
    grid->addWidget(cbPrinterType, row++, 1, 1, 2);
    auto pair = [&](const QString &label, QWidget *on, QWidget *off) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(on, row, 1);
        if (off)
            grid->addWidget(off, row, 2);
        ++row;
    };
    pair(QStringLiteral("Fremhæv til / fra"), edFedOn, edFedOff);
    pair(QStringLiteral("Bred til / fra"), edBredOn, edBredOff);
    pair(QStringLiteral("Kursiv til / fra"), edKursivOn, edKursivOff);
    pair(QStringLiteral("Initier printer"), edInit, nullptr);
    pair(QStringLiteral("Sideskift"), edSideSkift, nullptr);
    pair(QStringLiteral("17 tegn per tomme"), ed17TegnTomme, nullptr);
    pair(QStringLiteral("Stregkode"), edStregKode, nullptr);
    pair(QStringLiteral("Antal tegn på tværs"), edTegnLinie, nullptr);
    pair(QStringLiteral("Penge Skuffe"), edPengeSkuffe, nullptr);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(btnVisSkaermprinter);
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    buttons->addWidget(btnCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(buttons);

    FocusHighlighter::install(this);
    FocusHighlighter::enterPressesButtons(this);
    const QList<QWidget *> order = {cbBonprinter, cbPrinterType, edFedOn, edFedOff, edBredOn, edBredOff,
                                    edKursivOn, edKursivOff, edInit, edSideSkift, ed17TegnTomme, edStregKode,
                                    edTegnLinie, edPengeSkuffe};
    for (int i = 0; i < order.size(); ++i) {
        FocusHighlighter::enterMovesOn(order[i]);
        order[i]->installEventFilter(this); // Up moves back
        if (i > 0)
            setTabOrder(order[i - 1], order[i]);
    }

    connect(btnGodkend, &QPushButton::clicked, this, &TfrmPrinterSetup::btnGodkendClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrinterSetup::btnCancelClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmPrinterSetup::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmPrinterSetup::Button2Click);
    connect(btnVisSkaermprinter, &QPushButton::clicked, this, [this] {
        TfrmSkaermprinter view(m_ctx.ConfigFolder, Profile(), this);
        view.exec();
    });
    // Changing either list reloads the profile of the type shown.
    connect(cbPrinterType, &QComboBox::currentIndexChanged, this, [this] { LoadProfile(); });
    connect(cbBonprinter, &QComboBox::currentIndexChanged, this, [this] { LoadProfile(); });
    for (QLineEdit *e : findChildren<QLineEdit *>())
        if (e->parent() == this)
            connect(e, &QLineEdit::textChanged, this, [this] { syncState(); });
    connect(edTegnLinie, &QSpinBox::valueChanged, this, [this] { syncState(); });

    PrinterState &st = printerState(ctx);
    st.setup = this;
    const QString bar = st.profile.edStregKode;
    m_loading = true;
    edStregKode->setText(bar);
    RefreshPrinters();
    cbPrinterType->setCurrentIndex(int(PrinterProfile::TypeNames().indexOf(st.BonprinterType)));
    m_loading = false;
    LoadProfile();
}

TfrmPrinterSetup::~TfrmPrinterSetup() = default;

void TfrmPrinterSetup::RefreshPrinters()
{
    PrinterState &st = printerState(m_ctx);
    QStringList names;
    try {
        names = st.backend->printers();
    } catch (const KError &) {
    }
    const bool was = m_loading;
    m_loading = true;
    cbBonprinter->clear();
    cbBonprinter->addItems(names);
    cbBonprinter->setCurrentIndex(PrinterIndexByName(m_ctx, st.BonprinterNavn) - 1);
    m_loading = was;
}

PrinterProfile TfrmPrinterSetup::Profile() const
{
    PrinterProfile p;
    p.edFedOn = edFedOn->text(); p.edFedOff = edFedOff->text();
    p.edBredOn = edBredOn->text(); p.edBredOff = edBredOff->text();
    p.edKursivOn = edKursivOn->text(); p.edKursivOff = edKursivOff->text();
    p.edInit = edInit->text(); p.edSideSkift = edSideSkift->text();
    p.ed17TegnTomme = ed17TegnTomme->text(); p.edStregKode = edStregKode->text();
    p.edPengeSkuffe = edPengeSkuffe->text();
    p.edTegnLinie = quint8(edTegnLinie->value());
    return p;
}

void TfrmPrinterSetup::SetProfile(const PrinterProfile &p)
{
    const bool was = m_loading;
    m_loading = true;
    edFedOn->setText(p.edFedOn); edFedOff->setText(p.edFedOff);
    edBredOn->setText(p.edBredOn); edBredOff->setText(p.edBredOff);
    edKursivOn->setText(p.edKursivOn); edKursivOff->setText(p.edKursivOff);
    edInit->setText(p.edInit); edSideSkift->setText(p.edSideSkift);
    ed17TegnTomme->setText(p.ed17TegnTomme); edStregKode->setText(p.edStregKode);
    edPengeSkuffe->setText(p.edPengeSkuffe);
    edTegnLinie->setValue(p.edTegnLinie);
    m_loading = was;
    syncState();
}

void TfrmPrinterSetup::syncState()
{
    if (!m_loading)
        printerState(m_ctx).profile = Profile();
}

void TfrmPrinterSetup::LoadProfile()
{
    if (m_loading || cbPrinterType->currentText().isEmpty() || cbPrinterType->currentIndex() < 0)
        return;
    PrinterProfile p = Profile();
    p.Load(IniFile(OfflinePrintersIniPath(m_ctx)), cbPrinterType->currentText());
    SetProfile(p);
}

void TfrmPrinterSetup::SaveProfile()
{
    if (cbPrinterType->currentText().isEmpty() || cbPrinterType->currentIndex() < 0)
        return;
    IniFile ini(OfflinePrintersIniPath(m_ctx));
    Profile().Save(ini, cbPrinterType->currentText());
}

void TfrmPrinterSetup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_accepted = false;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    cbBonprinter->setFocus();
}

void TfrmPrinterSetup::btnGodkendClick()
{
    if (cbPrinterType->currentText().isEmpty() || cbPrinterType->currentIndex() < 0) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Der skal vælges en printer"));
        return;
    }
    PrinterState &st = printerState(m_ctx);
    try {
        st.BonprinterType = cbPrinterType->currentText();
        st.BonprinterNavn = cbBonprinter->currentIndex() >= 0 ? cbBonprinter->currentText() : QString();
        m_ctx.KolvaniOffLineIni.writeString(QStringLiteral("Printer"), QStringLiteral("BonprinterType"), st.BonprinterType);
        m_ctx.KolvaniOffLineIni.writeString(QStringLiteral("Printer"), QStringLiteral("BonprinterNavn"), st.BonprinterNavn);
    } catch (const KError &e) {
        QMessageBox::warning(this, windowTitle(), e.message());
        return;
    }
    m_accepted = true;
    done(1);
}

void TfrmPrinterSetup::btnCancelClick()
{
    m_accepted = false;
    m_ctx.SetupCancelled = true; // read by the start-up check

    LoadProfile();
    done(2);
}

void TfrmPrinterSetup::done(int r)
{
    // Escape and the close box end up here too: only an accepted dialog keeps its edits.
    if (m_accepted) {
        try {
            SaveProfile();
        } catch (const KError &e) {
            QMessageBox::warning(this, windowTitle(), e.message());
        }
    } else {
        LoadProfile();
    }
    QDialog::done(r);
}

void TfrmPrinterSetup::reject()
{
    m_accepted = false;
    done(2);
}

void TfrmPrinterSetup::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmPrinterSetup::Button1Click()
{
    PrinterProfile p = Profile();
    if (PrinterProfile::ApplyBuiltIn(cbPrinterType->currentText(), p))
        SetProfile(p);
}

void TfrmPrinterSetup::Button2Click()
{
    try {
        TfrmBonDirekte bon(m_ctx);
        bon.UdskrivAscii();
    } catch (const std::exception &e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
    }
}

bool TfrmPrinterSetup::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Up
        && !qobject_cast<QComboBox *>(o) && !qobject_cast<QSpinBox *>(o)) {
        focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

namespace {
TfrmPrinterSetup *setupOf(PrinterState &st) { return qobject_cast<TfrmPrinterSetup *>(st.setup.data()); }
}

bool LoadPrinterChoice(AppContext &ctx, QWidget *parent)
{
    ReadPrinterChoice(ctx);
    if (TfrmPrinterSetup *setup = setupOf(printerState(ctx)))
        setup->RefreshPrinters();
    if (PrinterChoiceComplete(ctx))
        return true;
    ShowPrinterSetup(ctx, parent);
    return false;
}

void ShowPrinterSetup(AppContext &ctx, QWidget *parent)
{
    PrinterState &st = printerState(ctx);
    TfrmPrinterSetup *setup = setupOf(st);
    if (!setup) {
        // No parent: the state owns it, and a parent would delete it a second time.
        auto owned = std::make_unique<TfrmPrinterSetup>(ctx, nullptr);
        setup = owned.get();
        st.ownedSetup = std::move(owned);
        st.setup = setup;
    } else {
        setup->RefreshPrinters();
    }
    setup->exec();
}

void ShowScreenPrinter(AppContext &ctx, QWidget *parent)
{
    TfrmSkaermprinter view(ctx.ConfigFolder, printerState(ctx).profile, parent);
    view.exec();
}
