// Saving presets over the real file system under Wine or Windows, and with file operations that
// fail on purpose: a save either puts its whole content in place or leaves every file as it was.
#include "car_editor/car_preset_file.h"
#include "files/file_access.h"
#include "game_link/game_memory.h"
#include "platform/system_reason.h"
#include "platform/text.h"
#include "rim_editor/rim_preset_file.h"
#include "settings/settings_file.h"
#include "tests/win/file_bytes.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace {

namespace fs = std::filesystem;
// Each name in a folder and below with its file's bytes, or nullopt for a folder.
using Contents = std::map<std::string, std::optional<Bytes>>;

// Bytes unlike any record, so that a tail out of place shows.
Bytes OldFile(std::size_t size) {
    // The pattern repeats only after 256 bytes, as 7 is odd: byte 0 is 3, byte 1 is 10, byte 36 is
    // 255 and byte 37 wraps round to 6. A tail shifted by less than 256 bytes therefore differs
    // from the one expected.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// A preset routine that saves, and the record it puts at the start of the file.
struct Saver {
    const char* name;
    Bytes record;
    // A plain function pointer, so the lambdas in kSavers capture nothing and take the path as
    // their argument.
    void (*save)(const std::string& path);
};

rim_editor::RimPreset Rims() {
    rim_editor::RimPreset rims;
    // The values run 0, 5, 10, 15, 20 and then start again at 0, so neighbouring rims differ and
    // two that change places show in the record.
    for (std::size_t i = 0; i < rims.rims.size(); ++i)
        rims.rims[i] = static_cast<std::int16_t>((i * 5) % 25);
    return rims;
}

Bytes CarRecord() {
    // These values must stay the same as those that the car preset's save in kSavers passes,
    // because this encoding is what the saved file is compared with.
    return car_editor::EncodeCarPreset(
        {"XRT", 2, 1600.0f, 150.5f, 200.25f, 7000.0f, 3, 1, 1, "kept for the wet"});
}

Bytes RimRecord() {
    const auto record = rim_editor::EncodeRimPreset(Rims());
    return Bytes(record.begin(), record.end());
}

// The order matters: one test below picks the car preset as element 0 and the rim preset as
// element 1, and another saves them one after the other into the same file.
const Saver kSavers[] = {
    {"car preset", CarRecord(),
     [](const std::string& path) {
         car_editor::SaveCarPreset(
             {"XRT", 2, 1600.0f, 150.5f, 200.25f, 7000.0f, 3, 1, 1, "kept for the wet"}, path);
     }},
    {"rim preset", RimRecord(),
     [](const std::string& path) { rim_editor::SaveRimPreset(Rims(), path); }},
};

// What the failing operations below do; each case sets it.
struct Faults {
    // The failing operations set this as the last error, and the tests then expect the system's
    // text for the same number in the message.
    DWORD error = ERROR_SUCCESS;
    std::size_t bytesBeforeFull = SIZE_MAX; // what WriteFile takes before the disk is full
    std::string target;                     // the file being saved; any other is the temporary
};
// The entries of files::FileApi are plain functions that cannot carry data of their own, so the
// failing ones read their orders from this global. TearDown clears it, so no test inherits
// another's faults.
Faults g_faults;

BOOL WINAPI WriteUntilFull(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
    // The allowance is shared by all the writes of one save, not given afresh to each. With 30
    // bytes left, a write of 20 succeeds and leaves 10; the next write of 20 puts 10 in the file
    // and then fails.
    const DWORD taken = static_cast<DWORD>(std::min<std::size_t>(size, g_faults.bytesBeforeFull));
    g_faults.bytesBeforeFull -= taken;
    if (!WriteFile(file, data, taken, written, overlapped)) return FALSE;
    if (taken == size) return TRUE;
    // Set after the real WriteFile, which may change the last error itself. The bytes that fitted
    // are already in the file by now, as on a disk that fills up.
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI WriteAllButOne(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) {
    // This reports success with a count one short and sets no error, so only a caller that
    // compares the count with what it asked for can notice. A size of 0 stays 0; subtracting 1
    // from it would wrap round to the largest DWORD.
    return WriteFile(file, data, size > 0 ? size - 1 : 0, written, overlapped);
}

HANDLE WINAPI TemporaryWillNotOpen(LPCWSTR name, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                   DWORD attributes, HANDLE model) {
    // The comparison is of characters, not pointers, since one side is a wide string object. The
    // target must therefore be opened under exactly the spelling in g_faults.target, or it counts
    // as the temporary and fails too.
    if (name == platform::WideFromUtf8(g_faults.target))
        return CreateFileW(name, access, share, security, disposition, attributes, model);
    SetLastError(g_faults.error);
    return INVALID_HANDLE_VALUE;
}

UINT WINAPI NoTemporaryName(LPCWSTR, LPCWSTR, UINT, LPWSTR) {
    // Returning 0 is how GetTempFileNameW reports failure. No file is created here, so nothing is
    // left for the save to tidy up.
    SetLastError(g_faults.error);
    return 0;
}

BOOL WINAPI ReadFails(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI SetInformationFails(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) {
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI FlushFails(HANDLE) {
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI ReplaceFails(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI MoveFails(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(g_faults.error);
    return FALSE;
}

// Where ReplaceFileW's failure 1177 leaves the replaced file.
constexpr const char* kRenamedAside = "renamed-aside.bin";

// ReplaceFileW failing half-way, as Windows documents it: with 1176 the replaced file is gone
// and the replacement keeps its name; with 1177 the replaced file has another name.
BOOL WINAPI ReplaceFailsHalfWay(LPCWSTR replaced, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    // Unlike ReplaceFails, this really changes the folder before it reports failure, so the save
    // is left with no file under the target's name and has only its temporary to put there.
    const fs::path target(replaced);
    if (g_faults.error == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
        fs::remove(target);
    else
        fs::rename(target, target.parent_path() / kRenamedAside);
    // The file operations above make system calls of their own that may change the last error, so
    // it is set after them.
    SetLastError(g_faults.error);
    return FALSE;
}

BOOL WINAPI MoveFailsWithAccessDenied(LPCWSTR, LPCWSTR, DWORD) {
    // The reason is fixed instead of taken from g_faults, which holds the error of the failed
    // replace at that time. The message can then be checked to give the move's reason and not the
    // replace's.
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

// The files that the seam's CreateFileW opened and its CloseHandle has not closed yet, and the
// closings of anything else: a second closing of a file, or of a handle that the seam never gave.
struct Handles {
    // The system may give a closed handle's value to a later file. Since closing takes the value
    // out of the set, such a reuse is simply a new entry.
    std::set<HANDLE> open;
    int opened = 0;
    int strayClosings = 0;
};
Handles g_handles;

HANDLE WINAPI CountedOpen(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD attributes, HANDLE model) {
    const HANDLE file = CreateFileW(name, access, share, security, disposition, attributes, model);
    // A failed open gives no handle to close, so it counts neither as opened nor as left open.
    if (file != INVALID_HANDLE_VALUE) {
        g_handles.open.insert(file);
        ++g_handles.opened;
    }
    return file;
}

BOOL WINAPI CountedClose(HANDLE handle) {
    // erase returns how many elements it removed: 1 for a file still open, 0 for one already
    // closed or never opened through CountedOpen. The real close follows in both cases.
    if (!g_handles.open.erase(handle)) ++g_handles.strayClosings;
    return CloseHandle(handle);
}

// The one-step call that put the file in place, and its flags.
struct Placing {
    std::string call;
    DWORD flags = 0;
};
Placing g_placing;

BOOL WINAPI RecordedReplace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                            LPVOID exclude, LPVOID reserved) {
    // Noted before the real call, so the record is there even if that call fails. A later replace
    // or move overwrites it, so the test sees the last one.
    g_placing = {"ReplaceFileW", flags};
    return ReplaceFileW(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI RecordedMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    g_placing = {"MoveFileExW", flags};
    return MoveFileExW(from, to, flags);
}

void SetAttributes(const std::string& path, DWORD attributes) {
    // The result is ignored on purpose of use: TearDown calls this also when the test has left no
    // file at the path.
    SetFileAttributesW(platform::WideFromUtf8(path).c_str(), attributes);
}

// The files of one test, in a fresh folder under the test program's folder. Its name is outside
// every single-byte code page, as a player's folder may be: every file operation and message
// must carry it as it is.
class FileAccessTest : public testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running. If the code page could hold
        // the name, a narrow-character call would work too and the tests would not show it.
        ASSERT_FALSE(platform::FitsAnsi(folder_)) << "the code page has every character of it";
        // A run that was cut short may have left its folder behind, and its files would show up in
        // FolderContents.
        fs::remove_all(FsPath(folder_));
        fs::create_directory(FsPath(folder_));
    }
    void TearDown() override {
        // The real operations come back whatever the test did, also when a failed ASSERT left it
        // before its own restoring line.
        files::g_fileApi = files::kWindowsFileApi;
        g_faults = {};
        g_placing = {};
        g_handles = {};
        // A read-only attribute left by a test can keep the file, and with it the folder, from
        // being deleted.
        SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(FsPath(folder_));
    }

    // The names are relative to the test folder, such as "preset.bin" or "preset.bin\inside.bin".
    // Since the whole folder is listed, a temporary file left behind appears as an extra entry and
    // breaks the comparison.
    Contents FolderContents() const {
        Contents contents;
        for (const auto& entry : fs::recursive_directory_iterator(FsPath(folder_)))
            contents[Utf8Path(entry.path().lexically_relative(FsPath(folder_)))] =
                entry.is_directory() ? std::nullopt
                                     : std::optional<Bytes>(ReadBytes(Utf8Path(entry.path())));
        return contents;
    }

    // The save fails with the path and the system's reason for error, and changes no file.
    void ExpectRefused(const Saver& saver, DWORD error, const std::string& target) {
        // The snapshot is taken just before the save, so the caller must have laid out its files
        // by then. An exception of another type than FileError is not caught here and fails the
        // test.
        const Contents before = FolderContents();
        try {
            saver.save(target);
            ADD_FAILURE() << "saved";
        } catch (const files::FileError& refused) {
            EXPECT_EQ(refused.what(),
                      "Could not write '" + target + "':\r\n" + platform::SystemReason(error));
        }
        EXPECT_EQ(FolderContents(), before);
    }

    std::string In(const std::string& name) const { return folder_ + "\\" + name; }

    // This must be declared before path: members are initialised in the order of declaration, and
    // path is built from it through In.
    const std::string folder_ = settings::ProgramFolder() + "\\files Łódź 東京";
    const std::string path = In("preset.bin");
};

TEST_F(FileAccessTest, SaveWritesTheRecordFromTheFirstByteAndKeepsALongerFilesRest) {
    struct Case {
        const char* what;
        // No value means that there is no file at all, while 0 means a file that exists and is
        // empty. The two take different ways into place: the first is moved in, the second
        // replaced.
        std::optional<std::size_t> oldSize;
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"an empty file", 0},
        {"a shorter file", 5},
        {"a longer file", 100},
        {"a file longer than a copy's chunk", 150'000},
    };
    for (const Saver& saver : kSavers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " over " + c.what);
            const Bytes old = OldFile(c.oldSize.value_or(0));
            if (c.oldSize) WriteBytes(path, old);
            Bytes expected = saver.record;
            // A save overwrites only the record's own bytes. With a 60-byte record over 100 old
            // bytes, bytes 0 to 59 are the record and bytes 60 to 99 stay as they were.
            if (old.size() > expected.size())
                expected.insert(expected.end(), old.begin() + std::ssize(expected), old.end());
            saver.save(path);
            // The extra parentheses keep the macro from splitting its arguments at the comma
            // inside the braces.
            EXPECT_EQ(FolderContents(), (Contents{{"preset.bin", expected}}));
            // Each case starts without a file. The first case of the next saver relies on this, as
            // it lays out none itself.
            fs::remove(FsPath(path));
        }
    }
}

TEST_F(FileAccessTest, WholeFileReplacesEveryByteOfALongerOne) {
    const Bytes content = OldFile(10);
    for (const std::size_t oldSize : {std::size_t{0}, std::size_t{4}, std::size_t{150'000}}) {
        SCOPED_TRACE(oldSize);
        // The filler 0xEE is none of the ten bytes of content, which run from 3 to 66 in steps of
        // 7. An old byte that survives would show by its value as well as by the length.
        WriteBytes(path, Bytes(oldSize, 0xEE));
        files::WriteWholeFile(path, content);
        EXPECT_EQ(FolderContents(), (Contents{{"preset.bin", content}}));
    }
}

// The buffer grows in chunks of 64 KiB: files that end before, on and after a chunk's end.
TEST_F(FileAccessTest, ReadGivesTheFileUpToItsLimit) {
    struct Case {
        std::size_t fileSize, limit;
    };
    // The small cases put the file's end before, on and after the limit. 65,536 bytes fill one
    // chunk exactly, so the end is found only by reading on. The limit 131,094 is two chunks and
    // 22 bytes, and so cuts inside the third chunk, while with 200,000 the file itself ends there.
    const Case cases[] = {{0, 58},           {40, 58},           {58, 58},          {100, 58},
                          {65'536, 200'000}, {150'000, 131'094}, {150'000, 200'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes, at most " + std::to_string(c.limit));
        const Bytes file = OldFile(c.fileSize);
        WriteBytes(path, file);
        EXPECT_EQ(files::ReadFileStart(path, c.limit),
                  Bytes(file.begin(),
                        file.begin() + static_cast<std::ptrdiff_t>(std::min(c.fileSize, c.limit))));
    }
}

TEST_F(FileAccessTest, ExistingFileIsReplacedAndANewOneMovedInWrittenThrough) {
    files::g_fileApi.ReplaceFileW = RecordedReplace;
    files::g_fileApi.MoveFileExW = RecordedMove;
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        // With no file at the path, the first save has nothing to replace and must move its
        // temporary in. The second save then finds the first one's file and must replace it.
        fs::remove(FsPath(path));
        saver.save(path);
        EXPECT_EQ(g_placing.call, "MoveFileExW");
        EXPECT_EQ(g_placing.flags, DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH});
        // Cleared so that the next check sees only what the second save called.
        g_placing = {};
        saver.save(path);
        EXPECT_EQ(g_placing.call, "ReplaceFileW");
        EXPECT_EQ(FolderContents(), (Contents{{"preset.bin", saver.record}}));
    }
}

TEST_F(FileAccessTest, ReplacedFileKeepsItsAttributes) {
    WriteBytes(path, OldFile(10));
    ASSERT_TRUE(SetFileAttributesW(platform::WideFromUtf8(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Both savers write to the same file, so the rim record lands on the car record. The check
    // holds only while the later record is at least as long, since a longer file keeps its rest.
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        saver.save(path);
        // Only the hidden bit is compared, because the system may set others, such as the archive
        // bit, on a written file.
        EXPECT_EQ(GetFileAttributesW(platform::WideFromUtf8(path).c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  DWORD{FILE_ATTRIBUTE_HIDDEN});
        EXPECT_EQ(FolderContents(), (Contents{{"preset.bin", saver.record}}));
    }
}

TEST_F(FileAccessTest, FailedStepLeavesEveryFileAsItWasAndSaysWhy) {
    enum Target { kNone, kLonger };
    // The values are indexes into bytesBeforeFull in the loop below, so both must keep the same
    // order.
    enum DiskFull { kNever, kInsideRecord, kInsideRest };
    struct Case {
        const char* what;
        void (*fail)(files::FileApi& api);
        DWORD error;
        // A step is tried only where a save takes it. Reading the old rest, carrying attributes
        // over and replacing need an existing file; the plain move happens only for a new one.
        std::vector<Target> targets;
        DiskFull full = kNever;
    };
    const Case cases[] = {
        {"no temporary file name",
         [](auto& api) { api.GetTempFileNameW = NoTemporaryName; },
         ERROR_WRITE_PROTECT,
         {kNone, kLonger}},
        {"temporary file will not open",
         [](auto& api) { api.CreateFileW = TemporaryWillNotOpen; },
         ERROR_SHARING_VIOLATION,
         {kNone, kLonger}},
        {"disk full inside the record",
         [](auto& api) { api.WriteFile = WriteUntilFull; },
         ERROR_DISK_FULL,
         {kNone, kLonger},
         kInsideRecord},
        {"disk full inside the old file's rest",
         [](auto& api) { api.WriteFile = WriteUntilFull; },
         ERROR_HANDLE_DISK_FULL,
         {kLonger},
         kInsideRest},
        {"write that takes a byte less",
         [](auto& api) { api.WriteFile = WriteAllButOne; },
         ERROR_DISK_FULL,
         {kNone, kLonger}},
        {"old file's rest unreadable",
         [](auto& api) { api.ReadFile = ReadFails; },
         ERROR_LOCK_VIOLATION,
         {kLonger}},
        {"attributes will not carry over",
         [](auto& api) { api.SetFileInformationByHandle = SetInformationFails; },
         ERROR_NOT_SUPPORTED,
         {kLonger}},
        {"flush fails",
         [](auto& api) { api.FlushFileBuffers = FlushFails; },
         ERROR_IO_DEVICE,
         {kNone, kLonger}},
        {"replace fails before it changes anything",
         [](auto& api) { api.ReplaceFileW = ReplaceFails; },
         ERROR_UNABLE_TO_REMOVE_REPLACED,
         {kLonger}},
        {"move fails",
         [](auto& api) { api.MoveFileExW = MoveFails; },
         ERROR_ACCESS_DENIED,
         {kNone}},
    };
    for (const Saver& saver : kSavers) {
        for (const Case& c : cases) {
            for (const Target target : c.targets) {
                SCOPED_TRACE(std::string(saver.name) + ", " + c.what +
                             (target == kLonger ? ", over a longer file" : ", new file"));
                fs::remove(FsPath(path));
                // The 40 bytes beyond the record give the save a rest to copy, whatever the
                // record's length.
                if (target == kLonger) WriteBytes(path, OldFile(saver.record.size() + 40));
                // For a 60-byte record over 100 old bytes, the disk is full after 30 bytes, in the
                // middle of the record, or after 63, three bytes into the rest. SIZE_MAX means
                // that it never fills up.
                const std::size_t bytesBeforeFull[] = {SIZE_MAX, saver.record.size() / 2,
                                                       saver.record.size() + 3};
                g_faults = {c.error, bytesBeforeFull[c.full], path};
                c.fail(files::g_fileApi);
                ExpectRefused(saver, c.error, path);
                // Each case changes one entry of the table and expects the others to be real, so a
                // fault left in place would add itself to the next case.
                files::g_fileApi = files::kWindowsFileApi;
            }
        }
    }
}

TEST_F(FileAccessTest, ReplaceThatFailsHalfWayNeverLosesTheNewPreset) {
    struct Case {
        const char* what;
        DWORD error;
        bool moveFails;
        // True for 1177, where the old file survives under kRenamedAside; with 1176 the old file
        // is gone and the replacement holds the only copy of the content.
        bool oldKeptAside;
    };
    const Case cases[] = {
        {"1176, then moved in", ERROR_UNABLE_TO_MOVE_REPLACEMENT, false, false},
        {"1177, then moved in", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, true},
        {"1176, and the move fails too", ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, false},
        {"1177, and the move fails too", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, true},
    };
    for (const Saver& saver : kSavers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", " + c.what);
            const Bytes old = OldFile(saver.record.size() + 40);
            WriteBytes(path, old);
            Bytes saved = saver.record;
            // The insertion starts at the record's length, so the old file's last 40 bytes follow
            // the record. The replacement was complete before the replace failed, so this is also
            // what a kept temporary must hold.
            saved.insert(saved.end(), old.begin() + std::ssize(saved), old.end());
            g_faults = {c.error, SIZE_MAX, path};
            files::g_fileApi.ReplaceFileW = ReplaceFailsHalfWay;
            if (c.moveFails) files::g_fileApi.MoveFileExW = MoveFailsWithAccessDenied;

            Contents expected;
            if (c.oldKeptAside) expected[kRenamedAside] = old;
            if (!c.moveFails) {
                saver.save(path);
                expected["preset.bin"] = saved;
                EXPECT_EQ(FolderContents(), expected);
            } else {
                try {
                    saver.save(path);
                    ADD_FAILURE() << "saved";
                } catch (const files::FileError& refused) {
                    // The one file that the save made holds the new preset, and the message
                    // names it.
                    Contents after = FolderContents();
                    // The temporary's name is not known beforehand. Taking out the names that are
                    // expected, here the old file set aside, leaves just the file that the save
                    // kept.
                    std::erase_if(after,
                                  [&](const auto& file) { return expected.count(file.first); });
                    // This must stop the test, since taking the first element of an empty map
                    // below would be undefined.
                    ASSERT_EQ(after.size(), 1u);
                    const auto& [kept, content] = *after.begin();
                    EXPECT_EQ(content, saved);
                    EXPECT_EQ(refused.what(), "Could not write '" + path + "':\r\n" +
                                                  platform::SystemReason(ERROR_ACCESS_DENIED) +
                                                  "\r\nThe new content of '" + path +
                                                  "' is kept as '" + In(kept) + "'.");
                }
            }
            files::g_fileApi = files::kWindowsFileApi;
            // The kept file has a different name from run to run, so everything in the folder
            // goes, not just the target.
            for (const auto& entry : fs::directory_iterator(FsPath(folder_)))
                fs::remove(entry.path());
        }
    }
}

// A file left open would stay locked against the player's next save, or hold a folder that the
// player wants to delete.
TEST_F(FileAccessTest, EveryFileOpenedIsClosedOnceWhicheverStepFails) {
    struct Case {
        const char* what;
        void (*fail)(files::FileApi& api);
    };
    const Case cases[] = {
        {"nothing fails", [](auto&) {}},
        {"the old file's rest is unreadable", [](auto& api) { api.ReadFile = ReadFails; }},
        {"a write fails", [](auto& api) { api.WriteFile = WriteAllButOne; }},
        {"the flush fails", [](auto& api) { api.FlushFileBuffers = FlushFails; }},
        {"the replace fails", [](auto& api) { api.ReplaceFileW = ReplaceFails; }},
        {"the move fails", [](auto& api) { api.MoveFileExW = MoveFails; }},
    };
    // These need std::function because they capture the path of the test, which a plain function
    // pointer cannot.
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"car preset saved", [&] { kSavers[0].save(path); }},
        {"rim preset saved", [&] { kSavers[1].save(path); }},
        {"whole file written", [&] { files::WriteWholeFile(path, OldFile(10)); }},
        {"file read", [&] { files::ReadFileStart(path, 100); }},
    };
    for (const auto& [use, run] : uses) {
        for (const Case& c : cases) {
            for (const bool exists : {false, true}) {
                SCOPED_TRACE(std::string(use) + ", " + c.what + (exists ? ", file there" : ""));
                fs::remove(FsPath(path));
                if (exists) WriteBytes(path, OldFile(100));
                g_faults = {ERROR_IO_DEVICE, SIZE_MAX, path};
                g_handles = {};
                // The counting pair goes in before the fault. No fault in the table touches these
                // two entries, so the counts cover each run in full.
                files::g_fileApi.CreateFileW = CountedOpen;
                files::g_fileApi.CloseHandle = CountedClose;
                c.fail(files::g_fileApi);
                try {
                    run();
                } catch (const files::FileError&) {
                }
                files::g_fileApi = files::kWindowsFileApi;
                // Only reading a file that is not there opens nothing. For the rest, at least one
                // opening must have been counted, or an empty set of open files would prove
                // nothing.
                EXPECT_EQ(g_handles.opened > 0, exists || std::string(use) != "file read");
                EXPECT_TRUE(g_handles.open.empty()) << g_handles.open.size() << " left open";
                EXPECT_EQ(g_handles.strayClosings, 0);
            }
        }
    }
}

// A bare name is a new file in the current folder, where the temporary file is made too. (Wine's
// ReplaceFileW takes full paths only, which every caller gives.)
TEST_F(FileAccessTest, BareFileNameIsWrittenInTheCurrentFolder) {
    struct InFolder {
        explicit InFolder(const std::string& folder) : before(fs::current_path()) {
            fs::current_path(FsPath(folder));
        }
        // Restored also when the save throws. Windows will not delete a folder that is a process's
        // current one, so TearDown depends on this.
        ~InFolder() { fs::current_path(before); }
        const fs::path before;
    };
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.name);
        fs::remove(FsPath(path));
        {
            const InFolder current(folder_);
            saver.save("preset.bin");
        }
        EXPECT_EQ(FolderContents(), (Contents{{"preset.bin", saver.record}}));
    }
}

TEST(FolderOfTest, KeepsTheSeparatorSoThatANameMayFollow) {
    // The folder ends with the last separator of either kind, which stays:
    // "D:\LFS/Pitwright\Settings.ini" is cut after the backslash that follows Pitwright. A bare
    // name gives an empty string, so putting a name behind the result works there too.
    const std::pair<std::string, std::string> cases[] = {
        {"Settings.ini", ""},
        {"C:\\Settings.ini", "C:\\"},
        {"C:\\Games\\LFS\\Settings.ini", "C:\\Games\\LFS\\"},
        {"D:/LFS/Settings.ini", "D:/LFS/"},
        {"D:\\LFS/Pitwright\\Settings.ini", "D:\\LFS/Pitwright\\"},
        {"\\\\server\\share\\Settings.ini", "\\\\server\\share\\"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(files::FolderOf(path), folder) << path;
}

// Wine run as root opens a read-only file for writing, but will not replace it.
TEST_F(FileAccessTest, TargetThatCannotBeWrittenIsReportedAndKept) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        DWORD error;
        // The name of the file to save, relative to the test folder. It differs from what make is
        // given only in the case with the missing folder.
        const char* name = "preset.bin";
    };
    const Case cases[] = {
        {"read-only file",
         [](const std::string& target) {
             WriteBytes(target, OldFile(100));
             ASSERT_TRUE(SetFileAttributesW(platform::WideFromUtf8(target).c_str(),
                                            FILE_ATTRIBUTE_READONLY));
         },
         ERROR_ACCESS_DENIED},
        {"folder",
         [](const std::string& target) {
             // The file inside makes the folder's loss or emptying visible when the contents are
             // compared.
             fs::create_directory(FsPath(target));
             WriteBytes(target + "\\inside.bin", OldFile(10));
         },
         ERROR_ACCESS_DENIED},
        {"file in a missing folder", [](const std::string&) {}, ERROR_PATH_NOT_FOUND,
         "missing\\preset.bin"},
    };
    for (const Saver& saver : kSavers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " over a " + c.what);
            c.make(path);
            ExpectRefused(saver, c.error, In(c.name));
            // The read-only file must become writable before it can be removed. In the case
            // without any file, both this and the removal do nothing.
            SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
            fs::remove_all(FsPath(path));
        }
    }
}

TEST_F(FileAccessTest, FileHeldOpenByAnotherProgramIsReportedAndKept) {
    WriteBytes(path, OldFile(100));
    // With 0 nobody else may open the file at all. With FILE_SHARE_READ others may read it, but a
    // request to write or delete is still refused, so the save meets a sharing violation both
    // times.
    for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        const HANDLE held = CreateFileW(platform::WideFromUtf8(path).c_str(), GENERIC_READ, sharing,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        for (const Saver& saver : kSavers) {
            SCOPED_TRACE(std::string(saver.name) + ", sharing " + std::to_string(sharing));
            ExpectRefused(saver, ERROR_SHARING_VIOLATION, path);
        }
        // The file must be closed before the next round, whose opening would clash with this one,
        // and before TearDown deletes the folder.
        CloseHandle(held);
    }
}

} // namespace
