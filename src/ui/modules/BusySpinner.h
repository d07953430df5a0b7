#pragma once

#include <QWidget>

class QTimer;

namespace nomira {

// A small turning arc that stands in for a control while its work runs. It turns only while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int size, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_size;
    int m_angle = 0;
};

} // namespace nomira
