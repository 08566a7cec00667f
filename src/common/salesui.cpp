#include "salesui.h"
#include "errors.h"
#include "ufrmMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace salesui {

void VisBesked(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool Bekraeft(QWidget *parent, const QString &caption, const QString &text)
{
    return ConfirmDialog(nullptr, caption, text, parent);
}

bool VisFejl(QWidget *parent, const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const KError &e) {
        VisBesked(parent, e.message());
    } catch (const std::exception &e) {
        VisBesked(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace salesui
