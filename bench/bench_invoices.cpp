// Rendering an invoice as PDF: one line, and 200 lines (which run over several pages). The send and the
// Save PDF button both render once per press, on the main thread.
#include "modules/invoices/InvoicePDF.h"
#include "theme/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace nomira;

namespace {

// Each line costs 1.5 × 120.25 = 180.375, so 200 lines come to 36,075 before the 8.5 % tax.
Invoice invoiceWith(int lines)
{
    Invoice invoice;
    invoice.number = QStringLiteral("INV-0042");
    invoice.clientName = QStringLiteral("Fernway Coffee Roasters");
    invoice.clientEmail = QStringLiteral("ana@fernway.example");
    invoice.taxRate = 8.5;
    invoice.notes = QStringLiteral("Payable by bank transfer within 30 days.");
    // Starts from no lines, so the invoice holds exactly `lines` of them.
    invoice.items.clear();
    for (int i = 0; i < lines; ++i)
        invoice.items.push_back(LineItem{.desc = QStringLiteral("Packaging design, round %1").arg(i + 1),
                                         .qty = 1.5,
                                         .unitPrice = 120.25});
    return invoice;
}

void renderInvoice(benchmark::State& state)
{
    Profile profile;
    profile.userName = QStringLiteral("Mira");
    profile.mail.email = QStringLiteral("mira@studio.example");
    // Built once per argument, outside the timed loop.
    const Invoice invoice = invoiceWith(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const auto pdf = InvoicePDF::render(invoice, profile);
        // Keeps the last render's size for the "bytes" counter; it is 0 when render gave back no
        // PDF.
        bytes = pdf ? pdf->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(renderInvoice)
    ->Arg(1)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless one is already set; this must come before QApplication.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A fixed locale keeps amounts and dates the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    // The theme is applied as in the app before any render.
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
