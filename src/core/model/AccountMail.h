#pragma once

#include <QCoroTask>
#include <QString>

namespace nomira {

class AppState;

// Sends one message from the profile's mail account to one address; throws the mail error when no
// account is connected or the address is not one plain address.
QCoro::Task<void> sendFromAccount(AppState* state, QString to, QString subject, QString body);

} // namespace nomira
