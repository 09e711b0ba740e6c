/*
 * Turns a total row count and a photo budget into a row count for each table and a list of photo
 * sizes. Each table other than foto gets its share (from kShares, or kSmallestShare if unnamed)
 * divided by the sum of the shares of the tables passed in, times totalRows. The photo sizes come
 * from a random stream seeded by the seed and a fixed name hash, so the same seed gives the same
 * list.
 */
#include "generator/row_plan.h"

#include <algorithm>
#include <cmath>

#include "generator/random_source.h"

namespace tunox::bench {

namespace {

// Rows per million; tables not named get the smallest share.
const std::map<std::string, double> kShares = {
    {"bauteilbewegung", 300000},
    {"historie", 180000},
    {"bauteilkiste", 140000},
    {"projektpos", 140000},
    {"bestellen", 100000},
    {"bauteiladr", 30000},
    {"bauteilvariante", 30000},
    {"bauteil", 20000},
    {"kostenpos", 15000},
    {"projekteinzel", 10000},
    {"bestellproj", 10000},
    {"opl", 5000},
    {"projektbom", 5000},
    {"doku", 3000},
    {"projektdoku", 3000},
    {"kosten", 2000},
    {"adr", 2000},
    {"kiste", 2000},
    {"projektversion", 2000},
    {"projekt", 1000},
    {"wissen", 1000},
    {"translate", 1000},
    {"bauteilverwandt", 500},
    {"storeteile", 500},
    {"gehause", 300},
    {"tree_typ", 200},
    {"verpackung", 100},
    {"storeuser", 20},
    {"recht", 20},
    {"param", 20},
    {"mp3", 20},
};
constexpr double kSmallestShare = 20;

constexpr std::int64_t kMinPhoto = 100 * 1024;
constexpr std::int64_t kMaxPhoto = 2 * 1024 * 1024;

}  // namespace

RowPlan PlanRows(const std::vector<TableModel>& tables, std::int64_t totalRows, std::int64_t photoMegabytes,
                 std::uint64_t seed) {
    RowPlan plan;
    double sum = 0;
    auto share = [](const std::string& name) {
        const auto found = kShares.find(name);
        return found == kShares.end() ? kSmallestShare : found->second;
    };
    // The sum covers only the tables passed in, so the shares are relative: without mp3, its 20 is
    // spread over the others.
    for (const TableModel& table : tables)
        if (table.name != "foto") sum += share(table.name);
    for (const TableModel& table : tables) {
        if (table.name == "foto") continue;
        // Every table gets a row, so that every NOT NULL reference has a target.
        const auto rows =
            static_cast<std::int64_t>(std::llround(static_cast<double>(totalRows) * share(table.name) / sum));
        // With --rows 0, llround gives 0 for every table, and the floor still leaves one row in
        // each.
        plan.rows[table.name] = std::max<std::int64_t>(1, rows);
    }

    RandomSource random(seed ^ NameHash("foto.Bild"));
    // Photo sizes are drawn until the budget is reached. With --photo-mb 0 the loop never runs, so
    // foto plans no rows.
    const std::int64_t budget = photoMegabytes * 1024 * 1024;
    std::int64_t total = 0;
    while (total < budget) {
        // The last photo is capped to the bytes still left, but never below kMinPhoto. The total
        // can therefore pass the budget by less than kMinPhoto.
        const std::int64_t size = std::min(random.Between(kMinPhoto, kMaxPhoto), std::max(budget - total, kMinPhoto));
        plan.photoSizes.push_back(size);
        total += size;
    }
    return plan;
}

}  // namespace tunox::bench
