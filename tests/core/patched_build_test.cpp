#include "tests/core/patched_build.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace {

using namespace patched_build;

constexpr std::uint64_t kSeeds = 200;

// A seed of each cause of a car put where its values are not that the finder gets wrong today,
// in the order of Cause; DISABLED_ShowsEachKnownCauseAtItsSmallest shows each at its smallest
// (run it with --gtest_also_run_disabled_tests). Once the finder is mended for a cause, its seed
// passes the strict check, and the cause goes.
constexpr std::uint64_t kKnownFailures[] = {
    42,   // PlausibilityAlone
    2247, // StaleSection
    98,   // RimsWithoutEvidence
    2572, // LostAndGainedBetween
    308,  // OldValuesInNewCar
    63,   // GoneOnSharedValues
    48,   // StaleRecordChosen
    125,  // ByteCodeMoved
    50,   // FloatKeptInPlace
};

Scenario ScenarioOf(std::uint64_t seed) {
    SeededChoices choices(seed);
    return Generate(choices);
}

// Each drawn build and patch, searched with the known values of the cars a player viewed: every
// car found is at its own addresses, but for the causes known. The plain scenarios among them (no
// patch but a whole shift, every car known by values that tell it) find every car, so that
// leaving every car out cannot pass.
TEST(PatchedBuildTest, EveryCarFoundIsAtItsOwnAddresses) {
    Report total;
    std::map<Cause, std::size_t> seedsOf;
    for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
        const Scenario scenario = ScenarioOf(seed);
        const Report report = Check(scenario);
        EXPECT_FALSE(report.Broken()) << "seed " << seed << ":\n"
                                      << Describe(report) << Describe(scenario);
        std::set<Cause> causes;
        for (const Violation& violation : report.violations)
            causes.insert(violation.cause);
        for (Cause cause : causes)
            ++seedsOf[cause];
        total.Add(report);
    }
    EXPECT_GT(total.everyCarSearches, 0u);
    EXPECT_GT(total.found, 0u);
    std::printf("%zu seeds, %zu searches: %zu refused; %zu cars found, %zu left out; the plain "
                "ones: %zu searches, %zu cars found\n",
                static_cast<std::size_t>(kSeeds), total.searches, total.refusals, total.found,
                total.leftOut, total.everyCarSearches, total.everyCarFound);
    for (const auto& [cause, seeds] : seedsOf)
        std::printf("  %zu seeds: %s\n", seeds, CauseName(cause).c_str());
}

// Seeds whose patches the finder once got wrong, mended since: a copy of the cars among the game's
// constants, an old copy of a raised value in its record taken for a moved key, a key kept where
// another of the car's known values stands. No car of theirs is put wrong, whatever the cause (the
// finder now leaves them out).
TEST(PatchedBuildTest, MendedFormsPutNoCarWrong) {
    for (const std::uint64_t seed : {1692, 1306, 1930}) {
        const Report report = Check(ScenarioOf(seed));
        EXPECT_FALSE(report.Broken(true)) << "seed " << seed << ":\n" << Describe(report);
    }
}

TEST(PatchedBuildTest, DISABLED_ShowsEachKnownCauseAtItsSmallest) {
    for (std::uint64_t seed : kKnownFailures) {
        const Report report = Check(ScenarioOf(seed));
        if (!report.Broken(true)) {
            ADD_FAILURE() << "seed " << seed << " no longer fails";
            continue;
        }
        if (report.violations.empty()) {
            ADD_FAILURE() << "seed " << seed << ":\n" << Describe(report);
            continue;
        }
        const Violation& first = report.violations.front();
        const Scenario smallest = Minimized(ScenarioOf(seed), [&](const Report& smaller) {
            return std::ranges::any_of(smaller.violations, [&](const Violation& v) {
                return v.section == first.section && v.cause == first.cause;
            });
        });
        ADD_FAILURE() << "seed " << seed << " (" << CauseName(first.cause)
                      << "), at its smallest:\n"
                      << Describe(Check(smallest)) << Describe(smallest);
    }
}

} // namespace
