#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace nomira::Icons {

// Symbol names are those the screens use ("sparkles", "envelope.badge", "person.2"); each maps to one
// bundled SVG drawn in a single colour.

bool has(const QString& symbol);
// Resource path of the symbol's SVG; empty for an unknown symbol.
QString resourcePath(const QString& symbol);
// Words a screen reader says for a control that shows only this symbol.
QString description(const QString& symbol);

// The symbol in one colour, size x size logical pixels at the given device pixel ratio; a null pixmap
// for an unknown symbol.
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
QIcon icon(const QString& symbol, const QColor& color, int size = 16);

} // namespace nomira::Icons
