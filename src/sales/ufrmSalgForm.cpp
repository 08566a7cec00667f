#include "ufrmSalgForm.h"
#include "numberedit.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

void SalgForm::setupUi(QDialog *dlg)
{
    dlg->setObjectName(QStringLiteral("sfrmSalg"));
    dlg->setWindowTitle(QStringLiteral("Salg"));
    dlg->resize(1000, 600);

    const auto named = [](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    const auto mkLabel = [&](const char *name, const QString &text = {}) { return named(new QLabel(text, dlg), name); };
    const auto mkEdit = [&](const char *name, int len, const QString &text = {}) {
        auto *e = named(new QLineEdit(text, dlg), name);
        e->setMaxLength(len);
        return e;
    };
    const auto mkNum = [&](const char *name, bool visning = false) {
        auto *e = named(new NumberEdit(dlg, 2), name);
        e->setMaxLength(14);
        if (visning) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    const auto mkMemo = [&](const char *name, int hoejde) {
        auto *m = named(new QPlainTextEdit(dlg), name);
        m->setReadOnly(true);
        m->setFocusPolicy(Qt::NoFocus);
        m->setMaximumHeight(hoejde);
        return m;
    };

    // Receipt panel.
    lblbonnr = mkLabel("lblbonnr");
    lbleksptyp2 = mkLabel("lbleksptyp2");
    GrBonDetail = named(new QTableWidget(0, 5, dlg), "GrBonDetail");
    GrBonDetail->setHorizontalHeaderLabels({QStringLiteral("Varetekst"), QStringLiteral("Antal"),
                                            QStringLiteral("Pris"), QStringLiteral("ID"), QStringLiteral("Type")});
    GrBonDetail->setColumnHidden(3, true);
    GrBonDetail->setColumnHidden(4, true);
    GrBonDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrBonDetail->setSelectionMode(QAbstractItemView::SingleSelection);
    GrBonDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrBonDetail->verticalHeader()->setVisible(false);
    GrBonDetail->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    GrBonDetail->setFocusPolicy(Qt::ClickFocus);
    Memo1 = mkMemo("Memo1", 80);
    lbltotal = mkLabel("lbltotal", QStringLiteral("0,00"));
    lbltotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Entry panel.
    edtVarenr = mkEdit("edtVarenr", 25);
    edVaretekst = mkEdit("edVaretekst", 40);
    edtKostPris = mkNum("edtKostPris");
    edtStkPris = mkNum("edtStkPris");
    edtAntal = mkEdit("edtAntal", 14, QStringLiteral("0"));
    edtAntal->setAlignment(Qt::AlignRight);

    // Totals panel.
    debcap = mkLabel("debcap");
    eksplabel = mkLabel("eksplabel");
    edtBelob = mkNum("edtBelob", true);
    edtModtaget = mkNum("edtModtaget");
    edtTilbage = mkNum("edtTilbage", true);
    lblValuta = mkLabel("lblValuta");
    lblValBelob = mkLabel("lblValBelob");
    lblValModtaget = mkLabel("lblValModtaget");
    lblValuta2 = mkLabel("lblValuta2");
    lblValTilbage = mkLabel("lblValTilbage");
    mmoPointInfo = mkMemo("mmoPointInfo", 70);
    mmoPointInfo->setPlainText(QStringLiteral("Der kan kun betales med \nkreditkort på hele \nrestbeløbet."));
    mmoPointInfo->hide();
    btnAnnulerEksp = named(new QPushButton(QStringLiteral("&Annuller Ekspedition"), dlg), "btnAnnulerEksp");
    btnAnnulerEksp->setAutoDefault(false);
    btnAnnulerEksp->setFocusPolicy(Qt::NoFocus);
    CloseTimer = named(new QTimer(dlg), "CloseTimer");
    CloseTimer->setInterval(1000);
    CloseTimer->setSingleShot(true);

    // Menu; the shortcuts work anywhere in the window.
    auto *bar = new QMenuBar(dlg);
    const auto mkAct = [dlg](QMenu *m, const char *name, const QString &text, const QKeySequence &ks = {}) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!ks.isEmpty())
            a->setShortcut(ks);
        a->setShortcutContext(Qt::WindowShortcut);
        dlg->addAction(a);
        return a;
    };
    mnuDiverse = named(bar->addMenu(QStringLiteral("&Diverse")), "mnuDiverse");
    actSletLinie = mkAct(mnuDiverse, "actSletLinie", QStringLiteral("&Slet Aktuel Linie"),
                         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    actRetLinie = mkAct(mnuDiverse, "actRetLinie", QStringLiteral("&Ret Antal/Priser"), QKeySequence(Qt::CTRL | Qt::Key_P));
    actEkstraBontext = mkAct(mnuDiverse, "actEkstraBontext", QStringLiteral("Ekstra Bontext"),
                             QKeySequence(Qt::CTRL | Qt::Key_T));
    actMomsfri = mkAct(mnuDiverse, "actMomsfri", QStringLiteral("&Momsfri Ekspedition"),
                       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_M));
    actMomsfri->setCheckable(true);
    actDebitor = mkAct(mnuDiverse, "actDebitor", QStringLiteral("&Angiv Debitor"), QKeySequence(Qt::CTRL | Qt::Key_D));
    actPengeskuffe = mkAct(mnuDiverse, "actPengeskuffe", QStringLiteral("&Åben Pengeskuffe"), QKeySequence(Qt::CTRL | Qt::Key_A));
    actAfslut = mkAct(mnuDiverse, "actAfslut", QStringLiteral("&Afslut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuGavekort = named(bar->addMenu(QStringLiteral("Gavekort")), "mnuGavekort");
    actUdstedEGV = mkAct(mnuGavekort, "actUdstedEGV", QStringLiteral("Udsted elektronisk gavekort"));
    actOverfoerEGV = mkAct(mnuGavekort, "actOverfoerEGV", QStringLiteral("Overfør beløb til elektronisk gavekort"));
    actUdstedKolvaniEGV = mkAct(mnuGavekort, "actUdstedKolvaniEGV", QStringLiteral("Udsted Kolvani Elektronisk gavekort"));
    actUdstedAlmGavekort = mkAct(mnuGavekort, "actUdstedAlmGavekort", QStringLiteral("Udsted almindeligt gavekort"));
    actUdstedAlmGavekort->setVisible(false); // never offered to the clerk

    // Layout: receipt panel, entry panel, totals panel.
    auto *root = new QHBoxLayout(dlg);
    root->setMenuBar(bar);
    auto *left = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    top->addWidget(lblbonnr);
    top->addStretch();
    top->addWidget(lbleksptyp2);
    left->addLayout(top);
    left->addWidget(GrBonDetail, 1);
    left->addWidget(Memo1);
    left->addWidget(lbltotal);
    root->addLayout(left, 3);
    const auto felter = [&](const QList<std::pair<QString, QWidget *>> &raekker) {
        auto *g = new QGridLayout;
        for (int r = 0; r < raekker.size(); ++r) {
            auto *l = new QLabel(raekker[r].first, dlg);
            l->setBuddy(raekker[r].second);
            g->addWidget(l, r, 0);
            g->addWidget(raekker[r].second, r, 1);
        }
        return g;
    };
    auto *mid = felter({{QStringLiteral("Varenr"), edtVarenr}, {QStringLiteral("Varetekst"), edVaretekst},
                        {QStringLiteral("Kode"), edtKostPris}, {QStringLiteral("Stkpris"), edtStkPris},
                        {QStringLiteral("Antal"), edtAntal}});
    mid->setRowStretch(5, 1);
    root->addLayout(mid, 2);
    auto *right = felter({{QStringLiteral("Ekspedient"), eksplabel}, {QStringLiteral("Debitor"), debcap},
                          {QStringLiteral("Beløb"), edtBelob}, {QStringLiteral("Modtaget"), edtModtaget},
                          {QStringLiteral("Tilbage"), edtTilbage}});
    right->addWidget(lblValuta, 5, 0);
    right->addWidget(lblValBelob, 5, 1);
    right->addWidget(lblValModtaget, 6, 1);
    right->addWidget(lblValuta2, 7, 0);
    right->addWidget(lblValTilbage, 7, 1);
    right->addWidget(mmoPointInfo, 8, 0, 1, 2);
    right->setRowStretch(9, 1);
    right->addWidget(btnAnnulerEksp, 10, 0, 1, 2);
    root->addLayout(right, 2);

    QWidget::setTabOrder(edtVarenr, edVaretekst);
    QWidget::setTabOrder(edVaretekst, edtKostPris);
    QWidget::setTabOrder(edtKostPris, edtStkPris);
    QWidget::setTabOrder(edtStkPris, edtAntal);
    QWidget::setTabOrder(edtAntal, edtModtaget);
}
