#pragma once

#include "model/RecordList.h"
#include "model/Records.h"
#include "theme/InspectorRows.h"

#include <QUuid>

#include <optional>

namespace nomira {

class ClientMenu;

// A menu of every client, headed by the choice of none. Its items are the clients list itself, each named as
// the menu asks for it, so a picker costs the same to make and to drop with ten clients or seventy thousand.
// It takes a list again only when the clients changed since, and its choice is set only when another is
// shown: a keystroke elsewhere in the record leaves it alone.
class ClientPicker : public ChoiceRow {
    Q_OBJECT
public:
    ClientPicker(const QString& label, QString noneLabel, QWidget* parent = nullptr);

    // Offers `contacts` and shows `selected` (none: the first choice) as the choice.
    void showClients(const RecordList<Contact>& contacts, const std::optional<QUuid>& selected);

private:
    ClientMenu* m_clients;
    // The choice last asked for when the menu does not hold it.
    std::optional<QUuid> m_notListed;
};

} // namespace nomira
