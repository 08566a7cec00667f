#include "appcontext.h"
#include "ufrmMessage.h"

bool AppContext::ConfirmDialog(const QString &caption, const QString &message, QWidget *parent)
{
    return ::ConfirmDialog(frmMessage, caption, message, parent);
}
