/*
 * Maps the screens' symbol names to bundled SVG files and to spoken descriptions, and renders a
 * symbol in one colour. pixmap() first checks the name, then looks in the application-wide
 * QPixmapCache under a key built from symbol, size, colour and pixel ratio. On a miss it renders
 * the SVG into a transparent image, recolours it, caches it and returns it. icon() gathers the
 * renderings at ratios 1 and 2 into one QIcon.
 */
#include "theme/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtMath>

namespace nomira::Icons {

namespace {

// One symbol's SVG file name inside the icons resource folder, and the words a screen reader says
// for it.
struct Entry {
    const char* file;
    const char* description;
};

const QHash<QString, Entry>& table()
{
    // Built once, on the first call, and then shared by every caller. Some names share a file
    // (both pencil names, both video names) but keep their own descriptions.
    static const QHash<QString, Entry> entries = {
        {QStringLiteral("arrow.clockwise"), {"rotate-clockwise", "Refresh"}},
        {QStringLiteral("arrow.down.doc"), {"file-download", "Save file"}},
        {QStringLiteral("arrow.triangle.2.circlepath"), {"refresh", "Sync"}},
        {QStringLiteral("arrow.up.right.square"), {"external-link", "Open link"}},
        {QStringLiteral("arrowshape.turn.up.left"), {"arrow-back-up", "Reply"}},
        {QStringLiteral("book.closed"), {"book-2", "Book"}},
        {QStringLiteral("calendar"), {"calendar", "Calendar"}},
        {QStringLiteral("chart.pie"), {"chart-pie", "Chart"}},
        {QStringLiteral("checkmark"), {"check", "Done"}},
        {QStringLiteral("checkmark.circle"), {"circle-check", "Done"}},
        {QStringLiteral("checkmark.circle.fill"), {"circle-check-filled", "Done"}},
        {QStringLiteral("checkmark.seal"), {"rosette-discount-check", "Verified"}},
        {QStringLiteral("checkmark.seal.fill"), {"rosette-discount-check-filled", "Verified"}},
        {QStringLiteral("chevron.left"), {"chevron-left", "Previous"}},
        {QStringLiteral("chevron.right"), {"chevron-right", "Next"}},
        {QStringLiteral("circle"), {"circle", "Off"}},
        {QStringLiteral("circle.dashed"), {"circle-dashed", "Not ready"}},
        {QStringLiteral("clock.arrow.circlepath"), {"history", "History"}},
        {QStringLiteral("clock.badge.checkmark"), {"clock-check", "Booking"}},
        {QStringLiteral("cloud"), {"cloud", "Cloud"}},
        {QStringLiteral("cpu"), {"cpu", "Processor"}},
        {QStringLiteral("creditcard"), {"credit-card", "Card"}},
        {QStringLiteral("desktopcomputer"), {"device-desktop", "Computer"}},
        {QStringLiteral("doc.badge.plus"), {"file-plus", "New document"}},
        {QStringLiteral("doc.on.clipboard"), {"clipboard", "Paste"}},
        {QStringLiteral("doc.on.doc"), {"copy", "Copy"}},
        {QStringLiteral("doc.text"), {"file-text", "Document"}},
        {QStringLiteral("envelope"), {"mail", "Mail"}},
        {QStringLiteral("envelope.badge"), {"mail-exclamation", "New mail"}},
        {QStringLiteral("envelope.open"), {"mail-opened", "Open mail"}},
        {QStringLiteral("exclamationmark.circle"), {"alert-circle", "Important"}},
        {QStringLiteral("exclamationmark.triangle.fill"), {"alert-triangle-filled", "Warning"}},
        {QStringLiteral("folder"), {"folder", "Folder"}},
        {QStringLiteral("gearshape"), {"settings", "Settings"}},
        {QStringLiteral("hand.raised"), {"hand-stop", "Permissions"}},
        {QStringLiteral("key"), {"key", "Key"}},
        {QStringLiteral("lock"), {"lock", "Lock"}},
        {QStringLiteral("lock.fill"), {"lock-filled", "Lock"}},
        {QStringLiteral("magnifyingglass"), {"search", "Search"}},
        {QStringLiteral("minus.circle"), {"circle-minus", "Remove"}},
        {QStringLiteral("newspaper"), {"news", "Newsletter"}},
        {QStringLiteral("paperplane"), {"send", "Send"}},
        {QStringLiteral("pencil"), {"pencil", "Edit"}},
        {QStringLiteral("pencil.and.outline"), {"pencil", "Write"}},
        {QStringLiteral("person"), {"user", "Person"}},
        {QStringLiteral("person.2"), {"users", "People"}},
        {QStringLiteral("person.3"), {"users-group", "Group"}},
        {QStringLiteral("person.badge.plus"), {"user-plus", "Add person"}},
        {QStringLiteral("person.crop.rectangle"), {"id", "Contact card"}},
        {QStringLiteral("plus"), {"plus", "Add"}},
        {QStringLiteral("shippingbox"), {"package", "Package"}},
        {QStringLiteral("slider.horizontal.3"), {"adjustments-horizontal", "Filters"}},
        {QStringLiteral("sparkle"), {"sparkle", "New"}},
        {QStringLiteral("sparkles"), {"sparkles", "Assistant"}},
        {QStringLiteral("square.grid.2x2"), {"layout-grid", "Modules"}},
        {QStringLiteral("text.alignleft"), {"align-left", "Text"}},
        {QStringLiteral("trash"), {"trash", "Delete"}},
        {QStringLiteral("tray"), {"inbox", "Inbox"}},
        {QStringLiteral("video"), {"video", "Video"}},
        {QStringLiteral("video.badge.waveform"), {"video", "Video call"}},
        {QStringLiteral("xmark"), {"x", "Close"}},
        {QStringLiteral("xmark.circle.fill"), {"circle-x-filled", "Clear"}},
    };
    return entries;
}

} // namespace

bool has(const QString& symbol)
{
    // Only names in the table are known; has(), resourcePath(), description() and pixmap() all
    // look up this one table.
    return table().contains(symbol);
}

QString resourcePath(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    if (found == table().constEnd())
        return {};
    // "trash" gives ":/icons/trash.svg".
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(found->file));
}

QString description(const QString& symbol)
{
    const auto found = table().constFind(symbol);
    // An unknown symbol gives an empty description.
    return found == table().constEnd() ? QString() : QString::fromLatin1(found->description);
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // A zero or negative size, or an unknown name, returns a null pixmap before any key is built
    // or the cache is searched.
    if (size <= 0 || !has(symbol))
        return {};
    // Looked up at every paint of every symbol: the key is put together in one go.
    const QString key = QStringLiteral("nomira-symbol:") + symbol + u':' + QString::number(size) + u':' +
                        QString::number(color.rgba(), 16).rightJustified(8, u' ') + u':' +
                        QString::number(devicePixelRatio);
    QPixmap cached;
    // Each symbol, size, colour and ratio gets its own entry, so one symbol drawn in two tints is
    // cached twice.
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QString path = resourcePath(symbol);

    // The image is sized in device pixels, rounded up: 16 logical pixels at ratio 1.5 gives 24,
    // and 15 at 1.25 gives 19.
    const int pixels = qCeil(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    // An SVG that fails to load returns a null pixmap, and nothing is put in the cache.
    if (!renderer.isValid())
        return {};
    QPainter painter(&image);
    // The drawing is scaled to fill the whole square image.
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The drawing's own colour is replaced by the wanted one, keeping its coverage and the colour's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps each pixel's coverage from the drawing and takes its colour from the fill, so
    // a half-covered edge pixel becomes the wanted colour at half alpha.
    painter.fillRect(image.rect(), color);
    painter.end();

    QPixmap result = QPixmap::fromImage(image);
    // With the ratio set, the pixmap paints at size logical pixels however many device pixels it
    // holds.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(const QString& symbol, const QColor& color, int size)
{
    QIcon result;
    // One rendering per ratio lets the icon stay sharp on standard and double-density screens. A
    // null rendering is left out, so an unknown symbol gives an empty icon.
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap image = pixmap(symbol, size, color, ratio);
        if (!image.isNull())
            result.addPixmap(image);
    }
    return result;
}

} // namespace nomira::Icons
