// Save and load of whole profiles at three sizes, with the JSON encoding and the sealing also timed
// alone, so a save can be read as a ratio of its floor. Every keystroke in the app saves the profile.
#include "SyntheticProfile.h"

#include "model/Profile.h"
#include "services/Crypto.h"
#include "services/SecureStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <malloc.h>

using namespace nomira;

namespace {

const Profile& profileOfSize(qsizetype bytes)
{
    static std::map<qsizetype, Profile> cache;
    auto it = cache.find(bytes);
    if (it == cache.end())
        it = cache.emplace(bytes, bench::syntheticProfile(bytes)).first;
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

// What a save made from a snapshot costs the window's thread: taking the snapshot and, later, letting it go.
void BM_CopyProfile(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    for (auto _ : state) {
        Profile copy = profile;
        benchmark::DoNotOptimize(copy);
    }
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

// Also the heap the profile read holds (records, their lists and texts), as `held_MB`.
void BM_DecodeJson(benchmark::State& state)
{
    const Profile& profile = profileOfSize(state.range(0));
    const QByteArray json = *profile.toJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(Profile::fromJson(json));
    setLabel(state, profile);
    const size_t before = mallinfo2().uordblks;
    const std::optional<Profile> read = Profile::fromJson(json);
    state.counters["held_MB"] = double(mallinfo2().uordblks - before) / 1e6;
}

constexpr int64_t kb = 1024;

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100 * kb)
        ->Arg(1024 * kb)
        ->Arg(10 * 1024 * kb)
        ->Arg(66 * 1024 * kb)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(BM_EncodeJson)->Apply(sizes);
BENCHMARK(BM_CopyProfile)->Apply(sizes);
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
