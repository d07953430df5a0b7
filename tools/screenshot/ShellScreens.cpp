// The main window with its home dashboard, and the settings sheet's panes.
#include "Screens.h"

#include "main/LockedView.h"
#include "main/MainView.h"
#include "main/RootWindow.h"
#include "main/SettingsView.h"
#include "model/AppState.h"
#include "util/Clock.h"

namespace nomira {

namespace {

// The size for the main window and locked screens; the all-tabs screens and settings panes set
// their own.
const QSize windowSize(1440, 900);

void sampleBusiness(AppState& state)
{
    // The time comes from Clock::now and is not pinned here, so today's events fall on whatever
    // date the tool runs.
    const QDateTime now = Clock::now();
    const auto today = [&](int hour, int minute) {
        // today(10, 30), for example, is 10:30 local time on now's local date.
        return Date::fromDateTime(QDateTime(now.toLocalTime().date(), QTime(hour, minute), Qt::LocalTime));
    };
    state.updateProfile([&](Profile& p) {
        p.setupComplete = true;
        p.userName = QStringLiteral("Ana");
        p.business = QStringLiteral("Wedding photographer in Lisbon.");
        p.currency = QStringLiteral("EUR");
        p.enabledModules = {Module::mail, Module::calendar, Module::crm, Module::invoicing,
                            Module::scheduler};
        p.mail.email = QStringLiteral("ana@lima-photo.pt");
        // 600 seconds, that is ten minutes, before the current moment.
        p.lastMailSync = Date::now().addingSeconds(-600);
        // The messages carry only uid, sender, subject and triage, listed from uid 3 at importance
        // 5 down to the uid 1 newsletter.
        p.messages = {
            MailMessage{.uid = 3,
                        .from = QStringLiteral("Rita Sousa <rita@example.com>"),
                        .subject = QStringLiteral("Quote for our June wedding"),
                        .triage =
                            LocalAI::Triage{
                                5, QStringLiteral("client"),
                                QStringLiteral("Asks for a quote for a full-day wedding on 14 June."), true}},
            MailMessage{.uid = 2,
                        .from = QStringLiteral("Hotel Avenida <events@example.com>"),
                        .subject = QStringLiteral("Partnership for 2027"),
                        .triage =
                            LocalAI::Triage{4, QStringLiteral("client"),
                                            QStringLiteral("Proposes listing you as preferred photographer."),
                                            true}},
            MailMessage{.uid = 1,
                        .from = QStringLiteral("News <news@example.com>"),
                        .subject = QStringLiteral("Weekly digest"),
                        .triage = LocalAI::Triage{2, QStringLiteral("newsletter"),
                                                  QStringLiteral("A newsletter."), false}}};
        p.events = {CalEvent{.title = QStringLiteral("Call with Rita"), .start = today(10, 30)},
                    CalEvent{.title = QStringLiteral("Venue visit, Sintra"), .start = today(15, 0)}};
        // The due date is 5 × 86400 seconds before now, so this sent invoice is past due. It has
        // one 1800 line taxed at 23 percent.
        p.invoices = {Invoice{.number = QStringLiteral("INV-0012"),
                              .clientName = QStringLiteral("Marta & João"),
                              .items = {LineItem{.qty = 1, .unitPrice = 1800}},
                              .due = Date::now().addingSeconds(-5 * 86400),
                              .status = InvoiceStatus::sent,
                              .taxRate = 23}};
        // One expense, with no date set.
        p.expenses = {Expense{
            .vendor = QStringLiteral("Lens rental"), .amount = 120, .category = QStringLiteral("Equipment")}};
    });
}

QWidget* mainWindow(AppState& state)
{
    sampleBusiness(state);
    auto* view = new MainView(&state);
    view->resize(windowSize);
    return view;
}

// A change the store cannot encode, so every save fails while it stays in the profile.
void breakSaving(AppState& state)
{
    state.updateProfile([](Profile& p) { p.expenses.push_back(Expense{.amount = qQNaN()}); });
}

QWidget* lockedScreen(AppState& state)
{
    auto* view = new LockedView(&state);
    // Qt fills the background from the palette, so the grab is not transparent.
    view->setAutoFillBackground(true);
    return view;
}

// The notice stays up until the screen is grabbed.
ServiceSettings steadyNotices()
{
    ServiceSettings settings;
    // 60 × 1000 milliseconds, one minute.
    settings.timings.noticeMilliseconds = 60 * 1000;
    return settings;
}

QWidget* onboardingSaveFailing(AppState& state)
{
    // The window is built before saving breaks, so the failing change lands on a window that
    // already exists. No sample business is loaded, so setupComplete stays as it was.
    auto* window = new RootWindow(&state);
    breakSaving(state);
    return window;
}

QWidget* mainSaveFailing(AppState& state)
{
    sampleBusiness(state);
    // The same order as the onboarding case, but over the sample business.
    auto* window = new RootWindow(&state);
    breakSaving(state);
    return window;
}

// Every module on, a long subject and client name: the tabs share the bar and Home keeps to the window.
Screen homeAllTabs(const char* name, QSize size)
{
    return {QString::fromLatin1(name),
            QStringLiteral("main window: home with all 13 tabs and long texts at %1x%2")
                .arg(size.width())
                .arg(size.height()),
            size, [size](AppState& state) {
                sampleBusiness(state);
                state.updateProfile([](Profile& p) {
                    // Turns on all selectable modules, replacing the five from sampleBusiness.
                    p.enabledModules =
                        std::vector<Module>(Modules::selectable().begin(), Modules::selectable().end());
                    // Lengthens the subject of the uid 3 message and the client name on INV-0012,
                    // the first entries in their lists.
                    p.messages.front().subject = QStringLiteral(
                        "Quote for our June wedding in Sintra with the ceremony at the palace, the "
                        "dinner at the hotel and a second shooter for the whole of the evening");
                    p.invoices.front().clientName =
                        QStringLiteral("Marta Albuquerque Vasconcelos & João Pedro Magalhães Figueiredo");
                });
                auto* view = new MainView(&state);
                view->resize(size);
                return view;
            }};
}

Screen settingsPane(const char* name, const char* section, const char* summary)
{
    return {QString::fromLatin1(name), QString::fromLatin1(summary), QSize(860, 620),
            [section](AppState& state) {
                sampleBusiness(state);
                auto* sheet = new SettingsView(&state);
                // Non-modal, so the sheet does not block input to other windows.
                sheet->setWindowModality(Qt::NonModal);
                // The section key chosen by the registration below decides which pane opens.
                sheet->showSection(QString::fromLatin1(section));
                return sheet;
            }};
}

// Only the two save-failing screens pass steadyNotices; the rest use default settings.
const ScreenRegistration registration{
    {QStringLiteral("main-home"), QStringLiteral("main window: home dashboard with a sample business"),
     windowSize, mainWindow},
    {QStringLiteral("locked"),
     QStringLiteral("locked keyring at start: the screen shown instead of onboarding"), windowSize,
     lockedScreen},
    {QStringLiteral("onboarding-save-failing"),
     QStringLiteral("onboarding while saves fail: the notice and the \"Not saved\" line over it"), windowSize,
     onboardingSaveFailing, steadyNotices()},
    {QStringLiteral("main-save-failing"), QStringLiteral("main window while saves fail: the status bar line"),
     windowSize, mainSaveFailing, steadyNotices()},
    homeAllTabs("home-all-tabs-1100x700", QSize(1100, 700)),
    homeAllTabs("home-all-tabs-1440x900", QSize(1440, 900)),
    settingsPane("settings-you", "you", "settings sheet: you"),
    settingsPane("settings-modules", "modules", "settings sheet: modules"),
    settingsPane("settings-permissions", "permissions", "settings sheet: permissions"),
    settingsPane("settings-mail", "mail", "settings sheet: mail account"),
    settingsPane("settings-ai", "ai", "settings sheet: local AI"),
    settingsPane("settings-data", "data", "settings sheet: your data"),
};

} // namespace

} // namespace nomira
