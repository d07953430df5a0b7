#pragma once

#include <QStyledItemDelegate>

namespace nomira {

class Tag;

// Paints the cells of a themed table: the selected row on the soft accent fill, text in the font and
// colour the model gives, and cells that carry a tag colour (the model's TagColorRole) as a Tag.
class TableRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TableRowDelegate(int tagColorRole, QObject* parent = nullptr);
    ~TableRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_tagColorRole;
    // Drawn into each tag cell; never shown on its own.
    Tag* m_tag;
};

} // namespace nomira
