/*
 * Checks the text helpers withControlsShown, revealHidden, peerText and peerWords. Each slot reads
 * rows of input and exact expected output. A code point that must not act unseen appears as a
 * marker "<U+hex>", padded to four upper-case digits and longer for code points above them.
 */
#include "services/mail/MailAddress.h"
#include "util/Text.h"

#include <QTest>

using namespace nomira;

// Text from outside as it is shown: nothing in it can reorder or hide what is seen.
class tst_Text : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void controlsAreShown_data();
    void controlsAreShown();
    void addressesShowEveryHiddenCodePoint_data();
    void addressesShowEveryHiddenCodePoint();
    void peerTextIsKept_data();
    void peerTextIsKept();
};

// Rows mark bidirectional controls and invisible format characters, and show how the LineBreaks
// choice decides whether newline and tab stay.
void tst_Text::controlsAreShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepLineBreaks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain name") << QStringLiteral("Ana Ruiz") << false << QStringLiteral("Ana Ruiz");
    QTest::newRow("other scripts") << QStringLiteral("Zoë 山田 مريم") << false
                                   << QStringLiteral("Zoë 山田 مريم");
    QTest::newRow("right-to-left override")
        << QStringLiteral("\u202Eknab.test@ecnanif") << false << QStringLiteral("<U+202E>knab.test@ecnanif");
    QTest::newRow("embeddings, isolates and marks")
        << QStringLiteral("a\u202Ab\u202Cc\u2067d\u2069e\u200Ff\u061C") << false
        << QStringLiteral("a<U+202A>b<U+202C>c<U+2067>d<U+2069>e<U+200F>f<U+061C>");
    QTest::newRow("invisible format characters") << QStringLiteral("pay\u200Bpal\u00AD\uFEFF") << false
                                                 << QStringLiteral("pay<U+200B>pal<U+00AD><U+FEFF>");
    // The tag character takes two UTF-16 units, yet it gets one marker naming its single code
    // point, E0041.
    QTest::newRow("tag character outside the basic plane")
        << QStringLiteral("x") + QString::fromUcs4(U"\U000E0041") << false << QStringLiteral("x<U+E0041>");
    // With LineBreaks::shown, newline and tab become markers like any control.
    QTest::newRow("line breaks in a name")
        << QStringLiteral("Ana\nRuiz\t\u2028") << false << QStringLiteral("Ana<U+000A>Ruiz<U+0009><U+2028>");
    // With LineBreaks::kept, newline and tab stay as they are, but the line separator U+2028 is
    // still marked.
    QTest::newRow("line breaks kept in a text")
        << QStringLiteral("Ana\nRuiz\t\u2028") << true << QStringLiteral("Ana\nRuiz\t<U+2028>");
    // The zero-width joiner U+200D and non-joiner U+200C stay although U+200B is marked, so not
    // every format character becomes a marker.
    QTest::newRow("joiners stay")
        << QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645")
        << false
        << QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645");
}

void tst_Text::controlsAreShown()
{
    QFETCH(QString, text);
    QFETCH(bool, keepLineBreaks);
    QFETCH(QString, shown);
    QCOMPARE(withControlsShown(text, keepLineBreaks ? LineBreaks::kept : LineBreaks::shown), shown);
}

// revealHidden marks every code point that is not printable ASCII, so DEL and the no-break space
// U+00A0 get markers here as well.
void tst_Text::addressesShowEveryHiddenCodePoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain address") << QStringLiteral("ana@example.com") << QStringLiteral("ana@example.com");
    QTest::newRow("line break and tab")
        << QStringLiteral("a@x.test\r\n\tBcc") << QStringLiteral("a@x.test<U+000D><U+000A><U+0009>Bcc");
    QTest::newRow("override, delete, no-break space")
        << QStringLiteral("\u202Ea\u007F\u00A0b") << QStringLiteral("<U+202E>a<U+007F><U+00A0>b");
    // One marker for a character of two UTF-16 units, as the names show it.
    QTest::newRow("outside the basic plane")
        << QStringLiteral("a\U0001F600@x.test") << QStringLiteral("a<U+1F600>@x.test");
    // A high surrogate with no low one after it cannot form a character, so its own unit value is
    // shown.
    QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")
                                    << QStringLiteral("a<U+D83D>b");
}

// An address we refuse or confirm shows every character that is not printable ASCII by its code point.
void tst_Text::addressesShowEveryHiddenCodePoint()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(revealHidden(text), shown);
}

// What a peer sent, as it is stored (peerText, with a limit of 5) and as its words are shown (peerWords).
void tst_Text::peerTextIsKept_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("words");
    QTest::newRow("plain") << QStringLiteral("Ana") << QStringLiteral("Ana") << QStringLiteral("Ana");
    // NUL, BEL, backspace, ESC and CR are dropped from stored text, while DEL is kept. Once ESC is
    // gone, "[2J" is plain text; peerWords then marks the DEL.
    QTest::newRow("terminal controls dropped")
        << QStringLiteral("\u0000A\u0007\b\u001b[2J\r\u007F") << QStringLiteral("A[2J\u007F")
        << QStringLiteral("A[2J<U+007F>");
    QTest::newRow("tab and line feed kept when stored")
        << QStringLiteral("a\tb\nc") << QStringLiteral("a\tb\nc") << QStringLiteral("a<U+0009>b<U+000A>c");
    QTest::newRow("override kept when stored, shown in words")
        << QStringLiteral("\u202Eabc") << QStringLiteral("\u202Eabc") << QStringLiteral("<U+202E>abc");
    // The limit of 5 counts whole characters: "abcd" plus the emoji makes five, so the two-unit
    // emoji is kept whole and only "z" is cut; peerWords has its own, larger limit and keeps all
    // six.
    QTest::newRow("cut after whole characters")
        << QStringLiteral("abcd\U0001F600z") << QStringLiteral("abcd\U0001F600")
        << QStringLiteral("abcd\U0001F600z");
}

void tst_Text::peerTextIsKept()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, words);
    QCOMPARE(peerText(text, 5), stored);
    QCOMPARE(peerWords(text), words);
    // peerWords cuts at maxPeerWords: a run one longer comes back with exactly maxPeerWords
    // letters.
    QCOMPARE(peerWords(QString(maxPeerWords + 1, u'w')), QString(maxPeerWords, u'w'));
}

QTEST_GUILESS_MAIN(tst_Text)
#include "tst_text.moc"
