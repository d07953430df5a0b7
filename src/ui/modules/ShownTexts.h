#pragma once

#include "model/Date.h"

#include <QDate>
#include <QHash>
#include <QString>

namespace nomira {

// The texts of the dates and amounts a table shows, remembered while the screen lives, so a repaint formats
// only values it has not shown before. A few thousand at most: past that they start over, so a long list
// scrolled through does not keep a text for every row. The locale and zone stay put while a screen lives.
class ShownDates {
public:
    const QString& text(Date date);

private:
    QHash<double, QString> m_texts;
    // A date shows its local day only: the instants of one day share one text.
    QHash<QDate, QString> m_days;
};

class ShownAmounts {
public:
    const QString& text(double amount, const QString& currency);

private:
    QString m_currency;
    QHash<double, QString> m_texts;
};

} // namespace nomira
