// The invoice PDF read back with poppler's word boxes: every figure and name whole, inside its column and
// on the page, in Latin, Arabic, Hebrew and Devanagari; each paragraph runs in its own direction and
// brackets in right-to-left text face as on screen;
// Japanese, Chinese, Korean, Thai and emoji drawn from embedded faces with outlines and copied as typed; a
// character no face has printed as a visible replacement; figures copy out as typed; the totals never
// stand alone on a page.
#include "model/Profile.h"
#include "modules/invoices/InvoicePDF.h"
#include "util/Format.h"

#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using namespace nomira;

namespace {

// The content box of the page: 48 points inside each edge of 612 × 792.
const QRectF contentBox(48, 48, 516, 696);
// Space that must separate a figure from the column on its left.
constexpr qreal columnClearance = 4;

struct Word {
    QString text;
    QRectF box;
};

struct Page {
    QSizeF size;
    QList<Word> words;
};

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The output of a poppler tool over the PDF, given after `options` and followed by `after`.
QString readWith(const QString& program, const QStringList& options, const QByteArray& pdf,
                 const QStringList& after = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    return runTool(program, options + QStringList{path} + after);
}

// The words of every page with their boxes, as `pdftotext -bbox` reads them.
QList<Page> readPages(const QByteArray& pdf)
{
    QXmlStreamReader xml(
        readWith(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}, pdf, {QStringLiteral("-")}));
    QList<Page> pages;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == u"page") {
            pages.append({QSizeF(number("width"), number("height")), {}});
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const QRectF box(QPointF(number("xMin"), number("yMin")),
                             QPointF(number("xMax"), number("yMax")));
            pages.last().words.append({xml.readElementText(), box});
        }
    }
    return pages;
}

QStringList wordsOf(const QString& text)
{
    return QString(text).replace(QChar::Nbsp, u' ').split(u' ', Qt::SkipEmptyParts);
}

// Where the words that together read `text` start, first found from `from`; -1 when absent.
qsizetype indexOfRun(const QList<Word>& words, const QString& text, qsizetype from = 0)
{
    const QStringList parts = wordsOf(text);
    for (qsizetype i = from; i + parts.size() <= words.size(); ++i) {
        bool matches = true;
        for (qsizetype j = 0; j < parts.size() && matches; ++j)
            matches = words[i + j].text == parts[j];
        if (matches)
            return i;
    }
    return -1;
}

QList<Word> findRun(const QList<Word>& words, const QString& text, qsizetype from = 0)
{
    const qsizetype at = indexOfRun(words, text, from);
    return at < 0 ? QList<Word>() : words.mid(at, wordsOf(text).size());
}

// Inside the content box, give or take a point of rounding; a mark without width counts by its place.
bool insideContent(const Word& word)
{
    const QRectF box = contentBox.adjusted(-1, -1, 1, 1);
    return word.box.left() >= box.left() && word.box.right() <= box.right() && word.box.top() >= box.top() &&
           word.box.bottom() <= box.bottom();
}

QRectF boundsOf(const QList<Word>& words)
{
    QRectF bounds;
    for (const Word& word : words)
        bounds = bounds.united(word.box);
    return bounds;
}

bool contains(const QList<Word>& words, const Word& word)
{
    return std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.box == word.box; });
}

// True when every word of `text` is on the page in its order, whatever lies between.
bool readsInOrder(const QList<Word>& words, const QString& text)
{
    qsizetype at = 0;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts)) {
        while (at < words.size() && words[at].text != part)
            ++at;
        if (at++ >= words.size())
            return false;
    }
    return true;
}

QString describe(const Word& word)
{
    return QStringLiteral("\"%1\" at %2,%3–%4,%5")
        .arg(word.text)
        .arg(word.box.left())
        .arg(word.box.top())
        .arg(word.box.right())
        .arg(word.box.bottom());
}

// A name made of distinct words, `length` characters long.
QString longName(int length)
{
    QString name;
    for (int i = 1; name.size() < length; ++i)
        name += QStringLiteral("Name%1 ").arg(i);
    return name.left(length).trimmed();
}

Invoice invoiceWith(const QString& clientName, const QString& description, double qty, double price)
{
    Invoice invoice;
    invoice.number = QStringLiteral("INV-0042");
    invoice.clientName = clientName;
    invoice.clientEmail = QStringLiteral("client@example.com");
    invoice.issued = Date::fromDateTime(QDateTime(QDate(2026, 12, 2), QTime(10, 0), Qt::UTC));
    invoice.due = Date::fromDateTime(QDateTime(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC));
    invoice.items = {LineItem{.desc = description, .qty = qty, .unitPrice = price}};
    return invoice;
}

// The words of the one item row: below the table's headings, above the totals, left of the figures.
QList<Word> descriptionWords(const QList<Word>& words)
{
    const QList<Word> headings = findRun(words, QStringLiteral("Description"));
    const QList<Word> qty = findRun(words, QStringLiteral("Qty"));
    const QList<Word> subtotal = findRun(words, QStringLiteral("Subtotal"));
    if (headings.isEmpty() || qty.isEmpty() || subtotal.isEmpty())
        return {};
    QList<Word> row;
    for (const Word& word : words) {
        if (word.box.top() >= headings[0].box.bottom() && word.box.bottom() <= subtotal[0].box.top() &&
            word.box.right() < qty[0].box.left())
            row.append(word);
    }
    return row;
}

Profile profileWith(const QString& userName, const QString& currency)
{
    Profile profile;
    profile.userName = userName;
    profile.currency = currency;
    profile.mail.email = QStringLiteral("me@example.org");
    return profile;
}

} // namespace

class tst_InvoicePdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void wholeInColumnsAndOnThePage_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("description");
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<QStringList>("figures");

        const QString work = QStringLiteral("Consulting");
        QTest::newRow("rupiah") << "IDR"
                                << "Mira Stone"
                                << "Ada King" << work << 1.0 << 2500000.0
                                << QStringList{"1", "IDR 2,500,000.00", "IDR 2,500,000.00"};
        QTest::newRow("fifteen million dollars") << "USD"
                                                 << "Mira Stone"
                                                 << "Ada King" << work << 1.0 << 15000000.0
                                                 << QStringList{"1", "$15,000,000.00", "$15,000,000.00"};
        QTest::newRow("a quadrillion")
            << "USD"
            << "Mira Stone"
            << "Ada King" << work << 1.0 << 1e15
            << QStringList{"1", "$1,000,000,000,000,000.00", "$1,000,000,000,000,000.00"};
        QTest::newRow("a quadrillion times a thousand")
            << "IDR"
            << "Mira Stone"
            << "Ada King" << work << 1000.0 << 1e15
            << QStringList{"1,000", "IDR 1,000,000,000,000,000.00", "IDR 1,000,000,000,000,000,000.00"};
        QTest::newRow("70-character names") << "USD" << longName(70) << longName(70) << work << 1.0 << 10.0
                                            << QStringList{"1", "$10.00", "$10.00"};
        QTest::newRow("200-character names") << "USD" << longName(200) << longName(200) << longName(200)
                                             << 1.0 << 10.0 << QStringList{"1", "$10.00", "$10.00"};
        QTest::newRow("Arabic") << "USD" << QStringLiteral("مؤسسة الأمل للتجارة")
                                << QStringLiteral("شركة الأمل للتجارة والمقاولات العامة")
                                << QStringLiteral("استشارات هندسية") << 3.0 << 100.0
                                << QStringList{"3", "$100.00", "$300.00"};
        QTest::newRow("Hebrew") << "USD" << QStringLiteral("מירה אבן") << QStringLiteral("חברת השלום בע״מ")
                                << QStringLiteral("ייעוץ") << 1.0 << 10.0
                                << QStringList{"1", "$10.00", "$10.00"};
        QTest::newRow("Devanagari") << "USD" << QStringLiteral("मीरा स्टोन")
                                    << QStringLiteral("नमस्ते ट्रेडिंग कंपनी") << QStringLiteral("परामर्श") << 1.0
                                    << 10.0 << QStringList{"1", "$10.00", "$10.00"};
        QTest::newRow("figures and capitals with a hyphen")
            << "USD"
            << "Mira Stone"
            << "Ada King" << QStringLiteral("Ref 12-34, 2026-12-02 10:30 ACME-CORP [A] a->b") << 1.0 << 10.0
            << QStringList{"1", "$10.00", "$10.00"};
        QTest::newRow("a fraction of a cent")
            << "USD"
            << "Mira Stone"
            << "Ada King" << work << 2000.0 << 0.125 << QStringList{"2,000", "$0.125", "$250.00"};
    }

    // Every word lies on the page and inside the content box, no two words overlap, each figure sits in
    // its column (right edge with the column's heading, clear of the column on its left), the header's
    // two columns stay side by side, and names and figures read whole.
    void wholeInColumnsAndOnThePage()
    {
        QFETCH(QString, currency);
        QFETCH(QString, userName);
        QFETCH(QString, clientName);
        QFETCH(QString, description);
        QFETCH(double, qty);
        QFETCH(double, price);
        QFETCH(QStringList, figures);

        const Invoice invoice = invoiceWith(clientName, description, qty, price);
        const QList<Page> pages = readPages(*InvoicePDF::render(invoice, profileWith(userName, currency)));
        QCOMPARE(pages.size(), 1);
        const QList<Word>& words = pages[0].words;
        QCOMPARE(pages[0].size, QSizeF(612, 792));

        for (const Word& word : words)
            QVERIFY2(insideContent(word), qPrintable(describe(word)));
        for (qsizetype i = 0; i < words.size(); ++i) {
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const QRectF overlap = words[i].box.intersected(words[j].box);
                QVERIFY2(overlap.width() < 0.5 || overlap.height() < 0.5,
                         qPrintable(describe(words[i]) + QStringLiteral(" overlaps ") + describe(words[j])));
            }
        }

        // The header: the user's column left of "INVOICE" and the number; the client's left of the dates.
        const QList<Word> invoiceWord = findRun(words, QStringLiteral("INVOICE"));
        const QList<Word> billTo = findRun(words, QStringLiteral("Bill to"));
        const QList<Word> issued = findRun(words, QStringLiteral("Issued ") + shortDate(invoice.issued));
        const QList<Word> due = findRun(words, QStringLiteral("Due ") + shortDate(invoice.due));
        const QList<Word> headings = findRun(words, QStringLiteral("Description"));
        QVERIFY(!invoiceWord.isEmpty() && !billTo.isEmpty() && !issued.isEmpty() && !due.isEmpty() &&
                !headings.isEmpty());
        const QList<Word> rightOfHeader = invoiceWord + findRun(words, invoice.number);
        const QList<Word> rightOfParties = issued + due;
        for (const Word& word : words) {
            const bool inHeader = word.box.bottom() <= billTo[0].box.top();
            const bool inParties = !inHeader && word.box.bottom() <= headings[0].box.top();
            const QList<Word>& right = inHeader ? rightOfHeader : rightOfParties;
            if ((inHeader || inParties) && !contains(right, word))
                QVERIFY2(word.box.right() + columnClearance <= boundsOf(right).left(),
                         qPrintable(describe(word)));
        }

        // The figures of the line, each ending where its column's heading ends and clear of the column on
        // its left.
        const QStringList columnHeadings = {QStringLiteral("Qty"), QStringLiteral("Price"),
                                            QStringLiteral("Amount")};
        QList<Word> figureWords;
        qreal leftLimit = 0;
        for (qsizetype i = 0; i < figures.size(); ++i) {
            const QList<Word> heading = findRun(words, columnHeadings[i]);
            QVERIFY(!heading.isEmpty());
            QList<Word> figure;
            for (qsizetype at = indexOfRun(words, figures[i]); at >= 0 && figure.isEmpty();
                 at = indexOfRun(words, figures[i], at + 1)) {
                const QList<Word> run = findRun(words, figures[i], at);
                if (qAbs(boundsOf(run).right() - heading[0].box.right()) < 1 &&
                    boundsOf(run).top() > heading[0].box.bottom())
                    figure = run;
            }
            QVERIFY2(!figure.isEmpty(),
                     qPrintable(figures[i] + QStringLiteral(" not under ") + columnHeadings[i]));
            if (i > 0)
                QVERIFY2(boundsOf(figure).left() >= leftLimit + columnClearance, qPrintable(figures[i]));
            leftLimit = heading[0].box.right();
            figureWords += figure;
        }
        // The description's words, on every line of the row, keep clear of the first figure column.
        const QList<Word> subtotal = findRun(words, QStringLiteral("Subtotal"));
        QVERIFY(!subtotal.isEmpty());
        const qreal figuresLeft = boundsOf(figureWords + findRun(words, QStringLiteral("Qty"))).left();
        for (const Word& word : words) {
            const bool inRows =
                word.box.top() >= headings[0].box.bottom() && word.box.bottom() <= subtotal[0].box.top();
            if (inRows && !contains(figureWords, word))
                QVERIFY2(word.box.right() + columnClearance <= figuresLeft, qPrintable(describe(word)));
        }

        // Latin names read whole, in order; each figure reads as typed.
        for (const QString& text : {userName, clientName, description}) {
            if (text.front().script() == QChar::Script_Latin)
                QVERIFY2(readsInOrder(words, text), qPrintable(text));
        }
        if (description.contains(u'-')) {
            for (const QString& piece : description.split(u' '))
                QVERIFY2(!findRun(words, piece).isEmpty(), qPrintable(piece));
        }
    }

    // Arabic letters take their joined forms, as on screen: poppler reads back the contextual forms and
    // the lam-alef ligature the font drew, not letters standing alone.
    void arabicLettersJoin()
    {
        const Invoice invoice =
            invoiceWith(QStringLiteral("شركة الأمل للتجارة"), QStringLiteral("استشارات"), 1, 10);
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QCOMPARE(pages.size(), 1);
        QString text;
        for (const Word& word : pages[0].words)
            text += word.text;
        // Lam-alef with hamza above, final form, in "الأمل"; initial and medial lam in "للتجارة".
        QVERIFY2(text.contains(QChar(0xFEF8)) || text.contains(QChar(0xFEF7)), qPrintable(text));
        QVERIFY2(text.contains(QChar(0xFEDF)) && text.contains(QChar(0xFEE0)), qPrintable(text));
    }

    void bracketsFaceTheirTextAsOnScreen_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("Arabic") << QStringLiteral("المرحلة 2 (3 نسخ)");
        QTest::newRow("Hebrew") << QStringLiteral("שלב 2 (3 עותקים)");
        QTest::newRow("Latin in Arabic") << QStringLiteral("طباعة Print run (3 copies) للمؤسسة");
        QTest::newRow("Latin") << QStringLiteral("Print run 2 (3 copies)");
    }

    // In right-to-left text the opening bracket stands on the right and is drawn mirrored, as the screen
    // draws it: read left to right the page shows "(", then the 3, then ")", whatever the direction.
    void bracketsFaceTheirTextAsOnScreen()
    {
        QFETCH(QString, description);
        const Invoice invoice = invoiceWith(QStringLiteral("Ada King"), description, 1, 10);
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QCOMPARE(pages.size(), 1);
        const QList<Word> row = descriptionWords(pages[0].words);
        const auto boxOf = [&](QChar c) {
            for (const Word& word : row) {
                if (word.text.contains(c))
                    return word.box;
            }
            return QRectF();
        };
        const QRectF opening = boxOf(u'(');
        const QRectF three = boxOf(u'3');
        const QRectF closing = boxOf(u')');
        QVERIFY(!opening.isNull() && !three.isNull() && !closing.isNull());
        QVERIFY2(opening.left() <= three.left() && three.right() <= closing.right() &&
                     opening.left() < closing.left(),
                 qPrintable(QStringLiteral("( at %1, 3 at %2, ) at %3")
                                .arg(opening.left())
                                .arg(three.left())
                                .arg(closing.left())));
    }

    void paragraphsRunInTheirOwnDirection_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("description");
        // For each paragraph of the notes, or for the line's description: whether it runs right to left.
        QTest::addColumn<QList<bool>>("rightToLeft");
        const QString work = QStringLiteral("Consulting");
        QTest::newRow("Arabic note") << QStringLiteral("الدفع خلال 30 يومًا.") << work << QList<bool>{true};
        QTest::newRow("Hebrew note") << QStringLiteral("התשלום תוך 30 יום.") << work << QList<bool>{true};
        QTest::newRow("digits before Hebrew")
            << QStringLiteral("30 יום לתשלום.") << work << QList<bool>{true};
        QTest::newRow("Arabic note naming a Latin name")
            << QStringLiteral("الدفع إلى Mira Stone.") << work << QList<bool>{true};
        QTest::newRow("Latin note naming an Arabic name")
            << QStringLiteral("Payable to مؤسسة الأمل.") << work << QList<bool>{false};
        QTest::newRow("a paragraph each way") << QStringLiteral("Bank: 12-34.\nالدفع خلال 30 يومًا.\nשלום רב.")
                                              << work << QList<bool>{false, true, true};
        QTest::newRow("Arabic line") << QString() << QStringLiteral("تصميم الهوية البصرية.")
                                     << QList<bool>{true};
        QTest::newRow("Latin line") << QString() << QStringLiteral("Brand identity for مؤسسة.")
                                    << QList<bool>{false};
    }

    // A paragraph of the notes, or a line's description, runs in the direction of its first strong
    // character, as the notes field shows it: its full stop at its left end when it reads right to left,
    // and a note's paragraph against the content box's right edge; left to right the other way round.
    void paragraphsRunInTheirOwnDirection()
    {
        QFETCH(QString, notes);
        QFETCH(QString, description);
        QFETCH(QList<bool>, rightToLeft);
        Invoice invoice = invoiceWith(QStringLiteral("Ada King"), description, 1, 10);
        invoice.notes = notes;
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QCOMPARE(pages.size(), 1);
        const QList<Word>& words = pages[0].words;

        // The lines to look at, top to bottom: the notes' between the total and the closing line, or the
        // description's.
        QList<QList<Word>> lines;
        const auto lineOf = [&](const Word& word) -> QList<Word>& {
            for (QList<Word>& line : lines) {
                if (qAbs(line[0].box.center().y() - word.box.center().y()) < 3)
                    return line;
            }
            lines.append(QList<Word>());
            return lines.last();
        };
        if (notes.isEmpty()) {
            for (const Word& word : descriptionWords(words))
                lineOf(word).append(word);
        } else {
            const QList<Word> total = findRun(words, QStringLiteral("Total"));
            const QList<Word> thanks = findRun(words, QStringLiteral("Thank you."));
            QVERIFY(!total.isEmpty() && !thanks.isEmpty());
            for (const Word& word : words) {
                if (word.box.top() > total.constLast().box.bottom() &&
                    word.box.bottom() < thanks[0].box.top())
                    lineOf(word).append(word);
            }
        }
        QCOMPARE(lines.size(), rightToLeft.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRectF bounds = boundsOf(lines[i]);
            QRectF stop;
            for (const Word& word : lines[i]) {
                const bool ends = word.text.endsWith(u'.') || word.text.startsWith(u'.');
                if (word.text == u"." || (stop.isNull() && ends))
                    stop = word.box;
            }
            QVERIFY2(!stop.isNull(), qPrintable(QString::number(i)));
            const QString where = QStringLiteral("line %1: \".\" at %2–%3 of %4–%5")
                                      .arg(i)
                                      .arg(stop.left())
                                      .arg(stop.right())
                                      .arg(bounds.left())
                                      .arg(bounds.right());
            if (rightToLeft[i])
                QVERIFY2(qAbs(stop.left() - bounds.left()) < 0.5, qPrintable(where));
            else
                QVERIFY2(qAbs(stop.right() - bounds.right()) < 0.5, qPrintable(where));
            if (!notes.isEmpty())
                QVERIFY2(qAbs((rightToLeft[i] ? bounds.right() - contentBox.right()
                                              : bounds.left() - contentBox.left())) < 1,
                         qPrintable(where));
        }
    }

    void scriptsPrintFromEmbeddedOutlines_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("face");
        QTest::newRow("Japanese") << QStringLiteral("請求書の送付 カタカナ ひらがな") << "IPAGothic";
        QTest::newRow("Chinese") << QStringLiteral("品牌设计与包装 发票") << "WenQuanYiMicroHei";
        QTest::newRow("Korean") << QStringLiteral("브랜드 디자인 컨설팅") << "IPAGothic|WenQuanYiMicroHei";
        QTest::newRow("Thai") << QStringLiteral("ออกแบบ ที่นี่ แบบ") << "Loma";
        // Tone marks with no vowel under them and sara am, which shaping would turn into private-use glyphs.
        QTest::newRow("Thai marks") << QStringLiteral("บรรจุภัณฑ์ใหม่ ชำระภายใน 30 วัน ได้ ก็") << "Loma";
        QTest::newRow("emoji and symbols") << QStringLiteral("Coffee ☕ ✔ ★") << "Symbola|DejaVuSans";
    }

    // Each script is drawn from an embedded TrueType face (outlines, never a colour bitmap face that prints
    // blank) and its words copy out as typed.
    void scriptsPrintFromEmbeddedOutlines()
    {
        QFETCH(QString, description);
        QFETCH(QString, face);
        const Invoice invoice = invoiceWith(QStringLiteral("Ada King"), description, 1, 10);
        const QByteArray pdf = *InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD"));
        const QList<Page> pages = readPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY2(readsInOrder(descriptionWords(pages[0].words), description), qPrintable(description));
        for (const Word& word : descriptionWords(pages[0].words))
            QVERIFY2(insideContent(word), qPrintable(describe(word)));

        const QStringList fonts =
            readWith(QStringLiteral("pdffonts"), {}, pdf).split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString& line : fonts)
            QVERIFY2(line.contains(QStringLiteral("CID TrueType")) &&
                         line.contains(QRegularExpression(QStringLiteral("\\byes\\b"))),
                     qPrintable(line));
        QVERIFY2(fonts.join(u'\n').contains(QRegularExpression(face)), qPrintable(fonts.join(u'\n')));
    }

    // Thai sits in a taller line than the figures' face: the row still puts every cell's first line on one
    // baseline. The figure "2" in the description and the quantity "3", in the same face and size, share
    // their box's bottom.
    void thaiSharesTheFiguresBaseline()
    {
        const Invoice invoice =
            invoiceWith(QStringLiteral("Ada King"), QStringLiteral("ออกแบบบรรจุภัณฑ์ 2 แบบ"), 3, 10);
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QCOMPARE(pages.size(), 1);
        const QList<Word> two = findRun(descriptionWords(pages[0].words), QStringLiteral("2"));
        QList<Word> three;
        for (const Word& word : pages[0].words) {
            if (word.text == u"3" &&
                word.box.top() > findRun(pages[0].words, QStringLiteral("Qty"))[0].box.bottom())
                three.append(word);
        }
        QVERIFY(!two.isEmpty() && three.size() == 1);
        QVERIFY2(qAbs(two[0].box.bottom() - three[0].box.bottom()) < 0.5,
                 qPrintable(describe(two[0]) + u' ' + describe(three[0])));
    }

    // A character none of the theme's faces draws prints as U+FFFD, which shows and copies, instead of a
    // blank or an empty box.
    void uncoveredCharactersPrintAReplacement()
    {
        const Invoice invoice = invoiceWith(
            QStringLiteral("Ada King"), QStringLiteral("Hieroglyph \U00013000 and \U0001FAE0 done"), 1, 10);
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QCOMPARE(pages.size(), 1);
        QVERIFY(readsInOrder(descriptionWords(pages[0].words),
                             QStringLiteral("Hieroglyph \uFFFD and \uFFFD done")));
    }

    void totalsKeepWithTheLastLine_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastDescription");

        QTest::newRow("20 lines") << 20 << QString();
        QTest::newRow("300 lines") << 300 << QString();
        QTest::newRow("the last line wraps") << 19 << longName(900);
    }

    // Lines go on over pages of the same size, none dropped, each page's words inside its content box;
    // the page with the totals also holds the end of the last line.
    void totalsKeepWithTheLastLine()
    {
        QFETCH(int, lines);
        QFETCH(QString, lastDescription);

        Invoice invoice = invoiceWith(QStringLiteral("Ada King"), QString(), 1, 1);
        invoice.items.clear();
        for (int i = 1; i <= lines; ++i)
            invoice.items.push_back(
                LineItem{.desc = QStringLiteral("Item %1").arg(i), .qty = 1, .unitPrice = 1});
        if (!lastDescription.isEmpty())
            invoice.items.back().desc = lastDescription;
        const QList<Page> pages =
            readPages(*InvoicePDF::render(invoice, profileWith(QStringLiteral("Mira"), "USD")));
        QVERIFY(pages.size() > 1);

        int next = 1;
        bool lastLineWithTotals = false;
        for (const Page& page : pages) {
            QCOMPARE(page.size, QSizeF(612, 792));
            for (const Word& word : page.words)
                QVERIFY2(insideContent(word), qPrintable(describe(word)));
            qsizetype at = 0;
            while (next <= lines) {
                const QString row = (next == lines && !lastDescription.isEmpty())
                                        ? wordsOf(lastDescription).constLast()
                                        : QStringLiteral("Item %1 1 $1.00 $1.00").arg(next);
                const qsizetype found = indexOfRun(page.words, row, at);
                if (found < 0)
                    break;
                at = found + 1;
                ++next;
            }
            if (indexOfRun(page.words, QStringLiteral("Subtotal $%1.00").arg(lines)) >= 0) {
                QCOMPARE(&page, &pages.last());
                lastLineWithTotals = next == lines + 1 && at > 0;
            }
        }
        QCOMPARE(next, lines + 1);
        QVERIFY2(lastLineWithTotals, "the totals are not on the page of the last line");
    }
};

QTEST_MAIN(tst_InvoicePdf)
#include "tst_invoicepdf.moc"
