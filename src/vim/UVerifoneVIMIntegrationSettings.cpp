#include "UVerifoneVIMIntegrationSettings.h"

#include "appcontext.h"
#include "errors.h"
#include "focushighlight.h"
#include "ufrmShared.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("VIM Integration");
}

TfrmVerifoneVIMIntegrationSettings::TfrmVerifoneVIMIntegrationSettings(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmVerifoneVIMIntegrationSettings"));
    setWindowTitle(QStringLiteral("Verifone VIM Integration settings"));
    auto *lbl = new QLabel(QStringLiteral("Kommunikationsfolder"), this);
    edFolder = new QLineEdit(this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    lbl->setBuddy(edFolder);
    btnFolder = new QPushButton(QStringLiteral("*"), this);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    btnFolder->setFixedWidth(28);
    cbAlwaysPrint = new QCheckBox(QStringLiteral("Udskriv altid kvittering med det samme. "), this);
    cbAlwaysPrint->setObjectName(QStringLiteral("cbAlwaysPrint"));
    btnVisKortnavne = new QPushButton(QStringLiteral("Vis kortnavne og kortnumre"), this);
    btnVisKortnavne->setObjectName(QStringLiteral("btnVisKortnavne"));
    btnGodkend = new QPushButton(QStringLiteral("&Godkend"), this);
    btnGodkend->setObjectName(QStringLiteral("btnGodkend"));

    auto *row = new QHBoxLayout;
    row->addWidget(edFolder, 1);
    row->addWidget(btnFolder);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnVisKortnavne);
    buttons->addStretch();
    buttons->addWidget(btnGodkend);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lbl);
    lay->addLayout(row);
    lay->addWidget(cbAlwaysPrint);
    lay->addStretch();
    lay->addLayout(buttons);
    resize(520, 170);

    for (QPushButton *b : {btnFolder, btnVisKortnavne})
        b->setAutoDefault(false);
    pickFolder = [this](const QString &start) {
        QFileDialog dlg(this, QStringLiteral("Udpeg folder til kommunikation"), start);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Udpeg folder"));
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                 : QString();
    };
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString chosen = pickFolder(edFolder->text());
        if (!chosen.isEmpty())
            edFolder->setText(chosen);
        edFolder->setFocus();
    });
    connect(btnVisKortnavne, &QPushButton::clicked, this, [this] {
        if (showCardNames)
            showCardNames();
    });
    connect(btnGodkend, &QPushButton::clicked, this, [this] { done(1); });
    FocusHighlighter::install(this);
    FocusHighlighter::enterMovesOn(edFolder);
}

void TfrmVerifoneVIMIntegrationSettings::showEvent(QShowEvent *e)
{
    centreOnScreen(this);
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    edFolder->setText(m_ctx.KolvaniOffLineIni.readString(kSection, QStringLiteral("Communicationfolder")));
    cbAlwaysPrint->setChecked(m_ctx.KolvaniOffLineIni.readBool(kSection, QStringLiteral("Always print reciept"), true));
    edFolder->setFocus(Qt::OtherFocusReason);
}

void TfrmVerifoneVIMIntegrationSettings::done(int r)
{
    // Written back however the dialog is closed.
    try {
        m_ctx.KolvaniOffLineIni.writeString(kSection, QStringLiteral("Communicationfolder"), edFolder->text());
        m_ctx.KolvaniOffLineIni.writeBool(kSection, QStringLiteral("Always print reciept"), cbAlwaysPrint->isChecked());
    } catch (const KError &e) {
        QMessageBox::warning(this, QString(), e.message());
    }
    QDialog::done(r);
}
