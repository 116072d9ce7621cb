/*
 * Carries one search from the old settings file to the text of the new one. The constructor parses
 * the file, opens the game, takes a snapshot of its memory and looks for the addresses there; the
 * first step that fails leaves its reason in refusal_ and ends the search. While the car code
 * still needs a car change, LookAgain narrows it against the running game. Summary and NewSettings
 * read found_ untested, so they need a search that got that far.
 */
#include "address_finder/address_finding.h"

#include "address_finder/summary.h"
#include "platform/text.h"
#include "preset_files/preset_file.h"

#include <utility>

namespace address_finder {

namespace {

// Far more than any Settings.ini: a file this long is not one.
constexpr std::size_t kLongestSettings = 16 * 1024 * 1024;

std::string ReadText(const std::string& path) {
    // The bytes are copied one for one, so a byte order mark stays in the text for Utf8File to
    // find.
    const std::vector<std::uint8_t> bytes = preset_files::ReadFileStart(path, kLongestSettings);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The profile lookup reads a file after a UTF-8 byte order mark as UTF-8, and any other in the
// system's code page.
bool AddressFinding::Utf8File() const {
    return oldText_.starts_with("\xEF\xBB\xBF");
}

std::string AddressFinding::Utf8FromFileText(const std::string& text) const {
    return Utf8File() ? text : platform::Utf8FromAnsi(text);
}

std::string AddressFinding::FileTextFromUtf8(const std::string& text) const {
    return Utf8File() ? text : platform::AnsiFromUtf8(text);
}

AddressFinding::AddressFinding(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {
    try {
        Search();
    } catch (const preset_files::PresetFileError& error) {
        refusal_ = error.what();
    }
}

void AddressFinding::Search() {
    // This comes first because the text decides how the parser's refusal below is converted.
    oldText_ = ReadText(settingsPath_);
    ParsedSettings parsed = ParseSettings(oldText_);
    if (!parsed.build) {
        refusal_ = Utf8FromFileText(parsed.refusal);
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
    // Set before the car code is judged: when no place for it is found, refusal_ is filled
    // although found_ holds the addresses.
    found_ = std::move(result.found);
    if (found_->carCode.State().status == CarCodeStatus::NotFound)
        refusal_ = std::string(kNoCarCodePlace);
}

bool AddressFinding::NeedsCarChange() const {
    // refusal_ is tested first, as found_ may hold nothing after a search that stopped early.
    return refusal_.empty() && found_->carCode.State().status == CarCodeStatus::NeedsCarChange;
}

// Call it only after a search that filled found_, since game_ and found_ are used untested. A
// closed game also yields NothingChanged; refusal_ tells the two apart.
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
    std::vector<std::string> lines =
        SummaryLines(*found_, CarCodeAddress(), game_->ReadCarCode(CarCodeAddress()), snapshot_);
    for (std::string& line : lines)
        line = Utf8FromFileText(line);
    return lines;
}

std::optional<std::string> AddressFinding::TitleProblem(const std::string& title) const {
    if (Utf8File() || platform::FitsAnsi(title)) return std::nullopt;
    return "The patch name '" + title +
           "' holds characters that Settings.ini, a file of the system's code page, cannot hold.";
}

// The first line names the file it was made from; a character of its path that the code page
// lacks shows there as '?'.
std::string AddressFinding::NewSettings(const std::string& title) const {
    // Title and path are brought into the encoding of oldText_, so that the new text does not mix
    // two.
    return RewriteSettings(oldText_, *found_, CarCodeAddress(), FileTextFromUtf8(title),
                           FileTextFromUtf8(settingsPath_));
}

std::string AddressFinding::OldTitle() const {
    return Utf8FromFileText(previous_.versionTitle);
}

} // namespace address_finder
