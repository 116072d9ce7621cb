#include "game_link/game_monitor.h"

#include "game_link/hex_address.h"

namespace game_link {

std::string VersionMessage(std::string_view versionTitle) {
    return "Invalid Live for Speed Version, Patch '" + std::string(versionTitle) + "' is required.";
}

std::string UnsupportedCarMessage(std::string_view carCode) {
    return "The Car '" + std::string(carCode) + "' is not supported yet.";
}

std::string BadAddressMessage(std::string_view key, std::string_view value) {
    return std::string(key) + " '" + std::string(value) +
           "' in Settings.ini is not a hexadecimal address.";
}

std::string CleanCarCode(std::string_view code) {
    std::string cleaned;
    for (char c : code)
        if (c != '\0') cleaned += c;
    const auto first = cleaned.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return cleaned.substr(first, cleaned.find_last_not_of(' ') - first + 1);
}

namespace {

void Detach(AttachmentState& state, MonitorPlatform& platform) {
    platform.CloseProcess(state.hProcess);
    state.hProcess = nullptr;
}

void OnGameMissing(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    if (state.hProcess) Detach(state, platform);
    // A returning game is a new process: its car must be read afresh.
    state.strLastCar.clear();
    view.DisplayError(true, std::string(kNotRunning));
    if (view.RimEditorShown()) view.CloseRimEditor();
}

void Attach(AttachmentState& state, MonitorPlatform& platform, MonitorView& view,
            std::uint32_t processId) {
    state.hProcess = platform.OpenGameProcess(processId);
    if (!state.hProcess) {
        view.DisplayError(true, std::string(kNoAccess));
        return;
    }
    try {
        if (platform.CheckGameVersion(state.hProcess)) {
            view.DisplayError(false, "");
            return;
        }
        view.DisplayError(true, VersionMessage(platform.ReadSetting("VersionTitle")));
    } catch (const mod_LFS::AddressError& error) {
        view.DisplayError(true, BadAddressMessage("VersionOffset", error.text()));
    }
    Detach(state, platform);
}

void FollowCar(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    state.strCurrentCar = platform.GetCurrentCar(state.hProcess);
    if (CleanCarCode(state.strCurrentCar).empty()) {
        state.strLastCar.clear();
        view.DisplayError(true, std::string(kSelectCar));
        return;
    }
    if (state.strCurrentCar == state.strLastCar) return;
    const std::string name = platform.ReadCarSetting(state.strCurrentCar, "Name");
    if (name == "0") {
        state.strLastCar.clear();
        view.DisplayError(true, UnsupportedCarMessage(state.strCurrentCar));
        return;
    }
    state.strLastCar = state.strCurrentCar;
    view.ReadCarMemory(state.strCurrentCar);
    view.SetSettingsCaption("Settings - " + name);
    view.DisplayError(false, "");
}

} // namespace

void TimerTick(AttachmentState& state, MonitorPlatform& platform, MonitorView& view) {
    const WindowId window = platform.FindGameWindow();
    if (!window) {
        OnGameMissing(state, platform, view);
        return;
    }
    const std::uint32_t processId = platform.WindowProcessId(window);
    if (!state.hProcess) {
        Attach(state, platform, view, processId);
        return;
    }
    FollowCar(state, platform, view);
}

void ReleaseGame(AttachmentState& state, MonitorPlatform& platform) {
    if (state.hProcess) Detach(state, platform);
}

} // namespace game_link
