// Every module in the main window at the smallest window and a common laptop size, over data that strains
// the layout: a client name of 80 characters, a subject of 150 and rupiah figures up to a trillion.
// Every control stays inside the window and inside its pane, nothing scrolls sideways, texts cut short
// say so with "…", no figure is ever cut, and a table's naming column keeps a readable width.
#include "Parts.h"
#include "TestClock.h"
#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/CellTable.h"
#include "modules/RecordRow.h"
#include "modules/RecordSideList.h"
#include "modules/TableRowDelegate.h"
#include "modules/acquisition/AcquisitionView.h"
#include "modules/budget/BudgetView.h"
#include "modules/budget/EnvelopeCard.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calls/CallsView.h"
#include "modules/campaigns/CampaignsView.h"
#include "modules/clients/ClientsView.h"
#include "modules/expenses/ExpensesView.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "modules/writing/WritingView.h"
#include "operations/LedgerOperations.h"
#include "operations/Operations.h"
#include "services/SecureStore.h"
#include "theme/ElidedLabel.h"
#include "theme/FigureLabel.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace nomira;

namespace {

// The invoice table's columns.
enum InvoiceColumn { numberColumn, clientColumn, issuedColumn, dueColumn, statusColumn, totalColumn };

const QString longName = QStringLiteral("Maria Alexandra Carvalho de Vasconcelos, Casa do Rio Boutique Hotel "
                                        "& Wine Estate");
const QString longSubject = QStringLiteral(
    "Re: Phase two of the rebrand for all forty-two shops: cups, loyalty cards, menu boards, window "
    "decals, the delivery bags and a revised timeline and quote");

Date on(int day, int hour)
{
    return Date::fromDateTime(QDateTime(QDate(2026, 3, day), QTime(hour, 0), Qt::LocalTime));
}

Profile strained()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.currency = QStringLiteral("IDR");
    p.enabledModules.assign(Modules::selectable().begin(), Modules::selectable().end());
    p.mail.email = QStringLiteral("mira@example.org");
    p.mail.imapHost = QStringLiteral("127.0.0.1");
    p.mail.smtpHost = QStringLiteral("127.0.0.1");
    const Contact client{.name = longName, .email = QStringLiteral("maria@casadorio.example")};
    p.contacts = {client};
    p.messages = {MailMessage{.uid = 3,
                              .from = QStringLiteral("\"%1\" <%2>").arg(longName, client.email),
                              .subject = longSubject,
                              .triage = LocalAI::Triage{5, QStringLiteral("client"), longSubject, true},
                              .draft = QStringLiteral("Thanks!")}};
    p.events = {
        CalEvent{.title = longSubject, .start = on(12, 11), .end = on(12, 12), .contactID = client.id}};
    // A busy day: its list must scroll, not make the window taller.
    for (int hour = 13; hour < 21; ++hour)
        p.events.push_back(
            CalEvent{.title = QStringLiteral("Call"), .start = on(12, hour), .end = on(12, hour)});
    p.invoices = {Invoice{.number = QStringLiteral("INV-0001"),
                          .contactID = client.id,
                          .clientName = longName,
                          .clientEmail = client.email,
                          .items = {LineItem{.desc = longSubject, .qty = 2, .unitPrice = 987'654'321.5},
                                    LineItem{.desc = QStringLiteral("Licence"), .qty = 1, .unitPrice = 1e12}},
                          .status = InvoiceStatus::sent,
                          .taxRate = 11}};
    p.expenses = {Expense{.vendor = longName, .amount = 412'345'678.9},
                  Expense{.vendor = QStringLiteral("Ana"), .amount = 1'111'096'296'296.87}};
    p.budgets = {BudgetEnvelope{.category = QStringLiteral("Software"), .monthlyLimit = 1'022'500'000'000}};
    p.docs = {CopyDoc{.title = longSubject, .brief = longSubject},
              CopyDoc{.title = longSubject + QStringLiteral(" (second draft)")}};
    p.rooms = {CallRoom{.name = longName, .contactID = client.id},
               CallRoom{.name = QStringLiteral(
                            "عرض السعر للمرحلة الثانية من إعادة تصميم العلامة (3 نسخ) قبل يوم الخميس")}};
    p.campaigns = {Campaign{.name = longName, .subject = longSubject, .body = QStringLiteral("Hello")}};
    p.prospects = {Prospect{.name = longName,
                            .company = longName,
                            .email = QStringLiteral("maria@casadorio.example"),
                            .draft = QStringLiteral("Subject: ") + longSubject}};
    p.booking.slug = QStringLiteral("mira");
    return p;
}

void selectFirst(MainView& window, const Profile& p)
{
    if (auto* view = window.findChild<MailView*>())
        view->select(p.messages.front().uid);
    if (auto* view = window.findChild<CalendarView*>())
        view->select(p.events.front().id);
    if (auto* view = window.findChild<ClientsView*>())
        view->select(p.contacts.front().id);
    if (auto* view = window.findChild<ExpensesView*>())
        view->select(p.expenses.front().id);
    if (auto* view = window.findChild<BudgetView*>())
        view->select(p.budgets.front().id);
    if (auto* view = window.findChild<InvoicesView*>())
        view->select(p.invoices.front().id);
    if (auto* view = window.findChild<WritingView*>())
        view->select(p.docs.front().id);
    if (auto* view = window.findChild<CallsView*>())
        view->select(p.rooms.front().id);
    if (auto* view = window.findChild<CampaignsView*>())
        view->select(p.campaigns.front().id);
    if (auto* view = window.findChild<AcquisitionView*>())
        view->select(p.prospects.front().id);
}

// The main window on `module` at `size`, shown; none when it never came on screen.
std::unique_ptr<MainView> openOn(AppState& state, Module module, QSize size)
{
    state.setSelected(module);
    auto window = std::make_unique<MainView>(&state);
    window->resize(size);
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? std::move(window) : nullptr;
}

// Whether a table cell shows `text` whole in `width`: the delegate draws a figure in its font where it fits,
// else in smaller type down to its smallest and then on two lines, so each word must fit at that size.
bool figureFits(const QString& text, QFont font, int width)
{
    font.setPointSizeF(Theme::pointSize(TableRowDelegate::smallestFigurePixels));
    const QFontMetrics metrics(font);
    const int room = width - 2 * TableRowDelegate::cellPadding;
    static const QRegularExpression spaces(QStringLiteral("[\\s\\x{a0}\\x{202f}]+"));
    const QStringList words = text.split(spaces, Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return metrics.horizontalAdvance(word) <= room; });
}

// Whether a text is an amount of money as the strained profile shows it.
bool isFigure(const QString& text)
{
    return text.contains(QStringLiteral("IDR")) && text.contains(QRegularExpression(QStringLiteral("\\d")));
}

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

QString describe(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), !widget->accessibleName().isEmpty()
                                                                         ? widget->accessibleName()
                                                                     : button ? button->text()
                                                                              : widget->objectName());
}

// Whether a budget card draws nothing into the bands of its padding beside the content, where a figure
// wider than the card would run and be cut at the card's edge; and whether it has the height it asks for.
bool envelopeShowsWhole(EnvelopeCard* card, QString& why)
{
    if (card->height() < card->heightForWidth(card->width())) {
        why =
            QStringLiteral("%1 high, needs %2").arg(card->height()).arg(card->heightForWidth(card->width()));
        return false;
    }
    const QImage image = card->grab().toImage();
    const QRgb fill = (card->look().selected ? Theme::panelAlt() : Theme::panel()).rgb();
    // Below and above the rounded corners.
    for (int y = 12; y < image.height() - 12; ++y) {
        for (const int x : {4, 5, 6, 7, 8, 9, image.width() - 10, image.width() - 9, image.width() - 8,
                            image.width() - 7, image.width() - 6, image.width() - 5}) {
            if (image.pixel(x, y) != fill) {
                why = QStringLiteral("drawn at %1,%2 of %3x%4")
                          .arg(x)
                          .arg(y)
                          .arg(image.width())
                          .arg(image.height());
                return false;
            }
        }
    }
    return true;
}

// The column whose header says `title`, or -1.
int columnTitled(const QAbstractItemModel& model, const QString& title)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() == title)
            return column;
    }
    return -1;
}

} // namespace

class TestLayoutFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestClock::pin(QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime));
        // Figures with grouping separators, as most users see them: wider than the C locale's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(SecureStore::eraseAll().complete());
        SecureStore::writeSecret(QByteArrayLiteral("secret"), SecureStore::mailPasswordAccount);
    }

    void everyControlStaysInItsPane_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1100, 700), QSize(1440, 900)}) {
            for (const Module module : Modules::all())
                QTest::addRow("%s %d", qPrintable(Modules::rawValue(module)), size.width()) << module << size;
        }
    }

    void everyControlStaysInItsPane()
    {
        QFETCH(Module, module);
        QFETCH(QSize, size);
        AppState state;
        state.setProfile(strained());
        const std::unique_ptr<MainView> window = openOn(state, module, size);
        QVERIFY(window);
        selectFirst(*window, state.profile());
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), size);

        // Checked once the window has settled: a layout pass may still be queued after the selection.
        for (const QScrollArea* area : window->findChildren<QScrollArea*>()) {
            if (area->isVisible() && area->widget())
                QTRY_VERIFY2(area->widget()->width() <= area->viewport()->width(),
                             qPrintable(describe(area)));
        }
        for (const QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>()) {
            if (area->isVisible())
                QTRY_VERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(describe(area)));
        }
        for (const QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !isControl(widget))
                continue;
            QTRY_VERIFY2(widget->mapTo(window.get(), QPoint()).x() >= 0 &&
                             widget->mapTo(window.get(), QPoint(widget->width() - 1, 0)).x() <
                                 window->width(),
                         qPrintable(describe(widget)));
        }
    }

    // Every amount on screen shows whole: a label as wide as its text or a figure at no less than it asks
    // for, a number field as wide as its text, table figures inside the table and the column that names
    // a row at least twelve characters wide.
    void everyFigureShowsWhole_data() { everyControlStaysInItsPane_data(); }

    void everyFigureShowsWhole()
    {
        QFETCH(Module, module);
        QFETCH(QSize, size);
        Profile profile = strained();
        profile.invoices.front().status = InvoiceStatus::paid;
        AppState state;
        state.setProfile(profile);
        state.operations().ledger().rebuildLedger();
        state.updateProfile([](Profile& p) { p.invoices.front().status = InvoiceStatus::sent; });
        const std::unique_ptr<MainView> window = openOn(state, module, size);
        QVERIFY(window);
        selectFirst(*window, state.profile());
        QCoreApplication::processEvents();

        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || !isFigure(label->text()))
                continue;
            if (const auto* figure = qobject_cast<const FigureLabel*>(label)) {
                QTRY_VERIFY2(figure->width() >= figure->minimumSizeHint().width(), qPrintable(label->text()));
            } else {
                QVERIFY2(!qobject_cast<const ElidedLabel*>(label), qPrintable(label->text()));
                QTRY_VERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                                 label->contentsRect().width(),
                             qPrintable(label->text()));
            }
            const QRect onWindow(label->mapTo(window.get(), QPoint()), label->size());
            QVERIFY2(window->rect().contains(onWindow), qPrintable(label->text()));
        }
        for (EnvelopeCard* card : window->findChildren<EnvelopeCard*>()) {
            QString why;
            if (card->isVisible())
                QTRY_VERIFY2(envelopeShowsWhole(card, why), qPrintable(card->look().figure + u' ' + why));
        }
        for (const QLineEdit* field : window->findChildren<QLineEdit*>()) {
            if (field->isVisible() && !field->text().isEmpty() &&
                field->text().contains(QRegularExpression(QStringLiteral("^[\\d,.]+$"))))
                QTRY_VERIFY2(field->fontMetrics().horizontalAdvance(field->text()) < field->width(),
                             qPrintable(field->text()));
        }
        for (const QTableView* table : window->findChildren<QTableView*>()) {
            if (!table->isVisible())
                continue;
            const QAbstractItemModel* model = table->model();
            for (int column = 0; column < model->columnCount(); ++column) {
                if (table->isColumnHidden(column) || model->rowCount() == 0)
                    continue;
                const QString title = model->headerData(column, Qt::Horizontal).toString();
                const int right = table->columnViewportPosition(column) + table->columnWidth(column);
                const QFont font = model->index(0, column).data(Qt::FontRole).value<QFont>();
                const QFontMetrics metrics(font);
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QString text = model->index(row, column).data().toString();
                    if (isFigure(text))
                        QTRY_VERIFY2(right <= table->viewport()->width() &&
                                         figureFits(text, font, table->columnWidth(column)),
                                     qPrintable(title + u' ' + text));
                }
                if (QStringList{"Client", "Vendor", "Name", "Description"}.contains(title))
                    QTRY_VERIFY2(table->columnWidth(column) >= 12 * metrics.horizontalAdvance(u'n'),
                                 qPrintable(title));
            }
        }
    }

    // A budget card's "spent of limit" shows whole at any width the card may have, beside a long category:
    // in smaller type, and where even that is too wide, on lines of its own under the category.
    void envelopeFigureIsNeverCut_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {160, 200, 240, 320, 480, 640})
            QTest::addRow("%d", width) << width;
    }

    void envelopeFigureIsNeverCut()
    {
        QFETCH(int, width);
        QWidget box;
        auto* layout = new QVBoxLayout(&box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* card = new EnvelopeCard;
        card->setLook({QUuid::createUuid(), longName,
                       QStringLiteral("IDR 1,111,508,641,975.77 of IDR 1,022,500,000,000.00"), 1.09, false});
        layout->addWidget(card);
        layout->addStretch();
        box.resize(width, 400);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QString why;
        QTRY_VERIFY2(envelopeShowsWhole(card, why), qPrintable(why));
    }

    // Rows of the side lists show what tells them apart: a wrapped room name leaves its code and date line
    // in view, and two document titles that differ only at their end do not read the same.
    void sideListRowsStayRecognisable()
    {
        AppState state;
        state.setProfile(strained());
        for (const Module module : {Module::calls, Module::copywriting}) {
            const std::unique_ptr<MainView> window = openOn(state, module, QSize(1100, 700));
            QVERIFY(window);
            auto* list = test::part<RecordSideList>(test::shownPart<QWidget>(*window, "moduleView"), "list");
            QTRY_COMPARE(list->rowCount(), 2);
            QImage titles[2];
            for (int index = 0; index < 2; ++index) {
                RecordRow* row = list->row(index);
                QTRY_VERIFY2(row->height() >= row->heightForWidth(row->width()), qPrintable(row->title()));
                QTRY_VERIFY(row->geometry().bottom() < (index == 0 ? list->row(1)->geometry().top() : 10000));
                // The title line, from under the row's top padding to the detail line.
                titles[index] =
                    row->grab(QRect(0, 6, row->width(), QFontMetrics(Theme::font(12.5)).height())).toImage();
            }
            if (module == Module::copywriting)
                QVERIFY(titles[0] != titles[1]);
        }
    }

    // The booking preview's days keep their weekday and date in one line, with slots or without.
    void bookingDaysLineUp()
    {
        AppState state;
        state.setProfile(strained());
        const std::unique_ptr<MainView> window = openOn(state, Module::scheduler, QSize(1100, 700));
        QVERIFY(window);
        // The sample day falls on a Thursday: the five days shown take in a Saturday and a Sunday.
        QList<int> weekdayTops;
        for (const QLabel* label : test::shownPart<QWidget>(*window, "moduleView")->findChildren<QLabel*>()) {
            const QString text = label->text();
            if (label->isVisible() &&
                QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}.contains(text))
                weekdayTops.append(label->mapTo(window.get(), QPoint()).y());
        }
        QCOMPARE(weekdayTops.size(), 5);
        QVERIFY2(std::all_of(weekdayTops.begin(), weekdayTops.end(),
                             [&](int top) { return top == weekdayTops[0]; }),
                 qPrintable(QString::number(weekdayTops[0])));
    }

    // The client picker is as wide as its pane allows, not as its longest name; the name it cannot show
    // whole ends in "…" and is the tooltip.
    void longClientNameIsElidedInThePicker()
    {
        AppState state;
        state.setProfile(strained());
        const std::unique_ptr<MainView> window = openOn(state, Module::invoicing, QSize(1100, 700));
        QVERIFY(window);
        window->findChild<InvoicesView*>()->select(state.profile().invoices.front().id);
        QCoreApplication::processEvents();
        ChoiceRow* client = nullptr;
        for (ChoiceRow* picker : window->findChildren<ChoiceRow*>())
            if (picker->menu()->accessibleName() == u"Client")
                client = picker;
        QVERIFY(client);
        QCOMPARE(client->menu()->currentText(), longName);
        QTRY_VERIFY(client->menu()->width() < client->menu()->fontMetrics().horizontalAdvance(longName));
        QTRY_COMPARE(client->menu()->toolTip(), longName);
    }

    // Status and total stay in view in a narrow invoice list; the dates give way.
    void narrowInvoiceListKeepsStatusAndTotal()
    {
        AppState state;
        state.setProfile(strained());
        const std::unique_ptr<MainView> window = openOn(state, Module::invoicing, QSize(1100, 700));
        QVERIFY(window);
        auto* table = test::part<QTableView>(*window->findChild<InvoicesView*>(), "table");
        for (const int column : {numberColumn, clientColumn, statusColumn, totalColumn}) {
            QVERIFY(!table->isColumnHidden(column));
            const int right = table->columnViewportPosition(column) + table->columnWidth(column);
            QVERIFY2(right <= table->viewport()->width(), qPrintable(QString::number(column)));
        }

        window->resize(1800, 900);
        QTRY_VERIFY(!table->isColumnHidden(issuedColumn));
        QVERIFY(!table->isColumnHidden(dueColumn));
    }

    // With a long list of totals up to a trillion rupiah and no invoice open, the client keeps twelve
    // characters in the smallest window: the number gives way there, after the dates, and only there.
    void busyInvoiceListKeepsTheClientReadable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("numberShown");
        QTest::newRow("1100") << QSize(1100, 700) << false;
        QTest::newRow("1440") << QSize(1440, 900) << true;
    }

    void busyInvoiceListKeepsTheClientReadable()
    {
        QFETCH(QSize, size);
        QFETCH(bool, numberShown);
        Profile profile = strained();
        for (int i = 0; i < 60; ++i) {
            Invoice invoice = profile.invoices.front();
            invoice.id = QUuid::createUuid();
            invoice.number = QStringLiteral("INV-%1").arg(100 + i, 4, 10, QChar(u'0'));
            invoice.clientName = QStringLiteral("Client %1 Lindqvist").arg(i);
            invoice.items = {
                LineItem{.qty = 1, .unitPrice = std::round(1.5e6 * std::pow(1e6, i / 59.0)) + 0.87}};
            invoice.status = i % 3 ? InvoiceStatus::sent : InvoiceStatus::paid;
            profile.invoices.push_back(invoice);
        }
        AppState state;
        state.setProfile(profile);
        const std::unique_ptr<MainView> window = openOn(state, Module::invoicing, size);
        QVERIFY(window);
        auto* table = test::part<QTableView>(*window->findChild<InvoicesView*>(), "table");
        const QFontMetrics clientMetrics(Theme::font(12.5, QFont::Medium));
        QTRY_VERIFY2(table->columnWidth(clientColumn) >=
                         12 * clientMetrics.horizontalAdvance(u'n') + 2 * TableRowDelegate::cellPadding,
                     qPrintable(QString::number(table->columnWidth(clientColumn))));
        QCOMPARE(!table->isColumnHidden(numberColumn), numberShown);
        for (const int column : {clientColumn, statusColumn, totalColumn}) {
            QVERIFY(!table->isColumnHidden(column));
            const int right = table->columnViewportPosition(column) + table->columnWidth(column);
            QVERIFY2(right <= table->viewport()->width(), qPrintable(QString::number(column)));
        }
        const QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex total = model->index(row, totalColumn);
            QVERIFY2(figureFits(total.data().toString(), total.data(Qt::FontRole).value<QFont>(),
                                table->columnWidth(totalColumn)),
                     qPrintable(total.data().toString()));
        }
    }

    // A kept screen shown again after the window shrank while it was hidden fits the new width.
    void keptTableFitsAWindowResizedWhileHidden()
    {
        AppState state;
        state.setProfile(strained());
        const std::unique_ptr<MainView> window = openOn(state, Module::invoicing, QSize(1800, 900));
        QVERIFY(window);
        auto* table = test::part<QTableView>(*window->findChild<InvoicesView*>(), "table");
        QTRY_VERIFY(!table->isColumnHidden(dueColumn));

        state.setSelected(Module::home);
        window->resize(1100, 700);
        QCoreApplication::processEvents();
        state.setSelected(Module::invoicing);
        QTRY_VERIFY(table->isColumnHidden(dueColumn));
        for (const int column : {clientColumn, statusColumn, totalColumn}) {
            const int right = table->columnViewportPosition(column) + table->columnWidth(column);
            QVERIFY2(right <= table->viewport()->width(), qPrintable(QString::number(column)));
        }
    }

    // Money columns show their widest figure whole in the narrow window, in smaller type or on two lines
    // where the room is short: a cut amount misleads.
    void figuresShowWhole_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("title");
        QTest::newRow("clients") << Module::crm << QStringLiteral("Billed");
        QTest::newRow("expenses") << Module::expenses << QStringLiteral("Amount");
        QTest::newRow("invoices") << Module::invoicing << QStringLiteral("Total");
        QTest::newRow("books") << Module::books << QStringLiteral("Amount");
    }

    // A money column as narrow as its figures allow still shows its title whole: with every amount zero the
    // title is its widest text.
    void figureTitlesShowWhole_data()
    {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(1100, 700), QSize(1440, 900)}) {
            QTest::addRow("clients %d", size.width()) << Module::crm << QStringLiteral("Billed") << size;
            QTest::addRow("expenses %d", size.width())
                << Module::expenses << QStringLiteral("Amount") << size;
            QTest::addRow("invoices %d", size.width())
                << Module::invoicing << QStringLiteral("Total") << size;
            QTest::addRow("books %d", size.width()) << Module::books << QStringLiteral("Amount") << size;
        }
    }

    void figureTitlesShowWhole()
    {
        QFETCH(Module, module);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        Profile profile = strained();
        // A currency whose zero is shorter than the titles.
        profile.currency = QStringLiteral("USD");
        for (Invoice& invoice : profile.invoices) {
            invoice.items = {LineItem{.desc = QStringLiteral("Design")}};
            invoice.status = InvoiceStatus::paid;
        }
        for (Expense& expense : profile.expenses)
            expense.amount = 0;
        profile.ledger = {LedgerEntry{.description = longSubject}};
        AppState state;
        state.setProfile(profile);
        const std::unique_ptr<MainView> window = openOn(state, module, size);
        QVERIFY(window);
        auto* table = test::part<QTableView>(test::shownPart<QWidget>(*window, "moduleView"), "table");
        QTRY_VERIFY(table->isVisible());
        const QAbstractItemModel* model = table->model();
        const int column = columnTitled(*model, title);
        QVERIFY(column >= 0);
        QVERIFY(model->rowCount() > 0);
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY2(!model->index(row, column)
                          .data()
                          .toString()
                          .contains(QRegularExpression(QStringLiteral("[1-9]"))),
                     qPrintable(model->index(row, column).data().toString()));
        // The header draws its titles 8 in from each side of their section.
        const QHeaderView* header = table->horizontalHeader();
        const int titleWidth = QFontMetrics(header->font()).horizontalAdvance(title);
        QTRY_VERIFY2(
            table->columnWidth(column) - 2 * 8 >= titleWidth,
            qPrintable(
                QStringLiteral("%1 wide, the title %2").arg(table->columnWidth(column)).arg(titleWidth)));
    }

    void figuresShowWhole()
    {
        QFETCH(Module, module);
        QFETCH(QString, title);
        Profile profile = strained();
        profile.invoices.front().status = InvoiceStatus::paid;
        AppState state;
        state.setProfile(profile);
        state.operations().ledger().rebuildLedger();
        const std::unique_ptr<MainView> window = openOn(state, module, QSize(1100, 700));
        QVERIFY(window);
        auto* table = test::part<QTableView>(test::shownPart<QWidget>(*window, "moduleView"), "table");
        const QAbstractItemModel* model = table->model();
        const int column = columnTitled(*model, title);
        QVERIFY(column >= 0);
        QVERIFY(model->rowCount() > 0);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            QVERIFY(index.data(TableRowDelegate::FigureRole).toBool());
            QTRY_VERIFY2(figureFits(index.data().toString(), index.data(Qt::FontRole).value<QFont>(),
                                    table->columnWidth(column)),
                         qPrintable(index.data().toString()));
        }
    }
};

QTEST_MAIN(TestLayoutFit)
#include "tst_layoutfit.moc"
