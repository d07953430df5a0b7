// The Acquisition and Campaigns modules in the main window, every tab on, over a sample photo studio.
#include "Screens.h"

#include "TestClock.h"
#include "main/MainView.h"
#include "model/AppState.h"
#include "modules/acquisition/AcquisitionView.h"
#include "modules/campaigns/CampaignsView.h"
#include "services/SecureStore.h"

namespace nomira {

namespace {

// Builds one sample prospect from UTF-8 literals. The status text goes through
// Stored<ProspectStatus>::fromRawValue, so the calls below pass the model's raw spellings ("new",
// "drafted", "sent", "skipped"). The draft is empty unless one is given.
Prospect prospect(const char* name, const char* title, const char* company, const char* email,
                  const char* location, const char* status, const char* draft = "")
{
    // The profile link is filled only when the email is non-empty, tested through its first
    // character. A prospect given "" as its email, like the second one below, shows neither an
    // address nor a link.
    return Prospect{.name = QString::fromUtf8(name),
                    .title = QString::fromUtf8(title),
                    .company = QString::fromUtf8(company),
                    .email = QString::fromUtf8(email),
                    .linkedin =
                        *email ? QStringLiteral("https://www.linkedin.com/in/sample-person") : QString(),
                    .location = QString::fromUtf8(location),
                    .draft = QString::fromUtf8(draft),
                    .status = Stored<ProspectStatus>::fromRawValue(QString::fromUtf8(status))};
}

// Builds a client with only a name, an email and a stage; the stage is read from its raw text in
// the same way as the prospect status.
Contact contact(const char* name, const char* email, const char* stage)
{
    return Contact{.name = QString::fromUtf8(name),
                   .email = QString::fromUtf8(email),
                   .stage = Stored<ContactStage>::fromRawValue(QString::fromUtf8(stage))};
}

// Profile that both growth screens open. Setup is marked done and every selectable module is
// enabled, so the main window shows the growth modules with all their tabs. The rest is sample
// data for the acquisition filters, the prospect list and the campaign editor.
Profile growthProfile()
{
    Profile p;
    p.setupComplete = true;
    p.userName = QStringLiteral("Mira");
    p.business = QStringLiteral("Architectural and interiors photographer in Lisbon");
    p.enabledModules = {Modules::selectable().begin(), Modules::selectable().end()};
    p.mail.email = QStringLiteral("mira@lumen-studio.example");
    p.mail.smtpHost = QStringLiteral("smtp.lumen-studio.example");
    p.acquisition.goal =
        QStringLiteral("Owners of boutique hotels in Portugal and Spain, to offer my interiors "
                       "photography for their new season websites and booking pages");
    p.acquisition.titles = {QStringLiteral("Owner"), QStringLiteral("General Manager"),
                            QStringLiteral("Director of Marketing and Guest Experience")};
    p.acquisition.locations = {QStringLiteral("Lisbon, Portugal"), QStringLiteral("Porto, Portugal"),
                               QStringLiteral("Seville, Spain")};
    p.acquisition.keywords =
        QStringLiteral("boutique hotel, guesthouse, design hotel, rural tourism, wine estate");
    // The six prospects cover every status used here. The first is drafted with a full outreach
    // message, because the acquisition screen selects the front prospect and so shows that draft.
    p.prospects = {
        prospect(
            "Maria Alexandra Carvalho de Vasconcelos", "Owner and Managing Director",
            "Casa do Rio Boutique Hotel & Wine Estate", "maria@casadorio-winehotel.example",
            "Porto, Portugal", "drafted",
            "Subject: Photographs for Casa do Rio's new season\n\nHi Maria,\n\nI photograph boutique hotels "
            "for their websites and booking pages. Casa do Rio's terraces over the Douro would make a "
            "beautiful set for your new season.\n\nWould a short call next week suit you?\n\nBest,\nMira"),
        prospect("João Pereira", "General Manager", "Lisboa Loft Suites", "", "Lisbon, Portugal", "new"),
        prospect("Lucía Fernández", "Director of Marketing", "Hotel Alma Sevilla",
                 "lucia@almasevilla.example", "Seville, Spain", "sent"),
        prospect("Pedro Santos", "Owner", "Quinta das Oliveiras", "pedro@quinta-oliveiras.example",
                 "Évora, Portugal", "new"),
        prospect("Inês Rocha", "Founder", "Rocha Guesthouses", "ines@rocha.example", "Sintra, Portugal",
                 "skipped"),
        prospect("Carmen Ortega", "General Manager", "Casa Palacio Ortega", "carmen@ortega.example",
                 "Seville, Spain", "drafted", "Subject: Hello\n\nHi Carmen,"),
    };
    // Stages mix active, lead and past, so the campaign audiences active and lead each match a
    // different set of clients.
    p.contacts = {contact("Ana Ruiz", "ana@fernway.example", "active"),
                  contact("Jonas Berg", "jonas@nordlys.example", "lead"),
                  contact("Priya Shah", "priya@lumen.example", "active"),
                  contact("Tom Okafor", "tom@okafor.example", "past"),
                  contact("Léa Martin", "lea@sel.example", "lead")};
    // First in the campaign list, so the campaigns screen opens on it. It has a long name and
    // subject, a multi-line body with the {name} placeholder, and targets active clients.
    Campaign spring{
        .name = QStringLiteral("Spring portfolio refresh for returning hotel and restaurant clients"),
        .subject = QStringLiteral("New season, new photographs: spring dates for {name}'s spaces"),
        .body = QStringLiteral("Hi {name},\n\nSpring light is back in Lisbon and I am opening my calendar "
                               "for interiors shoots in April and May.\n\nReturning clients get first pick "
                               "of dates and the same rates as last year. Reply with a week that suits "
                               "you and I will hold it.\n\nBest,\nMira"),
        .audience = CampaignAudience::active};
    // Marked sent with a count and a send time, so the list shows a finished campaign beside the
    // one being edited.
    Campaign winter{.name = QStringLiteral("Winter newsletter"),
                    .subject = QStringLiteral("A year of spaces"),
                    .body = QStringLiteral("Hi {name}, ..."),
                    .status = CampaignStatus::sent,
                    .sentCount = 14,
                    .sentAt = Date::fromDateTime(QDateTime(QDate(2026, 1, 20), QTime(9, 30)))};
    Campaign leads{.name = QStringLiteral("Leads follow-up"),
                   .subject = QStringLiteral("Following up"),
                   .audience = CampaignAudience::lead,
                   .sentCount = 2,
                   .sentAt = Date::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(16, 0)))};
    // The order matters: campaigns.front() is what the campaigns screen selects.
    p.campaigns = {spring, leads, winter};
    return p;
}

// Shared setup for both growth screens. It pins the clock so dates render the same on each run,
// stores a sample key, loads the growth profile, builds the main window at the given size and
// selects the module. Then it looks up the first child of type View; pick selects a record there,
// and if there is no such child the window is returned as built.
template <class View>
QWidget* growthScreen(AppState& state, Module module, QSize size, const std::function<void(View*)>& pick)
{
    TestClock::pin(QDateTime(QDate(2026, 3, 12), QTime(10, 0), Qt::LocalTime));
    SecureStore::writeSecret(QByteArrayLiteral("sample-key"), SecureStore::apolloKeyAccount);
    state.setProfile(growthProfile());
    auto* window = new MainView(&state);
    window->resize(size);
    state.setSelected(module);
    // findChild returns null when no child of that type exists, so pick only runs on a view that
    // is really in the window.
    if (auto* view = window->findChild<View*>())
        pick(view);
    return window;
}

Screen acquisition(const char* name, QSize size)
{
    return {QString::fromLatin1(name),
            QStringLiteral("acquisition: filters, prospects and an outreach draft"), size,
            [size](AppState& state) {
                // The inner lambda captures state by reference. This holds because growthScreen
                // calls pick before it returns, while the outer lambda's state parameter is still
                // alive.
                return growthScreen<AcquisitionView>(
                    state, Module::acquisition, size,
                    [&](AcquisitionView* view) { view->select(state.profile().prospects.front().id); });
            }};
}

Screen campaigns(const char* name, QSize size)
{
    return {QString::fromLatin1(name), QStringLiteral("campaigns: list, editor and audience"), size,
            [size](AppState& state) {
                // Campaigns are reached through Module::massmail. The selected record is
                // campaigns.front(), the first campaign in growthProfile.
                return growthScreen<CampaignsView>(state, Module::massmail, size, [&](CampaignsView* view) {
                    view->select(state.profile().campaigns.front().id);
                });
            }};
}

// Registers four screens, each module at 1440x900 and again at 1100x700 under a name with a -small
// suffix.
const ScreenRegistration registration{
    acquisition("acquisition", QSize(1440, 900)),
    acquisition("acquisition-small", QSize(1100, 700)),
    campaigns("campaigns", QSize(1440, 900)),
    campaigns("campaigns-small", QSize(1100, 700)),
};

} // namespace

} // namespace nomira
