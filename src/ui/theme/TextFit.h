#pragma once

#include <QString>

class QFontMetrics;

namespace nomira {

// The text as it is drawn in `room` pixels: whole when its width, rounded the way size hints round it,
// fits; otherwise cut with "…". elidedText alone measures the unrounded width and would cut a text
// laid out at exactly its hint.
QString fittedText(const QFontMetrics& metrics, const QString& text, int room);

} // namespace nomira
