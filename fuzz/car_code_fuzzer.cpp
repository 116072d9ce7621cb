// Any bytes as the car code the game holds: the cleaned code that decides whether a car is
// selected, and the message that names an unsupported car.
#include "fuzz/fuzz_check.h"
#include "game_link/game_monitor.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using fuzz::Require;
using game_link::CleanCarCode;

bool IsBlank(char c) {
    return c == ' ';
}

// The cleaned code is the code without NULs, less the spaces at either end: a run of it with
// nothing but spaces around, and no space at its own ends.
void CheckCleaned(const std::string& code, const std::string& cleaned) {
    std::string withoutNuls = code;
    std::erase(withoutNuls, '\0');
    Require(cleaned.find('\0') == std::string::npos, "the cleaned code holds no NUL");
    Require(cleaned.empty() || (!IsBlank(cleaned.front()) && !IsBlank(cleaned.back())),
            "the cleaned code has no space at either end");
    const bool onlyBlanks = std::all_of(withoutNuls.begin(), withoutNuls.end(), IsBlank);
    Require(cleaned.empty() == onlyBlanks, "no car is selected exactly when only NULs and spaces");
    if (cleaned.empty()) return;

    const std::size_t at = withoutNuls.find(cleaned);
    Require(at != std::string::npos, "the cleaned code is a run of the code without NULs");
    const std::string_view before(withoutNuls.data(), at);
    const std::string_view after = std::string_view(withoutNuls).substr(at + cleaned.size());
    Require(std::all_of(before.begin(), before.end(), IsBlank) &&
                std::all_of(after.begin(), after.end(), IsBlank),
            "only spaces are taken from the ends");
    Require(CleanCarCode(cleaned) == cleaned, "cleaning a cleaned code changes nothing");
}

// The message frames the car's code; whatever NULs or outer spaces it keeps, it names the same
// car.
void CheckUnsupportedMessage(const std::string& code, const std::string& cleaned) {
    constexpr std::string_view kBefore = "The Car '", kAfter = "' is not supported yet.";
    const std::string message = game_link::UnsupportedCarMessage(code);
    Require(message.size() >= kBefore.size() + kAfter.size() && message.starts_with(kBefore) &&
                message.ends_with(kAfter),
            "the message frames the code");
    const std::string named =
        message.substr(kBefore.size(), message.size() - kBefore.size() - kAfter.size());
    Require(CleanCarCode(named) == cleaned, "the message names the car whose code was read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string code = fuzz::Text(fuzz::Bytes(data, size));
    const std::string cleaned = CleanCarCode(code);
    CheckCleaned(code, cleaned);
    CheckUnsupportedMessage(code, cleaned);
    return 0;
}
