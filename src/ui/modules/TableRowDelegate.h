#pragma once

#include "theme/TextFit.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace nomira {

class Tag;

// Paints the cells of a themed table: the selected row on the soft accent fill, text in the font and
// colour the model gives (lightened on the selected row where it would read under 4.5:1), and cells that
// carry a tag colour (the model's TagColorRole) as a Tag. Text wider than its cell ends in "…", except a
// figure (a cell true in FigureRole): it takes smaller type and then a second line, and is never cut.
class TableRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // True for a cell whose text is a figure; a model's own roles stay below this one.
    static constexpr int FigureRole = Qt::UserRole + 64;
    // The smallest type a figure takes in a narrow column.
    static constexpr qreal smallestFigurePixels = 10;
    // Space left and right of a cell's text.
    static constexpr int cellPadding = 8;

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
        QRgb backdrop;
        QSize room;
        qreal ratio;
        bool operator==(const TagKey&) const = default;
        friend size_t qHash(const TagKey& key, size_t seed)
        {
            return qHashMulti(seed, key.text, key.color, key.backdrop, key.room.width(), key.room.height(),
                              key.ratio);
        }
    };

    void paintText(QPainter* painter, const QRect& area, const QString& text, const QFont& font) const;
    void paintFigure(QPainter* painter, const QRect& area, const QString& text, const QFont& font) const;
    void paintTag(QPainter* painter, const QRect& area, const QString& text, const QColor& color,
                  const QColor& backdrop) const;

    int m_tagColorRole;
    // Drawn into each tag's picture; never shown on its own.
    Tag* m_tag;
    // Shaping text is most of what painting a cell costs, and a table paints the same cells again at every
    // show and scroll: each text is elided and shaped once, each tag drawn once.
    mutable QHash<TextKey, ShapedCell> m_texts;
    mutable QHash<TextKey, FittedFigure> m_figures;
    mutable QHash<TagKey, QPixmap> m_tags;
    // The width each text takes in a cell, by a hash of the text, its font and the width it wraps at.
    mutable QHash<size_t, int> m_widths;
};

} // namespace nomira
