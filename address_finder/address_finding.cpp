#include "address_finder/address_finding.h"

#include "address_finder/summary.h"
#include "preset_files/preset_file.h"

#include <utility>

namespace address_finder {

namespace {

// Far more than any Settings.ini: a file this long is not one.
constexpr std::size_t kLongestSettings = 16 * 1024 * 1024;

std::string ReadText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = preset_files::ReadFileStart(path, kLongestSettings);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

AddressFinding::AddressFinding(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {
    try {
        Search();
    } catch (const preset_files::PresetFileError& error) {
        refusal_ = error.what();
    }
}

void AddressFinding::Search() {
    oldText_ = ReadText(settingsPath_);
    ParsedSettings parsed = ParseSettings(oldText_);
    if (!parsed.build) {
        refusal_ = parsed.refusal;
        return;
    }
    previous_ = std::move(*parsed.build);
    game_ = GameImage::Open(refusal_);
    if (!game_) return;
    std::optional<Snapshot> snapshot = game_->TakeSnapshot(refusal_);
    if (!snapshot) return;
    snapshot_ = std::move(*snapshot);
    SearchResult result = FindAddresses(snapshot_, previous_);
    if (!result.found) {
        refusal_ = result.refusal;
        return;
    }
    found_ = std::move(result.found);
    if (found_->carCode.State().status == CarCodeStatus::NotFound)
        refusal_ = std::string(kNoCarCodePlace);
}

bool AddressFinding::NeedsCarChange() const {
    return refusal_.empty() && found_->carCode.State().status == CarCodeStatus::NeedsCarChange;
}

NarrowingStep AddressFinding::LookAgain() {
    if (!game_->Running()) {
        refusal_ = "Live for Speed has closed; no addresses were written.";
        return NarrowingStep::NothingChanged;
    }
    const NarrowingStep step =
        found_->carCode.Narrow([&](std::uint32_t address) { return game_->ReadCarCode(address); });
    if (found_->carCode.State().status == CarCodeStatus::NotFound)
        refusal_ = std::string(kNoCarCodePlace);
    return step;
}

std::uint32_t AddressFinding::CarCodeAddress() const {
    return found_->carCode.State().address;
}

std::vector<std::string> AddressFinding::Summary() const {
    return SummaryLines(*found_, CarCodeAddress(), game_->ReadCarCode(CarCodeAddress()), snapshot_);
}

std::string AddressFinding::NewSettings(const std::string& title) const {
    return RewriteSettings(oldText_, *found_, CarCodeAddress(), title, settingsPath_);
}

} // namespace address_finder
