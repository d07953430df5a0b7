#include "modules/ShownTexts.h"

#include "util/Format.h"

namespace nomira {

namespace {
// Far above any real table; only keeps a screen left open for days from growing without end.
constexpr qsizetype rememberedAtMost = 200'000;
} // namespace

const QString& ShownDates::text(Date date)
{
    if (m_texts.size() > rememberedAtMost) {
        m_texts.clear();
        m_days.clear();
    }
    auto found = m_texts.find(date.seconds);
    if (found == m_texts.end()) {
        const QDate day = date.toDateTime().toLocalTime().date();
        auto shared = m_days.find(day);
        if (shared == m_days.end())
            shared = m_days.insert(day, shortDate(date));
        found = m_texts.insert(date.seconds, *shared);
    }
    return *found;
}

const QString& ShownAmounts::text(double amount, const QString& currency)
{
    if (currency != m_currency || m_texts.size() > rememberedAtMost) {
        m_texts.clear();
        m_currency = currency;
    }
    auto found = m_texts.find(amount);
    if (found == m_texts.end())
        found = m_texts.insert(amount, money(amount, currency));
    return *found;
}

} // namespace nomira
