/*
 * Builds the fixed choice lists that records take their defaults from, and the short code a new
 * call room gets.
 */
#include "model/Records.h"

namespace nomira {

const QStringList& expenseCategories()
{
    // A function-local static is built on the first call with thread-safe initialisation, and the
    // returned reference stays valid for the program's life.
    static const QStringList categories = {QStringLiteral("Software"),       QStringLiteral("Travel"),
                                           QStringLiteral("Meals"),          QStringLiteral("Office"),
                                           QStringLiteral("Equipment"),      QStringLiteral("Marketing"),
                                           QStringLiteral("Fees"),           QStringLiteral("Rent"),
                                           QStringLiteral("Subcontractors"), QStringLiteral("Other")};
    return categories;
}

const QStringList& copyDocKinds()
{
    static const QStringList kinds = {
        QStringLiteral("Landing page"), QStringLiteral("Blog article"), QStringLiteral("Product description"),
        QStringLiteral("Ad copy"),      QStringLiteral("Email"),        QStringLiteral("Social post"),
        QStringLiteral("SEO brief")};
    return kinds;
}

QString newCallRoomCode()
{
    // The first eight characters of a fresh UUID's text, lowered.
    return uuidText(QUuid::createUuid()).left(8).toLower();
}

} // namespace nomira
