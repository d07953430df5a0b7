// Save and load of whole profiles at three sizes, with the JSON encoding and the sealing also timed
// alone, so a save can be read as a ratio of its floor. Every keystroke in the app saves the profile.
#include "model/Profile.h"
#include "services/Crypto.h"
#include "services/SecureStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace nomira;

namespace {

// A profile whose JSON is about `targetBytes` long, spread over the lists a busy user fills.
Profile syntheticProfile(qsizetype targetBytes)
{
    Profile profile;
    profile.userName = QStringLiteral("Mira Okafor");
    profile.business = QStringLiteral("Brand strategy for small food makers");
    const QString body =
        QStringLiteral("Hello Mira, could you send me a quote for the spring workshop? ").repeated(20);
    for (int i = 0; profile.toJson()->size() < targetBytes; ++i) {
        for (int j = 0; j < 20; ++j) {
            const int n = i * 20 + j;
            profile.contacts.push_back(Contact{.name = QStringLiteral("Client %1").arg(n),
                                               .company = QStringLiteral("Company %1").arg(n),
                                               .email = QStringLiteral("client%1@example.com").arg(n)});
            profile.events.push_back(CalEvent{.title = QStringLiteral("Meeting %1").arg(n)});
            profile.expenses.push_back(
                Expense{.vendor = QStringLiteral("Vendor %1").arg(n), .amount = 12.5 + n});
            profile.invoices.push_back(
                Invoice{.number = QStringLiteral("INV-%1").arg(n, 4, 10, QLatin1Char('0')),
                        .clientName = QStringLiteral("Client %1").arg(n)});
            profile.ledger.push_back(
                LedgerEntry{.description = QStringLiteral("Entry %1").arg(n), .amount = -3.25});
            if (n < 40)
                profile.messages.push_back(MailMessage{.uid = n,
                                                       .from = QStringLiteral("a@example.com"),
                                                       .subject = QStringLiteral("Quote"),
                                                       .body = body});
        }
    }
    return profile;
}

const Profile& profileOfSize(qsizetype bytes)
{
    static std::map<qsizetype, Profile> cache;
    auto it = cache.find(bytes);
    if (it == cache.end())
        it = cache.emplace(bytes, syntheticProfile(bytes)).first;
    return it->second;
}

void setLabel(benchmark::State& state, const Profile& profile)
{
    const qsizetype size = profile.toJson()->size();
    state.SetLabel(QStringLiteral("%1 KB of JSON").arg(size / 1024).toStdString());
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_EncodeJson(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.toJson());
    setLabel(state, profile);
}

void BM_Seal(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    const QByteArray json = *profile.toJson();
    const QByteArray key = *Crypto::randomBytes(Crypto::keyLength);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypto::seal(key, json));
    setLabel(state, profile);
}

void BM_Save(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    if (!SecureStore::save(profile)) {
        state.SkipWithError("no keyring: run inside tests/peers/isolated.sh");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SecureStore::save(profile));
    setLabel(state, profile);
}

void BM_Load(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    if (!SecureStore::save(profile)) {
        state.SkipWithError("no keyring: run inside tests/peers/isolated.sh");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SecureStore::load());
    setLabel(state, profile);
}

void BM_DecodeJson(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    const QByteArray json = *profile.toJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(Profile::fromJson(json));
    setLabel(state, profile);
}

constexpr int64_t kb = 1024;

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100 * kb)
        ->Arg(1024 * kb)
        ->Arg(10 * 1024 * kb)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_EncodeJson)->Apply(sizes);
BENCHMARK(BM_Seal)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_DecodeJson)->Apply(sizes);
BENCHMARK(BM_Load)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
