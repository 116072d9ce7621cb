/*
 * Builds the text for the selected car from whatever the game memory holds at the moment of the
 * call. DescribeCar sorts the code into no car, a placed car, a known but unplaced car or an
 * unknown one. For a placed car, DescribeValues joins labelled lines through a View, which turns a
 * settings key into an address and the bytes there into text. No value is cached between calls, so
 * calling again is what refreshes the display.
 */
#include "stand_in/car_view.h"

#include "stand_in/game_memory.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kMissing = "- (no address in Settings.ini)";

// snprintf cuts the result at 127 characters, so this suits short pieces; car names and finished
// values are joined as std::string instead.
std::string Format(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

class View {
  public:
    explicit View(const CarPlacement& placement) : addresses_(placement.addresses) {}

    std::string Single(const char* key) const {
        const auto address = Find(key);
        return address ? Format("%g", game_memory::ReadSingle(*address)) : kMissing;
    }

    std::string Byte(const char* key, const char* (*meaning)(std::uint8_t)) const {
        const auto address = Find(key);
        if (!address) return kMissing;
        const std::uint8_t code = game_memory::ReadByte(*address);
        return meaning ? Format("%u (%s)", code, meaning(code)) : Format("%u", code);
    }

    std::string Rims(std::size_t count) const {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            // Opens a row at every tenth value: 29 rims give rows 1-10, 11-20 and 21-29, where min
            // stops the last label from saying 30.
            if (i % 10 == 0)
                text += Format("\r\nRims %2zu-%-2zu   ", i + 1, std::min(i + 10, count));
            const auto address = Find("Offset_Rims" + std::to_string(i + 1));
            text += address ? Format("%5g", game_memory::ReadSingle(*address)) : "    -";
        }
        return text;
    }

  private:
    std::optional<std::uint32_t> Find(const std::string& key) const {
        const auto found = addresses_.find(key);
        if (found == addresses_.end()) return std::nullopt;
        return found->second;
    }

    // A reference, not a copy: the placement must outlive the View, as it does in DescribeValues.
    const std::map<std::string, std::uint32_t>& addresses_;
};

// The second copy that the game keeps of some values.
std::string WithCopy(const std::string& value, const std::string& copy) {
    // Without a copy the value stands alone; if just the value lacks an address, its placeholder
    // is still followed by the copy.
    return copy == kMissing ? value : value + ", copy " + copy;
}

std::string Line(const char* label, const std::string& value) {
    return Format("%-13s", label) + value + "\r\n";
}

std::string DescribeValues(const CarPlacement& placement) {
    const View view(placement);
    const Car& car = *placement.car;
    return Line("Engine size",
                WithCopy(view.Single("Offset_EngineCC"), view.Single("Offset_EngineMax"))) +
           Line("Power", view.Single("Offset_HP")) + Line("Torque", view.Single("Offset_Torque")) +
           Line("Powerband", view.Single("Offset_PB")) +
           Line("Drive train", view.Byte("Offset_DT", DriveTrainName)) +
           Line("Turbo", view.Byte("Offset_Turbo", TurboName)) +
           Line("Engine", view.Byte("Offset_Engine", EngineLayoutName)) +
           Line("Cylinders", WithCopy(view.Byte("Offset_Cylinder", nullptr),
                                      view.Byte("Offset_CylinderMax", nullptr))) +
           view.Rims(car.rims.size());
}

// A raw NUL would end the text early for code that takes C strings, so a code of X, R and NUL
// comes out as the four visible characters XR\0.
std::string Printable(std::string_view code) {
    std::string text;
    for (char c : code)
        text += c == '\0' ? std::string("\\0") : std::string(1, c);
    return text;
}

} // namespace

std::string DescribeCar(std::string_view code, std::uint32_t carCodeAddress,
                        std::span<const CarPlacement> placements) {
    const std::string header = Format("Car code at %X: ", static_cast<unsigned>(carCodeAddress)) +
                               Printable(code) + "\r\n\r\n";
    // An empty code also ends here, since it has no byte other than NUL.
    if (code.find_first_not_of('\0') == std::string_view::npos) return header + "No car selected.";
    const auto placed = std::ranges::find(
        placements, code, [](const CarPlacement& placement) { return placement.car->code; });
    if (placed != placements.end())
        return header + placed->car->name + "\r\n\r\n" + DescribeValues(*placed);
    // Another program may have written a code that no car of the game has.
    const Car* car = FindCar(code);
    if (!car) return header + "No car of the game has this code.";
    return header + car->name +
           "\r\n\r\nNo section with a Name in Settings.ini: Pitwright does not support this car.";
}
