/*
 * Caches formatted dates and amounts by value so that repaints reuse their texts. Each cache is
 * dropped whole once it holds more than rememberedAtMost entries.
 */
#include "modules/ShownTexts.h"

#include "model/MoneyFigures.h"
#include "util/Format.h"

namespace nomira {

namespace {
// More than a screenful and the rows a fitted column measures (up to a thousand).
constexpr qsizetype rememberedAtMost = 2048;
} // namespace

const QString& ShownDates::text(Date date)
{
    if (m_texts.size() > rememberedAtMost) {
        // The day map is cleared with the instant map, so neither grows on its own.
        m_texts.clear();
        m_days.clear();
    }
    auto found = m_texts.find(date.seconds);
    if (found == m_texts.end()) {
        const QDate day = localDay(date);
        auto shared = m_days.find(day);
        if (shared == m_days.end())
            shared = m_days.insert(day, shortDate(date));
        found = m_texts.insert(date.seconds, *shared);
    }
    return *found;
}

const QString& ShownAmounts::text(double amount, const QString& currency)
{
    // A new currency clears the amounts, since their keys do not include the currency.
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
