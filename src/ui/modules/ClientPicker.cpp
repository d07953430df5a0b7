#include "modules/ClientPicker.h"

#include "util/Text.h"

#include <QComboBox>

namespace nomira {

ClientPicker::ClientPicker(const QString& label, QString noneLabel, QWidget* parent)
    : ChoiceRow(label, {}, parent), m_noneLabel(std::move(noneLabel))
{}

void ClientPicker::showClients(const RecordList<Contact>& contacts, const std::optional<QUuid>& selected)
{
    const QUuid shown = selected.value_or(QUuid());
    const bool refill = !m_listed || !contacts.sharesAll(*m_listed);
    if (refill) {
        QList<Option> options{{QVariant::fromValue(QUuid()), m_noneLabel}};
        options.reserve(qsizetype(contacts.size()) + 1);
        for (const Contact& contact : contacts)
            options.append({QVariant::fromValue(contact.id), withControlsShown(contact.name)});
        setOptions(options);
        // Holding the list keeps its chunks shared, so any change to a client shows as a chunk not shared.
        m_listed = contacts;
    }
    // The menu is asked for its own choice, which a pick has changed already. A choice it does not hold
    // (a client since removed) shows none, and is looked for again only after a refill.
    const QVariant value = QVariant::fromValue(shown);
    if (!refill && (selection() == value || (m_notListed == shown && menu()->currentIndex() < 0)))
        return;
    setSelection(value);
    m_notListed = selection() == value ? std::nullopt : std::optional(shown);
}

} // namespace nomira
