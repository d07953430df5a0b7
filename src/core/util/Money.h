#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace nomira {

// Amounts of money, held and rounded one way everywhere. A double stands for the shortest decimal that reads
// back as it ("2.675", not the 2.67499999… it holds in binary); rounding works on that decimal, half away
// from zero, as invoice totals round, so a screen, an exported file and a total never differ by a cent.
//
// Numbers are held exactly below moneyLimit in size: an amount to the cent then has at most 15 significant
// digits, all of which a double keeps (its shortest text gives the same digits back). Typed numbers at or
// past it are refused like not-a-number and infinity; a change whose money figures pass it is not kept.
inline constexpr double moneyLimit = 1e13;

// Finite and smaller in size than moneyLimit.
bool moneyHeld(double value);

// The value rounded to `digits` fraction digits (0 to 4), as a count of 10^-digits units; none when the
// rounded value is not held.
std::optional<qint64> scaledUnits(double value, int digits);

// The value rounded to `digits` fraction digits by the rule above, never -0. A value that is not held
// (only files from earlier versions have those) is rounded on its binary value instead.
double roundedTo(double value, int digits);

// The fraction digits of a currency's minor unit as ISO 4217 gives them: 0 for the yen, 3 for the Kuwaiti
// dinar, 2 for most currencies and for a code the standard does not list. Every amount in the currency is
// shown, stored, summed and exported to this many digits.
int minorUnitDigits(QStringView currencyCode);

// A price per unit may be finer than the currency's minor unit: it is shown and held to this many fraction
// digits.
inline constexpr int unitPriceDigits = 4;

// A total of amounts as the minor units they show, so it equals the sum of the figures listed beside it.
class MoneySum {
public:
    explicit MoneySum(QStringView currencyCode) : m_digits(minorUnitDigits(currencyCode)) {}
    void add(double amount) { m_sum += roundedTo(amount, m_digits); }
    double value() const { return roundedTo(m_sum, m_digits); }

private:
    int m_digits;
    double m_sum = 0;
};

// Exact decimal work for totals: a finite double as its shortest decimal (digits × 10^exponent), and
// integer steps that report overflow instead of wrapping.
namespace exact {

__extension__ using Wide = __int128;

struct Decimal {
    Wide digits = 0;
    int exponent = 0;
};

std::optional<Decimal> decimalOf(double value);
std::optional<Wide> multiplied(Wide a, Wide b);
// value × 10^scale rounded to an integer, half away from zero.
std::optional<Wide> scaledRounded(Wide value, int scale);

} // namespace exact

} // namespace nomira
