#pragma once

#include <memory>

namespace nomira {

class AcquisitionOperations;
class AppState;
class BookingOperations;
class LedgerOperations;
class MailOperations;
class Outbox;
class RecordOperations;

// The operations of every module, each in a class of its own, made for one state. The builder of screens
// hands each screen those it works with; include the header of each one used.
class Operations {
public:
    explicit Operations(AppState& state);
    ~Operations();
    Operations(const Operations&) = delete;
    Operations& operator=(const Operations&) = delete;

    Outbox& outbox() const { return *m_outbox; }
    MailOperations& mail() const { return *m_mail; }
    LedgerOperations& ledger() const { return *m_ledger; }
    BookingOperations& booking() const { return *m_booking; }
    AcquisitionOperations& acquisition() const { return *m_acquisition; }
    RecordOperations& records() const { return *m_records; }

private:
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<MailOperations> m_mail;
    std::unique_ptr<LedgerOperations> m_ledger;
    std::unique_ptr<BookingOperations> m_booking;
    std::unique_ptr<AcquisitionOperations> m_acquisition;
    std::unique_ptr<RecordOperations> m_records;
};

} // namespace nomira
