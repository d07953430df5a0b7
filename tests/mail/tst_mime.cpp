/*
 * Data-driven Qt tests for the MIME helpers: quoted-printable decoding and encoding, decoding and
 * encoding of encoded words in header values, pulling readable text out of a raw body given its
 * content type and transfer encoding, and reading a sender out of a From header. Each test slot
 * has a matching _data slot that declares columns and adds named rows. QTest runs the test slot
 * once per row, and the slot reads that row's values with QFETCH or compares against them with
 * QTEST. The encoder tests check line and word limits and then decode their own output, so each
 * encoder is checked against its decoder.
 */
#include "services/mail/MIME.h"
#include "services/mail/MIMEEncoding.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace nomira;

namespace {

// Text nested `levels` multiparts deep, each level a multipart/mixed of its own boundary.
QByteArray nestedText(int levels, const QByteArray& text)
{
    // The innermost part is a text/plain header block, a blank line and the text. Every wrapper
    // below puts it one multipart deeper.
    QByteArray body = "Content-Type: text/plain\r\n\r\n" + text + "\r\n";
    for (int level = levels - 1; level >= 1; --level) {
        // Each level gets its own boundary, b1, b2 and so on, so an inner closing delimiter can
        // never be read as closing an outer part.
        const QByteArray boundary = "b" + QByteArray::number(level);
        body = "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n" +
               body + "--" + boundary + "--\r\n";
    }
    // The outermost b0 multipart gets no header block here, because callers pass "multipart/mixed;
    // boundary=b0" as the content type separately.
    return "--b0\r\n" + body + "--b0--\r\n";
}

} // namespace

class TestMime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs each private slot as a test function, and runs each _data slot first to supply
    // that test's rows.
    void decodesQuotedPrintable_data();
    void decodesQuotedPrintable();
    void decodesEncodedWords_data();
    void decodesEncodedWords();
    void findsReadableText_data();
    void findsReadableText();
    void encodesHeaderValues_data();
    void encodesHeaderValues();
    void encodesQuotedPrintable_data();
    void encodesQuotedPrintable();
    void readsSenders_data();
    void readsSenders();
};

void TestMime::decodesQuotedPrintable_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // An =XX escape becomes one byte, and hex digits are accepted in either case.
    QTest::newRow("two escapes make é") << QByteArray("caf=C3=A9!") << QByteArray("caf\xc3\xa9!");
    QTest::newRow("lower-case hex") << QByteArray("caf=c3=a9!") << QByteArray("caf\xc3\xa9!");
    // An = that is not followed by two hex digits is kept as it stands, along with the characters
    // after it, so malformed input passes through instead of being dropped.
    QTest::newRow("not hex stays") << QByteArray("a=G1b") << QByteArray("a=G1b");
    QTest::newRow("sign and digit stay") << QByteArray("x=+1y") << QByteArray("x=+1y");
    // A soft line break, = at the end of a line, is removed along with the break itself, whether
    // the break is CRLF, LF or a lone CR, so the two lines join.
    QTest::newRow("soft break CRLF") << QByteArray("long=\r\nline") << QByteArray("longline");
    QTest::newRow("soft break LF") << QByteArray("long=\nline") << QByteArray("longline");
    QTest::newRow("soft break CR") << QByteArray("long=\rline") << QByteArray("longline");
    // With fewer than two characters after the =, there is no room for an escape, and the text is
    // kept unchanged.
    QTest::newRow("equals at the very end") << QByteArray("end=") << QByteArray("end=");
    QTest::newRow("equals second to last") << QByteArray("end=4") << QByteArray("end=4");
}

void TestMime::decodesQuotedPrintable()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    // decodeQP works on bytes only, and no charset conversion takes part.
    QCOMPARE(MIME::decodeQP(input), expected);
}

void TestMime::decodesEncodedWords_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // Question marks outside the =?charset?enc?text?= form are plain text.
    QTest::newRow("no encoded word, question marks kept") << "Why? Because?"
                                                          << "Why? Because?";
    // In Q encoding an underscore stands for a space.
    QTest::newRow("q word with underscores")
        << "=?utf-8?q?Caf=C3=A9_au_lait?=" << QStringLiteral("Café au lait");
    QTest::newRow("b word") << "=?UTF-8?B?w6l0w6k=?=" << QStringLiteral("été");
    // Whitespace between two adjacent encoded words is dropped, so the space in the result comes
    // from the underscore inside the first word.
    QTest::newRow("adjacent words joined across one space")
        << "=?utf-8?q?Hello_?= =?utf-8?q?W=C3=B6rld?=" << QStringLiteral("Hello Wörld");
    // Tabs, and a folded CRLF followed by whitespace, count as the gap between words and are
    // dropped as well.
    QTest::newRow("tab between words dropped") << "=?utf-8?q?a?=\t=?utf-8?q?b?="
                                               << "ab";
    QTest::newRow("folded line between words dropped") << "=?utf-8?q?a?=\r\n \t=?utf-8?q?b?="
                                                       << "ab";
    // Adjacent words in one charset have their bytes joined before conversion, so a UTF-8 sequence
    // split across two words still decodes to one character. Two spaces still count as a dropped
    // gap.
    QTest::newRow("two spaces between the halves of a character")
        << "=?UTF-8?Q?=C3?=  =?UTF-8?Q?=A9?=" << QStringLiteral("é");
    QTest::newRow("a character split across two words")
        << "=?utf-8?B?w6Rw?= =?utf-8?B?w7w=?= =?UTF-8?B?4oKs?=" << QStringLiteral("äpü€");
    // The bytes are joined even when one word is Q and the next is B, and even when nothing
    // separates them.
    QTest::newRow("a character split across a Q and a B word")
        << "=?utf-8?Q?=E2=82?==?utf-8?B?rA==?=" << QStringLiteral("€");
    // Words in different charsets are converted separately and then put together. The gap between
    // them is still dropped, and the space in the result comes from the underscore.
    QTest::newRow("adjacent words of two charsets")
        << "=?iso-8859-1?q?Caf=E9?= =?utf-8?q?_=C3=BC?=" << QStringLiteral("Café ü");
    QTest::newRow("text around words kept")
        << "Re: =?iso-8859-1?q?Caf=E9?= (2)" << QStringLiteral("Re: Café (2)");
    // Charset names are matched regardless of case. These rows check single-byte, multi-byte and
    // stateful charsets.
    QTest::newRow("ISO-8859-15 has the euro sign") << "=?ISO-8859-15?Q?10_=A4?=" << QStringLiteral("10 €");
    QTest::newRow("windows-1252 quotes") << "=?windows-1252?Q?=93quoted=94?=" << QStringLiteral("“quoted”");
    QTest::newRow("KOI8-R Cyrillic") << "=?koi8-r?B?8NLJ18XU?=" << QStringLiteral("Привет");
    QTest::newRow("ISO-2022-JP") << "=?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?="
                                 << QStringLiteral("こんにちは");
    // In these rows each ISO-2022-JP or UTF-7 word closes its own shift, and the expected text is
    // simply the characters of the words in order.
    QTest::newRow("ISO-2022-JP words each back to ASCII")
        << "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= =?ISO-2022-JP?B?GyRCOGwbKEI=?=" << QStringLiteral("日本語");
    QTest::newRow("UTF-7 words each end their shift")
        << "=?UTF-7?Q?+ZeU?= =?UTF-7?Q?x?=" << QStringLiteral("日x");
    // When a payload fails to decode, the payload text is kept as it is, rather than being dropped
    // or replaced.
    QTest::newRow("invalid Base64 keeps payload") << "=?utf-8?b?not*base64?="
                                                  << "not*base64";
    QTest::newRow("missing Base64 padding keeps payload") << "=?utf-8?b?w6k?=" << QStringLiteral("w6k");
    // Bytes that are not valid UTF-8 also make the payload stay undecoded, with no replacement
    // characters.
    QTest::newRow("invalid UTF-8 keeps payload") << "=?utf-8?q?caf=E9?="
                                                 << "caf=E9";
    // A malformed word is not joined to its neighbours. It stays literal text, and the space
    // beside it is kept.
    QTest::newRow("a malformed word beside a good one is text of its own")
        << "=?utf-8?B?SGVsbG8=?= =?utf-8?B?!!bad?=" << QStringLiteral("Hello !!bad");
    // Good words on both sides of a malformed one decode separately, giving "Hel" and "lo" rather
    // than "Hello".
    QTest::newRow("a malformed word between good ones")
        << "=?utf-8?B?SGVs?= =?utf-8?B?!!bad?= =?utf-8?B?bG8=?=" << QStringLiteral("Hel !!bad lo");
    // A word that fails keeps its raw payload without affecting how its neighbour decodes.
    QTest::newRow("a word of invalid UTF-8 beside a good one")
        << "=?utf-8?q?caf=E9?= =?utf-8?q?cr=C3=A8me?=" << QStringLiteral("caf=E9 crème");
    // An unknown charset falls back to UTF-8.
    QTest::newRow("unknown charset read as UTF-8") << "=?x-unknown?q?=C3=A9?=" << QStringLiteral("é");
    // The RFC 2231 language tag after the * is stripped from the charset before the lookup.
    QTest::newRow("language suffix") << "=?utf-8*en?q?hi?="
                                     << "hi";
}

void TestMime::decodesEncodedWords()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(MIME::decodeWords(input), expected);
}

void TestMime::findsReadableText_data()
{
    // The columns are the raw body bytes, the Content-Type value, the Content-Transfer-Encoding
    // value (empty for none) and the expected text.
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("expected");

    // Runs of spaces and tabs become one space, four newlines shrink to two, and blank lines at
    // both ends are trimmed.
    QTest::newRow("plain 7bit, white space tidied")
        << QByteArray("\r\n\r\nHello   there,\t\tfriend.\n\n\n\nSee you.\r\n\r\n") << "text/plain"
        << "7bit"
        << "Hello there, friend.\n\nSee you.";
    // The transfer encoding name is matched regardless of case, and a soft break joins a word in
    // the middle.
    QTest::newRow("quoted-printable UTF-8 with soft breaks")
        << QByteArray("Gr=C3=BC=C3=9Fe aus M=C3=BCn=\r\nchen") << "text/plain; charset=utf-8"
        << "Quoted-Printable" << QStringLiteral("Grüße aus München");
    // Line breaks inside Base64 are skipped, and a quoted charset value is unquoted.
    QTest::newRow("base64 UTF-8 in lines")
        << QByteArray("w4lsw6hu\r\nZSBldCBt\r\nZXJjaQ==\r\n") << "text/plain; charset=\"UTF-8\""
        << "base64" << QStringLiteral("Élène et merci");
    // A Base64 body that is cut short without padding still yields the bytes of its last partial
    // group, unlike an encoded word, which keeps its payload.
    QTest::newRow("base64 cut leaving two over a group") << QByteArray("SGVsbG8gd29ybGQ") << "text/plain"
                                                         << "base64"
                                                         << "Hello world";
    QTest::newRow("base64 cut leaving one over a group") << QByteArray("SGVsbG8gd29ybGQhI") << "text/plain"
                                                         << "base64"
                                                         << "Hello world!";
    // Characters outside the Base64 alphabet, including a non-ASCII byte pair and "-", are skipped
    // instead of failing the whole body.
    QTest::newRow("base64 with characters outside its alphabet") << QByteArray("VGhl*IHF1\xc2\xa0"
                                                                               "aWNr-\r\nIGJyb3du\r\n")
                                                                 << "text/plain"
                                                                 << "base64"
                                                                 << "The quick brown";
    // Padding in the middle ends decoding, so the lines after it are ignored.
    QTest::newRow("base64 padded in the middle ends there")
        << QByteArray("SGVsbG8=\r\nIHdvcmxk\r\n") << "text/plain"
        << "base64"
        << "Hello";
    // The charset from the content type converts the bytes. 8bit means no transfer decoding is
    // done.
    QTest::newRow("Latin-1 body") << QByteArray("Caf\xe9 cr\xe8me, 5 \xa3")
                                  << "text/plain; charset=ISO-8859-1"
                                  << "8bit" << QStringLiteral("Café crème, 5 £");
    QTest::newRow("windows-1252 quoted-printable")
        << QByteArray("=93Price=94 is 10=80") << "text/plain; charset=windows-1252"
        << "quoted-printable" << QStringLiteral("“Price” is 10€");
    QTest::newRow("Shift_JIS") << QByteArray("\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd")
                               << "text/plain; charset=Shift_JIS"
                               << "8bit" << QStringLiteral("こんにちは");
    // With no charset the body is read as UTF-8, and an invalid byte becomes U+FFFD here, whereas
    // a bad encoded word keeps its payload.
    QTest::newRow("invalid UTF-8 replaced") << QByteArray("ok \xff done") << "text/plain"
                                            << "" << QStringLiteral("ok \uFFFD done");

    // In multipart/alternative the plain part wins even when the HTML part comes first.
    QTest::newRow("alternative: plain part wins")
        << QByteArray("--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>HTML</p>\r\n"
                      "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nPlain text\r\n--b1--\r\n")
        << "multipart/alternative; boundary=b1"
        << ""
        << "Plain text";
    // The preamble before the first delimiter is ignored, and the boundary may be quoted and
    // folded onto the next line. In the HTML, the style content is dropped, &nbsp; becomes a
    // space, and the closing </p> followed by <div> gives a newline and then a space.
    QTest::newRow("alternative: HTML only, quoted-printable")
        << QByteArray("preamble\r\n--=_abc\r\nContent-Type: text/html; charset=\"utf-8\"\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                      "<html><head><style>p {color: red}</style></head><body><p>Bonjour =C3=A0 tous</p>"
                      "<div>Tom &amp; Jerry&nbsp;&lt;3</div></body></html>\r\n--=_abc--\r\n")
        << "multipart/alternative;\r\n boundary=\"=_abc\""
        << "" << QStringLiteral("Bonjour à tous\n Tom & Jerry <3");
    // The boundary is matched with its capitals. A closing delimiter with no line break after it
    // still ends the multipart.
    QTest::newRow("boundary in capitals")
        << QByteArray(
               "--Apple-Mail-4F2A\r\nContent-Type: text/plain\r\n\r\nfrom the phone\r\n--Apple-Mail-4F2A--")
        << "multipart/alternative; boundary=\"Apple-Mail-4F2A\""
        << ""
        << "from the phone";
    // Multiparts are read recursively: the plain part of the inner alternative is Base64-decoded,
    // and the PDF attachment is passed over.
    QTest::newRow("mixed with nested alternative and an attachment")
        << QByteArray("--outer\r\nContent-Type: multipart/alternative; boundary=\"Inner\"\r\n\r\n"
                      "--Inner\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nU2VlIGF0dGFjaGVkLg==\r\n"
                      "--Inner\r\nContent-Type: text/html\r\n\r\n<div>See attached.</div>\r\n--Inner--\r\n"
                      "--outer\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--outer--\r\n")
        << "multipart/mixed; boundary=\"outer\""
        << ""
        << "See attached.";
    // A header line folded with a tab is unfolded before its parameters are read, so the charset
    // applies.
    QTest::newRow("part header folded with a tab carries the charset")
        << QByteArray("--x\r\nContent-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\nr=E9sum=E9\r\n--x--\r\n")
        << "multipart/alternative; boundary=x"
        << "" << QStringLiteral("résumé");
    // Lines ending in LF alone are accepted for delimiters and headers.
    QTest::newRow("parts separated by LF only")
        << QByteArray("--b\nContent-Type: text/plain\n\nunix lines\n--b--\n")
        << "multipart/alternative; boundary=b"
        << ""
        << "unix lines";
    // In multipart/mixed a part with no headers is read as plain text.
    QTest::newRow("a part without a Content-Type is the text")
        << QByteArray("--m\r\n\r\nHello\r\n--m\r\nContent-Type: application/pdf\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "Hello";
    // In multipart/digest a part with no Content-Type is an embedded message. Its own text ranks
    // below a plain part of the digest itself.
    QTest::newRow("a part of a digest without a Content-Type is a message")
        << QByteArray("--d\r\n\r\nSubject: old\r\n\r\nForwarded\r\n--d\r\nContent-Type: text/plain\r\n\r\n"
                      "Note\r\n--d--\r\n")
        << "multipart/digest; boundary=d"
        << ""
        << "Note";
    // A body or part that is not text gives an empty string, never its encoded bytes.
    QTest::newRow("a PDF attachment only: no text")
        << QByteArray("--m\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQKJcfsj6IK\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "";
    QTest::newRow("a whole body that is a PDF: no text")
        << QByteArray("JVBERi0xLjQKJcfsj6IK") << "application/pdf"
        << "base64"
        << "";
    QTest::newRow("a boundary the body never uses: no text")
        << QByteArray("--other\r\nContent-Type: text/plain\r\n\r\nHidden\r\n--other--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "";
    // When the only part is a forwarded message, its text is found through its own headers and
    // quoted-printable encoding.
    QTest::newRow("a forwarded message as the only part")
        << QByteArray(
               "--m\r\nContent-Type: message/rfc822\r\nContent-Disposition: attachment\r\n\r\n"
               "From: Ana <ana@example.test>\r\nSubject: Quote\r\n"
               "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"
               "\r\nLe devis d=C3=A9taill=C3=A9.\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << "" << QStringLiteral("Le devis détaillé.");
    // A digest that holds only messages gives the first message's text, even when that text is
    // HTML and the second message is plain.
    QTest::newRow("a digest: the first message's text")
        << QByteArray("--d\r\n\r\nSubject: one\r\nContent-Type: multipart/alternative; boundary=a\r\n\r\n"
                      "--a\r\nContent-Type: text/html\r\n\r\n<p>First</p>\r\n--a--\r\n"
                      "--d\r\n\r\nSubject: two\r\n\r\nSecond\r\n--d--\r\n")
        << "multipart/digest; boundary=d"
        << ""
        << "First";
    // HTML that belongs to the message itself is preferred over plain text inside a forwarded
    // message.
    QTest::newRow("the message's own HTML before a forwarded message's plain text")
        << QByteArray("--m\r\nContent-Type: message/rfc822\r\n\r\nSubject: old\r\n\r\nForwarded\r\n"
                      "--m\r\nContent-Type: text/html\r\n\r\n<p>My note</p>\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "My note";
    // A delimiter counts only at the start of a line and followed by the line's end or "--", so
    // "--m" in mid-line and "--m2" both stay text. The CRLF inside the part stays in the result.
    QTest::newRow("the boundary inside a line, or longer, is no delimiter")
        << QByteArray("--m\r\nContent-Type: text/plain\r\n\r\nUse code --m or\r\n--m2 and call.\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "Use code --m or\r\n--m2 and call.";
    // Eight and 200 levels both decode, while 257 gives nothing, so the nesting bound lies between
    // 200 and 257. Exceeding it yields no text at all, not partial text.
    QTest::newRow("text 8 levels deep") << nestedText(8, "Deep") << "multipart/mixed; boundary=b0"
                                        << ""
                                        << "Deep";
    QTest::newRow("text 200 levels deep") << nestedText(200, "Deeper") << "multipart/mixed; boundary=b0"
                                          << ""
                                          << "Deeper";
    QTest::newRow("text past the nesting bound: no text")
        << nestedText(257, "Too deep") << "multipart/mixed; boundary=b0"
        << ""
        << "";
    // Two thousand image parts come before the headerless text part. The text is not reached, so
    // fewer than 2001 parts are examined.
    QTest::newRow("text past the parts bound: no text")
        << QByteArray("--m\r\nContent-Type: image/png\r\n\r\nx\r\n").repeated(2000) +
               "--m\r\n\r\nToo late\r\n--m--\r\n"
        << "multipart/mixed; boundary=m"
        << ""
        << "";
    // An RFC 2231 parameter has the form charset'language'value. Its value here is the name
    // iso-8859-1, which turns byte E9 into é.
    QTest::newRow("charset in RFC 2231's form")
        << QByteArray("caf\xe9") << "text/plain; charset*=us-ascii'en'iso-8859-1"
        << "8bit" << QStringLiteral("café");
    // The numbered sections filename*0* and filename*1 are joined into one file name. Having a
    // file name marks the plain part as an attachment, so the HTML part is chosen.
    QTest::newRow("a file name in RFC 2231 sections marks an attachment")
        << QByteArray("--m\r\nContent-Type: text/plain\r\n"
                      "Content-Disposition: inline; filename*0*=utf-8''caf%C3%A9; filename*1=\".txt\"\r\n\r\n"
                      "Notes\r\n--m\r\nContent-Type: text/html\r\n\r\n<p>Letter</p>\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "Letter";
    // A multipart with no boundary parameter and no delimiter line gives back its raw body as
    // text.
    QTest::newRow("multipart without a boundary keeps the raw body")
        << QByteArray("just text") << "multipart/mixed"
        << ""
        << "just text";
    // With no boundary parameter, the first line starting with "--" supplies the boundary. The
    // preamble and the PNG part are then passed over.
    QTest::newRow("multipart without a boundary split at its first delimiter")
        << QByteArray(
               "Preamble\r\n--xyz\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n"
               "iVBORw0KGgo=\r\n--xyz\r\nContent-Type: text/plain\r\n\r\nThe text\r\n--xyz--\r\n")
        << "multipart/mixed"
        << ""
        << "The text";
    QTest::newRow("multipart without a boundary, a file alone: no text")
        << QByteArray("--xyz\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4\r\n--xyz--\r\n")
        << "multipart/mixed"
        << ""
        << "";

    // </p> and <br/> become newlines and other tags become a space, which is why "Two" is preceded
    // by "\n ".
    QTest::newRow("HTML: paragraph ends become line breaks, other tags spaces")
        << QByteArray("<p>One</p><p>Two<br/>Three</p>") << "text/html"
        << ""
        << "One\n Two\nThree";
    // A script element is removed together with its content, and numeric and named entities are
    // decoded.
    QTest::newRow("HTML: script removed, numeric entities decoded")
        << QByteArray("<script>alert(1)</script>It&#39;s &#8364;5 &quot;net&quot;") << "text/html"
        << "" << QStringLiteral("It's €5 \"net\"");
    // The upper-case STYLE tags become a space, while their content stays as text.
    QTest::newRow("HTML: upper-case STYLE keeps its content")
        << QByteArray("<STYLE>b{}</STYLE>text") << "text/html"
        << ""
        << "b{} text";
    // Spaces around the = of a parameter are tolerated.
    QTest::newRow("charset with spaces around the equals sign")
        << QByteArray("Caf\xe9") << "text/plain; charset = \"iso-8859-1\""
        << "8bit" << QStringLiteral("Café");
    // A semicolon inside a quoted value does not split parameters, so the real charset is the
    // later latin1 alias.
    QTest::newRow("charset after a quoted parameter holding a semicolon")
        << QByteArray("Caf\xe9") << "text/plain; name=\"a;charset=utf-8\"; charset=latin1"
        << "" << QStringLiteral("Café");
    // A plain part with a name parameter or an attachment disposition counts as an attachment, so
    // the HTML part wins even though plain text usually does.
    QTest::newRow("a text attachment is not the body while HTML is there")
        << QByteArray("--m\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>The letter</p>\r\n"
                      "--m\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n\r\nAttached notes\r\n"
                      "--m\r\nContent-Type: text/plain\r\nContent-Disposition: attachment\r\n\r\nMore\r\n"
                      "--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "The letter";
    // When there is no other text, an attachment's text is used.
    QTest::newRow("a text attachment is the body when there is no other text")
        << QByteArray("--m\r\nContent-Type: application/pdf\r\n\r\n%PDF\r\n--m\r\n"
                      "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\n"
                      "Only this\r\n--m--\r\n")
        << "multipart/mixed; boundary=m"
        << ""
        << "Only this";
    // Entities are decoded in one pass, so &amp;lt; becomes &lt; rather than <. Hex and named
    // entities decode, while an unknown name, &#0; and a lone surrogate stay literal.
    QTest::newRow("HTML: entities decoded once")
        << QByteArray("&amp;lt;b&amp;gt; &lt;i&gt; &#x1F600; &eacute;t&eacute; &bogus; &#0; &#55357;")
        << "text/html"
        << "" << QStringLiteral("&lt;b&gt; <i> 😀 été &bogus; &#0; &#55357;");
    // A body labelled text/plain is still converted as HTML when it contains div tags.
    QTest::newRow("HTML recognised in a plain body by its div")
        << QByteArray("<div>Hi</div><div>there</div>") << "text/plain"
        << ""
        << "Hi\n there";
}

void TestMime::findsReadableText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, contentType);
    QFETCH(QString, encoding);
    QFETCH(QString, expected);
    // readableText takes the raw body as bytes and the two header values as strings.
    QCOMPARE(MIME::readableText(raw, contentType, encoding), expected);
}

void TestMime::encodesHeaderValues_data()
{
    QTest::addColumn<QString>("value");
    // lineUsed is how many columns the header's name already takes on the first line.
    QTest::addColumn<int>("lineUsed");
    QTest::addColumn<QString>("expected"); // empty: check only the limits and the round trip
    // Even plain ASCII comes back as a single UTF-8 B word.
    QTest::newRow("ASCII as a word too") << "Invoice 2024-001" << 9 << "=?utf-8?B?SW52b2ljZSAyMDI0LTAwMQ==?=";
    QTest::newRow("one accent encodes the whole value")
        << QStringLiteral("Café") << 9 << "=?utf-8?B?Q2Fmw6k=?=";
    // A long value is split into several words on folded lines.
    QTest::newRow("long accented subject is split and folded")
        << QStringLiteral(
               "Réunion de l'équipe à propos du budget prévisionnel de l'année prochaine et des priorités")
        << 9 << QString();
    // Each emoji is four UTF-8 bytes and two UTF-16 units, so a careless split would break one
    // apart.
    QTest::newRow("emoji are never cut in half")
        << QString(QStringLiteral("🎉")).repeated(40) << 6 << QString();
}

void TestMime::encodesHeaderValues()
{
    QFETCH(QString, value);
    QFETCH(int, lineUsed);
    QFETCH(QString, expected);
    const QString encoded = MIME::encodeWords(value, lineUsed);
    if (!expected.isEmpty())
        QCOMPARE(encoded, expected);
    // Continuation lines come after each CRLF.
    const QStringList lines = encoded.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The first line shares the 76-column limit with lineUsed; for example, with lineUsed 9, a
        // 67-column first line just fits. Every later line must start with a space to count as a
        // fold.
        QVERIFY2(lines[i].size() + (i == 0 ? lineUsed : 0) <= 76, qPrintable(lines[i]));
        if (i > 0)
            QVERIFY(lines[i].startsWith(u' '));
    }
    // The pattern matches one B-encoded word. Each word is kept within RFC 2047's 75-character
    // limit.
    static const QRegularExpression word(QStringLiteral("=\\?[^?]+\\?[Bb]\\?[^?]*\\?="));
    for (auto it = word.globalMatch(encoded); it.hasNext();) {
        const auto match = it.next();
        QVERIFY(match.capturedLength() <= 75);
        // Each word decodes on its own without a replacement character, which shows that no UTF-8
        // sequence was split between words.
        QVERIFY(!MIME::decodeWords(match.captured()).contains(QChar::ReplacementCharacter));
    }
    // Unfolded and decoded, the value comes back whole.
    QString unfolded = encoded;
    // Replacing CRLF plus space with a space unfolds the value. decodeWords then drops the gaps
    // between adjacent words, so the value comes back exact.
    unfolded.replace(QStringLiteral("\r\n "), QStringLiteral(" "));
    QCOMPARE(MIME::decodeWords(unfolded), value);
}

void TestMime::encodesQuotedPrintable_data()
{
    QTest::addColumn<QByteArray>("text");
    // A single 1,100-byte line has to be broken with soft breaks to fit.
    QTest::newRow("a 1,100-byte line") << QByteArray(1100, 'a');
    QTest::newRow("UTF-8 across soft breaks") << QStringLiteral("Grüße und Küsse ").repeated(80).toUtf8();
    // This row checks that = is escaped, that space and tab before a line break are not left bare,
    // and that NUL and a lone CR are escaped.
    QTest::newRow("equals signs, trailing space, NUL and bare CR")
        << QByteArray("a=b \r\nc\t\r\n") + QByteArray(1, '\0') + "x\ry=\r\n";
    QTest::newRow("dot and space at line starts") << QByteArray(".\r\n .x\r\n");
}

void TestMime::encodesQuotedPrintable()
{
    QFETCH(QByteArray, text);
    const QByteArray encoded = MIME::encodeQP(text);
    // Splitting on LF leaves each line with its CR, hence the limit of 77.
    for (const QByteArray& line : encoded.split('\n')) {
        QVERIFY2(line.size() <= 77, line.constData()); // 76 and the CR
        // Whitespace right before a line break must be encoded rather than left as it is.
        QVERIFY(!line.endsWith(" \r") && !line.endsWith("\t\r"));
        QVERIFY(!line.contains('\0'));
    }
    // Every byte of the encoded output is 7-bit ASCII.
    QVERIFY(std::none_of(encoded.begin(), encoded.end(), [](char c) { return uchar(c) >= 128; }));
    // Every CR in the output belongs to a CRLF, so a lone CR from the input must have been
    // escaped.
    QVERIFY(!encoded.contains('\r') || encoded.count('\r') == encoded.count("\r\n"));
    // Decoding the output gives back the exact input bytes.
    QCOMPARE(MIME::decodeQP(encoded), text);
}

void TestMime::readsSenders_data()
{
    // raw is the header as it arrives, and stored is what decodeMailbox keeps. name and address
    // are read back from stored by splitMailbox.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "Ana Lima <ana@example.test>"
                           << "Ana Lima <ana@example.test>"
                           << "Ana Lima"
                           << "ana@example.test";
    QTest::newRow("encoded name") << "=?utf-8?q?Jos=C3=A9?= <jose@example.test>"
                                  << QStringLiteral("José <jose@example.test>") << QStringLiteral("José")
                                  << "jose@example.test";
    // A decoded name that contains an angle address is quoted in the stored form, so splitMailbox
    // reads it as a name, and the real address after it is taken.
    QTest::newRow("encoded name holding an address")
        << "=?utf-8?Q?Boss_<boss@corp.example>?= <eve@evil.example>"
        << "\"Boss <boss@corp.example>\" <eve@evil.example>"
        << "Boss <boss@corp.example>"
        << "eve@evil.example";
    QTest::newRow("encoded name holding quotes") << "=?utf-8?B?IkEiIDx4QHkuZXhhbXBsZT4=?= <a@example.test>"
                                                 << "\"A <x@y.example>\" <a@example.test>"
                                                 << "A <x@y.example>"
                                                 << "a@example.test";
    // When only such a word is present, the stored form is quoted and the address stays empty, so
    // text decoded from a name never becomes the address.
    QTest::newRow("only an encoded word holding an address") << "=?utf-8?Q?<boss@corp.example>?="
                                                             << "\"<boss@corp.example>\""
                                                             << "<boss@corp.example>"
                                                             << "";
    QTest::newRow("quoted name holding an address") << "\"Boss <boss@corp.example>\" <eve@evil.example>"
                                                    << "\"Boss <boss@corp.example>\" <eve@evil.example>"
                                                    << "Boss <boss@corp.example>"
                                                    << "eve@evil.example";
    // A comment after the address is dropped together with the encoded word inside it.
    QTest::newRow("address in a comment after the address")
        << "Eve <eve@evil.example> (=?utf-8?q?<boss@corp.example>?=)"
        << "Eve <eve@evil.example>"
        << "Eve"
        << "eve@evil.example";
    QTest::newRow("bare address") << "ops@example.test"
                                  << "ops@example.test"
                                  << ""
                                  << "ops@example.test";
    // A bare address followed by a comment takes the comment as its name.
    QTest::newRow("bare address with the name in a comment") << "ana@example.org (Ana Lima)"
                                                             << "Ana Lima <ana@example.org>"
                                                             << "Ana Lima"
                                                             << "ana@example.org";
    // A comment inside the name is dropped, and the spaces around it collapse to one.
    QTest::newRow("comment inside the name") << "Ana (Accounts) Lima <ana@example.org>"
                                             << "Ana Lima <ana@example.org>"
                                             << "Ana Lima"
                                             << "ana@example.org";
    // From a list of mailboxes, only the first is kept.
    QTest::newRow("the first mailbox of a list") << "Ana Lima <ana@example.org>, Bob <b@example.org>"
                                                 << "Ana Lima <ana@example.org>"
                                                 << "Ana Lima"
                                                 << "ana@example.org";
    QTest::newRow("the first bare address of a list") << "ana@example.org, b@example.org"
                                                      << "ana@example.org"
                                                      << ""
                                                      << "ana@example.org";
    // An encoded word and a quoted string side by side are joined with spaces, and the quotes are
    // removed.
    QTest::newRow("encoded word beside a quoted string")
        << "=?utf-8?q?Jos=C3=A9?= \"Pepe\" Lima <jose@example.org>"
        << QStringLiteral("José Pepe Lima <jose@example.org>") << QStringLiteral("José Pepe Lima")
        << "jose@example.org";
    QTest::newRow("quoted comma") << "\"Lima, Ana\" <ana@example.org>"
                                  << "\"Lima, Ana\" <ana@example.org>"
                                  << "Lima, Ana"
                                  << "ana@example.org";
    // A comma before an angle address belongs to the name and does not separate list entries. The
    // name is quoted when stored because it contains the comma.
    QTest::newRow("unquoted comma before the address") << "Lima, Ana <ana@example.org>"
                                                       << "\"Lima, Ana\" <ana@example.org>"
                                                       << "Lima, Ana"
                                                       << "ana@example.org";
    // Quotes, commas and parentheses decoded from an encoded word are name text, not syntax. The
    // inner quotes go, and the whole name is quoted.
    QTest::newRow("quotes and comma encoded with the name")
        << "=?utf-8?q?=22M=C3=BCller=2C_J=C3=B6rg=22_=28B=C3=BCro=29?= <joerg@example.de>"
        << QStringLiteral("\"Müller, Jörg (Büro)\" <joerg@example.de>")
        << QStringLiteral("Müller, Jörg (Büro)") << "joerg@example.de";
    // An encoded word inside a quoted string is decoded, while the comment, encoded word and all,
    // is dropped.
    QTest::newRow("encoded words in a quoted string and a comment")
        << "\"=?utf-8?q?M=C3=BCller=2C_J=C3=B6rg?=\" (=?utf-8?q?B=C3=BCro?=) <joerg@example.de>"
        << QStringLiteral("\"Müller, Jörg\" <joerg@example.de>") << QStringLiteral("Müller, Jörg")
        << "joerg@example.de";
    // Inside the angle brackets, spaces, comments and the route before the colon are removed.
    QTest::newRow("spaces, comment and route in the angle address")
        << "Ana < @relay.example:ana (work) @ example.org >"
        << "Ana <ana@example.org>"
        << "Ana"
        << "ana@example.org";
    // For a group, the group name is dropped and the first mailbox is taken.
    QTest::newRow("a group: its first mailbox") << "Sales Team: sales@example.com, info@example.com;"
                                                << "sales@example.com"
                                                << ""
                                                << "sales@example.com";
    QTest::newRow("a group of named mailboxes") << "Team: Ana <ana@example.org>, Bob <b@example.org>;"
                                                << "Ana <ana@example.org>"
                                                << "Ana"
                                                << "ana@example.org";
    // An empty group keeps its name as both the stored form and the name, with no address.
    QTest::newRow("an empty group: its name") << "Undisclosed recipients:;"
                                              << "Undisclosed recipients"
                                              << "Undisclosed recipients"
                                              << "";
    // A "<" that never closes is stored unchanged and gives only the name.
    QTest::newRow("a \"<\" that never closes") << "Jo <jo@example.com"
                                               << "Jo <jo@example.com"
                                               << "Jo"
                                               << "";
}

// What the inbox stores for a From header, and the name and the address read back from that.
void TestMime::readsSenders()
{
    QFETCH(QString, raw);
    QFETCH(QString, stored);
    // decodeMailbox must produce exactly the stored form, and splitMailbox then parses that stored
    // form, not the raw header.
    QCOMPARE(MIME::decodeMailbox(raw), stored);
    const MIME::Mailbox mailbox = MIME::splitMailbox(stored);
    // QTEST compares the value against the current row's column of that name.
    QTEST(mailbox.name, "name");
    QTEST(mailbox.address, "address");
}

// This main runs the tests without a GUI application. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMime)
#include "tst_mime.moc"
