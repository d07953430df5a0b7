#pragma once

#include "model/RecentTexts.h"
#include "model/TextPool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringDecoder>

namespace nomira {

// Reads JSON text value by value, straight into records, without building a document tree first. It
// accepts exactly what QJsonDocument accepts (a leading byte order mark, any escaped character standing
// for itself, at most 1024 nested containers, numbers converted by QByteArray) and rejects the rest; once
// the text is found malformed every call fails, and `finish()` tells.
//
// Every read takes one whole value: a value of another kind is skipped (its syntax still checked) and the
// read returns false, so a caller may carry on with the next value.
class JsonReader {
public:
    explicit JsonReader(QByteArrayView text);
    // Reads one array or object taken from a larger text by `takeContainerText`, as the reader of that text
    // would: the containers it lies in (`depth`) count toward the nesting limit, and `finish()` tells
    // whether it was well-formed and alone.
    JsonReader(QByteArrayView container, int depth);
    // Reads a run of elements given by `takeElementRuns`, made with the depth inside their array, as that
    // array's reader would: `nextElement()` is false at the run's end.
    struct ElementRun {};
    JsonReader(QByteArrayView run, int depth, ElementRun);

    enum class Kind { string, number, boolean, null, array, object, malformed };
    // The kind of the next value, without taking it.
    Kind peek();

    bool readString(QString& out);
    // Like readString, for the texts a document holds many of: a short text met recently comes back as the
    // same implicitly shared string, so the categories, accounts and descriptions that repeat through a
    // document are held once, and texts are made in the reader's pool (model/TextPool.h), which holds
    // them side by side instead of each in a heap block of its own.
    bool readSharedString(QString& out);
    // Takes a string of plain ASCII written without escapes and gives its bytes, which lie in the text being
    // read; false, taking nothing, when the next value is anything else, which the caller then reads
    // another way. Identifiers and codes are read so without being decoded first.
    bool takeAsciiString(QByteArrayView& out);
    bool readBool(bool& out);
    // A number written without fraction or exponent that fits 64 bits is whole; any other is a double.
    struct Number {
        bool whole = false;
        qint64 integer = 0;
        double value = 0;
    };
    bool readNumber(Number& out);
    // Takes a null; false (taking nothing) when the next value is something else.
    bool takeNull();
    // Takes any value.
    void skip();
    // Takes the next value, an array or object, without reading it, only finding where it ends, and gives
    // its text for a reader of its own (made with `depth()`), which checks it whole; for values read on
    // other threads. Empty, with this reader failed, when the value is no container or has no end.
    QByteArrayView takeContainerText();
    // Right after `enterArray()`: cuts the elements into runs of whole elements, at most `most` of them and
    // each `shortest` bytes or longer, for readers of their own; this reader goes on after the array. None,
    // with the reader where it was, when the array is too short to cut or has no end.
    QList<QByteArrayView> takeElementRuns(qsizetype shortest, int most);
    // Takes in whether a run read apart was well-formed (its reader's `finish()`): this reader fails when
    // it was not.
    bool endRun(bool wellFormed);
    // How many containers the reader is in.
    int depth() const { return m_depth; }

    // Opens an object; then `nextKey()` gives each member's key (`key()`) with the reader before its value,
    // which must be taken, and false once the object is closed.
    bool enterObject();
    bool nextKey();
    // Valid until the next key is read.
    QByteArrayView key() const { return m_key; }

    // Opens an array; then `nextElement()` is true before each element, which must be taken, and false
    // once the array is closed.
    bool enterArray();
    bool nextElement();

    // Whether the whole text was one well-formed value with nothing but white space after it.
    bool finish();

private:
    bool fail();
    // After a value: true when the text goes on, or may end there; fails otherwise.
    bool valueMayEnd();
    void skipSpace();
    bool enter(Kind kind);
    bool close();
    enum class Text { value, key, shared };
    bool scanString(QString* out, Text text = Text::value);
    bool takeShared(const char* from, const char* to, bool ascii, QString& out);
    bool decode(QStringDecoder& decoder, const char* from, const char* to, bool ascii, QString& out);
    bool decodePooled(const char* from, const char* to, bool ascii, QString& out);
    bool scanKey();

    const char* m_at;
    const char* m_end;
    int m_depth = 0;
    int m_outerDepth = 0;
    bool m_failed = false;
    // Whether the container just opened has no member or element yet.
    bool m_first = false;
    // Reading a run of elements: the depth inside their array, where the text ends with the run.
    int m_runDepth = 0;
    QByteArrayView m_key;
    QByteArray m_keyBuffer;
    QString m_scratch;
    RecentTexts m_recent;
    TextPool m_pool;
    QStringDecoder m_utf8{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    // QJsonValue drops a byte order mark that starts a text value written without escapes.
    QStringDecoder m_utf8DroppingMark{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

} // namespace nomira
