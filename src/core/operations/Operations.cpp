/*
 * Builds each module's operations over one shared state, and hands a single outbox to the modules
 * that send mail.
 */
#include "operations/Operations.h"

#include "operations/AcquisitionOperations.h"
#include "operations/BookingOperations.h"
#include "operations/LedgerOperations.h"
#include "operations/MailOperations.h"
#include "operations/Outbox.h"
#include "operations/RecordOperations.h"

namespace nomira {

// Members initialize in header declaration order; m_outbox comes first, so *m_outbox exists before
// mail, ledger and acquisition receive it.
Operations::Operations(AppState& state)
    : m_outbox(std::make_unique<Outbox>(state)), m_mail(std::make_unique<MailOperations>(state, *m_outbox)),
      m_ledger(std::make_unique<LedgerOperations>(state, *m_outbox)),
      m_booking(std::make_unique<BookingOperations>(state)),
      m_acquisition(std::make_unique<AcquisitionOperations>(state, *m_outbox)),
      m_records(std::make_unique<RecordOperations>(state))
{}

Operations::~Operations() = default;

} // namespace nomira
