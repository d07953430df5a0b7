#pragma once

#include <QHeaderView>

namespace nomira {

// A table header drawn flat on the pane: each title in faint capitals over a hairline, no bevels.
class FlatHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FlatHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    bool viewportEvent(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool m_shownOnce = false;
};

} // namespace nomira
