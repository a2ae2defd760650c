// Run: build/bench/store/store_bench
// Each operation opens "kelvora.db", works and closes it again, as the client
// does; the file lives in a temporary documents folder.
#include "core/entity/Varlo.h"
#include "core/manager/DBHelper.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds a camera record whose id and name come from n and whose city is the one given; every
// other field is the same for all n.
Varlo camera(int n, const QString &city)
{
    Varlo v = Varlo::init();
    v.varloId = QString::number(n);
    v.cityId = city;
    v.typeCode = QStringLiteral("1");
    v.puName = QStringLiteral("福州 五一路口 %1").arg(n);
    v.latitude = QStringLiteral("26.0745");
    v.longitude = QStringLiteral("119.2965");
    v.highflag = QStringLiteral("1");
    v.imgUrl = QStringLiteral("http://127.0.0.1/img/%1.jpg").arg(n);
    return v;
}

struct Documents {
    QTemporaryDir dir;
    // Points the documents folder at a fresh temporary one, removed with this object, so each
    // benchmark works in its own folder.
    Documents() { qputenv("KELVORA_DOCUMENTS", dir.path().toLocal8Bit()); }
};

void BM_AddFavourite(benchmark::State &state)
{
    Documents documents;
    int n = 0;
    for (auto _ : state) {
        // Ids cycle through 0 to 49, so from the 51st iteration on every add repeats an id added
        // before.
        Varlo v = camera(n++ % 50, QStringLiteral("350100"));
        if (!DBHelper::addFavVarlo(v))
            state.SkipWithError("the favourite was not stored");
    }
}
BENCHMARK(BM_AddFavourite)->Unit(benchmark::kMillisecond);

void BM_ReadThousandFavourites(benchmark::State &state)
{
    Documents documents;
    // The 1,000 favourites are stored before timing, all in city 350100, which the read below asks
    // for.
    for (int n = 0; n < 1000; ++n) {
        Varlo v = camera(n, QStringLiteral("350100"));
        DBHelper::addFavVarlo(v);
    }
    for (auto _ : state) {
        const QList<Varlo> list = DBHelper::queryFaveVarlo(std::nullopt, QStringLiteral("350100"));
        if (list.size() != 1000)
            state.SkipWithError("not every favourite came back");
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ReadThousandFavourites)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
