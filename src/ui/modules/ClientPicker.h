#pragma once

#include "model/RecordList.h"
#include "model/Records.h"
#include "theme/InspectorRows.h"

#include <QUuid>

#include <optional>

namespace nomira {

// A menu of every client, headed by the choice of none. It is filled again only when the clients changed
// since it was last filled, and its choice set only when another is shown: a keystroke elsewhere in the
// record leaves its thousands of items alone.
class ClientPicker : public ChoiceRow {
    Q_OBJECT
public:
    ClientPicker(const QString& label, QString noneLabel, QWidget* parent = nullptr);

    // Offers `contacts` and shows `selected` (none: the first choice) as the choice.
    void showClients(const RecordList<Contact>& contacts, const std::optional<QUuid>& selected);

private:
    QString m_noneLabel;
    // The clients the menu was last filled from.
    std::optional<RecordList<Contact>> m_listed;
    // The choice last asked for when the menu does not hold it.
    std::optional<QUuid> m_notListed;
};

} // namespace nomira
