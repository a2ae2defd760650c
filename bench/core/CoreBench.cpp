// What the camera list costs: turning a 1,000-camera "varlos" reply into
// records against parsing the same bytes, and sorting 10,000 cameras by
// distance. Run: build/bench/core/core_bench
#include "core/entity/Varlo.h"
#include "core/manager/LastLocation.h"
#include "core/utils/ReplyValue.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Seed 7 makes the coordinates the same each run: latitude 26.0 to 26.2 and longitude 119.2 to
// 119.4, six decimals each. Timings and the sort's expected order therefore repeat. Flags vary
// with i modulo 2, 3 and 7.
QByteArray varlosReply(int count)
{
    QJsonArray list;
    QRandomGenerator rng(7);
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{
            {"varloId", 10000 + i},
            {"puidAndChannelno", QStringLiteral("2011152035010000%1-0").arg(i)},
            {"puName", QStringLiteral("福州五一广场%1号").arg(i)},
            {"isOnline", 1},
            {"playbackflag", 1},
            {"ptzlag", i % 2},
            {"vauptzadd", "127.0.0.1"},
            {"vauptzport", "9300"},
            {"vaurtspadd", "127.0.0.1"},
            {"vaurtspport", "8554"},
            {"oldName", QStringLiteral("五一广场%1").arg(i)},
            {"provincesId", "350000"},
            {"cityId", "350100"},
            {"provincesName", "福建省"},
            {"cityName", "福州市"},
            {"latitude", QString::number(26.0 + rng.generateDouble() * 0.2, 'f', 6)},
            {"longitude", QString::number(119.2 + rng.generateDouble() * 0.2, 'f', 6)},
            {"showflag", 1},
            {"highflag", i % 2},
            {"panoramaflag", i % 3 == 0 ? 1 : 0},
            {"accessFlag", 0},
            {"netType", 2},
            {"linkType", i % 7},
            {"showPlayErrorFlag", "1"},
            {"actionId", 501},
            {"varloType", QJsonObject{{"typeCode", 1}, {"typeName", "道路交通"}, {"imgUrl", "http://127.0.0.1/i.png"},
                                      {"thumUrl", "http://127.0.0.1/t.png"}, {"userId", "u1"}}},
        });
    }
    return QJsonDocument(QJsonObject{{"returnCode", "1"}, {"msg", "ok"}, {"varlos", list}}).toJson(QJsonDocument::Compact);
}

const QByteArray &reply()
{
    // Built once, on the first call, so creating 1,000 records stays out of every timed loop.
    static const QByteArray bytes = varlosReply(1000);
    return bytes;
}

// Parsing alone. Subtracting this from the next benchmark gives roughly the cost of building
// records.
void BM_ParseVarlosReply(benchmark::State &state)
{
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(reply());
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseVarlosReply)->Unit(benchmark::kMicrosecond);

void BM_ParseAndBuildRecords(benchmark::State &state)
{
    for (auto _ : state) {
        const QJsonArray items = QJsonDocument::fromJson(reply()).object().value("varlos").toArray();
        QList<Varlo> records;
        records.reserve(items.size());
        for (const QJsonValue &item : items)
            records.append(Varlo::dic2Object(item.toObject()));
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_ParseAndBuildRecords)->Unit(benchmark::kMicrosecond);

void BM_BuildRecordsOnly(benchmark::State &state)
{
    // Parsed once before the loop, so only dic2Object per item is timed.
    const QJsonArray items = QJsonDocument::fromJson(reply()).object().value("varlos").toArray();
    for (auto _ : state) {
        QList<Varlo> records;
        records.reserve(items.size());
        for (const QJsonValue &item : items)
            records.append(Varlo::dic2Object(item.toObject()));
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(BM_BuildRecordsOnly)->Unit(benchmark::kMicrosecond);

// The sort, and for comparison in one run the ways it went before: distances
// inside the comparator, and records moved field by field.
double benchDistance(const GeoPosition &from, const Varlo &v)
{
    // A record missing either coordinate counts as 9,999,999 metres away, so it sorts after every
    // real distance.
    if (!v.latitude || !v.longitude)
        return 9999999.0;
    return distanceInMeters(from, {leadingDouble(*v.latitude), leadingDouble(*v.longitude)});
}

// Both distances are recomputed in every comparison, about n log n distance calls where the keyed
// sort below needs n.
void sortInComparator(QList<Varlo> &list)
{
    const GeoPosition from = *LastLocation::queryLastLocation();
    std::stable_sort(list.begin(), list.end(),
                     [&](const Varlo &a, const Varlo &b) { return benchDistance(from, a) < benchDistance(from, b); });
}

void sortMovingFields(QList<Varlo> &list)
{
    const GeoPosition from = *LastLocation::queryLastLocation();
    // Each distance is computed once and paired with its index. The stable sort keeps equal keys,
    // such as records without coordinates, in input order.
    std::vector<std::pair<double, qsizetype>> keyed;
    for (qsizetype i = 0; i < list.size(); ++i)
        keyed.emplace_back(benchDistance(from, list.at(i)), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // source[i] is the index of the record that belongs at position i.
    std::vector<qsizetype> source(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        source[i] = keyed[i].second;
    // Applies the permutation in place, cycle by cycle, holding the record at start. For source
    // {2,0,1}: list[0] gets old 2 and at becomes 2, list[2] gets old 1 and at becomes 1, then
    // source[1] is 0, so list[1] gets the held old 0. Marking source[at] = at makes later starts
    // in the same cycle skip.
    for (qsizetype start = 0; start < qsizetype(source.size()); ++start) {
        if (source[start] == start)
            continue;
        Varlo held = std::move(list[start]);
        qsizetype at = start;
        while (source[at] != start) {
            const qsizetype next = source[at];
            list[at] = std::move(list[next]);
            source[at] = at;
            at = next;
        }
        list[at] = std::move(held);
        source[at] = at;
    }
}

// Every variant sorts the same 10,000 records and must match Varlo::sortByJW's order, or the run
// is marked as failed.
template <void (*Sort)(QList<Varlo> &)>
void BM_SortByJW10000With(benchmark::State &state)
{
    const QJsonArray items = QJsonDocument::fromJson(varlosReply(10000)).object().value("varlos").toArray();
    QList<Varlo> cameras;
    for (const QJsonValue &item : items)
        cameras.append(Varlo::dic2Object(item.toObject()));
    // A fixed position that every sort measures from, stored before any variant runs.
    LastLocation::addLastLocation({26.0745, 119.2965});
    // Copying the list in and dropping it again are not the sort's work.
    QList<Varlo> list;
    QList<Varlo> expected = cameras;
    Varlo::sortByJW(expected);
    for (auto _ : state) {
        state.PauseTiming();
        list = cameras;
        // Forces the deep copy outside the timed part, so the sort does not pay for copy-on-write
        // on its first write.
        list.detach();
        state.ResumeTiming();
        Sort(list);
        benchmark::DoNotOptimize(list);
    }
    // Only the last iteration's result is compared.
    if (list != expected)
        state.SkipWithError("a different order");
}
BENCHMARK(BM_SortByJW10000With<Varlo::sortByJW>)->Name("BM_SortByJW10000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByJW10000With<sortInComparator>)->Name("BM_SortByJW10000_DistanceInComparator")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByJW10000With<sortMovingFields>)->Name("BM_SortByJW10000_MovingFields")->Unit(benchmark::kMillisecond);

void BM_ReadLastLocation(benchmark::State &state)
{
    // Stored once; the loop times only reads.
    LastLocation::addLastLocation({26.0745, 119.2965});
    for (auto _ : state)
        benchmark::DoNotOptimize(LastLocation::queryLastLocation());
}
BENCHMARK(BM_ReadLastLocation)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The stored position lives in a settings file of its own.
    QTemporaryDir documents;
    // Set before any benchmark runs; the folder lives until main returns.
    qputenv("KELVORA_DOCUMENTS", documents.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
