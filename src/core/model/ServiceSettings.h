#pragma once

#include "services/http/Http.h"
#include "services/localai/LocalAIConfig.h"
#include "services/mail/TlsLine.h"

namespace nomira {

// Timer lengths and mail connection limits.
struct Timings {
    int noticeMilliseconds = 3500;
    int accountSyncMilliseconds = 300 * 1000;
    int campaignPauseMilliseconds = 1500;
    // While a save failure stands, the save is tried again this often (and at every change).
    int saveRetryMilliseconds = 15 * 1000;
    MailConnectionSettings mail;
};

// The services the application talks to and how long it waits, handed to the state by whoever builds it:
// a default-built one holds the application's own values; tests point it at local peers and shorten the
// waits.
struct ServiceSettings {
    ServiceSettings();

    Timings timings;
    LocalAI::Config localAI;
    // The booking and calls service's built-in base address (a build setting) and transfer time-out.
    http::Endpoint account;
    // The public mail-client settings database and the time one lookup may take.
    http::Endpoint mailSettingsDatabase;
    // The people-search service.
    http::Endpoint peopleSearch;
};

} // namespace nomira
