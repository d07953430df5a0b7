#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace nomira {

// Writes compact JSON straight into bytes, keys in the order they are given. Stored documents keep their
// fields in declaration order, which QJsonObject (sorted keys) cannot do; writing directly is also the
// fastest way to produce the whole profile at every change.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(const char* name);
    void key(const QString& name);

    void value(const QString& text);
    void value(bool flag);
    void value(qint64 number);
    // The canonical upper-case 8-4-4-4-12 form.
    void value(const QUuid& uuid);
    // Fails (returns false) for a number JSON has no form for; the whole write is then void.
    bool value(double number);

    QByteArray take() { return std::move(m_out); }

private:
    void separate();
    void appendString(QByteArrayView utf8);
    void appendString(QStringView text);

    QByteArray m_out;
    bool m_needComma = false;
};

} // namespace nomira
