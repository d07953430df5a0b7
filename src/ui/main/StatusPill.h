#pragma once

#include "theme/PlainButton.h"

namespace nomira {

// The AI status pill: a dot and "On-device AI ready" or "AI offline". A click asks for a re-check.
class StatusPill : public PlainButton {
    Q_OBJECT
public:
    explicit StatusPill(QWidget* parent = nullptr);

    void setOnline(bool online);
    bool isOnline() const { return m_online; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_online = false;
};

} // namespace nomira
