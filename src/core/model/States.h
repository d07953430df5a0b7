#pragma once

// The states records keep as text in the profile, as enums. Each has one table of the strings it is
// stored as; a record holds a state as Stored<E>, which also keeps a text that no table lists.

#include "model/JsonReader.h"
#include "model/JsonWriter.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace nomira {

// A client's place in the pipeline.
enum class ContactStage { lead, active, past };
// Where an invoice stands. Overdue is shown for a sent invoice past its due date and never stored.
enum class InvoiceStatus { draft, sent, paid };
// Who a campaign goes to: everyone, or the clients of one stage.
enum class CampaignAudience { everyone, lead, active, past };
enum class CampaignStatus { draft, sending, sent };
// `found` is a prospect the search returned and nothing was done with yet.
enum class ProspectStatus { found, drafted, sent, skipped };
// What made a ledger entry; a rebuild of the ledger keeps only the manual ones.
enum class LedgerSource { manual, invoice, expense };
// The book a ledger entry is kept in.
enum class LedgerAccount { income, expense, taxCollected, ownerDraw, other };

template <class E> struct StateName {
    E value;
    QStringView raw;
};

template <class E> struct StateNames;

template <> struct StateNames<ContactStage> {
    static constexpr StateName<ContactStage> table[] = {
        {ContactStage::lead, u"lead"}, {ContactStage::active, u"active"}, {ContactStage::past, u"past"}};
};
template <> struct StateNames<InvoiceStatus> {
    static constexpr StateName<InvoiceStatus> table[] = {
        {InvoiceStatus::draft, u"draft"}, {InvoiceStatus::sent, u"sent"}, {InvoiceStatus::paid, u"paid"}};
};
template <> struct StateNames<CampaignAudience> {
    static constexpr StateName<CampaignAudience> table[] = {{CampaignAudience::everyone, u"all"},
                                                            {CampaignAudience::lead, u"lead"},
                                                            {CampaignAudience::active, u"active"},
                                                            {CampaignAudience::past, u"past"}};
};
template <> struct StateNames<CampaignStatus> {
    static constexpr StateName<CampaignStatus> table[] = {{CampaignStatus::draft, u"draft"},
                                                          {CampaignStatus::sending, u"sending"},
                                                          {CampaignStatus::sent, u"sent"}};
};
template <> struct StateNames<ProspectStatus> {
    static constexpr StateName<ProspectStatus> table[] = {{ProspectStatus::found, u"new"},
                                                          {ProspectStatus::drafted, u"drafted"},
                                                          {ProspectStatus::sent, u"sent"},
                                                          {ProspectStatus::skipped, u"skipped"}};
};
template <> struct StateNames<LedgerSource> {
    static constexpr StateName<LedgerSource> table[] = {{LedgerSource::manual, u"manual"},
                                                        {LedgerSource::invoice, u"invoice"},
                                                        {LedgerSource::expense, u"expense"}};
};
template <> struct StateNames<LedgerAccount> {
    static constexpr StateName<LedgerAccount> table[] = {{LedgerAccount::income, u"Income"},
                                                         {LedgerAccount::expense, u"Expense"},
                                                         {LedgerAccount::taxCollected, u"Tax collected"},
                                                         {LedgerAccount::ownerDraw, u"Owner draw"},
                                                         {LedgerAccount::other, u"Other"}};
};

namespace States {

// Every value of the state with its stored string, in declaration order.
template <class E> constexpr std::span<const StateName<E>> all()
{
    return StateNames<E>::table;
}

// The text points into the table, which lives as long as the program: a record's state costs no copy.
template <class E> QString rawValue(E value)
{
    for (const StateName<E>& name : all<E>()) {
        if (name.value == value)
            return QString::fromRawData(name.raw.data(), name.raw.size());
    }
    Q_UNREACHABLE();
}

// Exact match only: letter case and blanks count.
template <class E> std::optional<E> fromRawValue(QStringView raw)
{
    for (const StateName<E>& name : all<E>()) {
        if (name.raw == raw)
            return name.value;
    }
    return std::nullopt;
}

} // namespace States

namespace States {

// Texts of states that no table lists, each kept once for the program's life (they come only from older or
// hand-edited files, so there are few): a state holds the place of its text instead of a string.
quint32 unlistedPlace(QStringView raw);
QString unlistedText(quint32 place);

// Whether the table lists the values in their declared order, from 0: a value is then its own place.
template <class E> constexpr bool listedInOrder()
{
    for (size_t n = 0; n < all<E>().size(); ++n) {
        if (all<E>()[n].value != E(n))
            return false;
    }
    return true;
}

} // namespace States

// A state as a record stores it: one of E's values, or a text none of them is stored as. Such a text
// (from an older or hand-edited profile) is kept as read, so saving writes it back unchanged; it equals
// no value of E. Four bytes: a value, or past the values the place of its text among the unlisted ones.
template <class E> class Stored {
    static_assert(States::listedInOrder<E>());
    static constexpr quint32 valueCount = quint32(States::all<E>().size());

public:
    Stored(E value) : m_code(quint32(value)) {}

    static Stored fromRawValue(QStringView raw)
    {
        if (const auto value = States::fromRawValue<E>(raw))
            return Stored(*value);
        Stored unlisted(E{});
        unlisted.m_code = valueCount + States::unlistedPlace(raw);
        return unlisted;
    }

    // No value for a text the table does not list.
    std::optional<E> value() const
    {
        return m_code < valueCount ? std::optional<E>(E(m_code)) : std::nullopt;
    }
    // The text the state is stored as.
    QString rawValue() const
    {
        return m_code < valueCount ? States::rawValue(E(m_code)) : States::unlistedText(m_code - valueCount);
    }

    friend bool operator==(const Stored&, const Stored&) = default;
    friend bool operator==(const Stored& stored, E value) { return stored.m_code == quint32(value); }

private:
    quint32 m_code;
};

template <class E> bool writeJson(JsonWriter& w, const Stored<E>& state)
{
    w.value(state.rawValue());
    return true;
}

// Any text reads; only a value that is not text fails.
template <class E> bool readJson(const QJsonValue& v, Stored<E>& out)
{
    if (!v.isString())
        return false;
    out = Stored<E>::fromRawValue(v.toString());
    return true;
}

template <class E> bool readJson(JsonReader& r, Stored<E>& out)
{
    QString text;
    if (!r.readSharedString(text))
        return false;
    out = Stored<E>::fromRawValue(text);
    return true;
}

template <class E> size_t qHash(const Stored<E>& state, size_t seed = 0)
{
    return ::qHash(state.rawValue(), seed);
}

} // namespace nomira
