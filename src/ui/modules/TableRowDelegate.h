#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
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
    struct TextKey {
        QString text;
        QFont font;
        int width;
        bool operator==(const TextKey&) const = default;
        friend size_t qHash(const TextKey& key, size_t seed)
        {
            return qHashMulti(seed, key.text, key.font, key.width);
        }
    };
    struct ShapedCell {
        QStaticText text;
        qreal height;
    };
    struct TagKey {
        QString text;
        QRgb color;
        QSize room;
        qreal ratio;
        bool operator==(const TagKey&) const = default;
        friend size_t qHash(const TagKey& key, size_t seed)
        {
            return qHashMulti(seed, key.text, key.color, key.room.width(), key.room.height(), key.ratio);
        }
    };

    void paintText(QPainter* painter, const QRect& area, const QString& text, const QFont& font) const;
    void paintTag(QPainter* painter, const QRect& area, const QString& text, const QColor& color) const;

    int m_tagColorRole;
    // Drawn into each tag's picture; never shown on its own.
    Tag* m_tag;
    // Shaping text is most of what painting a cell costs, and a table paints the same cells again at every
    // show and scroll: each text is elided and shaped once, each tag drawn once.
    mutable QHash<TextKey, ShapedCell> m_texts;
    mutable QHash<TagKey, QPixmap> m_tags;
};

} // namespace nomira
