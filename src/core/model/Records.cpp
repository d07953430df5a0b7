#include "model/Records.h"

namespace nomira {

const QStringList& expenseCategories()
{
    static const QStringList categories = {QStringLiteral("Software"),       QStringLiteral("Travel"),
                                           QStringLiteral("Meals"),          QStringLiteral("Office"),
                                           QStringLiteral("Equipment"),      QStringLiteral("Marketing"),
                                           QStringLiteral("Fees"),           QStringLiteral("Rent"),
                                           QStringLiteral("Subcontractors"), QStringLiteral("Other")};
    return categories;
}

QString newCallRoomCode()
{
    return uuidText(QUuid::createUuid()).left(8).toLower();
}

} // namespace nomira
