#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstring>
#include <functional>

namespace nomira {

// Writes compact JSON straight into bytes, keys in the order they are given. Stored documents keep their
// fields in declaration order, which QJsonObject (sorted keys) cannot do; writing directly is also the
// fastest way to produce the whole profile at every change.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype reserve = 0);
    // Writes into `buffer` after its first `start` bytes, which stay as they are, using all the room it
    // already has: a buffer kept from the last document is filled again without being allocated.
    JsonWriter(QByteArray buffer, qsizetype start);
    // Writes in parts, so a large document is never held whole: whenever the room is full, the bytes
    // written so far go to `sink`, which may change them where they lie, and the room is filled again.
    using Sink = std::function<void(char* bytes, qsizetype length)>;
    JsonWriter(QByteArray buffer, qsizetype partLength, Sink sink);

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // A key the program spells: plain ASCII that needs no escaping.
    void key(const char* name);
    void key(const QString& name);

    void value(const QString& text);
    void value(bool flag);
    void value(qint64 number);
    // The canonical upper-case 8-4-4-4-12 form.
    void value(const QUuid& uuid);
    // Fails (returns false) for a number JSON has no form for; the whole write is then void.
    bool value(double number);

    // The bytes written (after the kept start, when one was given).
    QByteArray take();
    // Written in parts: hands the rest to the sink and gives back the buffer for the next document.
    QByteArray finish();

private:
    // Room for `count` more bytes at the end; the pointer is valid until the next call that writes.
    char* room(qsizetype count)
    {
        if (m_used + count > m_out.size())
            grow(count);
        return m_out.data() + m_used;
    }
    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void put(const char* bytes, qsizetype count)
    {
        std::memcpy(room(count), bytes, size_t(count));
        m_used += count;
    }
    void separate()
    {
        if (m_needComma)
            put(',');
    }
    void open(char bracket)
    {
        separate();
        put(bracket);
        m_needComma = false;
    }
    void close(char bracket)
    {
        put(bracket);
        m_needComma = true;
    }
    void grow(qsizetype count);
    void appendString(QByteArrayView utf8);
    void appendString(QStringView text);

    // Bytes [0, m_used) are written; the rest of m_out is room already allocated.
    QByteArray m_out;
    qsizetype m_used = 0;
    bool m_needComma = false;
    Sink m_sink;
};

} // namespace nomira
