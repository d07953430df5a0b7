/*
 * Drives the inspector's row widgets with real key, mouse and wheel events and checks the rule
 * they share: only what the user does is reported through edited or picked, in the value the owner
 * stores, while setters show a value without reporting it. Text rows report each keystroke.
 * Amount, number and date fields report once, when Return or leaving the field finishes the edit,
 * and text that does not read gives way to the latest stored value. init resets the default locale
 * to en_US before each test, because many tests set their own and the fields are expected to
 * follow it. A ClientPicker is compared item by item with a ChoiceRow filled afresh, and the row
 * and section layouts are measured in pixels.
 */
#include "WidgetInput.h"

#include "modules/ClientPicker.h"
#include "theme/InspectorRows.h"
#include "theme/NumberField.h"
#include "theme/PrimaryButton.h"
#include "theme/Theme.h"
#include "util/Text.h"
#include "util/TypedInput.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

using namespace nomira;

namespace {

// Types the text key by key, also characters that have no key of their own.
void type(QWidget* widget, const QString& text)
{
    // Each character becomes one Click, a press and a release carrying that text, so the widget
    // sees one keystroke per character.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

} // namespace

// The rows report only what the user does, in the form the owner stores, and show what the owner sets
// without reporting it back.
class tst_InspectorRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // initTestCase runs once before all tests, and init runs before each one.
    void initTestCase();
    void init();

    void fieldReportsEveryKeystroke();
    void fieldSetterKeepsTheCursorAndStaysQuiet();
    void returnInOneLineFieldDoesNotReachTheDialog();
    void multilineEditorIsAtLeast70High();

    void moneyShowsTheCurrencysDigits_data();
    void moneyShowsTheCurrencysDigits();
    void moneyCommits_data();
    void moneyCommits();

    void moneyBeingTypedIsNotRewritten();
    void numberFieldStoresOnceWhenFinished();
    void dateWithoutTimeKeepsTheHour();
    void dateWithTimeOffersHourAndMinuteOnly();
    void dateTakesWhatIsTyped_data();
    void dateTakesWhatIsTyped();

    void clickNeverChangesADate_data();
    void clickNeverChangesADate();
    void wheelStepsOnlyAFocusedDate();

    void pickerKeepsOrderAndReportsUserChoice();
    void pickerWithUnknownSelectionShowsNothing();
    void clientPickerOffersWhatAMenuOfItsClientsDoes_data();
    void clientPickerOffersWhatAMenuOfItsClientsDoes();

    void rowValueIsSelectableNotEditable();
    void sectionSpacesRows8Apart();
};

void tst_InspectorRows::initTestCase()
{
    // The theme is applied to the application once, so every widget below is built and measured
    // under it.
    Theme::apply(*qApp);
}

void tst_InspectorRows::init()
{
    // Many tests set their own default locale; resetting it here keeps one test's choice from
    // leaking into the next.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void tst_InspectorRows::fieldReportsEveryKeystroke()
{
    TextRow field(QStringLiteral("Name"), false);
    field.show();
    QSignalSpy edits(&field, &TextRow::edited);
    // Three keys give three edited signals, and each one carries the whole text so far, not the
    // key.
    QTest::keyClicks(field.editor(), QStringLiteral("Ada"));
    QCOMPARE(edits.count(), 3);
    QCOMPARE(edits.at(0).first().toString(), QStringLiteral("A"));
    QCOMPARE(edits.at(2).first().toString(), QStringLiteral("Ada"));

    TextRow notes(QStringLiteral("Notes"), true);
    notes.show();
    QSignalSpy noteEdits(&notes, &TextRow::edited);
    QTest::keyClicks(notes.editor(), QStringLiteral("ab"));
    // In a multi-line row Return inserts a newline and counts as an edit, which makes the third
    // signal.
    QTest::keyClick(notes.editor(), Qt::Key_Return);
    QCOMPARE(noteEdits.count(), 3);
    QCOMPARE(noteEdits.last().first().toString(), QStringLiteral("ab\n"));
}

void tst_InspectorRows::fieldSetterKeepsTheCursorAndStaysQuiet()
{
    TextRow field(QStringLiteral("Name"), false);
    field.show();
    // For a one-line row, the editor is used here as a QLineEdit so its cursor can be read.
    auto* line = static_cast<QLineEdit*>(field.editor());
    QSignalSpy edits(&field, &TextRow::edited);
    field.setText(QStringLiteral("Grace Hopper"));
    // setText never reports, so the owner showing a value does not come back to it as an edit.
    QCOMPARE(edits.count(), 0);
    line->setCursorPosition(5);
    // The owner shows the value it just stored: the same text, so nothing moves under the cursor.
    field.setText(QStringLiteral("Grace Hopper"));
    QCOMPARE(line->cursorPosition(), 5);

    TextRow notes(QStringLiteral("Notes"), true);
    QSignalSpy noteEdits(&notes, &TextRow::edited);
    // The multi-line row keeps the newline as it is through setText and text().
    notes.setText(QStringLiteral("first line\nsecond"));
    QCOMPARE(noteEdits.count(), 0);
    QCOMPARE(notes.text(), QStringLiteral("first line\nsecond"));
}

void tst_InspectorRows::returnInOneLineFieldDoesNotReachTheDialog()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new TextRow(QStringLiteral("Subject"), false);
    auto* done = new QPushButton(QStringLiteral("Done"));
    // A default button makes the dialog accept on Return, so the dialog would close if the line
    // edit let the key through.
    done->setDefault(true);
    layout->addWidget(field);
    layout->addWidget(done);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.open();
    field->editor()->setFocus();
    QTest::keyClick(field->editor(), Qt::Key_Return);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
}

void tst_InspectorRows::multilineEditorIsAtLeast70High()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* notes = new TextRow(QStringLiteral("A label longer than the column can hold"), true);
    layout->addWidget(notes);
    // The form is asked to be only 40 pixels high, and the editor must still get at least 70.
    form.resize(380, 40);
    form.show();
    QVERIFY(notes->editor()->height() >= 70);
    auto* label = notes->findChild<QLabel*>();
    // The label column is fixed at 84 pixels, so the long label wraps and grows taller than one
    // line of its font.
    QCOMPARE(label->width(), 84);
    QVERIFY(label->height() > QFontMetrics(label->font()).height());
    // The editor starts at the top of the row, not centred against the taller wrapped label.
    QCOMPARE(notes->editor()->y(), 0);
}

void tst_InspectorRows::moneyShowsTheCurrencysDigits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << "en_US"
                          << "USD" << 0.0 << "0.00";
    QTest::newRow("one fraction digit") << "en_US"
                                        << "USD" << 12.5 << "12.50";
    QTest::newRow("grouping") << "en_US"
                              << "USD" << 1000.0 << "1,000.00";
    QTest::newRow("negative") << "en_US"
                              << "USD" << -20.0 << "-20.00";
    QTest::newRow("German") << "de_DE"
                            << "EUR" << 1234.5 << "1.234,50";
    // 1234.5 yen is shown as 1,235, because the yen has no minor digits.
    QTest::newRow("yen an older file kept cents of") << "en_US"
                                                     << "JPY" << 1234.5 << "1,235";
    QTest::newRow("dinar") << "en_US"
                           << "KWD" << 12.5 << "12.500";
}

void tst_InspectorRows::moneyShowsTheCurrencysDigits()
{
    QFETCH(QString, locale);
    QFETCH(QString, currency);
    QFETCH(double, value);
    QFETCH(QString, shown);
    // The default locale is set before the row is built and given a value, since the field is
    // expected to take its separators from it.
    QLocale::setDefault(QLocale(locale));
    AmountRow money(QStringLiteral("Amount"));
    QSignalSpy edits(&money, &AmountRow::edited);
    money.setValue(value, currency);
    // The field shows only the number, with the locale's grouping and the currency's digits but no
    // currency sign.
    QCOMPARE(money.field()->text(), shown);
    QCOMPARE(edits.count(), 0);
}

void tst_InspectorRows::moneyCommits_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("typed");
    // byReturn chooses how the edit ends, by Return or by focus moving to the other field;
    // reported says whether edited fires once; stored is value() afterwards, which stays 42 for
    // rows that are not reported.
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Return") << "en_US"
                            << "USD"
                            << "1,234.5" << true << true << 1234.5 << "1,234.50";
    QTest::newRow("leaving the field") << "en_US"
                                       << "USD"
                                       << "-7" << false << true << -7.0 << "-7.00";
    QTest::newRow("letters keep the amount") << "en_US"
                                             << "USD"
                                             << "abc" << true << false << 42.0 << "42.00";
    QTest::newRow("empty keeps the amount") << "en_US"
                                            << "USD"
                                            << "" << false << false << 42.0 << "42.00";
    QTest::newRow("infinity keeps the amount") << "en_US"
                                               << "USD"
                                               << "inf" << true << false << 42.0 << "42.00";
    // Text that reads as infinite, too large or hexadecimal is not stored, and the field goes back
    // to 42.00.
    QTest::newRow("largest double keeps the amount") << "en_US"
                                                     << "USD"
                                                     << "1e308" << true << false << 42.0 << "42.00";
    QTest::newRow("hexadecimal keeps the amount") << "en_US"
                                                  << "USD"
                                                  << "0x10" << false << false << 42.0 << "42.00";
    // 19.999 is stored rounded to the cent, 20.0, not as typed.
    QTest::newRow("stored to the cent") << "en_US"
                                        << "USD"
                                        << "19.999" << true << true << 20.0 << "20.00";
    // 2.675 has no exact double and lies just below it, yet the row must store 2.68, the value the
    // decimal text rounds to.
    QTest::newRow("half a cent in decimal") << "en_US"
                                            << "USD"
                                            << "2.675" << true << true << 2.68 << "2.68";
    // -0 must be stored as plain zero; the signbit check in moneyCommits holds the row to this.
    QTest::newRow("minus zero") << "en_US"
                                << "USD"
                                << "-0" << true << true << 0.0 << "0.00";
    QTest::newRow("en_GB") << "en_GB"
                           << "USD"
                           << "1,234.56" << false << true << 1234.56 << "1,234.56";
    QTest::newRow("de_DE") << "de_DE"
                           << "USD"
                           << "1.234,56" << true << true << 1234.56 << "1.234,56";
    // English separators do not read under de_DE, so 42 stays and is shown as 42,00.
    QTest::newRow("de_DE English text") << "de_DE"
                                        << "USD"
                                        << "1,234.56" << true << false << 42.0 << "42,00";
    // Input grouped with a no-break space is read, while the locale's own grouping on display is a
    // narrow no-break space.
    QTest::newRow("fr_FR no-break space") << "fr_FR"
                                          << "USD"
                                          << "1\u00A0234,56" << false << true << 1234.56 << "1\u202F234,56";
    QTest::newRow("ja_JP") << "ja_JP"
                           << "USD"
                           << "-1,234.5" << true << true << -1234.5 << "-1,234.50";
    // The text uses the minus and digits of ar_EG as that locale writes them, and the shown text
    // comes back in the same script.
    QTest::newRow("ar_EG minus as the locale writes it") << "ar_EG"
                                                         << "USD"
                                                         << "\u061C-\u0661\u0662\u066B\u0665" << true << true
                                                         << -12.5 << "\u061C-\u0661\u0662\u066B\u0665\u0660";
    // Stored to the currency's minor unit, as shown.
    QTest::newRow("yen typed with a fraction") << "en_US"
                                               << "JPY"
                                               << "1,234.5" << true << true << 1235.0 << "1,235";
    // 2.6745 is stored and shown at the dinar's three digits.
    QTest::newRow("dinar to the fils") << "en_US"
                                       << "KWD"
                                       << "2.6745" << false << true << 2.675 << "2.675";
}

void tst_InspectorRows::moneyCommits()
{
    QFETCH(QString, locale);
    QFETCH(QString, currency);
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(bool, reported);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* money = new AmountRow(QStringLiteral("Amount"));
    auto* other = new QLineEdit;
    layout->addWidget(money);
    layout->addWidget(other);
    form.show();
    // Making the form the active window lets focus changes, and with them the commit on leaving
    // the field, take effect.
    QApplication::setActiveWindow(&form);
    // 42 is set before the spy exists, so it is not counted; it is the value that rows which are
    // not reported fall back to.
    money->setValue(42, currency);
    QSignalSpy edits(money, &AmountRow::edited);

    money->field()->setFocus();
    money->field()->selectAll();
    // Selecting all and pressing Backspace empties the field, so the empty row ends with an empty
    // text.
    QTest::keyClick(money->field(), Qt::Key_Backspace);
    type(money->field(), typed);
    // Typing alone never reports; only Return or leaving the field does.
    QCOMPARE(edits.count(), 0);
    if (byReturn)
        QTest::keyClick(money->field(), Qt::Key_Return);
    else
        other->setFocus();
    // QTRY_COMPARE waits for the event loop, so a commit that follows the focus change has run
    // before the text is checked.
    QTRY_COMPARE(money->field()->text(), shown);
    QCOMPARE(edits.count(), reported ? 1 : 0);
    if (reported)
        QCOMPARE(edits.first().first().toDouble(), stored);
    QCOMPARE(money->value(), stored);
    // signbit rules out a stored -0.0 whenever the row expects zero or more.
    QVERIFY(!std::signbit(money->value()) || stored < 0);
}

// What the user is typing stays while the owner shows its values again; once they are done, their number is
// stored, and a text that does not read gives way to the latest stored value.
void tst_InspectorRows::moneyBeingTypedIsNotRewritten()
{
    AmountRow money(QStringLiteral("Amount"));
    money.show();
    QApplication::setActiveWindow(&money);
    money.setValue(42, QStringLiteral("USD"));
    QSignalSpy edits(&money, &AmountRow::edited);
    money.field()->setFocus();
    money.field()->selectAll();
    QTest::keyClicks(money.field(), QStringLiteral("17"));
    // Something else in the profile changed and the owner shows every row again.
    money.setValue(42, QStringLiteral("USD"));
    // While the field holds what the user typed, setValue leaves the text alone, whether the value
    // is the same or, below, the new 50.
    QCOMPARE(money.field()->text(), QStringLiteral("17"));
    money.setValue(50, QStringLiteral("USD"));
    QCOMPARE(money.field()->text(), QStringLiteral("17"));
    QTest::keyClick(money.field(), Qt::Key_Return);
    QCOMPARE(edits.count(), 1);
    // Return stores 17, and the text is then rewritten in money form with the cents.
    QCOMPARE(money.field()->text(), QStringLiteral("17.00"));

    money.field()->selectAll();
    QTest::keyClicks(money.field(), QStringLiteral("1e4"));
    money.setValue(60, QStringLiteral("USD"));
    // 1e4 followed by 00 makes 1e400, which does not read; nothing is reported and the text falls
    // back to 60, the latest value the owner set while the user typed, not the 17 stored before.
    QTest::keyClicks(money.field(), QStringLiteral("00"));
    QTest::keyClick(money.field(), Qt::Key_Return);
    QCOMPARE(edits.count(), 1);
    QCOMPARE(money.field()->text(), QStringLiteral("60.00"));
}

// Every number field finishes the same way: one store when the user is done, whatever they typed on the
// way; a number the owner refuses gives way to the value from before the edit, and Return stays in the
// field.
void tst_InspectorRows::numberFieldStoresOnceWhenFinished()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* port =
        new NumberField([](double value, const QLocale& locale) { return locale.toString(qint64(value)); });
    port->setNumberOptions(QLocale::OmitGroupSeparator);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    layout->addWidget(port);
    layout->addWidget(done);
    QList<double> offered;
    // The store callback returns the value to keep, or nullopt to refuse it; offered records every
    // call, so the test can check there is exactly one per finished edit.
    port->setStore([&](double typed) -> std::optional<double> {
        offered.append(typed);
        if (typed > 65535)
            return std::nullopt;
        return typed;
    });
    // setValue does not pass through the store: afterwards offered holds only the 12345 typed
    // later.
    port->setValue(993);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    port->setFocus();

    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("12345"));
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(offered, QList<double>{12345});
    QCOMPARE(port->text(), QStringLiteral("12345"));
    // Return is taken by the field, so the dialog's default button does not accept.
    QCOMPARE(accepted.count(), 0);

    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("99999"));
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(offered, (QList<double>{12345, 99999}));
    // 99999 is above 65535 and refused, so both text and value go back to 12345, the value from
    // before this edit.
    QCOMPARE(port->text(), QStringLiteral("12345"));
    QCOMPARE(port->value(), 12345.0);

    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("nan"));
    // nan does not read as a number, so leaving the field offers nothing to the store and the text
    // returns to 12345.
    done->setFocus();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(port->text(), QStringLiteral("12345"));
    QVERIFY(dialog.isVisible());
}

void tst_InspectorRows::dateWithoutTimeKeepsTheHour()
{
    DateRow date(QStringLiteral("Due"), false);
    date.show();
    // A date-only row shows no hour, minute or second section.
    QVERIFY(!(date.picker()->displayedSections() &
              (QDateTimeEdit::HourSection | QDateTimeEdit::MinuteSection | QDateTimeEdit::SecondSection)));
    const QDateTime start(QDate(2025, 3, 5), QTime(15, 15, 30));
    QSignalSpy edits(&date, &DateRow::edited);
    date.setDateTime(start);
    QCOMPARE(edits.count(), 0);

    date.picker()->setFocus();
    date.picker()->setCurrentSection(QDateTimeEdit::DaySection);
    // Up on the day section steps one day, and the 15:15:30 the field does not show is kept in the
    // reported value.
    QTest::keyClick(date.picker(), Qt::Key_Up);
    QCOMPARE(edits.count(), 1);
    const QDateTime changed = edits.first().first().toDateTime();
    QCOMPARE(changed.date(), QDate(2025, 3, 6));
    QCOMPARE(changed.time(), QTime(15, 15, 30));
}

void tst_InspectorRows::dateWithTimeOffersHourAndMinuteOnly()
{
    DateRow date(QStringLiteral("Starts"), true);
    date.show();
    const auto sections = date.picker()->displayedSections();
    QVERIFY(sections & QDateTimeEdit::HourSection);
    QVERIFY(sections & QDateTimeEdit::MinuteSection);
    QVERIFY(!(sections & QDateTimeEdit::SecondSection));

    // A minute stepped to starts there: the seconds the field does not show are not kept.
    date.setDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 0, 30)));
    QSignalSpy edits(&date, &DateRow::edited);
    date.picker()->setFocus();
    date.picker()->setCurrentSection(QDateTimeEdit::MinuteSection);
    QTest::keyClick(date.picker(), Qt::Key_Up);
    QCOMPARE(edits.count(), 1);
    // 9:00:30 stepped up one minute gives 9:01:00, with the seconds dropped.
    QCOMPARE(edits.first().first().toDateTime(), QDateTime(QDate(2025, 3, 5), QTime(9, 1)));
}

// How the user gets to the text before typing.
enum class Reach { tabIn, home, hourSection, dayPeriodSection };

void tst_InspectorRows::dateTakesWhatIsTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<Reach>("reach");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QDateTime>("stored");

    // The stored moment has seconds the field does not show: they stay while the hour and minute do.
    const QDateTime nine(QDate(2026, 12, 15), QTime(9, 0, 8, 250));
    // on builds a moment with zero seconds, for rows that type an hour and minute; atNine keeps
    // the 9:00:08.250 of the starting value, for rows that leave the time as it was.
    const auto on = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min));
    };
    const auto atNine = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(9, 0, 8, 250)); };
    QTest::newRow("en_US whole date and time")
        << "en_US" << true << Reach::tabIn << "12/15/2026 3:00 PM" << true << on(2026, 12, 15, 15, 0);
    // Typing only a date into a date-and-time field changes the day and keeps the time with its
    // seconds.
    QTest::newRow("en_US date over date and time")
        << "en_US" << true << Reach::tabIn << "12/10/2026" << false << atNine(2026, 12, 10);
    QTest::newRow("en_US date") << "en_US" << false << Reach::tabIn << "3/5/2027" << true
                                << atNine(2027, 3, 5);
    QTest::newRow("en_US date after Home")
        << "en_US" << false << Reach::home << "11/30/2026" << false << atNine(2026, 11, 30);
    // With the hour section current, typing 11 changes the hour, and the edited time loses its
    // seconds.
    QTest::newRow("en_US hour digit by digit")
        << "en_US" << true << Reach::hourSection << "11" << true << on(2026, 12, 15, 11, 0);
    // PM on a 9 AM time gives 21:00, and the single letter p is enough to get there.
    QTest::newRow("en_US PM by letters")
        << "en_US" << true << Reach::dayPeriodSection << "PM" << false << on(2026, 12, 15, 21, 0);
    QTest::newRow("en_US PM by one letter")
        << "en_US" << true << Reach::dayPeriodSection << "p" << true << on(2026, 12, 15, 21, 0);
    QTest::newRow("en_GB date and time")
        << "en_GB" << true << Reach::tabIn << "10/12/2026 15:30" << true << on(2026, 12, 10, 15, 30);
    QTest::newRow("en_GB date") << "en_GB" << false << Reach::home << "5/3/2027" << false
                                << atNine(2027, 3, 5);
    QTest::newRow("de_DE date and time")
        << "de_DE" << true << Reach::tabIn << "10.12.2026 15:00" << false << on(2026, 12, 10, 15, 0);
    QTest::newRow("de_DE date") << "de_DE" << false << Reach::tabIn << "05.03.2027" << true
                                << atNine(2027, 3, 5);
    QTest::newRow("ja_JP date and time")
        << "ja_JP" << true << Reach::tabIn << "2027/3/5 7:05" << true << on(2027, 3, 5, 7, 5);
    QTest::newRow("ja_JP date") << "ja_JP" << false << Reach::home << "2026/12/10" << false
                                << atNine(2026, 12, 10);
    // The two-digit year 00 must read as a leap year, or the 29th of February would be refused.
    QTest::newRow("en_US leap day of a two-digit year")
        << "en_US" << false << Reach::tabIn << "2/29/00" << true << atNine(2000, 2, 29);
    QTest::newRow("fr_FR date and time")
        << "fr_FR" << true << Reach::tabIn << "05/03/2027 17:05" << false << on(2027, 3, 5, 17, 5);
    QTest::newRow("ar_EG date in the locale's digits")
        << "ar_EG" << false << Reach::tabIn << "\u0665/\u0663/\u0662\u0660\u0662\u0667" << true
        << atNine(2027, 3, 5);
    QTest::newRow("en_US time typed over the seconds")
        << "en_US" << true << Reach::tabIn << "3/9/26 2:30 AM" << true << on(2026, 3, 9, 2, 30);
    QTest::newRow("en_US same time on another day")
        << "en_US" << true << Reach::tabIn << "12/16/2026 9:00 AM" << false << atNine(2026, 12, 16);
    // Text that does not read, or a day the month does not have, leaves the stored moment as it
    // was and reports nothing.
    QTest::newRow("en_US garbage") << "en_US" << true << Reach::tabIn << "next friday" << true << nine;
    QTest::newRow("de_DE no such day") << "de_DE" << false << Reach::tabIn << "31.02.2027" << false << nine;
}

void tst_InspectorRows::dateTakesWhatIsTyped()
{
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QFETCH(Reach, reach);
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QDateTime, stored);
    QLocale::setDefault(QLocale(locale));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* before = new QLineEdit;
    auto* date = new DateRow(QStringLiteral("Starts"), withTime);
    auto* after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(date);
    layout->addWidget(after);
    form.show();
    QApplication::setActiveWindow(&form);
    const QDateTime nine(QDate(2026, 12, 15), QTime(9, 0, 8, 250));
    date->setDateTime(nine);
    QSignalSpy edits(date, &DateRow::edited);

    QDateTimeEdit* picker = date->picker();
    before->setFocus();
    // Entering by Tab must select the whole text, so typing replaces all of it rather than one
    // section.
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(picker->hasFocus());
    // This is the line edit inside the QDateTimeEdit, which holds the text and its selection.
    auto* text = picker->findChild<QLineEdit*>();
    QCOMPARE(text->selectedText(), text->text());
    switch (reach) {
    case Reach::tabIn:
        break;
    case Reach::home:
        QTest::keyClick(picker, Qt::Key_Home);
        break;
    case Reach::hourSection:
        picker->setCurrentSection(QDateTimeEdit::HourSection);
        break;
    case Reach::dayPeriodSection:
        picker->setCurrentSection(QDateTimeEdit::AmPmSection);
        break;
    }
    type(picker, typed);
    QCOMPARE(edits.count(), 0);
    if (byReturn)
        QTest::keyClick(picker, Qt::Key_Return);
    else
        after->setFocus();

    QCOMPARE(date->dateTime(), stored);
    // A row whose result equals the starting moment expects no signal, because an unchanged moment
    // is not reported.
    QCOMPARE(edits.count(), stored == nine ? 0 : 1);
    // Afterwards the text shows the stored moment in typedDatePattern for the default locale, so
    // refused input is redrawn as well.
    QCOMPARE(picker->text(), QLocale().toString(stored, typedDatePattern(withTime)));
}

// A click anywhere on a date field places the cursor, and only its arrow opens the calendar; no pixel steps
// the date. Each pixel is clicked where a real click lands: on the text inside, on the field's frame around
// it.
void tst_InspectorRows::clickNeverChangesADate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("withTime");
    QTest::newRow("en_US date") << "en_US" << false;
    QTest::newRow("de_DE date") << "de_DE" << false;
    QTest::newRow("en_US date and time") << "en_US" << true;
}

void tst_InspectorRows::clickNeverChangesADate()
{
    QFETCH(QString, locale);
    QFETCH(bool, withTime);
    QLocale::setDefault(QLocale(locale));
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* date = new DateRow(QStringLiteral("Due"), withTime);
    layout->addWidget(date);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // January: the first section can go up.
    const QDateTime due(QDate(2026, 1, 14), QTime(10, 0));
    date->setDateTime(due);
    QSignalSpy edits(date, &DateRow::edited);

    QDateTimeEdit* picker = date->picker();
    // The arrow's rectangle is the one place a click should open the calendar, so the sweep skips
    // it.
    const QRect arrow = test::calendarArrow(picker);
    int clicks = 0;
    for (int y = 0; y < picker->height(); ++y) {
        for (int x = 0; x < picker->width(); ++x) {
            const QPoint at(x, y);
            if (arrow.contains(at))
                continue;
            // The click goes to the child under the pixel, usually the inner line edit, or to the
            // picker itself on its frame, with the point mapped into that widget.
            QWidget* target = picker->childAt(at);
            if (!target)
                target = picker;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(picker, at));
            ++clicks;
        }
    }
    // More than half of the field's pixels must have been clicked, so the skipped arrow cannot
    // cover most of it.
    QVERIFY(clicks > picker->width() * picker->height() / 2);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(picker->dateTime(), due);
    QVERIFY(picker->hasFocus());

    QTest::mouseClick(picker, Qt::LeftButton, {}, arrow.center());
    QTRY_VERIFY(picker->calendarWidget()->isVisible());
    // Escape closes the calendar without choosing a day, so no signal is expected.
    QTest::keyClick(picker->calendarWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!picker->calendarWidget()->isVisible());
    QCOMPARE(edits.count(), 0);
}

// The wheel steps a date only once the user has put the focus on it; over a field without it, the wheel
// goes on to the pane around it.
void tst_InspectorRows::wheelStepsOnlyAFocusedDate()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* other = new QLineEdit;
    auto* date = new DateRow(QStringLiteral("Due"), false);
    layout->addWidget(other);
    layout->addWidget(date);
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const QDateTime due(QDate(2026, 1, 14), QTime(10, 0));
    date->setDateTime(due);
    other->setFocus();
    QSignalSpy edits(date, &DateRow::edited);
    QDateTimeEdit* picker = date->picker();
    const auto wheel = [&] {
        const QPoint at = picker->rect().center();
        // One notch, 120 units upward, at the picker's centre.
        QWheelEvent event(at, picker->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &event);
        // The lambda returns whether the picker accepted the event; an ignored event is what lets
        // the wheel go on to the pane around it.
        return event.isAccepted();
    };
    // While unfocused, the picker ignores the wheel, reports nothing and leaves the focus on the
    // other field.
    QVERIFY(!wheel());
    QCOMPARE(edits.count(), 0);
    QVERIFY(other->hasFocus());

    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    QVERIFY(wheel());
    QCOMPARE(edits.count(), 1);
    // Focused on the day section, one notch up steps the date by one day.
    QCOMPARE(date->dateTime().date(), QDate(2026, 1, 15));
}

void tst_InspectorRows::pickerKeepsOrderAndReportsUserChoice()
{
    // Two options share a label but not a value, so the value at a position, not its label,
    // decides what is picked.
    const QList<ChoiceRow::Option> stages = {{QStringLiteral("lead"), QStringLiteral("Lead")},
                                             {QStringLiteral("active"), QStringLiteral("Active client")},
                                             {QStringLiteral("past"), QStringLiteral("Past client")},
                                             {QStringLiteral("former"), QStringLiteral("Past client")}};
    ChoiceRow picker(QStringLiteral("Stage"), stages);
    picker.show();
    QSignalSpy picks(&picker, &ChoiceRow::picked);
    picker.setSelection(QStringLiteral("active"));
    QCOMPARE(picks.count(), 0);
    QCOMPARE(picker.menu()->count(), 4);
    for (int i = 0; i < stages.size(); ++i)
        QCOMPARE(picker.menu()->itemText(i), stages.at(i).label);
    QCOMPARE(picker.menu()->currentText(), QStringLiteral("Active client"));

    picker.menu()->setFocus();
    // Down moves from Active client to the next item, and that item's value, past, is the one
    // reported.
    QTest::keyClick(picker.menu(), Qt::Key_Down);
    QCOMPARE(picks.count(), 1);
    QCOMPARE(picks.first().first().toString(), QStringLiteral("past"));
}

void tst_InspectorRows::pickerWithUnknownSelectionShowsNothing()
{
    ChoiceRow picker(QStringLiteral("Client"), {{QStringLiteral("a"), QStringLiteral("Acme")}});
    picker.setSelection(QStringLiteral("gone"));
    // A value that no option has leaves no current item, and selection() returns an invalid
    // QVariant.
    QCOMPARE(picker.menu()->currentIndex(), -1);
    QVERIFY(!picker.selection().isValid());

    // An empty option list is accepted and gives an empty menu.
    ChoiceRow empty(QStringLiteral("Client"), {});
    empty.show();
    QCOMPARE(empty.menu()->count(), 0);
}

// A client picker shown one list and then another (a client renamed, added or removed meanwhile) offers,
// chooses, finds by typing and is as wide as a menu filled afresh with the second list's labels.
void tst_InspectorRows::clientPickerOffersWhatAMenuOfItsClientsDoes_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Each list's widest label is wider than the choice of none and the menu's least width.
    QTest::newRow("renamed longer") << QStringList{"Ann Longworth", "Ben", "Cy"}
                                    << QStringList{"Ann Longworth", "Benedict Cumberland-Hughes", "Cy"};
    QTest::newRow("renamed, widest first") << QStringList{"Alexandrina Wolkonsky", "Ben", "Cy"}
                                           << QStringList{"Alexandrina Wolkonsky", "Bo", "Cy"};
    QTest::newRow("widest renamed shorter")
        << QStringList{"Ann Longworth", "Benedict Cumberland-Hughes", "Cy"}
        << QStringList{"Ann Longworth", "Ben", "Cy"};
    QTest::newRow("added first, widest last") << QStringList{"Ann", "Zacharias Longfellow-Browne"}
                                              << QStringList{"Max", "Ann", "Zacharias Longfellow-Browne"};
    QTest::newRow("widest removed") << QStringList{"Ann Longworth", "Benedict Cumberland-Hughes", "Cy"}
                                    << QStringList{"Ann Longworth", "Cy"};
    QTest::newRow("added last, tabs in it")
        << QStringList{"Ann Longworth"} << QStringList{"Ann Longworth", "Cy\tWide\tTabs\tHere"};
    QTest::newRow("all removed") << QStringList{"Ann", "Ben"} << QStringList{};
}

void tst_InspectorRows::clientPickerOffersWhatAMenuOfItsClientsDoes()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    // named builds one Contact per name, setting only the name.
    const auto named = [](const QStringList& names) {
        RecordList<Contact> contacts;
        for (const QString& name : names)
            contacts.push_back(Contact{.name = name});
        return contacts;
    };
    ClientPicker picker(QStringLiteral("Client"), QStringLiteral("None"));
    picker.showClients(named(before), std::nullopt);
    // The first list is shown and its size hint computed, so the second showClients has to replace
    // whatever the first one left behind.
    QVERIFY(picker.menu()->sizeHint().isValid());
    const RecordList<Contact> contacts = named(after);
    // The last contact is chosen, or none when the list is empty.
    const std::optional<QUuid> chosen = contacts.empty() ? std::nullopt : std::optional(contacts.back().id);
    picker.showClients(contacts, chosen);

    // fresh rebuilds by hand what showClients should offer: first the none choice with a null
    // QUuid, then each contact's name through withControlsShown, in list order.
    QList<ChoiceRow::Option> options{{QVariant::fromValue(QUuid()), QStringLiteral("None")}};
    for (const Contact& contact : contacts)
        options.append({QVariant::fromValue(contact.id), withControlsShown(contact.name)});
    ChoiceRow fresh(QStringLiteral("Client"), options);
    fresh.setSelection(QVariant::fromValue(chosen.value_or(QUuid())));

    QComboBox* menu = picker.menu();
    QComboBox* expected = fresh.menu();
    QCOMPARE(menu->count(), expected->count());
    for (int i = 0; i < expected->count(); ++i) {
        QCOMPARE(menu->itemText(i), expected->itemText(i));
        QCOMPARE(menu->itemData(i), expected->itemData(i));
    }
    QCOMPARE(menu->currentIndex(), expected->currentIndex());
    // Equal size hints mean the menu's width follows the second list alone, whatever the widest
    // label of the first list was.
    QCOMPARE(menu->sizeHint(), expected->sizeHint());
    QCOMPARE(menu->minimumSizeHint(), expected->minimumSizeHint());

    QSignalSpy picks(&picker, &ChoiceRow::picked);
    QSignalSpy expectedPicks(&fresh, &ChoiceRow::picked);
    // Typing a moves both menus to a matching item, and the index and any value picked must agree.
    QTest::keyClicks(menu, QStringLiteral("a"));
    QTest::keyClicks(expected, QStringLiteral("a"));
    QCOMPARE(menu->currentIndex(), expected->currentIndex());
    QCOMPARE(picks.size(), expectedPicks.size());
    if (!picks.empty())
        QCOMPARE(picks.first().first(), expectedPicks.first().first());
}

void tst_InspectorRows::rowValueIsSelectableNotEditable()
{
    ValueRow row(QStringLiteral("Created"), QStringLiteral("Mar 5, 2025"));
    QLabel* value = nullptr;
    // The value label is taken to be the label whose text is not the row's title.
    for (auto* label : row.findChildren<QLabel*>())
        if (label->text() != QStringLiteral("Created"))
            value = label;
    QVERIFY(value);
    QCOMPARE(value->text(), QStringLiteral("Mar 5, 2025"));
    QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(value->textInteractionFlags() & Qt::TextEditable));
    // An empty value is kept as empty, not replaced by a placeholder.
    row.setValue(QString());
    QCOMPARE(row.value(), QString());
}

void tst_InspectorRows::sectionSpacesRows8Apart()
{
    InspectorSection section(QStringLiteral("Details"));
    auto* first = section.addRow(new ValueRow(QStringLiteral("One"), QStringLiteral("1")));
    auto* second = section.addRow(new ValueRow(QStringLiteral("Two"), QStringLiteral("2")));
    // The section is sized to its hint's height so the layout places the rows as they would be
    // shown.
    section.resize(380, section.sizeHint().height());
    section.show();
    // There are 8 pixels between one row's bottom and the next row's top, and the first row is
    // indented 14 pixels from the left.
    QCOMPARE(second->y() - (first->y() + first->height()), 8);
    QCOMPARE(first->x(), 14);
    // The hairline at the bottom spans the whole width.
    QWidget* hairline = section.findChildren<QFrame*>().last();
    QCOMPARE(hairline->width(), section.width());
    // bottom() is inclusive, so the hairline's last pixel row being height - 1 means it sits on
    // the section's last row.
    QCOMPARE(hairline->geometry().bottom(), section.height() - 1);
}

// QTEST_MAIN creates the application object and then runs every slot of tst_InspectorRows.
QTEST_MAIN(tst_InspectorRows)
#include "tst_inspector_rows.moc"
