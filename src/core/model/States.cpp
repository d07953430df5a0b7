/*
 * Keeps one process-wide table of state texts that no enum table lists, giving each distinct text
 * a place number and reading it back, both under one mutex.
 */
#include "model/States.h"

#include <QMutex>
#include <QStringList>

namespace nomira::States {

namespace {

// Read on the saver's thread too, while the window's thread may add to it.
struct UnlistedTexts {
    QMutex mutex;
    QStringList texts;
    QHash<QString, quint32> places;
};

UnlistedTexts& unlistedTexts()
{
    static UnlistedTexts table;
    return table;
}

} // namespace

quint32 unlistedPlace(QStringView raw)
{
    UnlistedTexts& table = unlistedTexts();
    const QMutexLocker lock(&table.mutex);
    const QString text = raw.toString();
    const auto found = table.places.constFind(text);
    if (found != table.places.constEnd())
        return *found;
    // Places count up from 0 in order of first sight, and texts are never removed, so a place
    // stays valid for the program's life.
    const auto place = quint32(table.texts.size());
    table.texts.append(text);
    table.places.insert(text, place);
    return place;
}

QString unlistedText(quint32 place)
{
    UnlistedTexts& table = unlistedTexts();
    const QMutexLocker lock(&table.mutex);
    return table.texts.at(qsizetype(place));
}

} // namespace nomira::States
