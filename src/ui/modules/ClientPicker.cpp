#include "modules/ClientPicker.h"

#include "theme/ElidingComboBox.h"
#include "util/Text.h"

#include <QAbstractListModel>
#include <QListView>

#include <algorithm>
#include <utility>

namespace nomira {

namespace {

// The widest of the clients' labels in a font, as the stock menu measures its items to fit them. Each name's
// width is kept, so a list changed since (a client renamed, added or removed) is measured again only between
// the names it starts and ends with as before.
class LabelWidths {
public:
    int widest(const RecordList<Contact>& clients, const QFont& font)
    {
        const QString fontKey = font.key();
        if (fontKey != m_fontKey) {
            m_clients.reset();
            m_widths.clear();
        } else if (m_clients && clients.sharesAll(*m_clients)) {
            return m_widest;
        }
        const RecordList<Contact> before = m_clients.value_or(RecordList<Contact>());
        const size_t shorter = std::min(clients.size(), before.size());
        size_t same = 0;
        for (auto now = clients.begin(), was = before.begin(); same < shorter && now->name == was->name;
             ++now, ++was)
            ++same;
        size_t sameAtEnd = 0;
        for (auto now = clients.end(), was = before.end();
             sameAtEnd < shorter - same && std::prev(now)->name == std::prev(was)->name; --now, --was)
            ++sameAtEnd;
        const QFontMetrics metrics(font);
        std::vector<int> widths(clients.size());
        std::copy_n(m_widths.begin(), same, widths.begin());
        auto changed = clients.begin() + std::ptrdiff_t(same);
        for (size_t i = same; i < clients.size() - sameAtEnd; ++i, ++changed)
            widths[i] = metrics.boundingRect(withControlsShown(changed->name)).width();
        std::copy_n(m_widths.end() - std::ptrdiff_t(sameAtEnd), sameAtEnd,
                    widths.end() - std::ptrdiff_t(sameAtEnd));
        m_clients = clients;
        m_fontKey = fontKey;
        m_widths = std::move(widths);
        m_widest = m_widths.empty() ? 0 : *std::max_element(m_widths.begin(), m_widths.end());
        return m_widest;
    }

private:
    // The clients measured, whose names the next list is compared with.
    std::optional<RecordList<Contact>> m_clients;
    QString m_fontKey;
    std::vector<int> m_widths;
    int m_widest = 0;
};

// Every picker shows the same clients, so one measure serves them all.
LabelWidths& clientWidths()
{
    static LabelWidths widths;
    return widths;
}

// Row 0 is the choice of none, then one row per client in the list's order, labelled when asked.
class ClientMenuModel : public QAbstractListModel {
public:
    ClientMenuModel(QString noneLabel, QObject* parent)
        : QAbstractListModel(parent), m_noneLabel(std::move(noneLabel))
    {}

    const std::optional<RecordList<Contact>>& clients() const { return m_clients; }

    // Holding the list keeps its chunks shared, so any change to a client shows as a chunk not shared.
    void setClients(const RecordList<Contact>& clients)
    {
        beginResetModel();
        m_clients = clients;
        endResetModel();
    }

    QUuid idAt(int row) const { return row <= 0 ? QUuid() : (*m_clients)[size_t(row - 1)].id; }

    // The row offering `id`; -1 when no client has it.
    int rowOf(const QUuid& id) const
    {
        if (id.isNull())
            return 0;
        const auto found = std::find_if(m_clients->begin(), m_clients->end(),
                                        [&](const Contact& contact) { return contact.id == id; });
        return found == m_clients->end() ? -1 : int(found - m_clients->begin()) + 1;
    }

    QString label(int row) const
    {
        return row == 0 ? m_noneLabel : withControlsShown((*m_clients)[size_t(row - 1)].name);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_clients ? 0 : int(m_clients->size()) + 1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return label(index.row());
        case Qt::UserRole:
            return QVariant::fromValue(idAt(index.row()));
        default:
            return {};
        }
    }

private:
    QString m_noneLabel;
    std::optional<RecordList<Contact>> m_clients;
};

} // namespace

// As wide as its widest label, as a menu fitting its contents is, without naming and measuring every client
// for each picker; its list draws every row the same height, so showing it measures only the rows in view.
class ClientMenu : public ElidingComboBox {
public:
    ClientMenu(QString noneLabel, QWidget* parent)
        : ElidingComboBox(parent), m_model(new ClientMenuModel(std::move(noneLabel), this))
    {
        setModel(m_model);
        if (auto* list = qobject_cast<QListView*>(view()))
            list->setUniformItemSizes(true);
    }

    ClientMenuModel& clients() const { return *m_model; }

    QSize sizeHint() const override
    {
        const int none = fontMetrics().boundingRect(m_model->label(0)).width();
        const int clients = m_model->clients() ? clientWidths().widest(*m_model->clients(), font()) : 0;
        return sizeForText(std::max(none, clients));
    }

private:
    ClientMenuModel* m_model;
};

ClientPicker::ClientPicker(const QString& label, QString noneLabel, QWidget* parent)
    : ChoiceRow(
          label, [&](QWidget* row) { return new ClientMenu(std::move(noneLabel), row); }, parent),
      m_clients(static_cast<ClientMenu*>(menu()))
{}

void ClientPicker::showClients(const RecordList<Contact>& contacts, const std::optional<QUuid>& selected)
{
    const QUuid shown = selected.value_or(QUuid());
    ClientMenuModel& model = m_clients->clients();
    const bool refill = !model.clients() || !contacts.sharesAll(*model.clients());
    if (refill)
        model.setClients(contacts);
    // The menu is asked for its own choice, which a pick has changed already. A choice it does not hold
    // (a client since removed) shows none, and is looked for again only after a refill.
    const int current = menu()->currentIndex();
    if (!refill && ((current >= 0 && model.idAt(current) == shown) || (m_notListed == shown && current < 0)))
        return;
    const int row = model.rowOf(shown);
    menu()->setCurrentIndex(row);
    m_notListed = row < 0 ? std::optional(shown) : std::nullopt;
}

} // namespace nomira
