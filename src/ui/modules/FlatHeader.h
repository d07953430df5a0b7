#pragma once

#include "theme/ShapedText.h"

#include <QHeaderView>

#include <map>

namespace nomira {

// A table header drawn flat on the pane: each title in faint capitals over a hairline, no bevels.
class FlatHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit FlatHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    // The width that shows the title whole in its padding, as drawn: a section fitted to its contents never
    // cuts its title.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    // A section's title as last drawn: fitted to its width and shaped once, not at every paint.
    struct Title {
        QString text;
        int room = -1;
        QFont font;
        QString shown;
        ShapedText shaped;
    };

    bool m_shownOnce = false;
    mutable std::map<int, Title> m_titles;
};

} // namespace nomira
