/*
 * Fills the defaults from each service's own built-in endpoint or configuration; the timings keep
 * the values declared in the header.
 */
#include "model/ServiceSettings.h"

#include "services/Account.h"
#include "services/Apollo.h"
#include "services/mail/Autoconfig.h"

namespace nomira {

ServiceSettings::ServiceSettings()
    : localAI(LocalAI::Config::builtIn()), account(Account::builtInEndpoint()),
      mailSettingsDatabase(Autoconfig::publicDatabase()), peopleSearch(Apollo::serviceEndpoint())
{}

} // namespace nomira
