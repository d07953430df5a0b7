#pragma once

#include <QStyledItemDelegate>

namespace nomira {

class Tag;

// Draws one inbox row: the importance dot, the sender's name with the category tag, the subject and a
// summary line of at most two lines; the selected row on the soft accent fill. All text is drawn as
// plain text.
class MessageRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MessageRowDelegate(QObject* parent = nullptr);
    ~MessageRowDelegate() override;

    // The dot's colour for an importance (transparent for none, 1 and 2).
    static QColor dotColor(const QVariant& importance);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Drawn into each rated row; never shown on its own.
    Tag* m_tag;
};

} // namespace nomira
