#pragma once

#include <QColor>
#include <QFrame>

class QLabel;

namespace nomira {

// A dashboard figure: a tinted symbol and a small caption above the value, on the card fill. It takes
// all the width it is offered, so tiles in one row share the row.
class StatTile : public QFrame {
    Q_OBJECT
public:
    StatTile(const QString& title, const QString& value, const QString& symbol, const QColor& tint,
             QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The figure, already formatted by the caller.
    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_value;
};

} // namespace nomira
