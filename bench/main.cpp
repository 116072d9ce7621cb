// The benchmark: Pitwright's operations and its program against their baselines, measured side by
// side under Wine against the game stand-in, and the address finder against a plain read of the
// game's image, on the stand-in and on a 64 MiB image. Prints one table; asserts nothing about
// time.
//
//   bench.exe [--repeats N] [--calls N] [--idle-seconds N] [--idle-repeats N] [--shipped-exe PATH]
#include "address_finder/finder.h"
#include "address_finder/game_image.h"
#include "address_finder/known_values.h"
#include "bench/linux_processes.h"
#include "bench/program.h"
#include "bench/raw_calls.h"
#include "bench/side_by_side.h"
#include "car_editor/main_controls.h"
#include "car_editor/main_window.h"
#include "game_link/game_platform.h"
#include "platform/result.h"
#include "remote_windows/window_search.h"
#include "rim_editor/rim_values.h"
#include "ui/message_box.h"

#include <commctrl.h>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

using car_editor::MainControl;
using side_by_side::Now;
using side_by_side::Pairs;

struct Options {
    int repeats = 11;     // pairs per row
    int calls = 100;      // calls of an operation in one pair
    int idleSeconds = 30; // of one idle pair
    int idleRepeats = 5;
    std::string shippedExe; // its size is reported beside the measured exe's
};

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument(name + " needs a value");
        const std::string value = argv[i + 1];
        if (name == "--shipped-exe") {
            options.shippedExe = value;
            continue;
        }
        const int number = std::stoi(value);
        if (number < 1) throw std::invalid_argument(name + " must be at least 1");
        if (name == "--repeats")
            options.repeats = number;
        else if (name == "--calls")
            options.calls = number;
        else if (name == "--idle-seconds")
            options.idleSeconds = number;
        else if (name == "--idle-repeats")
            options.idleRepeats = number;
        else
            throw std::invalid_argument("unknown option " + name);
    }
    return options;
}

std::string ParentFolder(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

// <build>\bench: this program, the baseline programs and a copy of the default Settings.ini.
std::string BenchFolder() {
    char path[MAX_PATH];
    return ParentFolder(std::string(path, GetModuleFileNameA(nullptr, path, MAX_PATH)));
}

// <build>\bin: pitwright.exe and the stand-in.
std::string BinFolder() {
    return ParentFolder(BenchFolder()) + "\\bin";
}

constexpr const char* kMainTitle = "Pitwright v2";
// A car with every value and no rim editor, so that reading it is the main window's work alone;
// and one with a rim editor. The stand-in selects the first at start.
const std::string kPlainCar = "FXO";
const std::string kRimCar = "XRT";
// Time for the first paint after a window is ready, before its memory is measured.
constexpr DWORD kSettleMs = 500;
constexpr double kWaitLimitSeconds = 20.0;
// The most that the address finder's whole search may take, snapshot included.
constexpr double kSearchLimitSeconds = 2.0;

const std::vector<std::string> kCarFloatKeys = {"Offset_EngineCC", "Offset_HP", "Offset_Torque",
                                                "Offset_PB"};
const std::vector<std::string> kCarByteKeys = {"Offset_DT", "Offset_Turbo", "Offset_Engine",
                                               "Offset_Cylinder"};
const std::vector<std::string> kAppliedFloatKeys = {"Offset_EngineCC", "Offset_EngineMax",
                                                    "Offset_HP", "Offset_Torque", "Offset_PB"};
const std::vector<std::string> kAppliedByteKeys = {
    "Offset_Engine", "Offset_Cylinder", "Offset_CylinderMax", "Offset_DT", "Offset_Turbo"};

enum class Unit { Microseconds, Milliseconds, Megabytes };

struct Row {
    std::string measure;
    Unit unit;
    double goal; // the highest ratio aimed at
    Pairs pairs;
};

std::string Format(double value, Unit unit) {
    char text[32];
    switch (unit) {
    case Unit::Microseconds:
        std::snprintf(text, sizeof text, "%.0f us", value * 1e6);
        break;
    case Unit::Milliseconds:
        std::snprintf(text, sizeof text, "%.1f ms", value * 1e3);
        break;
    case Unit::Megabytes:
        std::snprintf(text, sizeof text, "%.1f MB", value / 1e6);
        break;
    }
    return text;
}

void PrintRow(const Row& row) {
    const side_by_side::Summary summary = side_by_side::Summarise(row.pairs);
    std::printf("| %s | %s | %s | %.2fx | %.2f-%.2fx | <= %.1fx (%s) |\n", row.measure.c_str(),
                Format(summary.pitwright, row.unit).c_str(),
                Format(summary.baseline, row.unit).c_str(), summary.ratio, summary.lowestRatio,
                summary.highestRatio, row.goal, summary.ratio <= row.goal ? "met" : "not met");
}

void PrintSize(const std::string& what, const std::string& file) {
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &attributes))
        throw std::runtime_error("cannot see " + file);
    const double megabytes = static_cast<double>(attributes.nFileSizeLow) / 1e6;
    std::printf("| %s | %.2f MB | | | | < 1 MB (%s) |\n", what.c_str(), megabytes,
                megabytes < 1.0 ? "met" : "not met");
}

// A time that has a limit of its own rather than a baseline.
struct TimeLimit {
    std::string measure;
    double seconds;
};

void PrintLimit(const TimeLimit& limit) {
    std::printf("| %s | %s | | | | < %.0f s (%s) |\n", limit.measure.c_str(),
                Format(limit.seconds, Unit::Milliseconds).c_str(), kSearchLimitSeconds,
                limit.seconds < kSearchLimitSeconds ? "met" : "not met");
}

// --- Single operations, in this process: Pitwright's main window against raw calls.

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Lets the window's tick run until the condition holds.
void PumpUntil(const std::function<bool()>& condition, const std::string& what) {
    for (const double start = Now(); !condition();) {
        if (Now() - start > kWaitLimitSeconds) throw std::runtime_error("no " + what + " in time");
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
}

// A message box would wait for a click that never comes: each one is a fault of the setup.
int WINAPI RefuseMessageBox(HWND, const char* text, const char*, UINT) {
    throw std::runtime_error(std::string("Pitwright showed a message: ") + text);
}

// The player picks a car in the stand-in: its list tells its window.
void SelectCar(HWND game, const std::string& code) {
    const HWND list = FindWindowExA(game, nullptr, "ListBox", nullptr);
    LPARAM packed = 0;
    for (std::size_t i = 0; i < code.size(); ++i)
        packed |= LPARAM{static_cast<unsigned char>(code[i])} << (8 * i);
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        if (SendMessageA(list, LB_GETITEMDATA, item, 0) != packed) continue;
        SendMessageA(list, LB_SETCURSEL, item, 0);
        SendMessageA(game, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        return;
    }
    throw std::invalid_argument("the stand-in lists no car " + code);
}

void RawReadCar(const RawCalls& raw, const std::string& car) {
    for (const std::string& key : kCarFloatKeys) {
        float value = 0.0f;
        raw.Read(car, key, &value, sizeof value);
    }
    for (const std::string& key : kCarByteKeys) {
        std::uint8_t value = 0;
        raw.Read(car, key, &value, sizeof value);
    }
    raw.Lookup(car, "RimEditor");
}

// What Apply writes: the values the game holds, so that the game is left as it was.
struct GameValue {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

std::vector<GameValue> ValuesToApply(const RawCalls& raw, const std::string& car) {
    std::vector<GameValue> values;
    for (const auto& [keys, size] : {std::pair{&kAppliedFloatKeys, sizeof(float)},
                                     std::pair{&kAppliedByteKeys, sizeof(std::uint8_t)}})
        for (const std::string& key : *keys) {
            GameValue value{key, std::vector<std::uint8_t>(size)};
            raw.Read(car, key, value.bytes.data(), size);
            values.push_back(std::move(value));
        }
    return values;
}

void RawApply(const RawCalls& raw, const std::string& car, const std::vector<GameValue>& values) {
    for (const GameValue& value : values)
        raw.Write(car, value.key, value.bytes.data(), value.bytes.size());
}

void RawReadRims(const RawCalls& raw, const std::string& car) {
    for (int index = 0; index < rim_editor::kRimCount; ++index) {
        float value = 0.0f;
        raw.Read(car, rim_editor::RimKey(index), &value, sizeof value);
    }
}

// A warm-up round first, whose pairs are dropped; then the pairs of the row.
template <typename Pitwright, typename Baseline>
void TimeRepeatedly(Row& row, const Options& options, Pitwright&& pitwright, Baseline&& baseline) {
    Pairs warmUp;
    side_by_side::TimeCalls(warmUp, options.calls, pitwright, baseline);
    for (int repeat = 0; repeat < options.repeats; ++repeat) {
        side_by_side::TimeCalls(row.pairs, options.calls, pitwright, baseline);
        // What the calls left to do later (painting, the timer) is done between pairs.
        PumpMessages();
    }
}

std::vector<Row> MeasureOperations(const Options& options, HWND game) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    ui::g_messageBox = RefuseMessageBox;
    game_link::WindowsGamePlatform platform;
    car_editor::MainWindow main(platform);
    main.Show();
    PumpUntil([&] { return main.State().shownCarCode == kPlainCar; }, "reading of " + kPlainCar);
    const RawCalls raw(BenchFolder() + "\\Settings.ini");

    std::vector<Row> rows = {
        {"Steady tick (game found, car unchanged) / FindWindowA, GetWindowThreadProcessId, "
         "3-byte read",
         Unit::Microseconds,
         1.2,
         {}},
        {"ShowCarValues, " + kPlainCar + " (no rim editor) / 9 profile lookups, 8 reads",
         Unit::Microseconds,
         1.3,
         {}},
        {"Car Apply, " + kPlainCar + " / 10 profile lookups, 10 writes",
         Unit::Microseconds,
         1.3,
         {}},
        {"Rim editor read of 29 values, " + kRimCar + " / 29 profile lookups, 29 reads",
         Unit::Microseconds,
         1.3,
         {}},
    };
    TimeRepeatedly(
        rows[0], options, [&] { main.OnMonitorTick(); }, [&] { raw.Tick(); });
    TimeRepeatedly(
        rows[1], options, [&] { main.ShowCarValues(kPlainCar); },
        [&] { RawReadCar(raw, kPlainCar); });
    const std::vector<GameValue> applied = ValuesToApply(raw, kPlainCar);
    TimeRepeatedly(
        rows[2], options, [&] { main.ApplyCarValues(); },
        [&] { RawApply(raw, kPlainCar, applied); });

    SelectCar(game, kRimCar);
    PumpUntil([&] { return main.State().shownCarCode == kRimCar && main.RimEditor().hwnd(); },
              "reading of " + kRimCar);
    const std::string caption = "Rim Editor - " + raw.Lookup(kRimCar, "Name");
    TimeRepeatedly(
        rows[3], options, [&] { main.RimEditor().SetCarCaption(caption); },
        [&] { RawReadRims(raw, kRimCar); });
    return rows;
}

// --- Whole programs: pitwright.exe against the least programs that do the same.

// The main window shows the car's settings: attached, with the car read.
bool ShowsSettings(HWND window) {
    return !IsWindowVisible(FindDescendant(window, MainControl::ErrorPanel)) &&
           IsWindowVisible(FindDescendant(window, MainControl::SettingsPanel));
}

struct Start {
    double seconds;         // from the start of the process to its window shown
    std::size_t workingSet; // once ready: Pitwright attached, the bare window shown
};

Start StartPitwright() {
    const double start = Now();
    Program pitwright(BinFolder() + "\\pitwright.exe");
    const HWND window = pitwright.WaitForWindow(kMainTitle);
    const double seconds = Now() - start;
    pitwright.WaitUntil([&] { return ShowsSettings(window); }, "car's settings");
    Sleep(kSettleMs);
    return {seconds, pitwright.WorkingSet()};
}

Start StartBareWindow() {
    const double start = Now();
    Program bare(BenchFolder() + "\\bare_window.exe");
    bare.WaitForWindow("Bare window");
    const double seconds = Now() - start;
    Sleep(kSettleMs);
    return {seconds, bare.WorkingSet()};
}

// CPU time of the program's Linux process and of the prefix's wineserver over the idle time.
double IdleCpu(const char* processName, int seconds) {
    const int program = linux_processes::FindInThisPrefix(processName);
    const int server = linux_processes::FindWineserver();
    const auto cpu = [&] {
        return linux_processes::CpuSeconds(program) + linux_processes::CpuSeconds(server);
    };
    const double before = cpu();
    Sleep(static_cast<DWORD>(seconds) * 1000);
    return cpu() - before;
}

double IdlePitwright(int seconds) {
    Program pitwright(BinFolder() + "\\pitwright.exe");
    const HWND window = pitwright.WaitForWindow(kMainTitle);
    pitwright.WaitUntil([&] { return ShowsSettings(window); }, "car's settings");
    Sleep(kSettleMs);
    return IdleCpu("pitwright.exe", seconds);
}

double IdleTicker(int seconds) {
    Program ticker(BenchFolder() + "\\ticker.exe");
    Sleep(kSettleMs);
    return IdleCpu("ticker.exe", seconds);
}

// Pairs in turns: Pitwright goes first every other time.
template <typename Result, typename Pitwright, typename Baseline>
std::vector<std::pair<Result, Result>> MeasurePairs(int repeats, Pitwright&& pitwright,
                                                    Baseline&& baseline) {
    std::vector<std::pair<Result, Result>> pairs;
    for (int repeat = 0; repeat < repeats; ++repeat) {
        Result first{};
        Result second{};
        if (repeat % 2) {
            second = baseline();
            first = pitwright();
        } else {
            first = pitwright();
            second = baseline();
        }
        pairs.emplace_back(first, second);
    }
    return pairs;
}

std::vector<Row> MeasurePrograms(const Options& options) {
    Row start{"Start of pitwright.exe to its main window shown / bare window program",
              Unit::Milliseconds,
              1.3,
              {}};
    Row memory{"Working set once attached / bare window program", Unit::Megabytes, 1.3, {}};
    Row idle{"CPU attached and idle " + std::to_string(options.idleSeconds) +
                 " s, process + wineserver / least program with the same 100 ms tick",
             Unit::Milliseconds,
             1.2,
             {}};
    // The first start of each reads its files from disk.
    StartPitwright();
    StartBareWindow();
    for (const auto& [pitwright, bare] :
         MeasurePairs<Start>(options.repeats, StartPitwright, StartBareWindow)) {
        start.pairs.Add(pitwright.seconds, bare.seconds);
        memory.pairs.Add(static_cast<double>(pitwright.workingSet),
                         static_cast<double>(bare.workingSet));
    }
    for (const auto& [pitwright, ticker] : MeasurePairs<double>(
             options.idleRepeats, [&] { return IdlePitwright(options.idleSeconds); },
             [&] { return IdleTicker(options.idleSeconds); }))
        idle.pairs.Add(pitwright, ticker);
    return {start, memory, idle};
}

// --- The address finder: one whole search, from reading Settings.ini and taking the snapshot to
// the last analysis, against taking the same snapshot alone.

double TimeSearch() {
    return side_by_side::Time([] {
        const address_finder::Finder finder(BenchFolder() + "\\Settings.ini",
                                            address_finder::GameImage::ShownGameProcessId());
        // A search that stopped early would time less than the whole work.
        if (!finder.Refusal().empty())
            throw std::runtime_error("the address finder refused: " + finder.Refusal());
    });
}

double TimeSnapshot() {
    return side_by_side::Time([] {
        const platform::Result<address_finder::GameImage> game =
            address_finder::GameImage::Open(address_finder::GameImage::ShownGameProcessId());
        if (!game) throw std::runtime_error("no snapshot: " + game.Reason());
        const platform::Result<address_finder::Snapshot> snapshot =
            game->TakeSnapshot(address_finder::GameImage::Regions::All);
        if (!snapshot) throw std::runtime_error("no snapshot: " + snapshot.Reason());
    });
}

// The values of every car of the stand-in's own build kept beside the bench's Settings.ini, as
// Pitwright keeps them once it has shown each car: each search below looks for every car by them,
// the most work the search does.
void KeepKnownValuesOfEveryCar() {
    const std::string settings = BenchFolder() + "\\Settings.ini";
    const address_finder::Finder finder(settings, address_finder::GameImage::ShownGameProcessId());
    if (!finder.Refusal().empty())
        throw std::runtime_error("the address finder refused: " + finder.Refusal());
    const std::string kept = finder.SaveKnownValues(settings, finder.OldTitle());
    const std::string file =
        BenchFolder() + "\\" + std::string(address_finder::kKnownValuesFileName);
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("no known values: " + kept);
}

// Against the game that runs now. Gives the row and the search's own time against its limit.
std::pair<Row, TimeLimit> MeasureSearch(const Options& options, const std::string& game) {
    Row row{"Find addresses, " + game + " / plain read of the same regions",
            Unit::Milliseconds,
            2.0,
            {}};
    // The first of each reads its pages for the first time.
    MeasurePairs<double>(1, TimeSearch, TimeSnapshot);
    for (const auto& [search, read] :
         MeasurePairs<double>(options.repeats, TimeSearch, TimeSnapshot))
        row.pairs.Add(search, read);
    const double median = side_by_side::Summarise(row.pairs).pitwright;
    return {row, {"Find addresses, " + game + ", whole search", median}};
}

void Run(const Options& options) {
    std::vector<Row> rows;
    std::vector<TimeLimit> limits;
    const auto addSearch = [&](const std::string& game) {
        auto [row, limit] = MeasureSearch(options, game);
        rows.push_back(std::move(row));
        limits.push_back(std::move(limit));
    };
    {
        Program game(BinFolder() + "\\stand_in.exe", "--car " + kPlainCar);
        const HWND gameWindow = game.WaitForWindow("Live for Speed");
        // Before the rows below write into the game: no values are kept from a game written into.
        KeepKnownValuesOfEveryCar();
        rows = MeasureOperations(options, gameWindow);
        PumpMessages();
        for (Row& row : MeasurePrograms(options))
            rows.push_back(std::move(row));
        addSearch("stand-in");
    }
    {
        // A moved build, started with no car so that its stale copy of the car code holds none.
        Program bigGame(BenchFolder() + "\\big_stand_in.exe", "--build 0.7G-standin --car none");
        SelectCar(bigGame.WaitForWindow("Live for Speed"), kPlainCar);
        addSearch("64 MiB image");
    }

    std::printf(
        "%s build. Each ratio: Pitwright's value over its baseline's, measured side by side; "
        "median of %d pairs (%d calls an operation a pair, one search a pair; idle rows %d "
        "pairs), and the lowest and highest ratio.\n\n",
        sizeof(void*) == 8 ? "x86-64" : "i686", options.repeats, options.calls,
        options.idleRepeats);
    std::printf("| Pitwright / baseline | Pitwright | Baseline | Ratio | Spread | Goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& row : rows)
        PrintRow(row);
    for (const TimeLimit& limit : limits)
        PrintLimit(limit);
    PrintSize("pitwright.exe, this build", BinFolder() + "\\pitwright.exe");
    if (!options.shippedExe.empty()) PrintSize("pitwright.exe, shipped", options.shippedExe);
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        Run(ParseOptions(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return 1;
    }
}
