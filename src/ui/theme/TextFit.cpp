#include "theme/TextFit.h"

#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace nomira {

namespace {

// The direction of the last strongly directional character before `end`: right to left, left to right, or
// none.
std::optional<bool> endsRightToLeft(const QString& text, qsizetype end)
{
    for (qsizetype i = end; i-- > 0;) {
        switch (text.at(i).direction()) {
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        case QChar::DirL:
            return false;
        default:
            break;
        }
    }
    return std::nullopt;
}

// Sizes are tried in steps of a quarter point (a third of a pixel).
constexpr qreal sizeStep = 0.25;

QFont sized(const QFont& font, qreal points)
{
    QFont shown = font;
    shown.setPointSizeF(points);
    return shown;
}

QFontMetricsF metricsOf(const QFont& font, const QPaintDevice* device)
{
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

// The words of `text` and the space before each (none before the first): currency formats put a no-break
// space between the code and the digits, where a figure may still go on a second line.
QList<std::pair<QString, QString>> spacedWords(const QString& text)
{
    QList<std::pair<QString, QString>> words;
    QString space;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words.append({std::exchange(space, QString()), std::exchange(word, QString())});
            space += c;
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append({words.isEmpty() ? QString() : space, word});
    return words;
}

// The words of `text` put on lines of at most `width`, each line as long as fits.
QStringList brokenAtSpaces(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    for (const auto& [space, word] : spacedWords(text)) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + space + word) <= width)
            lines.last() += space + word;
        else
            lines.append(word);
    }
    return lines;
}

qreal widest(const QStringList& lines, const QFontMetricsF& metrics)
{
    qreal most = 0;
    for (const QString& line : lines)
        most = std::max(most, metrics.horizontalAdvance(line));
    return most;
}

qreal smallestPoints(const QFont& font, qreal smallestPixels)
{
    return std::min(font.pointSizeF(), Theme::pointSize(smallestPixels));
}

} // namespace

FittedFigure fittedFigure(const QString& text, const QFont& font, qreal smallestPixels, qreal room,
                          const QPaintDevice* device)
{
    const qreal full = font.pointSizeF();
    const qreal smallest = smallestPoints(font, smallestPixels);
    room = std::max<qreal>(0, room);
    const qreal natural = metricsOf(font, device).horizontalAdvance(text);
    if (natural <= room)
        return {font, {text}};
    // One line: from the size at which the text would fill the room, down until it fits.
    for (qreal points = std::floor(full * room / natural / sizeStep) * sizeStep; points >= smallest;
         points -= sizeStep) {
        if (metricsOf(sized(font, points), device).horizontalAdvance(text) <= room)
            return {sized(font, points), {text}};
    }
    for (qreal points = full; points >= smallest; points -= sizeStep) {
        const QFontMetricsF metrics = metricsOf(sized(font, points), device);
        QStringList lines = brokenAtSpaces(text, metrics, room);
        if (widest(lines, metrics) <= room)
            return {sized(font, points), lines};
    }
    return {sized(font, smallest), brokenAtSpaces(text, metricsOf(sized(font, smallest), device), room)};
}

qreal leastFigureWidth(const QString& text, const QFont& font, qreal smallestPixels,
                       const QPaintDevice* device)
{
    QStringList words;
    for (const auto& [space, word] : spacedWords(text))
        words.append(word);
    return widest(words, metricsOf(sized(font, smallestPoints(font, smallestPixels)), device));
}

namespace {

bool containsRightToLeft(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.direction() == QChar::DirR || c.direction() == QChar::DirAL; });
}

} // namespace

QString fittedText(const QFontMetrics& metrics, const QString& text, int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(room, 0));
    const qsizetype ellipsis = shown.lastIndexOf(QChar(0x2026));
    if (ellipsis < 0 || ellipsis != shown.size() - 1 || !containsRightToLeft(text))
        return shown;
    // A mark of the cut text's direction after the "…" makes it part of the run it ends; left alone, a
    // neutral "…" takes the direction of the line around it and may stand on the run's far side.
    if (const std::optional<bool> rightToLeft = endsRightToLeft(shown, ellipsis))
        shown += QChar(*rightToLeft ? 0x200F : 0x200E);
    return shown;
}

} // namespace nomira
