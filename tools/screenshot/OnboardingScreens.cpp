// The onboarding pages and the guided setup sheets.
#include "Screens.h"

#include "setup/GuidedSetupSheet.h"
#include "model/AppState.h"
#include "onboarding/OnboardingView.h"

#include <QLineEdit>

namespace nomira {

namespace {

// The size for every onboarding page; the guided sheets use 720x560 instead.
const QSize onboardingSize(1280, 860);

void sampleUser(AppState& state)
{
    // Unlike the other sample profiles, setupComplete is left as it was. Only the name, business
    // text, currency, modules and mail address are filled in.
    state.updateProfile([](Profile& profile) {
        profile.userName = QStringLiteral("Ana");
        profile.business =
            QStringLiteral("I'm a wedding photographer in Lisbon. My clients are couples and small "
                           "hotels. Quote requests and payments come first.");
        profile.currency = QStringLiteral("EUR");
        profile.enabledModules = {Module::mail, Module::calendar, Module::crm, Module::invoicing,
                                  Module::scheduler};
        profile.mail.email = QStringLiteral("ana@lima-photo.pt");
    });
}

// The flow at the page with this index, walked to as a user would.
QWidget* onboardingAt(AppState& state, int step)
{
    sampleUser(state);
    auto* view = new OnboardingView(&state);
    view->resize(onboardingSize);
    // The view is shown before the walk, because clickButton only clicks visible, enabled buttons.
    view->show();
    // Clicks continue until step() reaches the target or no such button can be clicked, so a page
    // without one ends the walk early. Step 0 clicks nothing.
    while (view->step() < step && clickButton(view, QStringLiteral("continue"))) {
    }
    return view;
}

Screen onboardingPage(const char* name, int step, const char* summary)
{
    return {QString::fromLatin1(name), QString::fromLatin1(summary), onboardingSize,
            [step](AppState& state) { return onboardingAt(state, step); }};
}

// Step numbers 0 to 6 pair each page name with the index it is walked to.
const ScreenRegistration registration{
    onboardingPage("onboarding-welcome", 0, "first-run flow: welcome page"),
    onboardingPage("onboarding-you", 1, "first-run flow: name, business and currency"),
    onboardingPage("onboarding-modules", 2, "first-run flow: module choice"),
    onboardingPage("onboarding-permissions", 3, "first-run flow: permissions of the chosen modules"),
    onboardingPage("onboarding-ai", 4, "first-run flow: local model status"),
    onboardingPage("onboarding-mail", 5, "first-run flow: mailbox setup"),
    onboardingPage("onboarding-ready", 6, "first-run flow: closing page"),
    {QStringLiteral("guided-mail"), QStringLiteral("guided mailbox setup sheet, second step"),
     QSize(720, 560),
     [](AppState& state) -> QWidget* {
         sampleUser(state);
         auto* sheet = new GuidedSetupSheet(SetupKind::mail, &state, nullptr);
         // The sheet is shown first so its next button is visible to clickButton; one click moves
         // it to the second step.
         sheet->show();
         clickButton(sheet, QStringLiteral("next"));
         return sheet;
     }},
    {QStringLiteral("guided-apollo"), QStringLiteral("guided Apollo key setup sheet"), QSize(720, 560),
     [](AppState& state) -> QWidget* { return new GuidedSetupSheet(SetupKind::apollo, &state, nullptr); }},
};

} // namespace

} // namespace nomira
