// The invoices screen offscreen: list, filters, counts and overdue against a pinned clock; one invoice's
// money shown alike everywhere; the inspector's edits; the PDF read back with poppler; sending through
// the real SMTP server; saving into the Documents folder with the reveal seen on the bus.
#include "AsyncTest.h"
#include "FileManagerService.h"
#include "MailPeers.h"
#include "Parts.h"
#include "ViewWaits.h"
#include "WidgetInput.h"

#include "TestClock.h"
#include "main/ModuleViews.h"
#include "model/AppState.h"
#include "model/InvoiceMail.h"
#include "model/InvoiceTotals.h"
#include "modules/CellTable.h"
#include "modules/ResultLine.h"
#include "modules/invoices/InvoiceInspector.h"
#include "modules/invoices/InvoiceLineRow.h"
#include "modules/invoices/InvoicePDF.h"
#include "modules/invoices/InvoicesView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "operations/Outbox.h"
#include "services/Documents.h"
#include "theme/EmptyState.h"
#include "theme/GhostButton.h"
#include "theme/InspectorRows.h"
#include "theme/NumberField.h"
#include "theme/SideItem.h"
#include "theme/Tag.h"
#include "theme/Theme.h"
#include "theme/ToolButton.h"
#include "util/Format.h"
#include "util/Money.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace nomira;
using namespace nomira::test;
using namespace Qt::StringLiterals;

namespace {

// The fixed moment every test date is measured from. init() pins TestClock to it before the state
// is built, so "overdue" and "due today" come out the same on every run. The time is given in UTC
// so the host's zone cannot move a due moment across midnight.
const QDateTime pinned(QDate(2026, 3, 12), QTime(10, 0), Qt::UTC);
using Lines = QList<QPair<double, double>>;

// Builds an invoice with one "Work" line of quantity 1 at the given amount, so its subtotal is
// that amount. It is issued the given number of days before the pinned moment and falls due the
// given number of seconds after it; a negative value means already due. For example, ("S-late",
// "sent", 1, -1, 200.5) is issued a day earlier and due one second before now.
Invoice invoice(const QString& number, const QString& status, int issuedDaysAgo, qint64 dueInSeconds,
                double amount = 100)
{
    Invoice i;
    i.number = number;
    i.clientName = QStringLiteral("Client ") + number;
    // The status is set from its raw text, so a word outside the filters, such as "void", can
    // still be stored and shown.
    i.status = Stored<InvoiceStatus>::fromRawValue(status);
    i.items = {LineItem{.desc = QStringLiteral("Work"), .qty = 1, .unitPrice = amount}};
    i.issued = Date::fromDateTime(pinned.addDays(-issuedDaysAgo));
    i.due = Date::fromDateTime(pinned.addSecs(dueInSeconds));
    return i;
}

// The invoice table's columns.
enum InvoiceColumn { numberColumn, clientColumn, issuedColumn, dueColumn, statusColumn, totalColumn };

// Reads one column's display text for every row, in the model's order, so one comparison checks
// both which invoices are listed and how they are sorted.
QStringList column(const CellTableModel* model, int column)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->index(row, column).data().toString());
    return values;
}

// Everything the screen shows of its invoices: each cell with its colours, the selected row, the side's
// counts and the amount owed, one line each.
QStringList shownInvoices(const InvoicesView& view)
{
    QStringList lines;
    const CellTableModel* model = test::part<CellTableModel>(view, "tableModel");
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            // Each cell adds three words: its text, its foreground colour and its tag colour. A
            // change to a colour alone, with the text unchanged, still makes the line differ.
            cells << cell.data().toString() << cell.data(Qt::ForegroundRole).value<QColor>().name()
                  << cell.data(CellTableModel::TagColorRole).value<QColor>().name();
        }
        lines << cells.join(u' ');
    }
    const auto* table = test::part<QTableView>(view, "table");
    // With nothing selected, value(0) gives an invalid index whose row() is -1, so "selected -1"
    // stands for no selection.
    lines << QStringLiteral("selected %1").arg(table->selectionModel()->selectedRows().value(0).row());
    // A side item with no count is written as -1, so "no count shown" cannot pass for a count of
    // zero.
    for (const auto& filter : {"all", "draft", "sent", "overdue", "paid"})
        lines << QStringLiteral("%1 %2")
                     .arg(QString::fromLatin1(filter))
                     .arg(test::sideItem(view, QString::fromLatin1(filter))->count().value_or(-1));
    // The amount owed is part of the snapshot too, so an edit that changes money must change it on
    // both screens alike.
    lines << test::part<QLabel>(view, "outstandingLabel")->text();
    return lines;
}

// Edits made to the invoices while the screen shows them.
enum class InvoiceEdit {
    // Changes only the text of one row, so an in-place update is enough.
    renameClient,
    // Changes a sent invoice's amount, which also moves the outstanding total.
    priceOfSent,
    priceOfDraft,
    // Moves a row, because the list is ordered by issue date.
    issuedMovesRow,
    // Moves a draft into the "sent" filter and changes every count.
    statusChanges,
    // Turns a sent invoice overdue through its data alone.
    duePassed,
    outsideFilter,
    // Turns an invoice overdue through the clock, with only an unrelated edit to prompt a redraw.
    timePasses,
    removed,
    // Changes how every money cell and the owed label are written.
    currency,
};

// Runs an external tool and returns its standard output. It waits at most 30000 ms. On a timeout
// or a non-zero exit it returns "(program failed: …)" with the tool's error output instead, so a
// caller's contains() check fails and prints the reason.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)")
            .arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the PDF as poppler reads it, one space between words.
QString pdfText(const QByteArray& pdf, QTemporaryDir& dir)
{
    // Each call writes over the same "read.pdf" in the given folder, so the text returned is
    // always that of the latest PDF passed in.
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    // The "-" argument makes pdftotext write to standard output. simplified() turns every run of
    // spaces and line breaks into one space, so phrases split over lines still match.
    return runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
}

// A number typed over a field's text, key by key, and finished with Return.
void enter(QLineEdit* field, const QString& text)
{
    // The field is focused and its text selected, so the typed keys replace the old value instead
    // of being inserted into it.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    // Return ends the edit. The tests treat that moment as the point where the value is stored,
    // and keystrokes before it as unfinished.
    QTest::keyClick(field, Qt::Key_Return);
}

// Finds a message box button by its visible text and returns null when none matches. Callers click
// the result straight away, so a changed caption shows up as a failed test.
QAbstractButton* dialogButton(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The parts of a stored multipart message.
struct Part {
    // The part's header lines, joined by CRLF, without the blank line that ends them.
    QByteArray headers;
    // The part's content exactly as sent, still in its transfer encoding; decoded() undoes that.
    QByteArray body;
};

// Splits a stored MIME message at the boundary named in its first boundary="…" parameter, and
// returns an empty list if there is none. Lines are split at LF, a trailing CR is dropped, and
// each line is joined back with CRLF. Because of that, headers and body split at the first blank
// line whatever line endings the server stored.
QList<Part> parts(const QByteArray& message)
{
    const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"([^\"]+)\""));
    const auto match = boundaryPattern.match(QString::fromLatin1(message));
    if (!match.hasMatch())
        return {};
    // A delimiter line is the boundary with "--" in front; the closing one adds "--" after it as
    // well.
    const QByteArray boundary = "--" + match.captured(1).toLatin1();
    QList<Part> found;
    const QList<QByteArray> pieces = message.split('\n');
    QByteArray current;
    bool inPart = false;
    // Closes the part being gathered, if one is open. It runs at every delimiter, so the last part
    // is also kept when the closing delimiter arrives.
    const auto finish = [&] {
        if (!inPart)
            return;
        // The line break before a boundary belongs to the boundary.
        const qsizetype end = current.indexOf("\r\n\r\n");
        // The headers are everything before the first blank line, and the body is everything after
        // its four bytes. chopped(2) drops the CRLF this loop added after the body's last line.
        found.append({current.left(end), current.mid(end + 4).chopped(2)});
    };
    for (const QByteArray& raw : pieces) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.startsWith(boundary)) {
            finish();
            current.clear();
            // The closing delimiter leaves no part open, so any epilogue after it is never
            // collected.
            inPart = !line.startsWith(boundary + "--");
            continue;
        }
        // Lines before the first delimiter are skipped, since no part is open yet. These are the
        // message's own headers and preamble.
        if (inPart)
            current += line + "\r\n";
    }
    return found;
}

// Undoes a part's transfer encoding, chosen from its headers after lowercasing them, so
// "Content-Transfer-Encoding" matches in any letter case. Any other encoding, or none, returns the
// body unchanged.
QByteArray decoded(const Part& part)
{
    const QByteArray headers = part.headers.toLower();
    // QByteArray::fromBase64 in its default mode skips characters outside the alphabet, so the
    // CRLFs that wrap a base64 body are simply passed over.
    if (headers.contains("content-transfer-encoding: base64"))
        return QByteArray::fromBase64(part.body);
    if (headers.contains("content-transfer-encoding: quoted-printable")) {
        QByteArray text = part.body;
        // Soft line breaks are removed first, so an escape split across a wrapped line joins up
        // again before the hex pairs are read.
        text.replace("=\r\n", "");
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // "=3D" becomes a single '='. An '=' with fewer than two characters after it is copied
            // as it stands.
            if (text[i] == '=' && i + 2 < text.size()) {
                out += QByteArray::fromHex(text.mid(i + 1, 2));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }
    return part.body;
}

// A PDF with the writer's creation dates and document ids blanked (same lengths, so offsets hold).
QByteArray withoutDatesAndIds(QByteArray pdf)
{
    // Matches PDF date strings (D: followed by fourteen digits), ISO timestamps such as XMP
    // metadata holds, UUIDs, and 32-hex-digit ids in angle brackets such as a trailer /ID. The
    // pattern is static, so it is compiled once.
    static const QRegularExpression varying(QStringLiteral(
        R"(D:\d{14}|\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d|[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|<[0-9a-fA-F]{32}>)"));
    // Latin-1 maps each byte to exactly one character and back, so the binary streams inside the
    // PDF come back byte for byte after the replacements.
    QString text = QString::fromLatin1(pdf);
    auto it = varying.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        // Each match becomes as many '#' as it had characters, so two renders that differ only in
        // these fields become equal.
        text.replace(match.capturedStart(), match.capturedLength(), QString(match.capturedLength(), u'#'));
    }
    return text.toLatin1();
}

QString uniqueRecipient()
{
    // A fresh UUID in the local part picks out this test's mail among everything the shared SMTP
    // server has received. Id128 writes it as 32 hex digits with no braces or dashes, which is
    // valid in an address.
    return QStringLiteral("client.%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

// Registers the two types with the meta-type system, so QTest::addColumn and QFETCH can carry a
// Permission and an InvoiceEdit as data columns.
Q_DECLARE_METATYPE(nomira::Permission)
Q_DECLARE_METATYPE(InvoiceEdit)

class tst_InvoicesView : public QObject {
    Q_OBJECT

    ServiceSettings m_settings;
    // Made afresh in every init() and dropped in cleanup(), so no profile, permission or toast
    // carries from one test function to the next.
    std::unique_ptr<AppState> m_state;
    // Built over m_state, so cleanup() resets it before the state it points into.
    std::unique_ptr<InvoicesView> m_view;

    // Builds the screen over the current state and its ledger operations. 1440 by 900 gives the
    // list and the inspector room to show side by side.
    void showView()
    {
        m_view = std::make_unique<InvoicesView>(m_state.get(), &m_state->operations().ledger());
        m_view->resize(1440, 900);
        m_view->show();
    }

    // Replaces the whole invoice list through updateProfile, the same path an edit made in the app
    // takes, so the screen hears of it as it would in use.
    void setInvoices(std::vector<Invoice> invoices)
    {
        m_state->updateProfile([&](Profile& p) { p.invoices = std::move(invoices); });
    }

    // A sent-ready invoice and an account on the test SMTP server.
    Invoice connectMail(const QString& password)
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        Invoice sent = invoice(QStringLiteral("INV-0007"), QStringLiteral("draft"), 0, 86400);
        sent.clientName = QStringLiteral("  Ada  King");
        sent.clientEmail = uniqueRecipient();
        sent.items = {LineItem{.desc = QStringLiteral("Design"), .qty = 3, .unitPrice = 33.335},
                      LineItem{.desc = QStringLiteral("Review"), .qty = 1, .unitPrice = 100}};
        sent.taxRate = 7.25;
        m_state->updateProfile([&](Profile& p) {
            p.userName = QStringLiteral("Mira");
            p.currency = QStringLiteral("USD");
            // The mail account points at the test SMTP server from the fixture, under the sender
            // address given here.
            p.mail = smtp.account(QStringLiteral("mira@example.org"));
            p.invoices = {sent};
        });
        // The password goes into the secure store, not the profile. sending() removes it again for
        // its "no password" row.
        SecureStore::writeSecret(password.toUtf8(), SecureStore::mailPasswordAccount);
        return sent;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // US English, so money and dates come out as "$1,234.50" and "3/12/26"-style text,
        // matching the literals the tests compare against.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Mail connections use the test timings, so a refused login or unreachable server ends
        // within the tests' 30-second waits.
        m_settings.timings.mail = testConnectionSettings();
        m_settings.timings.noticeMilliseconds = 60000;
    }

    void init()
    {
        // Erases every stored secret first, so a mail password written by one test never lets
        // another test's send go through.
        QVERIFY(SecureStore::eraseAll().complete());
        // The clock is pinned before AppState is made, so anything it reads while being built
        // already sees the pinned moment.
        TestClock::pin(pinned);
        m_state = std::make_unique<AppState>(m_settings);
    }

    void cleanup()
    {
        // The view goes before the state it was built over, then the clock is freed so later code
        // reads real time.
        m_view.reset();
        m_state.reset();
        TestClock::unpin();
    }

    void filtersCountsAndOverdue_data()
    {
        // The filter to show and the invoice numbers the table must list, in order.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("numbers");
        // D-2 was issued today. S-late and S-today were both issued a day ago and keep the order
        // they were stored in. D-1, P-1 and X-1 follow at 5, 9 and 20 days.
        QTest::newRow("all, newest issue first, equal dates in stored order")
            << "all" << QStringList{"D-2", "S-late", "S-today", "D-1", "P-1", "X-1"};
        QTest::newRow("drafts") << "draft" << QStringList{"D-2", "D-1"};
        QTest::newRow("sent includes overdue") << "sent" << QStringList{"S-late", "S-today"};
        QTest::newRow("overdue is sent and due before now") << "overdue" << QStringList{"S-late"};
        QTest::newRow("paid") << "paid" << QStringList{"P-1"};
    }
    void filtersCountsAndOverdue()
    {
        QFETCH(QString, filter);
        // "void" matches none of the four status filters, so X-1 is counted only under "all" and
        // appears only in that list.
        Invoice odd = invoice(QStringLiteral("X-1"), QStringLiteral("void"), 20, 0);
        setInvoices({invoice(QStringLiteral("D-1"), QStringLiteral("draft"), 5, 86400),
                     invoice(QStringLiteral("P-1"), QStringLiteral("paid"), 9, -86400, 40),
                     invoice(QStringLiteral("D-2"), QStringLiteral("draft"), 0, 86400),
                     invoice(QStringLiteral("S-late"), QStringLiteral("sent"), 1, -1, 200.5),
                     invoice(QStringLiteral("S-today"), QStringLiteral("sent"), 1, 3600, 10), odd});
        showView();
        m_view->setFilter(filter);
        QTEST(column(test::part<CellTableModel>(*m_view, "tableModel"), numberColumn), "numbers");

        // The counts do not depend on the chosen filter. "all" holds all six, including the void
        // one, and "sent" holds two because it includes the overdue one.
        const std::pair<QString, int> counts[] = {
            {"all", 6}, {"draft", 2}, {"sent", 2}, {"overdue", 1}, {"paid", 1}};
        for (const auto& [value, count] : counts) {
            QCOMPARE(test::sideItem(*m_view, value)->count(), count);
            QCOMPARE(test::sideItem(*m_view, value)->isSelected(), value == filter);
        }
        // Only sent invoices are owed, overdue included: 200.5 + 10 gives $210.50. Drafts, the
        // paid one and the void one add nothing.
        QCOMPARE(test::part<QLabel>(*m_view, "outstandingLabel")->text(), QStringLiteral("$210.50"));

        // Overdue: due date in bad and an overdue tag; due later today stays "sent" in warn.
        const CellTableModel* model = test::part<CellTableModel>(*m_view, "tableModel");
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString number = model->index(row, numberColumn).data().toString();
            const QModelIndex statusCell = model->index(row, statusColumn);
            const QString status = statusCell.data().toString();
            const QColor statusColor = statusCell.data(CellTableModel::TagColorRole).value<QColor>();
            // The due cell's colour shows whether the due moment has passed.
            const QColor due = model->index(row, dueColumn).data(Qt::ForegroundRole).value<QColor>();
            if (number == u"S-late") {
                QCOMPARE(status, QStringLiteral("overdue"));
                QCOMPARE(statusColor, Theme::bad());
                QCOMPARE(due, Theme::bad());
            } else if (number == u"S-today") {
                QCOMPARE(status, QStringLiteral("sent"));
                QCOMPARE(statusColor, Theme::warn());
                // S-today falls due 3600 seconds after now, so its due date stays in the plain
                // text colour.
                QCOMPARE(due, Theme::text());
            } else if (number == u"X-1") {
                QCOMPARE(status, QStringLiteral("void"));
                QCOMPARE(statusColor, Theme::muted());
            }
        }
        // The moment is read afresh at each redraw: a second later S-today is still due, an hour on it is
        // late.
        TestClock::advance(3600 * 1000 + 1);
        m_state->refreshViews();
        settle();
        QCOMPARE(test::sideItem(*m_view, QStringLiteral("overdue"))->count(), 2);
    }

    // An edit changes the rows it touches in place, or makes the list again where it moves, adds or removes
    // rows or changes what the filters count: either way the screen shows what a screen made afresh shows.
    void editsShowAsAFreshScreen_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<InvoiceEdit>("edit");
        // Text that must appear somewhere in the edited screen, to prove the edit reached it
        // before it is compared with a fresh screen.
        QTest::addColumn<QString>("seen");
        QTest::newRow("client renamed") << "all" << InvoiceEdit::renameClient << "Zed Ltd";
        // S-1 goes from 100 to 250, so its row shows $250.00 and the owed total becomes 250 + 30 =
        // $280.00, as S-2 is the other sent invoice.
        QTest::newRow("price of a sent invoice") << "all" << InvoiceEdit::priceOfSent << "$280.00";
        QTest::newRow("price of a draft") << "all" << InvoiceEdit::priceOfDraft << "$999.00";
        // S-2 is moved back to 5 days ago, behind S-1 and D-1, so its row has to move.
        QTest::newRow("issue date moves the row") << "all" << InvoiceEdit::issuedMovesRow << "S-2";
        // Under the "sent" filter, D-1 appears only once its new status puts it in.
        QTest::newRow("status enters the filter") << "sent" << InvoiceEdit::statusChanges << "D-1";
        QTest::newRow("due date passed") << "all" << InvoiceEdit::duePassed << "overdue";
        // D-1 is not in the "sent" list, so the list must stay as it was; S-2 is seen to prove it
        // is still shown.
        QTest::newRow("edit outside the filter") << "sent" << InvoiceEdit::outsideFilter << "S-2";
        // A day plus one millisecond passes S-1's due moment but not S-2's. Only the edit to S-2
        // prompts the redraw that has to notice S-1 turning overdue.
        QTest::newRow("time passes a due date") << "sent" << InvoiceEdit::timePasses << "overdue";
        QTest::newRow("invoice removed") << "all" << InvoiceEdit::removed << "D-1";
        QTest::newRow("currency") << "all" << InvoiceEdit::currency << "€";
    }
    void editsShowAsAFreshScreen()
    {
        QFETCH(QString, filter);
        QFETCH(InvoiceEdit, edit);
        QFETCH(QString, seen);
        const Invoice sent = invoice(QStringLiteral("S-1"), QStringLiteral("sent"), 3, 86400);
        const Invoice draft = invoice(QStringLiteral("D-1"), QStringLiteral("draft"), 2, 86400, 50);
        const Invoice later = invoice(QStringLiteral("S-2"), QStringLiteral("sent"), 1, 2 * 86400, 30);
        setInvoices({sent, draft, later});
        showView();
        m_view->setFilter(filter);
        // S-2 is selected in every row and lies in both filters used, so the selected line of the
        // snapshot is compared too.
        m_view->select(later.id);
        // Applies one edit to the invoice with the given id, inside a single updateProfile call,
        // so the screen gets one change.
        const auto change = [&](const std::function<void(Invoice&)>& apply, const Invoice& which) {
            m_state->updateProfile([&](Profile& p) {
                for (size_t i = 0; i < p.invoices.size(); ++i) {
                    if (std::as_const(p.invoices)[i].id == which.id)
                        apply(p.invoices[i]);
                }
            });
        };
        switch (edit) {
        case InvoiceEdit::renameClient:
            change([](Invoice& i) { i.clientName = QStringLiteral("Zed Ltd"); }, sent);
            break;
        case InvoiceEdit::priceOfSent:
            change([](Invoice& i) { i.items[0].unitPrice = 250; }, sent);
            break;
        case InvoiceEdit::priceOfDraft:
            change([](Invoice& i) { i.items[0].unitPrice = 999; }, draft);
            break;
        case InvoiceEdit::issuedMovesRow:
            change([](Invoice& i) { i.issued = Date::fromDateTime(pinned.addDays(-5)); }, later);
            break;
        case InvoiceEdit::statusChanges:
            change([](Invoice& i) { i.status = InvoiceStatus::sent; }, draft);
            break;
        case InvoiceEdit::duePassed:
            change([](Invoice& i) { i.due = Date::fromDateTime(pinned.addSecs(-1)); }, sent);
            break;
        case InvoiceEdit::outsideFilter:
            change([](Invoice& i) { i.clientName = QStringLiteral("Zed Ltd"); }, draft);
            break;
        case InvoiceEdit::timePasses:
            // The clock moves before the data edit, so the redraw caused by that edit reads the
            // later time.
            TestClock::advance(86400 * 1000 + 1);
            change([](Invoice& i) { i.clientName = QStringLiteral("Zed Ltd"); }, later);
            break;
        case InvoiceEdit::removed:
            m_state->remove(&Profile::invoices, sent.id);
            break;
        case InvoiceEdit::currency:
            m_state->updateProfile([](Profile& p) { p.currency = QStringLiteral("EUR"); });
            break;
        }
        settle();
        // The snapshot is taken before the fresh screen is made, so the fresh screen cannot change
        // what the first one showed.
        const QStringList shown = shownInvoices(*m_view);
        QVERIFY2(shown.join(u'\n').contains(seen), qPrintable(shown.join(u'\n')));

        // A second screen over the same state, with the same filter and selection. Whatever the
        // first screen kept from before the edit shows up as a line that differs.
        InvoicesView fresh(m_state.get(), &m_state->operations().ledger());
        fresh.resize(1440, 900);
        fresh.show();
        fresh.setFilter(filter);
        fresh.select(later.id);
        QCOMPARE(shown, shownInvoices(fresh));
    }

    void emptyProfile()
    {
        // With the profile as init() leaves it, every filter counts zero and the amount owed is
        // zero.
        showView();
        for (const auto& filter : {"all", "draft", "sent", "overdue", "paid"})
            QCOMPARE(test::sideItem(*m_view, QString::fromLatin1(filter))->count(), 0);
        QCOMPARE(test::part<QLabel>(*m_view, "outstandingLabel")->text(), QStringLiteral("$0.00"));
        QVERIFY(test::showsPage(*m_view, "listStack", "emptyList"));
        // at(1) is the empty state's second label, the one holding its title. This depends on the
        // order its labels are made in.
        QCOMPARE(test::part<EmptyState>(*m_view, "emptyList")->findChildren<QLabel*>().at(1)->text(),
                 QStringLiteral("No invoices"));
        QCOMPARE(test::shownPart<EmptyState>(*m_view, "inspectorPlaceholder")
                     ->findChildren<QLabel*>()
                     .at(1)
                     ->text(),
                 QStringLiteral("Pick an invoice"));
    }

    // A click beside the rows closes the invoice; a click on its row opens it again.
    void clickBesideTheRowsAndBack()
    {
        // Due 0 seconds after the pinned moment, that is, at it.
        const Invoice only = invoice(QStringLiteral("INV-1"), QStringLiteral("draft"), 1, 0);
        setInvoices({only});
        showView();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        auto* table = test::part<QTableView>(*m_view, "table");
        // The centre of the only row's first cell.
        const QPoint onRow = table->visualRect(table->model()->index(0, 0)).center();
        // Same x, but 4 px above the viewport's bottom, far below the single row in a 900 px tall
        // screen, so the click lands on no row.
        const QPoint beside(onRow.x(), table->viewport()->height() - 4);
        // Two rounds, so opening the invoice again after it was closed is checked as well.
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, onRow);
            settle();
            QCOMPARE(m_view->selectedId(), std::optional(only.id));
            QCOMPARE(test::shownPart<InvoiceInspector>(*m_view)->invoiceId(), only.id);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, beside);
            settle();
            QVERIFY(!m_view->selectedId());
            QVERIFY(test::shownPart<EmptyState>(*m_view, "inspectorPlaceholder"));
        }
    }

    void newInvoiceWhileFilteredAndDelete()
    {
        Invoice paid = invoice(QStringLiteral("P-1"), QStringLiteral("paid"), 3, 0);
        // Paid at the pinned moment, so rebuildLedger() books its income as one entry.
        paid.paidAt = Date::fromDateTime(pinned);
        setInvoices({paid});
        m_state->operations().ledger().rebuildLedger();
        QCOMPARE(m_state->profile().ledger.size(), size_t(1));
        showView();
        // The new invoice is a draft and the "paid" filter keeps it out of the table. It must
        // still be selected and open in the inspector.
        m_view->setFilter(QStringLiteral("paid"));
        test::part<GhostButton>(*m_view, "newInvoiceButton")->click();
        settle();
        QVERIFY(m_view->selectedId());
        QCOMPARE(test::shownPart<InvoiceInspector>(*m_view)->invoiceId(), *m_view->selectedId());
        QCOMPARE(column(test::part<CellTableModel>(*m_view, "tableModel"), numberColumn), QStringList{"P-1"});
        QCOMPARE(test::sideItem(*m_view, QStringLiteral("all"))->count(), 2);
        QCOMPARE(test::sideItem(*m_view, QStringLiteral("draft"))->count(), 1);
        // The new invoice is stored in front of P-1 and given the number INV-0001.
        QCOMPARE(m_state->profile().invoices[0].number, QStringLiteral("INV-0001"));

        // Deleting the paid invoice takes its income out of the books.
        m_view->select(paid.id);
        // Delete in the inspector acts on the selected invoice, here the paid one.
        test::part<GhostButton>(*test::shownPart<InvoiceInspector>(*m_view), "deleteButton")->click();
        settle();
        QVERIFY(!m_view->selectedId());
        QVERIFY(test::shownPart<EmptyState>(*m_view, "inspectorPlaceholder"));
        QCOMPARE(m_state->profile().invoices.size(), size_t(1));
        QVERIFY(m_state->profile().ledger.empty());
    }

    // Another invoice picked while the table holds the keyboard shows as a panel made for it: its texts,
    // lines and actions, at the top, nothing of the last invoice to undo; its edits and Delete go to it.
    void anotherInvoiceShowsAsItsOwnPanel()
    {
        // Three lines and six lines of notes make the first invoice's panel taller than the 420 px
        // screen, so the panel scrolls.
        Invoice first = invoice(QStringLiteral("P-1"), QStringLiteral("paid"), 3, 0);
        first.paidAt = Date::fromDateTime(pinned);
        first.clientName = QStringLiteral("Ada King");
        first.notes = QStringLiteral("One\nTwo\nThree\nFour\nFive\nSix");
        first.items.push_back(LineItem{.desc = QStringLiteral("Review"), .qty = 2, .unitPrice = 40});
        first.items.push_back(LineItem{.desc = QStringLiteral("Travel"), .qty = 1, .unitPrice = 15});
        Invoice second = invoice(QStringLiteral("D-2"), QStringLiteral("draft"), 1, 86400);
        second.clientName = first.clientName;
        setInvoices({first, second});
        const QSize size(1440, 420);
        showView();
        m_view->resize(size);
        m_view->select(first.id);
        settle();
        auto* inspector = test::shownPart<InvoiceInspector>(*m_view);
        auto* name = qobject_cast<QLineEdit*>(test::part<TextRow>(*inspector, "nameField")->editor());
        name->setFocus();
        // X and Backspace leave the text as it was but give the field undo history. The next
        // invoice's field must not inherit it.
        QTest::keyClick(name, Qt::Key_X);
        QTest::keyClick(name, Qt::Key_Backspace);
        // The table takes the keyboard before the next invoice is picked, as the test's title
        // requires.
        test::part<QTableView>(*m_view, "table")->setFocus();
        // The scroll area is two levels above the inspector.
        auto* scroll = qobject_cast<QScrollArea*>(inspector->parentWidget()->parentWidget());
        QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
        // Scrolled to the bottom, so the new panel has to come back to the top to match a fresh
        // one.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());

        m_view->select(second.id);
        settle();
        inspector = test::shownPart<InvoiceInspector>(*m_view);
        QCOMPARE(inspector->invoiceId(), second.id);
        name = qobject_cast<QLineEdit*>(test::part<TextRow>(*inspector, "nameField")->editor());
        QVERIFY(!name->isUndoAvailable());
        InvoicesView fresh(m_state.get(), &m_state->operations().ledger());
        fresh.resize(size);
        fresh.show();
        fresh.select(second.id);
        settle();
        // Compares the pixels of the whole inspector pane with a fresh screen's, which catches
        // leftover scroll, text or rows that no single property check would show.
        QCOMPARE(test::part<QWidget>(*m_view, "threePaneInspector")->grab().toImage(),
                 test::part<QWidget>(fresh, "threePaneInspector")->grab().toImage());

        QTest::keyClick(name, Qt::Key_Z);
        // "zAda King" shows the key landed at the start of the second invoice's name, while the
        // first invoice's name stays unchanged.
        QCOMPARE(m_state->profile().invoices[1].clientName, QStringLiteral("zAda King"));
        QCOMPARE(m_state->profile().invoices[0].clientName, first.clientName);
        // Delete removes the second invoice, the one now shown, and leaves the first.
        test::part<GhostButton>(*inspector, "deleteButton")->click();
        settle();
        QCOMPARE(m_state->profile().invoices.size(), size_t(1));
        QCOMPARE(m_state->profile().invoices[0].id, first.id);
    }

    void inspectorEdits()
    {
        Contact ada;
        ada.name = QStringLiteral("Ada King");
        ada.email = QStringLiteral("ada@example.com");
        ada.company = QStringLiteral("Analytical");
        m_state->updateProfile([&](Profile& p) { p.contacts = {ada}; });
        showView();
        test::part<GhostButton>(*m_view, "newInvoiceButton")->click();
        settle();
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        // A new invoice starts as "Custom", with one line priced 0.00 and a total of $0.00. Send
        // and Mark paid are both offered.
        QCOMPARE(test::part<ChoiceRow>(*inspector, "clientPicker")->menu()->currentText(),
                 QStringLiteral("Custom"));
        QCOMPARE(test::shownParts<InvoiceLineRow>(*inspector, {}).size(), size_t(1));
        QCOMPARE(test::shownParts<InvoiceLineRow>(*inspector, {})[0]->priceField()->text(),
                 QStringLiteral("0.00"));
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total $0.00"));
        QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isHidden());
        QVERIFY(!test::part<GhostButton>(*inspector, "markPaidButton")->isHidden());

        // The index is set and picked is emitted by hand, as the menu would do when the contact is
        // chosen.
        test::part<ChoiceRow>(*inspector, "clientPicker")->menu()->setCurrentIndex(1);
        Q_EMIT test::part<ChoiceRow>(*inspector, "clientPicker")->picked(QVariant::fromValue(ada.id));
        settle();
        const Invoice& stored = m_state->profile().invoices[0];
        // Choosing a contact links it and copies its name and e-mail into the invoice.
        QCOMPARE(stored.contactID, std::optional<QUuid>(ada.id));
        QCOMPARE(stored.clientName, QStringLiteral("Ada King"));
        QCOMPARE(test::part<TextRow>(*inspector, "emailField")->text(), QStringLiteral("ada@example.com"));
        // Choosing "Custom" again (an empty id) unlinks the contact but keeps the e-mail already
        // copied.
        Q_EMIT test::part<ChoiceRow>(*inspector, "clientPicker")->picked(QVariant::fromValue(QUuid()));
        QVERIFY(!m_state->profile().invoices[0].contactID);
        QCOMPARE(m_state->profile().invoices[0].clientEmail, QStringLiteral("ada@example.com"));

        // Lines: 2 × 10 and 3 × 5 at 20 % make 35 + 7.
        enter(test::shownParts<InvoiceLineRow>(*inspector, {})[0]->qtyField(), QStringLiteral("2"));
        enter(test::shownParts<InvoiceLineRow>(*inspector, {})[0]->priceField(), QStringLiteral("10"));
        // A line that has just been added starts with quantity 1.
        test::part<GhostButton>(*inspector, "addLineButton")->click();
        settle();
        QCOMPARE(test::shownParts<InvoiceLineRow>(*inspector, {}).size(), size_t(2));
        QCOMPARE(m_state->profile().invoices[0].items[1].qty, 1.0);
        enter(test::shownParts<InvoiceLineRow>(*inspector, {})[1]->qtyField(), QStringLiteral("3"));
        enter(test::shownParts<InvoiceLineRow>(*inspector, {})[1]->priceField(), QStringLiteral("5"));
        // "5x" is not a number, so the price stays at the 5 entered just before.
        enter(test::shownParts<InvoiceLineRow>(*inspector, {})[1]->priceField(), QStringLiteral("5x"));
        QCOMPARE(m_state->profile().invoices[0].items[1].unitPrice, 5.0);
        enter(test::part<QLineEdit>(*inspector, "taxField"), QStringLiteral("20"));
        settle();
        QCOMPARE(
            test::part<QLabel>(test::shownParts<InvoiceLineRow>(*inspector, {})[0], "amountLabel")->text(),
            QStringLiteral("$20.00"));
        QCOMPARE(
            test::part<QLabel>(test::shownParts<InvoiceLineRow>(*inspector, {})[1], "amountLabel")->text(),
            QStringLiteral("$15.00"));
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total $42.00"));

        // After the first removal, the former second line is at index 0, so both clicks hit index
        // 0.
        test::part<ToolButton>(test::shownParts<InvoiceLineRow>(*inspector, {})[0], "removeButton")->click();
        settle();
        test::part<ToolButton>(test::shownParts<InvoiceLineRow>(*inspector, {})[0], "removeButton")->click();
        settle();
        QVERIFY(m_state->profile().invoices[0].items.empty());
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total $0.00"));

        // Marking paid hides Send and Mark paid and shows a paid tag carrying the pinned date.
        test::part<GhostButton>(*inspector, "markPaidButton")->click();
        settle();
        QVERIFY(test::part<GhostButton>(*inspector, "sendButton")->isHidden());
        QVERIFY(test::part<GhostButton>(*inspector, "markPaidButton")->isHidden());
        QVERIFY(!test::part<Tag>(*inspector, "paidTag")->isHidden());
        QCOMPARE(test::part<Tag>(*inspector, "paidTag")->text(),
                 QStringLiteral("paid ") + shortDate(Date::fromDateTime(pinned)));
    }

    // Space on "Mark paid" hides it; the keyboard goes to "Save PDF" beside it, so the next Space does not
    // land on a line's remove button.
    void markPaidByKeyboardLeavesTheLines()
    {
        Invoice sent = invoice(QStringLiteral("INV-1"), QStringLiteral("sent"), 1, 86400);
        setInvoices({sent});
        showView();
        // The window has to be active before setFocus and the Space key reach the button.
        QApplication::setActiveWindow(m_view.get());
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->select(sent.id);
        settle();
        auto* inspector = test::shownPart<InvoiceInspector>(*m_view);
        // The line count is kept, to check that no line was removed by a stray key.
        const size_t lines = m_state->profile().invoices[0].items.size();
        QVERIFY(lines > 0);
        auto* markPaid = test::part<GhostButton>(*inspector, "markPaidButton");
        markPaid->setFocus();
        QTest::keyClick(markPaid, Qt::Key_Space);
        settle();
        QCOMPARE(m_state->profile().invoices[0].status, InvoiceStatus::paid);
        QCOMPARE(QApplication::focusWidget(), test::part<GhostButton>(*inspector, "savePdfButton"));
        QCOMPARE(m_state->profile().invoices[0].items.size(), lines);
    }

    // Number fields store what the user finished typing, never a keystroke on the way ("1e40" of "1e400",
    // "0" of "0x10"). A text that is not a number, or one whose money figures could not be held to the
    // cent, is refused where it is typed: the line, the rate and the total keep their numbers and the field
    // shows them again.
    void numberFieldsStoreWhatIsFinished_data()
    {
        // The field to type in, the text typed, the text the field must show after it is refused,
        // and whether the "not kept" notice appears.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("notice");
        QTest::newRow("nan as quantity") << u"qty"_s << u"nan"_s << u"2"_s << false;
        QTest::newRow("inf as price") << u"price"_s << u"inf"_s << u"10.00"_s << false;
        QTest::newRow("-inf as tax") << u"tax"_s << u"-inf"_s << u"10"_s << false;
        // "0x10" is refused as a whole; the "0" typed on the way is never stored.
        QTest::newRow("hexadecimal quantity") << u"qty"_s << u"0x10"_s << u"2"_s << false;
        // 1e400 does not fit a double. The "1e40" typed on the way fits but must not be stored
        // either.
        QTest::newRow("price past a double") << u"price"_s << u"1e400"_s << u"10.00"_s << false;
        QTest::newRow("largest double as price") << u"price"_s << u"1e308"_s << u"10.00"_s << false;
        QTest::newRow("40 digits") << u"price"_s << u"1234567890123456789012345678901234567890"_s
                                   << u"10.00"_s << false;
        QTest::newRow("German decimal comma") << u"price"_s << u"1,5"_s << u"10.00"_s << false;
        QTest::newRow("German grouping") << u"price"_s << u"1.234,56"_s << u"10.00"_s << false;
        // Each number is below 10^13, but the line it makes is not.
        QTest::newRow("line past the limit") << u"qty"_s << u"2000000000000"_s << u"2"_s << true;
        // 6e12 × 2 gives 1.2 × 10^13 for the line, over the limit.
        QTest::newRow("price making a line past the limit") << u"price"_s << u"6e12"_s << u"10.00"_s << true;
    }

    void numberFieldsStoreWhatIsFinished()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, notice);
        showView();
        test::part<GhostButton>(*m_view, "newInvoiceButton")->click();
        settle();
        // Quantity 2, price 10 and tax 10 %: the line is $20.00 and the total 20 + 2 = $22.00.
        m_state->updateProfile([](Profile& p) {
            p.invoices[0].items[0].qty = 2;
            p.invoices[0].items[0].unitPrice = 10;
            p.invoices[0].taxRate = 10;
        });
        settle();
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total $22.00"));
        // The profile's JSON before typing. The profile must equal it byte for byte both after the
        // keystrokes and after Return.
        const QByteArray before = *m_state->profile().toJson();

        InvoiceLineRow* line = test::shownParts<InvoiceLineRow>(*inspector, {})[0];
        // Picks the line's quantity field, its price field or the tax field, following the data
        // column.
        QLineEdit* edit = field == u"qty"     ? static_cast<QLineEdit*>(line->qtyField())
                          : field == u"price" ? line->priceField()
                                              : test::part<QLineEdit>(*inspector, "taxField");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        settle();
        QCOMPARE(*m_state->profile().toJson(), before);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();

        QCOMPARE(*m_state->profile().toJson(), before);
        QCOMPARE(edit->text(), shown);
        QCOMPARE(test::part<QLabel>(line, "amountLabel")->text(), QStringLiteral("$20.00"));
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total $22.00"));
        // The notice is expected only for the rows where a line would be too large. Text that is
        // not a number is refused without it.
        QCOMPARE(m_state->toast() ==
                     QStringLiteral("That change was not kept: a number in it cannot be stored."),
                 notice);
    }

    void moneyIsTheSameEverywhere_data()
    {
        // The currency, the lines as (quantity, price) pairs, the tax rate, and the subtotal, tax
        // and total text expected wherever the invoice appears.
        QTest::addColumn<QString>("currency");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("total");
        QTest::newRow("thirds at 7.25 %") << u"USD"_s << Lines{{3, 33.335}, {1, 100}} << 7.25 << "$200.01"
                                          << "$14.50"
                                          << "$214.51";
        // 2 × 19.99 = 39.98 and 1.5 × 40.10 = 60.15 make $100.13. 8.875 % of that is 8.8865…,
        // shown as $8.89, for a total of $109.02.
        QTest::newRow("cents, decimal rate")
            << u"USD"_s << Lines{{2, 19.99}, {1.5, 40.10}} << 8.875 << "$100.13"
            << "$8.89"
            << "$109.02";
        // With no lines, the tax text is empty, so the check below only looks for the "%" sign.
        QTest::newRow("no lines") << u"USD"_s << Lines{} << 10.0 << "$0.00"
                                  << ""
                                  << "$0.00";
        // The expected $79.99 has the −20.005 line as −20.01. Tax is 10 % of 79.99, that is 7.999,
        // shown as $8.00, for a total of $87.99.
        QTest::newRow("negative line") << u"USD"_s << Lines{{1, 100}, {1, -20.005}} << 10.0 << "$79.99"
                                       << "$8.00"
                                       << "$87.99";
        // A credit line cancels the first: 5 − 5 is zero, so tax and total are zero too.
        QTest::newRow("credit to zero") << u"USD"_s << Lines{{1, 5}, {-1, 5}} << 20.0 << "$0.00"
                                        << "$0.00"
                                        << "$0.00";
        // Every figure in whole yen, the lines rounded before they are added.
        QTest::newRow("yen") << u"JPY"_s << Lines{{3, 333.5}, {1, 987654321.5}} << 10.0 << "¥987,655,323"
                             << "¥98,765,532"
                             << "¥1,086,420,855";
        // Three decimals: 1.2345 shows as 1.235, and 5 % of it, 0.06175, as 0.062, for a total of
        // 1.297. The code is separated from the figure by a no-break space.
        QTest::newRow("dinar") << u"KWD"_s << Lines{{1, 1.2345}} << 5.0 << "KWD\u00a01.235"
                               << "KWD\u00a00.062"
                               << "KWD\u00a01.297";
    }
    void moneyIsTheSameEverywhere()
    {
        QFETCH(QString, currency);
        QFETCH(Lines, lines);
        QFETCH(double, taxRate);
        QFETCH(QString, subtotal);
        QFETCH(QString, tax);
        QFETCH(QString, total);
        Invoice one = invoice(QStringLiteral("INV-0042"), QStringLiteral("sent"), 1, 86400);
        one.clientEmail = QStringLiteral("ada@example.com");
        one.items.clear();
        for (const auto& [qty, price] : lines)
            one.items.push_back(LineItem{.desc = QStringLiteral("Line"), .qty = qty, .unitPrice = price});
        one.taxRate = taxRate;
        m_state->updateProfile([&](Profile& p) {
            p.currency = currency;
            p.invoices = {one};
        });
        showView();
        m_view->select(one.id);
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);

        // The same total must appear in the table, the inspector, the amount owed, the send
        // question, the mail body and the PDF.
        QCOMPARE(test::part<CellTableModel>(*m_view, "tableModel")->index(0, totalColumn).data().toString(),
                 total);
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total ") + total);
        QCOMPARE(test::part<QLabel>(*m_view, "outstandingLabel")->text(), total);
        // Asking to send opens the confirmation, whose title carries the total. It is then
        // cancelled, so nothing is sent.
        inspector->requestSend();
        QVERIFY(test::part<QMessageBox>(*inspector, "sendConfirmation"));
        QCOMPARE(test::part<QMessageBox>(*inspector, "sendConfirmation")->windowTitle(),
                 QStringLiteral("Send INV-0042 (") + total + QStringLiteral(") to ada@example.com?"));
        dialogButton(test::part<QMessageBox>(*inspector, "sendConfirmation"), QStringLiteral("Cancel"))
            ->click();
        QVERIFY(InvoiceMail::body(one, m_state->profile())
                    .contains(QStringLiteral("attached, for ") + total + u','));

        QTemporaryDir dir;
        const QString text = pdfText(*InvoicePDF::render(one, m_state->profile()), dir);
        // The text read out of the PDF has its spaces made plain.
        QVERIFY2(text.contains((QStringLiteral("Subtotal ") + subtotal).simplified()), qPrintable(text));
        QVERIFY2(text.contains((QStringLiteral("Total ") + total).simplified()), qPrintable(text));
        // The tax row is checked only when there is a rate.
        if (taxRate > 0)
            QVERIFY2(text.contains((QStringLiteral("% ") + tax).simplified()), qPrintable(text));

        // Once the invoice is marked paid, its ledger entries must add up to the same total, and
        // nothing is owed any more.
        test::part<GhostButton>(*inspector, "markPaidButton")->click();
        settle();
        double booked = 0;
        for (const LedgerEntry& entry : m_state->profile().ledger)
            booked += entry.amount;
        QCOMPARE(money(booked, currency), total);
        QCOMPARE(test::part<QLabel>(*m_view, "outstandingLabel")->text(), money(0, currency));
    }

    void pdfPagesAndText()
    {
        m_state->updateProfile([](Profile& p) {
            p.userName = QStringLiteral("Mira Stone");
            p.mail.email = QStringLiteral("mira@example.org");
        });
        Invoice small = invoice(QStringLiteral("INV-0001"), QStringLiteral("draft"), 0, 86400);
        small.clientName = QStringLiteral("Ada King");
        small.clientEmail = QStringLiteral("ada@example.com");
        // 2.5 × 10 gives the $25.00 line, subtotal and total.
        small.items = {LineItem{.desc = QStringLiteral("Workshop"), .qty = 2.5, .unitPrice = 10}};
        small.notes = QStringLiteral("Bank: 12-34\nThanks for the work");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("small.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(*InvoicePDF::render(small, m_state->profile()));
        file.close();
        const QString info = runTool(QStringLiteral("pdfinfo"), {path});
        // 612 × 792 pt is US Letter, and the small invoice must fit on one page.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))),
                 qPrintable(info));
        const QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).simplified();
        for (const QString& expected :
             {QStringLiteral("Mira Stone"), QStringLiteral("mira@example.org"), QStringLiteral("INVOICE"),
              QStringLiteral("INV-0001"), QStringLiteral("Bill to"), QStringLiteral("Ada King"),
              QStringLiteral("ada@example.com"), QStringLiteral("Issued ") + shortDate(small.issued),
              QStringLiteral("Due ") + shortDate(small.due), QStringLiteral("Workshop 2.5 $10.00 $25.00"),
              QStringLiteral("Subtotal $25.00"), QStringLiteral("Total $25.00"),
              QStringLiteral("Bank: 12-34"), QStringLiteral("Thank you.")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
        // The invoice sets no tax rate, so no Tax row is printed.
        QVERIFY(!text.contains(QStringLiteral("Tax")));
        // The theme's faces are embedded, not drawn as shapes.
        const QString fonts = runTool(QStringLiteral("pdffonts"), {path});
        QVERIFY2(fonts.contains(QStringLiteral("Inter")) && fonts.contains(QStringLiteral("DejaVuSansMono")),
                 qPrintable(fonts));
        // Skips pdffonts' two heading lines. Every remaining row must carry a "yes" column.
        for (const QString& line : fonts.split(u'\n').mid(2, -1)) {
            if (!line.isEmpty())
                QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\b"))), qPrintable(line));
        }

        // 200 lines go on over pages of the same size; none dropped, the totals after the last.
        Invoice big = small;
        big.items.clear();
        for (int i = 1; i <= 200; ++i)
            big.items.push_back(LineItem{.desc = QStringLiteral("Item %1").arg(i), .qty = 1, .unitPrice = 1});
        // Item 8 gets a description long enough to wrap over several lines. It is skipped in the
        // order check below because its text breaks across lines.
        big.items[7].desc =
            QStringLiteral("A long description that wraps over several lines of the table, ").repeated(6);
        QFile bigFile(dir.filePath(QStringLiteral("big.pdf")));
        QVERIFY(bigFile.open(QIODevice::WriteOnly));
        bigFile.write(*InvoicePDF::render(big, m_state->profile()));
        bigFile.close();
        // "-f 1 -l 99" makes pdfinfo print a size line for each page from 1 to 99, so each page's
        // size can be checked.
        const QString bigInfo =
            runTool(QStringLiteral("pdfinfo"), {bigFile.fileName(), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("99")});
        const int pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(bigInfo).captured(1).toInt();
        QVERIFY2(pages >= 4, qPrintable(bigInfo));
        // One Letter-size line per page, so no page differs in size from the first.
        QCOMPARE(bigInfo.count(QRegularExpression(QStringLiteral("size:\\s+612 x 792 pts"))), pages);
        const QString bigText =
            runTool(QStringLiteral("pdftotext"), {bigFile.fileName(), QStringLiteral("-")}).simplified();
        // Each search starts where the last item was found, so the items must appear in order and
        // none may be missing.
        qsizetype at = 0;
        for (int i = 1; i <= 200; ++i) {
            if (i == 8)
                continue;
            at = bigText.indexOf(QStringLiteral("Item %1 1 $1.00 $1.00").arg(i), at);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("Item %1").arg(i)));
        }
        // The totals come after the last item, and the closing text appears only once, after them.
        QVERIFY(bigText.indexOf(QStringLiteral("Subtotal $200.00"), at) > at);
        QVERIFY(bigText.indexOf(QStringLiteral("Thank you."), at) > at);
        QCOMPARE(bigText.count(QStringLiteral("Thank you.")), 1);
    }

    // A button held down while another invoice is picked clicks nothing when let go: not on the invoice
    // now shown, which the press never saw, even when the mouse was dragged off the button meanwhile and
    // back onto the same button refilled. A screen reader's press clicks at once, on the invoice shown, even
    // when the keyboard leaves the button and another invoice is picked right after.
    void heldButtonLetGoOnAnotherInvoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("byScreenReader");
        QTest::addColumn<bool>("draggedOff");
        // Each kind of press from test::presses is run for both Delete and Mark paid.
        for (const test::Press& press : test::presses) {
            QTest::addRow("Delete, %s", press.how)
                << QStringLiteral("deleteButton") << press.byScreenReader << press.draggedOff;
            QTest::addRow("Mark paid, %s", press.how)
                << QStringLiteral("markPaidButton") << press.byScreenReader << press.draggedOff;
        }
    }
    void heldButtonLetGoOnAnotherInvoice()
    {
        QFETCH(QString, button);
        QFETCH(bool, byScreenReader);
        QFETCH(bool, draggedOff);
        const Invoice first = invoice(QStringLiteral("D-1"), QStringLiteral("draft"), 1, 86400);
        const Invoice second = invoice(QStringLiteral("D-2"), QStringLiteral("draft"), 2, 86400);
        setInvoices({first, second});
        showView();
        m_view->select(first.id);
        settle();
        // A QPointer, because the button may be destroyed when the panel is refilled; the checks
        // below then see it as null.
        const QPointer<GhostButton> held =
            test::part<GhostButton>(*test::shownPart<InvoiceInspector>(*m_view), button.toLatin1());
        // Counts the clicks the held button gives, whatever invoice is shown by then.
        const QSignalSpy clicks(held, &QAbstractButton::clicked);
        // A screen reader's press acts on the focused button, so focus is put there first.
        if (byScreenReader)
            held->setFocus();
        test::press(held, byScreenReader);
        if (draggedOff)
            test::moveHeldMouse(held, QPoint(-10, -10));
        // The keyboard moves to the table before the next invoice is picked.
        test::part<QTableView>(*m_view, "table")->setFocus();
        m_view->select(second.id);
        settle();
        QCOMPARE(test::shownPart<InvoiceInspector>(*m_view)->invoiceId(), second.id);
        if (draggedOff) {
            QVERIFY2(held, "a panel with no button down is refilled, its buttons kept");
            // Moving the held mouse back over the button must not make it look pressed again.
            test::moveHeldMouse(held, held->rect().center());
            QVERIFY(!held->isDown());
        }
        // The mouse is let go only on a button that is still there and shown. A screen reader's
        // press needs no release.
        if (held && held->isVisible() && !byScreenReader)
            QTest::mouseRelease(held, Qt::LeftButton, {}, held->rect().center());
        // Waits until the screen reader's click has arrived, or the button is no longer down.
        QTRY_VERIFY(!held || (byScreenReader ? !clicks.isEmpty() : !held->isDown()));
        settle();
        QCOMPARE(clicks.isEmpty(), !byScreenReader);
        const auto keptDraft = [&](const QUuid& id) {
            return std::any_of(m_state->profile().invoices.begin(), m_state->profile().invoices.end(),
                               [&](const Invoice& kept) {
                                   return kept.id == id && kept.status.rawValue() == QLatin1String("draft");
                               });
        };
        QVERIFY(keptDraft(second.id));
        // Delete removes the first invoice and Mark paid changes its status, so it stays a draft
        // only when no click happened.
        QCOMPARE(keptDraft(first.id), !byScreenReader);
    }

    // The panel shows one invoice after another: a confirmation asked for one goes with it.
    void confirmationGoesWithItsInvoice()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const Invoice asked = connectMail(smtp.password);
        Invoice other = invoice(QStringLiteral("INV-0008"), QStringLiteral("draft"), 0, 86400);
        other.clientEmail = uniqueRecipient();
        other.items = {LineItem{.desc = QStringLiteral("Print"), .qty = 1, .unitPrice = 50}};
        m_state->updateProfile([&](Profile& p) { p.invoices.push_back(other); });
        // "ask" makes Send open a confirmation before anything goes out.
        m_state->setPermission(*Modules::capability(u"inv.send"), Permission::ask);
        showView();
        m_view->select(asked.id);
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        test::part<GhostButton>(*inspector, "sendButton")->click();
        // A QPointer, so the box closing can be seen as the pointer turning null.
        QPointer<QMessageBox> confirmation = test::part<QMessageBox>(*inspector, "sendConfirmation");
        QVERIFY(confirmation);

        m_view->select(other.id);
        QCOMPARE(test::shownPart<InvoiceInspector>(*m_view)->invoiceId(), other.id);
        QTRY_VERIFY(!confirmation);
        settle();
        // Neither invoice is left marked as being sent, so either could be sent later.
        QVERIFY(!m_state->operations().outbox().sendGuard().inFlight(SendGuard::invoice(other.id)));
        QVERIFY(!m_state->operations().outbox().sendGuard().inFlight(SendGuard::invoice(asked.id)));
        for (const Invoice& shown : m_state->profile().invoices)
            QCOMPARE(shown.status.rawValue(), QStringLiteral("draft"));
        // Nothing reached the other invoice's recipient on the server.
        QVERIFY(smtp.receivedFor(other.clientEmail).isEmpty());
    }

    void sending_data()
    {
        QTest::addColumn<Permission>("level");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("received");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");
        // A marker that sending() swaps for the fixture's password.
        const QString right = QStringLiteral("(right)");
        QTest::newRow("ask, confirmed") << Permission::ask << right << 1 << "✓ Sent."
                                        << "sent"
                                        << "";
        // The second press is made in the test body while the first send is still in flight.
        QTest::newRow("free, pressed twice, one e-mail") << Permission::free << right << 1 << "✓ Sent."
                                                         << "sent"
                                                         << "";
        // With sending switched off, the button shows no result; the reason comes as a notice
        // instead.
        QTest::newRow("off") << Permission::off << right << 0 << ""
                             << "draft"
                             << "Sending invoices is off in permissions.";
        QTest::newRow("no password") << Permission::free << "" << 0
                                     << "No mail account connected. Add one in Settings."
                                     << "draft"
                                     << "";
        // "(server)" is a marker: the result must be the server's own reply, checked below to
        // start with '5', an SMTP permanent-failure code.
        QTest::newRow("refused login") << Permission::free << "wrong" << 0 << "(server)"
                                       << "draft"
                                       << "";
    }
    void sending()
    {
        QFETCH(Permission, level);
        QFETCH(QString, password);
        QFETCH(int, received);
        QFETCH(QString, result);
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const Invoice sent = connectMail(password == u"(right)" ? smtp.password : password);
        // connectMail() always writes a password, so it is removed here for the "no password" row.
        if (password.isEmpty())
            SecureStore::removeSecret(SecureStore::mailPasswordAccount);
        m_state->setPermission(*Modules::capability(u"inv.send"), level);
        showView();
        m_view->select(sent.id);
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        // Rendered before sending, to be compared with the attachment the server receives.
        const QByteArray rendered = *InvoicePDF::render(sent, m_state->profile());

        test::part<GhostButton>(*inspector, "sendButton")->click();
        if (level == Permission::ask) {
            QVERIFY(test::part<QMessageBox>(*inspector, "sendConfirmation"));
            QCOMPARE(test::part<QMessageBox>(*inspector, "sendConfirmation")->text(),
                     QStringLiteral("Send INV-0007 ($214.51) to ") + sent.clientEmail +
                         QStringLiteral("?\n\nTo: ") + sent.clientEmail);
            dialogButton(test::part<QMessageBox>(*inspector, "sendConfirmation"), QStringLiteral("Send"))
                ->click();
        }
        // While the mail is in flight, the button reads "Sending…" and is disabled. A click, a
        // request and a direct send under the same guard all send nothing, and the last reports
        // why.
        if (level == Permission::free && result == u"✓ Sent.") {
            // A second press, and a confirmed dialog, while the e-mail is on its way send nothing more.
            QCOMPARE(test::part<GhostButton>(*inspector, "sendButton")->text(), QStringLiteral("Sending…"));
            QVERIFY(!test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
            test::part<GhostButton>(*inspector, "sendButton")->click();
            inspector->requestSend();
            inspector->send(m_state->operations().outbox().sendGuard().mark(SendGuard::invoice(sent.id)));
            QCOMPARE(test::part<ResultLine>(*inspector, "resultLine")->text(),
                     QStringLiteral("This is being sent already, so it was not sent again."));
        }
        // Waits up to 30 s for the button to turn back into "Send" with a result shown.
        if (!result.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(test::part<GhostButton>(*inspector, "sendButton")->text() == u"Send" &&
                                         !test::part<ResultLine>(*inspector, "resultLine")->text().isEmpty(),
                                     30000);
        settle();
        QCOMPARE(test::part<GhostButton>(*inspector, "sendButton")->text(), QStringLiteral("Send"));
        QVERIFY(test::part<GhostButton>(*inspector, "sendButton")->isEnabled());
        if (result == u"(server)") {
            QVERIFY2(test::part<ResultLine>(*inspector, "resultLine")->text().startsWith(u'5'),
                     qPrintable(test::part<ResultLine>(*inspector, "resultLine")->text()));
        } else {
            QCOMPARE(test::part<ResultLine>(*inspector, "resultLine")->text(), result);
        }
        // Shown as a success only when a mail arrived.
        QCOMPARE(test::part<ResultLine>(*inspector, "resultLine")->isSuccess(), received > 0);
        QTEST(m_state->profile().invoices[0].status.rawValue(), "status");
        QTEST(m_state->toast().value_or(QString()), "notice");
        // Sending never records a payment.
        QVERIFY(!m_state->profile().invoices[0].paidAt);

        const QList<ReceivedMail> mails = smtp.receivedFor(sent.clientEmail);
        QCOMPARE(mails.size(), received);
        if (received == 0)
            return;
        const QByteArray& data = mails[0].data;
        // The subject is built from the invoice number and the profile's user name.
        QVERIFY(data.contains("Subject: Invoice INV-0007 from Mira\r\n"));
        const QList<Part> found = parts(data);
        // Two parts: the text body and the PDF.
        QCOMPARE(found.size(), 2);
        QCOMPARE(QString::fromUtf8(decoded(found[0])),
                 QStringLiteral("Hi Ada,\r\n\r\nPlease find invoice INV-0007 attached, for $214.51, due ") +
                     shortDate(sent.due) + QStringLiteral(".\r\n\r\nBest,\r\nMira"));
        QVERIFY(found[1].headers.contains("application/pdf"));
        QVERIFY(found[1].headers.contains("filename=\"INV-0007.pdf\""));
        const QByteArray attachment = decoded(found[1]);
        QVERIFY(attachment.startsWith("%PDF"));
        // The attachment is the same PDF rendered before the send, once dates and ids are blanked.
        QCOMPARE(withoutDatesAndIds(attachment), withoutDatesAndIds(rendered));
    }

    // A price or date typed and not finished is what a button pressed straight from the field acts on: a
    // click, or a screen reader's press, leaves the focus in the field, so the button finishes the edit
    // before it acts.
    void buttonsActOnWhatIsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("byScreenReader");
        // Every action is tried with an unfinished price. Only a few are tried with an unfinished
        // due date.
        for (const char* action : {"Save PDF", "Mark paid", "Send, free", "Send, ask"})
            QTest::addRow("price, %s", action) << u"price"_s << QString::fromLatin1(action) << false;
        QTest::newRow("due date, Save PDF") << u"due"_s << u"Save PDF"_s << false;
        QTest::newRow("due date, Send, ask") << u"due"_s << u"Send, ask"_s << false;
        QTest::newRow("price, Mark paid, screen reader") << u"price"_s << u"Mark paid"_s << true;
        QTest::newRow("due date, Save PDF, screen reader") << u"due"_s << u"Save PDF"_s << true;
    }

    void buttonsActOnWhatIsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, action);
        QFETCH(bool, byScreenReader);
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        const Invoice sent = connectMail(smtp.password);
        m_state->setPermission(*Modules::capability(u"inv.send"),
                               action == u"Send, ask" ? Permission::ask : Permission::free);
        // Records every request to show a file in the file manager, so a saved PDF can be waited
        // for.
        FileManagerService fileManager;
        showView();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->select(sent.id);
        settle();
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);

        // Review at 150 instead of 100: 100.01 + 150 at 7.25 % make $268.14. Due on Apr 30, not Mar 13.
        const bool price = field == u"price";
        const QString total = price ? u"$268.14"_s : u"$214.51"_s;
        // The date edit moves the due date to Apr 30, 2026, which the stored invoice, the PDF and
        // the mail must all carry.
        const QString due =
            price ? shortDate(sent.due) : shortDate(QDateTime(QDate(2026, 4, 30), QTime(12, 0)));
        // The second line ("Review") has its price changed, or the due date picker is typed into.
        QWidget* edit =
            price ? static_cast<QWidget*>(test::shownParts<InvoiceLineRow>(*inspector, {})[1]->priceField())
                  : test::part<DateRow>(*inspector, "dueField")->picker();
        QVERIFY(edit->isVisible());
        edit->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        // No Return, so the edit is still unfinished when the button is pressed.
        QTest::keyClicks(edit, price ? u"150"_s : u"4/30/2026"_s);
        settle();
        QVERIFY(edit->hasFocus());

        const char* name = action == u"Save PDF"    ? "savePdfButton"
                           : action == u"Mark paid" ? "markPaidButton"
                                                    : "sendButton";
        GhostButton* button = test::part<GhostButton>(*inspector, name);
        if (byScreenReader)
            test::press(button, byScreenReader);
        else
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        // Read right after the press, so the typed value has to be stored before the button acts,
        // not afterwards.
        const Invoice stored = m_state->profile().invoices[0];
        QCOMPARE(stored.items[1].unitPrice, price ? 150.0 : 100.0);
        QCOMPARE(shortDate(stored.due), due);

        if (action == u"Save PDF") {
            // The saved file is read only after its reveal request arrives, which comes after it
            // is written.
            QTRY_COMPARE(fileManager.shown().size(), 1);
            const QString text = runTool(QStringLiteral("pdftotext"),
                                         {Documents::invoicesFolder() + u'/' + InvoiceMail::fileName(stored),
                                          QStringLiteral("-")})
                                     .simplified();
            QVERIFY2(text.contains(QStringLiteral("Total ") + total), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Due ") + due), qPrintable(text));
            return;
        }
        if (action == u"Mark paid") {
            settle();
            // The ledger entries are summed in USD with MoneySum and must equal the total shown.
            MoneySum booked(u"USD");
            for (const LedgerEntry& entry : m_state->profile().ledger)
                booked.add(entry.amount);
            QCOMPARE(money(booked.value(), QStringLiteral("USD")), total);
            return;
        }
        if (action == u"Send, ask") {
            QMessageBox* confirmation = test::part<QMessageBox>(*inspector, "sendConfirmation");
            QVERIFY(confirmation);
            // The confirmation already quotes the total made with the typed value.
            QCOMPARE(confirmation->text(), QStringLiteral("Send INV-0007 (") + total +
                                               QStringLiteral(") to ") + sent.clientEmail +
                                               QStringLiteral("?\n\nTo: ") + sent.clientEmail);
            dialogButton(confirmation, QStringLiteral("Send"))->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(test::part<ResultLine>(*inspector, "resultLine")->text(),
                                  QStringLiteral("✓ Sent."), 30000);
        const QList<ReceivedMail> mails = smtp.receivedFor(sent.clientEmail);
        QCOMPARE(mails.size(), 1);
        // The body of the mail that arrived carries the total and the due date the typed value
        // made.
        QCOMPARE(QString::fromUtf8(decoded(parts(mails[0].data).value(0))),
                 QStringLiteral("Hi Ada,\r\n\r\nPlease find invoice INV-0007 attached, for ") + total +
                     QStringLiteral(", due ") + due + QStringLiteral(".\r\n\r\nBest,\r\nMira"));
    }

    // A price finer than the field shows is held as shown: the line's amount follows the digits seen.
    void priceIsHeldAsShown_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("held");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("amount");
        // Six decimals are kept as 0.1235, so 1000 × 0.1235 = $123.50 rather than the 123.456 the
        // typed digits would make.
        QTest::newRow("six digits") << u"USD"_s << u"0.123456"_s << 1000.0 << 0.1235 << u"0.1235"_s
                                    << u"$123.50"_s;
        // 2.00005 becomes 2.0001, so 10000 × 2.0001 = $20,001.00.
        QTest::newRow("half rounds away from zero")
            << u"USD"_s << u"2.00005"_s << 10000.0 << 2.0001 << u"2.0001"_s << u"$20,001.00"_s;
        // −0.00005 becomes −0.0001, so 100000 × −0.0001 = −$10.00.
        QTest::newRow("negative half")
            << u"USD"_s << u"-0.00005"_s << 100000.0 << -0.0001 << u"-0.0001"_s << u"-$10.00"_s;
        // −0.00004 rounds to zero, and the field shows "0.00".
        QTest::newRow("rounds to nothing")
            << u"USD"_s << u"-0.00004"_s << 1000.0 << 0.0 << u"0.00"_s << u"$0.00"_s;
        // A price finer than the yen is kept; the line's amount is in whole yen.
        QTest::newRow("yen price with a fraction")
            << u"JPY"_s << u"1,234.5"_s << 3.0 << 1234.5 << u"1,234.5"_s << u"¥3,704"_s;
        QTest::newRow("whole yen price")
            << u"JPY"_s << u"1234"_s << 1.0 << 1234.0 << u"1,234"_s << u"¥1,234"_s;
    }

    void priceIsHeldAsShown()
    {
        QFETCH(QString, currency);
        QFETCH(QString, typed);
        QFETCH(double, qty);
        QFETCH(double, held);
        QFETCH(QString, shown);
        QFETCH(QString, amount);
        Invoice one = invoice(QStringLiteral("INV-0009"), QStringLiteral("draft"), 0, 86400);
        one.items[0].qty = qty;
        m_state->updateProfile([&](Profile& p) {
            p.currency = currency;
            p.invoices = {one};
        });
        showView();
        m_view->select(one.id);
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        InvoiceLineRow* line = test::shownParts<InvoiceLineRow>(*inspector, {})[0];
        enter(line->priceField(), typed);
        settle();
        QCOMPARE(m_state->profile().invoices[0].items[0].unitPrice, held);
        // A price that rounds to nothing must be stored as +0, not −0.
        QVERIFY(!std::signbit(m_state->profile().invoices[0].items[0].unitPrice) || held < 0);
        QCOMPARE(line->priceField()->text(), shown);
        QCOMPARE(test::part<QLabel>(line, "amountLabel")->text(), amount);
        QCOMPARE(test::part<QLabel>(*inspector, "totalLabel")->text(), QStringLiteral("Total ") + amount);
    }

    // Return held on a line's "Remove line" removes that line alone, whatever the window system says of
    // the repeats and wherever the focus goes once the line is gone; held with Shift it removes nothing.
    void heldReturnRemovesOneLine_data()
    {
        // Whether repeats carry the auto-repeat flag, whether each repeat comes as a release and a
        // press, the modifiers held, and the number of lines left.
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("withRelease");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("left");
        QTest::newRow("repeats flagged") << true << false << Qt::KeyboardModifiers() << 2;
        QTest::newRow("repeats unflagged") << false << false << Qt::KeyboardModifiers() << 2;
        QTest::newRow("repeats as release and press") << false << true << Qt::KeyboardModifiers() << 2;
        // With Shift held, Return removes no line at all, so all three are left.
        QTest::newRow("Shift, repeats as release and press")
            << false << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << 3;
    }

    void heldReturnRemovesOneLine()
    {
        QFETCH(bool, flagged);
        QFETCH(bool, withRelease);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, left);
        Invoice one = invoice(QStringLiteral("INV-0010"), QStringLiteral("draft"), 0, 86400);
        one.items = {LineItem{.desc = QStringLiteral("One"), .qty = 1, .unitPrice = 1},
                     LineItem{.desc = QStringLiteral("Two"), .qty = 1, .unitPrice = 2},
                     LineItem{.desc = QStringLiteral("Three"), .qty = 1, .unitPrice = 3}};
        setInvoices({one});
        showView();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        m_view->select(one.id);
        settle();
        InvoiceInspector* inspector = test::shownPart<InvoiceInspector>(*m_view);
        auto* remove =
            test::part<ToolButton>(test::shownParts<InvoiceLineRow>(*inspector, {})[0], "removeButton");
        // The remove button of the first line, "One", takes the keyboard.
        remove->setFocus();
        QCOMPARE(QApplication::focusWidget(), remove);

        // Delivered to the focus as the window does; X gives a repeat's release and press one time stamp.
        const auto deliver = [&](QEvent::Type type, bool repeat, quint64 time) {
            QKeyEvent key(type, Qt::Key_Return, modifiers, QStringLiteral("\r"), repeat);
            key.setTimestamp(time);
            QWidget* focused = QApplication::focusWidget();
            // Sent to whatever has focus at that moment, or to the screen if nothing does, because
            // focus moves once the line is gone.
            QApplication::sendEvent(focused ? focused : static_cast<QWidget*>(m_view.get()), &key);
            settle();
        };
        // The press is at 100000 ms and repeats start 500 ms later, 20 of them 33 ms apart. The
        // release comes 40 ms after the last repeat.
        quint64 time = 100'000;
        deliver(QEvent::KeyPress, false, time);
        time += 500;
        for (int repeat = 0; repeat < 20; ++repeat, time += 33) {
            if (withRelease)
                deliver(QEvent::KeyRelease, false, time);
            deliver(QEvent::KeyPress, flagged, time);
        }
        deliver(QEvent::KeyRelease, false, time + 40);
        const std::vector<LineItem>& items = m_state->profile().invoices[0].items;
        QCOMPARE(int(items.size()), left);
        // Only "One" is removed, so "Three" is still the last line.
        QCOMPARE(items.back().desc, QStringLiteral("Three"));
        QCOMPARE(test::shownParts<InvoiceLineRow>(*inspector, {}).size(), size_t(left));
    }

    void unsafeNumberAndRecipient()
    {
        const SmtpPeer smtp = SmtpPeer::fromFixture();
        Invoice odd = connectMail(smtp.password);
        m_state->updateProfile([&](Profile& p) {
            // A number with path parts in it, and a recipient text holding two addresses.
            p.invoices[0].number = QStringLiteral("../../x");
            p.invoices[0].clientEmail = QStringLiteral("a@example.com, b@example.com");
        });
        m_state->setPermission(*Modules::capability(u"inv.send"), Permission::free);
        showView();
        m_view->select(odd.id);
        test::part<GhostButton>(*test::shownPart<InvoiceInspector>(*m_view), "sendButton")->click();
        QTRY_VERIFY(!test::part<ResultLine>(*test::shownPart<InvoiceInspector>(*m_view), "resultLine")
                         ->text()
                         .isEmpty());
        // The send is refused before anything goes out, with the whole recipient text quoted.
        QCOMPARE(test::part<ResultLine>(*test::shownPart<InvoiceInspector>(*m_view), "resultLine")->text(),
                 QStringLiteral(
                     "\u201Ca@example.com, b@example.com\u201D is not one e-mail address, so nothing was "
                     "sent."));
        QCOMPARE(m_state->profile().invoices[0].status, InvoiceStatus::draft);
        // The file name made from "../../x" has no slash, so it cannot lead out of the folder.
        QCOMPARE(InvoiceMail::fileName(m_state->profile().invoices[0]), QStringLiteral("_.._x.pdf"));
    }

    void savePdfIntoDocumentsAndReveal()
    {
        // The real Documents folder, as the XDG settings name it.
        QTemporaryDir documents(QDir::homePath() + QStringLiteral("/Papers-XXXXXX"));
        // user-dirs.dirs in the config location names the temporary folder as Documents.
        // Documents::folder() must report it.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.path().toUtf8() + "\"\n");
        dirs.close();
        QCOMPARE(Documents::folder(), documents.path());

        FileManagerService fileManager;
        QVERIFY(fileManager.isRegistered());
        // The number "../INV 0003" is expected to be saved as "_INV 0003.pdf" under
        // Nomira/Invoices.
        Invoice saved = invoice(QStringLiteral("../INV 0003"), QStringLiteral("draft"), 0, 86400);
        setInvoices({saved});
        showView();
        m_view->select(saved.id);
        test::part<GhostButton>(*test::shownPart<InvoiceInspector>(*m_view), "savePdfButton")->click();
        const QString folder = documents.path() + QStringLiteral("/Nomira/Invoices");
        const QString file = folder + QStringLiteral("/_INV 0003.pdf");
        // The result gives the folder relative to the home directory, written with "~/".
        QTRY_COMPARE(
            test::part<ResultLine>(*test::shownPart<InvoiceInspector>(*m_view), "resultLine")->text(),
            QStringLiteral("✓ Saved to ~/") + QFileInfo(documents.path()).fileName() +
                QStringLiteral("/Nomira/Invoices"));
        QVERIFY(
            test::part<ResultLine>(*test::shownPart<InvoiceInspector>(*m_view), "resultLine")->isSuccess());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("_INV 0003.pdf")});
        // Nothing is written directly into Documents itself.
        QCOMPARE(QDir(documents.path()).entryList(QDir::Files), QStringList{});
        QTRY_COMPARE(fileManager.shown().size(), 1);
        // The reveal request carries the saved file's URL.
        QCOMPARE(fileManager.shown()[0], QStringList{QUrl::fromLocalFile(file).toString()});
        QVERIFY(runTool(QStringLiteral("pdfinfo"), {file}).contains(QStringLiteral("612 x 792 pts")));

        // Saving again replaces the file; the invoice is not changed.
        m_state->updateProfile([](Profile& p) { p.invoices[0].notes = QStringLiteral("Second version"); });
        test::part<GhostButton>(*test::shownPart<InvoiceInspector>(*m_view), "savePdfButton")->click();
        // A second reveal request, after the same file has been written again with the new notes.
        QTRY_COMPARE(fileManager.shown().size(), 2);
        QVERIFY(runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                    .contains(QStringLiteral("Second version")));
        QCOMPARE(m_state->profile().invoices[0].status, InvoiceStatus::draft);
    }

    void otherScreensOpenInvoices()
    {
        // The module registry must build an InvoicesView for invoicing. It has no parent, so it is
        // deleted here.
        QWidget* view = createModuleView(Module::invoicing, m_state.get(), nullptr);
        QVERIFY(qobject_cast<InvoicesView*>(view));
        delete view;
    }
};

// Makes the application, runs every private slot in order, and returns the failure count. The moc
// include below is needed because the test class is declared in this .cpp file.
QTEST_MAIN(tst_InvoicesView)
#include "tst_invoicesview.moc"
