// Typing into module fields as a user does: QTest key clicks into the Clients name field, the Calendar
// event title, the Expense note, an Invoice line's description and the Mail reply box of the running main
// window, with profiles of 0.1, 1 and 10 MB. Each
// keystroke is timed until the event loop is idle again (the save, the views' refresh, layout and paint),
// and printed beside the save alone (encrypting and writing the same profile), the floor of a keystroke
// that changes the profile. Medians of 60 keystrokes. The profile key lives in the Secret Service, so run it
// inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_typing ["10 MB"]
#include "Measures.h"
#include "SyntheticProfile.h"

#include "main/RootWindow.h"
#include "model/AppState.h"
#include "modules/calendar/CalendarView.h"
#include "modules/calendar/EventInspector.h"
#include "modules/clients/ClientsView.h"
#include "modules/clients/ContactInspector.h"
#include "modules/expenses/ExpensesView.h"
#include "modules/invoices/InvoicesView.h"
#include "modules/mail/MailView.h"
#include "services/SecureStore.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "util/LocalZone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

using namespace nomira;

namespace {

constexpr int keystrokes = 60;

using bench::median;
using bench::settle;

// Milliseconds of each keystroke into `editor`, until the loop is idle again.
double typingMs(QWidget* editor)
{
    editor->setFocus();
    settle();
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, char('a' + i % 26));
        settle();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

double saveMs(const Profile& profile)
{
    std::vector<double> times;
    for (int i = 0; i < keystrokes / 4; ++i) {
        QElapsedTimer clock;
        clock.start();
        SecureStore::save(profile);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// The visible editor a user reaches by this name, as assistive technology finds it.
QWidget* editorNamed(QWidget* root, const QString& name)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->accessibleName() == name && widget->isVisible() && widget->focusPolicy() != Qt::NoFocus)
            return widget;
    }
    return nullptr;
}

void report(const char* size, const char* field, QWidget* editor, double save)
{
    if (!editor) {
        std::printf("%-7s %-16s (no field shown)\n", size, field);
        return;
    }
    const double typing = typingMs(editor);
    std::printf("%-7s %-16s keystroke %8.2f ms   save %8.2f ms   ratio %5.2f   frames %4.2f\n", size, field,
                typing, save, typing / save, typing / 16.0);
}

void measure(const char* size, qsizetype bytes)
{
    Profile profile = bench::syntheticProfile(bytes);
    profile.setupComplete = true;
    profile.enabledModules = {Module::mail, Module::calendar, Module::crm, Module::expenses,
                              Module::invoicing};
    profile.mail.email = QStringLiteral("mira@example.com");
    profile.mail.imapHost = QStringLiteral("imap.example.com");
    profile.mail.smtpHost = QStringLiteral("smtp.example.com");
    profile.mail.username = profile.mail.email;
    for (MailMessage& message : profile.messages)
        message.triage =
            LocalAI::Triage{4, QStringLiteral("client"), QStringLiteral("Asks for a quote."), true};
    SecureStore::save(profile);
    const double save = saveMs(profile);

    AppState state;
    RootWindow window(&state);
    window.resize(1440, 900);
    window.show();
    settle();

    state.setSelected(Module::crm);
    settle();
    auto* clients = window.findChild<ClientsView*>();
    clients->select(state.profile().contacts.at(state.profile().contacts.size() / 2).id);
    settle();
    report(
        size, "Clients name",
        clients->findChild<ContactInspector*>()->findChild<TextRow*>(QStringLiteral("nameField"))->editor(),
        save);

    state.setSelected(Module::calendar);
    settle();
    auto* calendar = window.findChild<CalendarView*>();
    calendar->select(state.profile().events.back().id);
    settle();
    report(
        size, "Calendar title",
        calendar->findChild<EventInspector*>()->findChild<TextRow*>(QStringLiteral("titleField"))->editor(),
        save);

    state.setSelected(Module::expenses);
    settle();
    auto* expenses = window.findChild<ExpensesView*>();
    expenses->select(state.profile().expenses.at(state.profile().expenses.size() / 2).id);
    settle();
    report(size, "Expense note", editorNamed(expenses, QStringLiteral("Note")), save);

    state.setSelected(Module::invoicing);
    settle();
    auto* invoices = window.findChild<InvoicesView*>();
    invoices->select(state.profile().invoices.at(state.profile().invoices.size() / 2).id);
    settle();
    report(size, "Invoice line", editorNamed(invoices, QStringLiteral("Description")), save);

    state.setSelected(Module::mail);
    settle();
    auto* mail = window.findChild<MailView*>();
    mail->select(state.profile().messages.back().uid);
    settle();
    auto* reply = mail->findChild<QPlainTextEdit*>(QStringLiteral("editor"));
    report(size, "Mail reply", reply && reply->isVisible() ? reply : nullptr, save);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LocalZone::readOnce(&app);
    Theme::apply(app);
    if (!SecureStore::keychainSet("bench", SecureStore::mailPasswordAccount)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    // One size may be named ("10 MB") to profile it alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto& [size, bytes] : {std::pair{"0.1 MB", qsizetype(100 * 1024)},
                                      std::pair{"1 MB", qsizetype(1024 * 1024)},
                                      std::pair{"10 MB", qsizetype(10 * 1024 * 1024)}}) {
        if (only.isEmpty() || only == QLatin1String(size))
            measure(size, bytes);
    }
    return 0;
}
