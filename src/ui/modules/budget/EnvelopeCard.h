#pragma once

#include "theme/PlainButton.h"

#include <QUuid>

namespace nomira {

// One budget envelope as a card: its category, "spent of limit", and a bar filled by the capped ratio
// in the accent, warning or bad colour. The figure shows whole: beside the category, in smaller type where
// room is short, else on lines of its own under it (the card grows taller for them). A button: a click on
// any part of the card, or Space or Return while it has the focus, reports clicked().
class EnvelopeCard : public PlainButton {
    Q_OBJECT
public:
    explicit EnvelopeCard(QWidget* parent = nullptr);

    struct Look {
        QUuid id;
        QString category;
        QString figure; // "spent of limit", formatted
        double ratio = 0;
        bool selected = false;
    };
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    QColor barColor() const;
    QColor figureColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    struct Arrangement;
    Arrangement arrangement(int width) const;

    Look m_look;
};

} // namespace nomira
