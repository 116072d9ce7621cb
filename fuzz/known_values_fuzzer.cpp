// Any bytes as a known values file that someone published or a disk damaged: what reads writes
// back as itself, and adding cars keeps every byte of the file and every car it knew.
#include "address_finder/known_values.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace address_finder;
using fuzz::Require;

void CheckRoundTrip(const std::vector<KnownBuildCar>& cars) {
    const std::string written = FormatKnownValues(cars);
    Require(ParseKnownValues(written) == cars, "what reads is written back as itself");
    Require(FormatKnownValues(ParseKnownValues(written)) == written,
            "writing what was written changes nothing");
}

std::vector<KnownCar> CarsOf(const std::vector<KnownBuildCar>& cars, const BuildName& build) {
    std::vector<KnownCar> of;
    for (const KnownBuildCar& entry : cars)
        if (entry.build == build) of.push_back(entry.car);
    return of;
}

// The cars of the first build added again on their own build, then on another one: nothing is
// new on their own, and on the other build exactly the cars it did not know yet are added.
void CheckAdding(const std::string& text, const std::vector<KnownBuildCar>& cars) {
    const BuildName build = cars.front().build;
    const std::vector<KnownCar> known = KnownCarsOf(text, build);
    Require(known == CarsOf(cars, build), "a build's cars are the ones the file holds for it");
    Require(!AddKnownCars(text, build, known), "cars known on their build are nothing new");

    const BuildName other{build.versionTitle + "'", build.versionOffset};
    const std::vector<KnownCar> knownOnOther = CarsOf(cars, other);
    std::vector<KnownBuildCar> expected = cars;
    for (const KnownCar& car : known)
        if (!FindKnownCar(knownOnOther, car.carCode)) expected.push_back({other, car});
    const std::optional<std::string> added = AddKnownCars(text, other, known);
    Require(added.has_value() == (expected.size() > cars.size()),
            "a file is written when something is new");
    if (!added) return;
    Require(added->starts_with(text), "adding keeps every byte of the file");
    Require(ParseKnownValues(*added) == expected, "adding puts in the new cars and only them");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(fuzz::Bytes(data, size));
    const std::vector<KnownBuildCar> cars = ParseKnownValues(text);
    CheckRoundTrip(cars);
    if (!cars.empty()) CheckAdding(text, cars);
    return 0;
}
