#include "modules/SendGate.h"

#include "model/AppState.h"

#include <QMessageBox>
#include <QPushButton>

namespace nomira {

QMessageBox* requestSend(AppState* state, QStringView capability, const QString& offNotice,
                         const QString& question, QWidget* parent, std::function<void()> send)
{
    switch (state->permission(capability)) {
    case Permission::off:
        state->notify(offNotice);
        return nullptr;
    case Permission::free:
        send();
        return nullptr;
    case Permission::ask:
        break;
    }
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setText(question);
    box->setWindowTitle(question);
    QPushButton* confirm = box->addButton(QStringLiteral("Send"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(confirm);
    QObject::connect(confirm, &QPushButton::clicked, parent, std::move(send));
    box->open();
    return box;
}

} // namespace nomira
