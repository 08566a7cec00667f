#pragma once
// The sale window's controls, built the way a generated form builds them: setupUi() only
// creates, names (objectName = member name), captions and lays out; the window that holds the
// form connects it and fills it.
class NumberEdit;
class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

struct SalgForm {
    QLabel *lblbonnr;
    QLabel *lbleksptyp2;
    QTableWidget *GrBonDetail;     // columns: Varetekst, Antal, Pris, (ID), (kind "1" item / "0" payment)
    QPlainTextEdit *Memo1;
    QLabel *lbltotal;
    QLineEdit *edtVarenr;
    QLineEdit *edVaretekst;
    NumberEdit *edtKostPris;
    NumberEdit *edtStkPris;
    QLineEdit *edtAntal;
    QLabel *debcap;
    QLabel *eksplabel;
    NumberEdit *edtBelob;
    NumberEdit *edtModtaget;
    NumberEdit *edtTilbage;
    QLabel *lblValuta, *lblValBelob, *lblValModtaget, *lblValuta2, *lblValTilbage;
    QPlainTextEdit *mmoPointInfo;
    QPushButton *btnAnnulerEksp;
    QTimer *CloseTimer;

    QMenu *mnuDiverse;             // "&Diverse"
    QAction *actSletLinie, *actRetLinie, *actEkstraBontext, *actMomsfri, *actDebitor,
        *actPengeskuffe, *actAfslut;
    QMenu *mnuGavekort;            // "Gavekort"
    QAction *actUdstedEGV, *actOverfoerEGV, *actUdstedKolvaniEGV, *actUdstedAlmGavekort;

    void setupUi(QDialog *dlg);
};
