// Typing into module fields as a user does: QTest key clicks into the Clients name field, the Calendar
// event title, the Expense note, an Invoice line's description, the Mail reply box and the text of a Writing
// document (a tenth of the profile, with CR LF line ends and no-break spaces the editor keeps exactly) of the
// running main window, with profiles of 0.1, 1, 11 and 66 MB. Each
// keystroke is timed until the event loop is idle again (the window's part: the views' refresh, layout and
// paint; the saver writes off the window's thread), and paired with the save alone (encoding, encrypting and
// writing the same profile), the floor of a keystroke that changes the profile. Medians of 60 pairs. The
// profile key lives in the Secret Service, so run it inside tests/peers/isolated.sh:
//   tests/peers/isolated.sh build/bench/bench_typing ["11 MB"]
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
#include "modules/writing/WritingView.h"
#include "services/SecureStore.h"
#include "theme/InspectorRows.h"
#include "theme/Theme.h"
#include "util/Heap.h"
#include "util/LocalZone.h"

#include <QApplication>
#include <QCoroTask>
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

int keystrokeCount = 60;

using bench::Figure;
using bench::figure;
using bench::median;
using bench::settle;

struct Typing {
    Figure keystroke;
    Figure save;
    Figure ratio;
};

double msSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Each keystroke into `editor` timed until the loop is idle again (the window's part: the saver writes off
// the window's thread), paired with a save of the profile as it then is, once the saver's write has ended:
// on a busy machine the disk's pace moves both alike. Medians of each and of the pairs' ratios.
Typing typingMs(QWidget* editor, AppState& state)
{
    editor->setFocus();
    settle();
    std::vector<double> keystrokes;
    std::vector<double> saves;
    std::vector<double> ratios;
    for (int i = 0; i < keystrokeCount; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(editor, char('a' + i % 26));
        settle();
        keystrokes.push_back(msSince(clock));
        QCoro::waitFor(state.saver().whenWritten());
        clock.restart();
        SecureStore::save(state.profile());
        saves.push_back(msSince(clock));
        ratios.push_back(keystrokes.back() / saves.back());
    }
    return {figure(keystrokes), figure(saves), figure(ratios)};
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

void report(const char* size, const char* field, QWidget* editor, AppState& state)
{
    if (!editor) {
        std::printf("%-7s %-16s (no field shown)\n", size, field);
        return;
    }
    const Typing typing = typingMs(editor, state);
    std::printf("%-7s %-16s keystroke %7.2f ms (%6.2f-%6.2f)   save %7.2f ms (%6.2f-%6.2f)   ratio %5.2f "
                "(%4.2f-%4.2f)   frames %4.2f\n",
                size, field, typing.keystroke.median, typing.keystroke.low, typing.keystroke.high,
                typing.save.median, typing.save.low, typing.save.high, typing.ratio.median, typing.ratio.low,
                typing.ratio.high, typing.keystroke.median / 16.0);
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
    profile.enabledModules.push_back(Module::copywriting);
    const QString paragraph = QStringLiteral("Fresh beans, roasted\u00A0daily, for people who care.\r\n");
    const CopyDoc written{.title = QStringLiteral("Long copy"),
                          .content = paragraph.repeated(bytes / 10 / paragraph.size())};
    profile.docs.insert(profile.docs.begin(), written);
    SecureStore::save(profile);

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
        state);

    state.setSelected(Module::calendar);
    settle();
    auto* calendar = window.findChild<CalendarView*>();
    calendar->select(state.profile().events.back().id);
    settle();
    report(
        size, "Calendar title",
        calendar->findChild<EventInspector*>()->findChild<TextRow*>(QStringLiteral("titleField"))->editor(),
        state);

    state.setSelected(Module::expenses);
    settle();
    auto* expenses = window.findChild<ExpensesView*>();
    expenses->select(state.profile().expenses.at(state.profile().expenses.size() / 2).id);
    settle();
    report(size, "Expense note", editorNamed(expenses, QStringLiteral("Note")), state);

    state.setSelected(Module::invoicing);
    settle();
    auto* invoices = window.findChild<InvoicesView*>();
    invoices->select(state.profile().invoices.at(state.profile().invoices.size() / 2).id);
    settle();
    report(size, "Invoice line", editorNamed(invoices, QStringLiteral("Description")), state);

    state.setSelected(Module::mail);
    settle();
    auto* mail = window.findChild<MailView*>();
    mail->select(state.profile().messages.back().uid);
    settle();
    auto* reply = mail->findChild<QPlainTextEdit*>(QStringLiteral("editor"));
    report(size, "Mail reply", reply && reply->isVisible() ? reply : nullptr, state);

    state.setSelected(Module::copywriting);
    settle();
    auto* writing = window.findChild<WritingView*>();
    writing->select(written.id);
    settle();
    report(size, "Writing text", editorNamed(writing, QStringLiteral("Text")), state);
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce();
    useOneHeap();
    QApplication app(argc, argv);
    LocalZone::followChanges(&app);
    Theme::apply(app);
    if (!SecureStore::writeSecret("bench", SecureStore::mailPasswordAccount)) {
        std::fputs("no keyring: run inside tests/peers/isolated.sh\n", stderr);
        return 1;
    }
    // One size may be named ("11 MB") to profile it alone.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (argc > 2)
        keystrokeCount = QString::fromLocal8Bit(argv[2]).toInt();
    for (const auto& [size, bytes] :
         {std::pair{"0.1 MB", qsizetype(100 * 1024)}, std::pair{"1 MB", qsizetype(1024 * 1024)},
          std::pair{"11 MB", qsizetype(11 * 1024 * 1024)}, std::pair{"66 MB", qsizetype(66 * 1024 * 1024)}}) {
        if (only.isEmpty() || only == QLatin1String(size))
            measure(size, bytes);
    }
    return 0;
}
