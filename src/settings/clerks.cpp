#include "clerks.h"
#include "appcontext.h"
#include "ufrmEditAfd.h"
#include "ufrmEditEkspedient.h"

#include <QLineEdit>
#include <QMessageBox>

bool EditClerk(AppContext &ctx, QWidget *parent, int editID, int fromWhere, const QString &nummer,
               const QString &navn)
{
    TfrmEditEkspedient dlg(ctx, parent);
    dlg.EditID = editID;
    dlg.FromWhere = fromWhere;
    dlg.edKortNummer->setText(nummer);
    dlg.edNavn->setText(navn);
    return dlg.exec() == 1;
}

bool EditDepartment(AppContext &ctx, QWidget *parent, int editID, int fromWhere)
{
    TfrmEditAfd dlg(ctx, parent);
    dlg.EditID = editID;
    dlg.FromWhere = fromWhere;
    return dlg.exec() == 1;
}

DeleteClerkResult DeleteClerk(AppContext &ctx, QWidget *parent, int id, const QString &navn)
{
    if (!ctx.ConfirmDialog(QStringLiteral("Sletning af ekspedient"),
                           QStringLiteral("Skal ") + navn + QStringLiteral(" fjernes fra listen ?"), parent))
        return DeleteClerkResult::NotDeleted;
    auto &dm = ctx.dm;
    try {
        dm.trDefault.startIfInactive();
        dm.CmdDelEksp.setParam(QStringLiteral("P1"), id);
        dm.CmdDelEksp.exec();
        dm.trDefault.commit();
    } catch (const KError &e) {
        dm.trDefault.rollbackQuietly();
        QMessageBox::information(parent, QString(),
                                 QStringLiteral("Fejl under sletning af Ekspedient.\r\n") + e.message());
        return DeleteClerkResult::Failed;
    }
    return DeleteClerkResult::Deleted;
}
