/*
 * Models a game whose memory layout changes from one build to the next, and tests the address
 * finder against it. Generate draws a build, the sections of a settings file and one or two
 * patches. For each patch, Check applies it, paints the new build into a snapshot, runs the finder
 * and compares its addresses with those of KeyAddresses. PlacesOf derives addresses from a build
 * alone, so painting, checking and describing agree. Cars are named by their index into
 * Build::cars, from which nothing is erased, so an index stays good across patches. Minimized
 * shrinks a scenario by running Check on smaller ones.
 */
#include "tests/core/patched_build.h"

#include "address_finder/address_keys.h"
#include "address_finder/summary.h"
#include "address_finder/value_groups.h"
#include "game_link/game_name.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>

namespace patched_build {

using address_finder::AddressKeys;
using address_finder::AddressText;
using address_finder::CarAddress;
using address_finder::KnownCar;
using address_finder::Snapshot;

// Takes as many bytes from the front of the input as bound - 1 fills, the first ending up highest,
// and folds them into the range by a remainder. A bound of 256 costs one byte, 257 costs two, and
// 1 costs none and gives 0. Bytes 0x01 0x05 under a bound of 300 give 261; the byte 0x1B under a
// bound of 26 gives 1. The bound has to be at least 1.
std::uint64_t ByteChoices::Below(std::uint64_t bound) {
    std::uint64_t value = 0;
    for (std::uint64_t rest = bound - 1; rest != 0; rest >>= 8) {
        // Missing bytes count as zeros, so a draw past the end of the input still has a value, and
        // that value is 0 when no byte was left at all.
        value = value << 8 | (bytes_.empty() ? 0 : bytes_.front());
        if (!bytes_.empty()) bytes_ = bytes_.subspan(1);
    }
    return value % bound;
}

namespace {

// ---- Values ----

std::size_t Width(std::size_t key) {
    // ValueBytes has to give as many bytes as this says, one for keys 5 to 9 and four for the
    // others, because the overlap tests on a record reserve this width and not the length of what
    // is painted.
    return address_finder::ValueWidth(AddressKeys()[key].kind);
}

std::string KeyName(std::size_t key) {
    return std::string(AddressKeys()[key].name);
}

std::string Hex(std::int64_t value) {
    // A negative value is written as a sign and a magnitude, so a shift of -16 reads -0x10 and not
    // as a run of F digits. The longest text is a sign, 0x and sixteen digits: 19 characters,
    // which fit with their NUL.
    char text[24];
    std::snprintf(text, sizeof text, "%s0x%llX", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(value < 0 ? -value : value));
    return text;
}

std::string Number(float value) {
    char text[32];
    // Six significant digits without trailing zeros: 2.0 reads 2, and 101.5 reads 101.5. The text
    // is for reading; comparisons go by ValueBytes.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::vector<std::uint8_t> FloatBytes(float value) {
    // The lowest byte comes first, by shifts and not by copying the float, so the result does not
    // hang on the byte order of the machine that runs the test. 1.0 has the bits 0x3F800000 and
    // gives 00 00 80 3F.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// The float of a key that holds one: the engine's five, and the rims.
const float* FloatOf(const Car& car, std::size_t key) {
    // Null means that the key holds no float. The patch operations that raise a value test for it,
    // and so leave byte codes alone. The key is not checked against kKeys, so it has to be below
    // that.
    switch (key) {
    case 0:
        return &car.engine.engineSize;
    case 1:
        return &car.engine.engineMax;
    case 2:
        return &car.engine.power;
    case 3:
        return &car.engine.torque;
    case 4:
        return &car.engine.powerband;
    default:
        return key >= kEngineKeys ? &car.rims[key - kEngineKeys] : nullptr;
    }
}

float* FloatOf(Car& car, std::size_t key) {
    // Reuses the switch of the const overload, so that the mapping from key to member is written
    // once. Casting the const away is sound because the car came in as non-const.
    return const_cast<float*>(FloatOf(std::as_const(car), key));
}

} // namespace

// The one place where a car's value becomes bytes. Painting the memory, stating the known values
// and judging a found address all go through it, so they cannot disagree on the form of a value.
// The default case dereferences FloatOf without a test, which holds as long as the cases above
// take every key that is not a float.
std::vector<std::uint8_t> ValueBytes(const Car& car, std::size_t key) {
    const EngineValues& e = car.engine;
    switch (key) {
    case 5:
        return {e.driveTrain};
    case 6:
        return {e.turbo};
    case 7:
        return {e.layout};
    case 8:
        return {e.cylinders};
    case 9:
        return {e.cylinderMax};
    default:
        return FloatBytes(*FloatOf(car, key));
    }
}

// The code is left out of the comparison: two cars with different codes but equal values look the
// same in their records, and CauseOf excuses a mix-up of such cars as Cause::Twin.
bool Twins(const Car& a, const Car& b) {
    return a.engine == b.engine && a.rims == b.rims;
}

// ---- The layout of a record ----

namespace {

// Engine keys are in the car record whatever the layout; rims join them unless they have a table
// of their own. Every walk over the values of one record filters by this test, with carRecord
// telling which of the two records is meant.
bool InCarRecord(const RecordLayout& layout, std::size_t key) {
    return key < kEngineKeys || !layout.rimsApart;
}

// Whether the bytes from offset on, of that width, lie clear of every value of a record.
bool ClearOfValues(const RecordLayout& layout, bool carRecord, std::int64_t offset,
                   std::size_t width) {
    // Offsets are relative to the record, so a car-record offset and a rim-record offset may be
    // equal without a clash. Just the values of the record asked about are compared, and the bytes
    // must also end within that record's size.
    const std::int64_t size = carRecord ? layout.recordSize : layout.rimRecordSize;
    if (offset < 0 || offset + static_cast<std::int64_t>(width) > size) return false;
    for (std::size_t key = 0; key < kKeys; ++key) {
        const std::int64_t at = layout.offsets[key];
        // A negative offset marks a value that has no place yet, or one that RecordLayout::Free
        // took out for the moment; it blocks nothing.
        if (InCarRecord(layout, key) != carRecord || at < 0) continue;
        // Two half-open ranges overlap when each starts before the other ends. With a float at
        // 0x10, four bytes at 0x12 clash, since 0x12 < 0x14 and 0x10 < 0x16, while four bytes at
        // 0x14 are clear, since 0x14 < 0x14 fails.
        if (offset < at + static_cast<std::int64_t>(Width(key)) &&
            at < offset + static_cast<std::int64_t>(width))
            return false;
    }
    return true;
}

// The end of the last value of a record.
std::int64_t ValuesEnd(const RecordLayout& layout, bool carRecord) {
    // ResizeRecord takes this as the least size a record can shrink to. A record whose last value
    // is a float at 0x30 ends at 0x34.
    std::int64_t end = 0;
    for (std::size_t key = 0; key < kKeys; ++key)
        if (InCarRecord(layout, key) == carRecord)
            end = std::max(end, layout.offsets[key] + static_cast<std::int64_t>(Width(key)));
    return end;
}

} // namespace

std::int64_t RecordLayout::RecordOf(std::size_t key) const {
    return InCarRecord(*this, key) ? recordSize : rimRecordSize;
}

std::vector<std::size_t> RecordLayout::KeysBeside(std::size_t key) const {
    // The key itself is among the keys returned, since it shares its own record.
    std::vector<std::size_t> keys;
    for (std::size_t other = 0; other < kKeys; ++other)
        if (InCarRecord(*this, other) == InCarRecord(*this, key)) keys.push_back(other);
    return keys;
}

bool RecordLayout::Free(std::size_t key, std::int64_t offset, std::size_t width,
                        std::optional<std::size_t> except) const {
    // Works on a copy from which the key's own value is taken out, so a value may move to a place
    // that overlaps the one it leaves. The key given as except is ignored in the same way. The
    // record tested is the one that holds the key, and a place past its end is not free.
    RecordLayout without = *this;
    without.offsets[key] = -1;
    if (except) without.offsets[*except] = -1;
    return ClearOfValues(without, InCarRecord(*this, key), offset, width);
}

// ---- Where a build keeps things ----

namespace {

// Power, torque and powerband take the first 12 bytes, and each rim 4 more. PutConstants writes
// with the same 12, so the two have to change together.
constexpr std::int64_t kSideBySideRecord = 12 + 4 * static_cast<std::int64_t>(kRimKeys);
constexpr std::int64_t kCarCodeLength = 4; // three bytes and a NUL

std::int64_t AlignUp(std::int64_t value, std::int64_t alignment) {
    // Works for any positive alignment, not just powers of two, on values that are not negative.
    // With an alignment of 4, 13 becomes 16 and 16 stays 16.
    return (value + alignment - 1) / alignment * alignment;
}

std::int64_t TableLength(const Build& build) {
    // Emptied records count too: they keep their room in the table, which is what leaves the cars
    // after them in place.
    return static_cast<std::int64_t>(build.table.size()) * build.layout.recordSize;
}

std::int64_t RimTableLength(const Build& build) {
    // Without a rim table the length is 0, whatever rimTable holds, so the block takes no room in
    // the data.
    return build.layout.rimsApart
               ? static_cast<std::int64_t>(build.rimTable.size()) * build.layout.rimRecordSize
               : 0;
}

std::int64_t ConstantsLength(const Build& build) {
    // Has to cover all that PutConstants writes for the same kind, because PlacesOf sizes the code
    // region by it and Memory throws on a write outside its regions. Three cars kept side by side
    // take three times kSideBySideRecord.
    const auto cars = static_cast<std::int64_t>(build.table.size());
    switch (build.constants) {
    case Constants::None:
        return 0;
    case Constants::Records:
        return TableLength(build) + RimTableLength(build);
    case Constants::SideBySide:
        return cars * kSideBySideRecord;
    }
    return 0;
}

// The misc block: the car code, then the records apart, then the stale records, each after its
// gap. Gives its length, and the offset of each record in it.
std::int64_t LayMisc(const Build& build, std::vector<std::int64_t>& apart,
                     std::vector<std::int64_t>& stale) {
    // The results run parallel to build.apart and build.stale. Stale records come last, so adding
    // one does not move a record kept apart.
    std::int64_t at = kCarCodeLength;
    for (const RecordApart& record : build.apart) {
        // The gap is counted from the end of what lies before it, and the sum is then rounded up
        // to 4. After the car code, which ends at 4, a gap of 6 gives 10 and so places the record
        // at 12.
        at = AlignUp(at + record.gap, 4);
        apart.push_back(at);
        at += build.layout.recordSize;
    }
    for (const StaleRecord& record : build.stale) {
        at = AlignUp(at + record.gap, 4);
        stale.push_back(at);
        // A stale record has the size it had in its own build, which may differ from the record
        // size of this one.
        at += record.layout.recordSize;
    }
    return at;
}

} // namespace

// Turns the wanted offsets of a build into real addresses without changing the build, so each
// caller that asks again gets the same answer. A wanted offset is a lower bound: a block starts
// there, or further on where an earlier block is still in the way.
Places PlacesOf(const Build& build) {
    Places places;
    places.codeBase = build.codeBase;
    places.marker = build.codeBase + build.markerWanted;
    const std::int64_t markerEnd =
        places.marker + static_cast<std::int64_t>(game_link::kGameName.size());
    // The constants follow the marker's text at the next multiple of 16 at the earliest, so a
    // marker moved far enough pushes them along.
    places.constants = std::max(build.codeBase + build.constantsWanted, AlignUp(markerEnd, 16));
    places.codeSize = places.constants + ConstantsLength(build) + build.codeTail - build.codeBase;
    // Data starts on a page boundary after the code. A small shift of the code can therefore leave
    // the data where it was: code ending at 0x401234 or at 0x401238 gives 0x402000 either way,
    // before codeToData is added.
    places.dataBase = static_cast<std::uint32_t>(AlignUp(build.codeBase + places.codeSize, 0x1000) +
                                                 build.codeToData);

    std::vector<std::int64_t> apart, stale;
    const std::int64_t miscLength = LayMisc(build, apart, stale);
    std::int64_t end = 0;
    // Blocks are laid in the order of dataOrder, and end remembers where the last one stopped.
    // Swapping two entries can move both blocks even when neither wanted offset changes.
    for (Block block : build.dataOrder) {
        const auto place = [&](std::int64_t wanted, std::int64_t length) {
            // With the previous block ending at 0x104, a block that wants 0x40 goes to 0x110, and
            // one that wants 0x200 gets it. A rim table of length 0 still takes its turn here and
            // moves end up to its own offset, so it can push the blocks after it.
            const std::int64_t at = std::max(wanted, AlignUp(end, 16));
            end = at + length;
            return places.dataBase + at;
        };
        if (block == Block::CarTable) places.table = place(build.tableWanted, TableLength(build));
        if (block == Block::RimTable)
            places.rimTable = place(build.rimTableWanted, RimTableLength(build));
        if (block == Block::Misc) places.misc = place(build.miscWanted, miscLength);
    }
    places.dataSize = end + build.dataTail;
    // The offsets within the misc block become addresses just now, since the block itself got its
    // address in the loop above.
    for (std::int64_t offset : apart)
        places.apart.push_back(places.misc + offset);
    for (std::int64_t offset : stale)
        places.stale.push_back(places.misc + offset);
    return places;
}

namespace {

std::optional<std::size_t> RecordOfCar(const std::vector<std::optional<std::size_t>>& table,
                                       std::size_t car) {
    // The car is wrapped in an optional so that it compares with the table's entries; an emptied
    // record is nullopt and matches no car. The result is the record's index, not its address.
    const auto found = std::ranges::find(table, std::optional(car));
    if (found == table.end()) return std::nullopt;
    return static_cast<std::size_t>(found - table.begin());
}

} // namespace

std::optional<std::array<std::int64_t, kKeys>> KeyAddresses(const Build& build, std::size_t car) {
    // Lays the build out anew on each call. Loops over many cars compute the places once and use
    // the other overload.
    return KeyAddresses(build, PlacesOf(build), car);
}

// Gives the true address of every key, the answer that the finder is judged by. The result is
// nullopt when the car has no record, in the table or apart. A car can have a car record but no
// rim record; its rims then get -1, and callers must test for that before using the address.
std::optional<std::array<std::int64_t, kKeys>> KeyAddresses(const Build& build,
                                                            const Places& places, std::size_t car) {
    std::optional<std::int64_t> record;
    if (const auto index = RecordOfCar(build.table, car))
        record = places.table + static_cast<std::int64_t>(*index) * build.layout.recordSize;
    // A record kept apart wins over one in the table. places.apart has the order of build.apart,
    // so one index serves both.
    for (std::size_t i = 0; i < build.apart.size(); ++i)
        if (build.apart[i].car == car) record = places.apart[i];
    if (!record) return std::nullopt;
    std::optional<std::int64_t> rimRecord;
    // The rim record is looked up on its own, because MoveApart takes a car out of the car table
    // and leaves its rims in the rim table.
    if (const auto index = RecordOfCar(build.rimTable, car))
        rimRecord =
            places.rimTable + static_cast<std::int64_t>(*index) * build.layout.rimRecordSize;
    std::array<std::int64_t, kKeys> addresses{};
    for (std::size_t key = 0; key < kKeys; ++key) {
        // The address is the start of the record that holds the key plus the key's offset in it:
        // the car at index 2 of a table at 0x500000 with records of 0x80 has the value of offset
        // 0x14 at 0x500114.
        if (InCarRecord(build.layout, key))
            addresses[key] = *record + build.layout.offsets[key];
        else
            addresses[key] = rimRecord ? *rimRecord + build.layout.offsets[key] : -1;
    }
    return addresses;
}

// ---- The game's memory ----

namespace {

// A fast generator for the noise: the snapshot is most of what a check makes.
class Noise {
  public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    // Steps the state by a fixed amount and mixes a copy of it into the result. The same seed
    // gives the same run of numbers, so a build has the same snapshot each time it is painted,
    // which Minimized needs to judge a smaller scenario fairly.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }

  private:
    std::uint64_t state_;
};

// A float of the game's other data: any mantissa, from about 0.01 to 2000.
std::uint32_t SomeFloat(Noise& noise) {
    // The exponent field runs from 120 to 138, which gives values from 2^-7 up to just under 2^12,
    // so none is zero, negative, infinite or not a number. The mantissa comes from other bits than
    // the ones that mostly decide the exponent.
    const std::uint64_t bits = noise.Next();
    return static_cast<std::uint32_t>((120 + bits % 19) << 23 | (bits >> 8 & 0x7FFFFF));
}

// Writes the lowest byte first, as FloatBytes does, and stops at the end of the vector, so a last
// word that does not fit whole is cut and not written past the end.
void PutWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t word) {
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Pages of zeros, of random bytes, and of data: floats, whole numbers, zeros.
std::vector<std::uint8_t> NoiseBytes(Noise& noise, std::int64_t size) {
    // Starts out all zero, so a page or word that is skipped below stays zero. The kind is drawn
    // for a whole page, which gives the finder large stretches of each sort to search through.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    constexpr std::size_t kPage = 0x1000;
    for (std::size_t page = 0; page < bytes.size(); page += kPage) {
        const std::uint64_t kind = noise.Next() % 3;
        if (kind == 0) continue;
        for (std::size_t at = page; at < std::min(bytes.size(), page + kPage); at += 4) {
            // On a data page the low two bits pick the sort of word: 0 a float, 1 a whole number
            // below 1000, and 2 or 3 leave a zero, so about half of such a page is zeros.
            const std::uint64_t word = noise.Next();
            if (kind == 1)
                PutWord(bytes, at, static_cast<std::uint32_t>(word));
            else if (word % 4 == 0)
                PutWord(bytes, at, SomeFloat(noise));
            else if (word % 4 == 1)
                PutWord(bytes, at, static_cast<std::uint32_t>(word >> 32) % 1000);
        }
    }
    return bytes;
}

// The snapshot while it is being painted: a read-only region for code and constants, and a
// writable one for tables and the misc block. A later write covers an earlier one, so whatever
// must survive has to be put last.
class Memory {
  public:
    Memory(const Places& places, Noise& noise) {
        // Both regions are filled with noise at once, the code first. The generator is shared with
        // all later painting, so changing the order of the draws changes the bytes that a seed
        // stands for.
        snapshot_.regions.push_back({places.codeBase, NoiseBytes(noise, places.codeSize), false});
        snapshot_.regions.push_back({places.dataBase, NoiseBytes(noise, places.dataSize), true});
    }

    // Each byte is looked up on its own, so a write that starts inside a region and runs out of it
    // throws at the first byte outside.
    void Put(std::int64_t address, std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            At(address + static_cast<std::int64_t>(i)) = bytes[i];
    }

    // The other data of a record: zeros, floats, whole numbers and any bytes.
    void Filler(std::int64_t address, std::int64_t size, Noise& noise) {
        for (std::int64_t at = 0; at < size; at += 4) {
            // Of twenty equal chances, 0 to 6 leave a zero, 7 to 11 give a float of SomeFloat, 12
            // and 13 a float that is a whole number from 1 to 10, and 14 to 19 any 32 bits. The
            // whole floats look like values that a car could hold.
            const std::uint64_t word = noise.Next();
            std::uint32_t value = 0;
            if (word % 20 >= 14)
                value = static_cast<std::uint32_t>(word >> 32);
            else if (word % 20 >= 12)
                value = std::bit_cast<std::uint32_t>(static_cast<float>(1 + (word >> 32) % 10));
            else if (word % 20 >= 7)
                value = SomeFloat(noise);
            // A size that is no multiple of 4 cuts the last word, so the filler does not spill
            // into the next record.
            for (std::int64_t i = 0; i < 4 && at + i < size; ++i)
                At(address + at + i) = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    // Moves the snapshot out, so it has to be the last call on this object.
    Snapshot Take() { return std::move(snapshot_); }

  private:
    std::uint8_t& At(std::int64_t address) {
        // The end of a region is not part of it. An address in neither region means that PlacesOf
        // and the painting disagree, a mistake of the model and not of the finder, so it throws
        // instead of counting as a violation.
        for (address_finder::MemoryRegion& region : snapshot_.regions)
            if (address >= region.base && address < static_cast<std::int64_t>(region.End()))
                return region.bytes[static_cast<std::size_t>(address - region.base)];
        throw std::logic_error("the model placed a value outside its memory: " + Hex(address));
    }

    Snapshot snapshot_;
};

// A car's values of one record: its car record, or its rim record.
void PutValues(Memory& memory, std::int64_t record, const Car& car, const RecordLayout& layout,
               bool carRecord) {
    // Skips the values that belong to the other kind of record, whose offsets would land on
    // unrelated bytes here.
    for (std::size_t key = 0; key < kKeys; ++key)
        if (InCarRecord(layout, key) == carRecord)
            memory.Put(record + layout.offsets[key], ValueBytes(car, key));
}

void PutRecord(Memory& memory, std::int64_t record, std::int64_t size, const Car* car,
               const RecordLayout& layout, bool carRecord, Noise& noise) {
    // The filler covers the whole record, so it has to come before the values. Without a car the
    // record stays filler: that is how an emptied record looks.
    memory.Filler(record, size, noise);
    if (car) PutValues(memory, record, *car, layout, carRecord);
}

void PutTables(Memory& memory, const Build& build, const Places& places, Noise& noise) {
    // Paints the records with the filler inside them, and last the repeats, which sit between the
    // values of a record and would be lost under filler painted after them.
    const RecordLayout& layout = build.layout;
    for (std::size_t i = 0; i < build.table.size(); ++i)
        PutRecord(memory, places.table + static_cast<std::int64_t>(i) * layout.recordSize,
                  layout.recordSize, build.table[i] ? &build.cars[*build.table[i]] : nullptr,
                  layout, true, noise);
    for (std::size_t i = 0; i < build.rimTable.size(); ++i)
        PutRecord(memory, places.rimTable + static_cast<std::int64_t>(i) * layout.rimRecordSize,
                  layout.rimRecordSize,
                  build.rimTable[i] ? &build.cars[*build.rimTable[i]] : nullptr, layout, false,
                  noise);
    // Here a car is needed, not optional: a record apart belongs to its car, while a slot of the
    // table can be empty.
    for (std::size_t i = 0; i < build.apart.size(); ++i)
        PutRecord(memory, places.apart[i], layout.recordSize, &build.cars[build.apart[i].car],
                  layout, true, noise);
    // A stale record is painted with the layout and values it was saved with, not with those of
    // this build. Just its car record is painted, so where that layout keeps the rims apart, it
    // holds no rims.
    for (std::size_t i = 0; i < build.stale.size(); ++i)
        PutRecord(memory, places.stale[i], build.stale[i].layout.recordSize, &build.stale[i].values,
                  build.stale[i].layout, true, noise);
    // A repeat that a later change of the layout put under a value is gone.
    for (const Repeat& repeat : build.repeats) {
        // Repeats are kept for cars in the table alone; one whose car has left the table by a
        // later operation is dropped here.
        const auto record = RecordOfCar(build.table, repeat.car);
        if (record && ClearOfValues(layout, true, repeat.offset, repeat.bytes.size()))
            memory.Put(places.table + static_cast<std::int64_t>(*record) * layout.recordSize +
                           repeat.offset,
                       repeat.bytes);
    }
}

// The defaults the game copies into the cars' records, among its constants.
void PutConstants(Memory& memory, const Build& build, const Places& places, Noise& noise) {
    const RecordLayout& layout = build.layout;
    for (std::size_t i = 0; i < build.table.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        const Car* car = build.table[i] ? &build.cars[*build.table[i]] : nullptr;
        // This copy has the layout of the real tables, first all car records and then all rim
        // records, but its filler is drawn afresh, so the bytes between the values differ from
        // those in the writable tables.
        if (build.constants == Constants::Records) {
            PutRecord(memory, places.constants + index * layout.recordSize, layout.recordSize, car,
                      layout, true, noise);
            if (layout.rimsApart)
                PutRecord(memory,
                          places.constants + TableLength(build) + index * layout.rimRecordSize,
                          layout.rimRecordSize, car, layout, false, noise);
        } else if (build.constants == Constants::SideBySide && car) {
            // Power goes to 0, torque to 4, powerband to 8 and the rims follow from 12, so the rim
            // with index 2 stands at 20. An emptied record leaves its stretch as the noise that
            // was there.
            const std::int64_t at = places.constants + index * kSideBySideRecord;
            for (std::size_t key : {2u, 3u, 4u})
                memory.Put(at + 4 * static_cast<std::int64_t>(key - 2), ValueBytes(*car, key));
            for (std::size_t rim = 0; rim < kRimKeys; ++rim)
                memory.Put(at + 12 + 4 * static_cast<std::int64_t>(rim),
                           ValueBytes(*car, kEngineKeys + rim));
        }
    }
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

// Paints a build from start to end: noise, tables, constants, marker and car code. Equal builds
// give equal snapshots, since all that is random comes from build.noiseSeed.
Snapshot SnapshotOf(const Build& build) {
    const Places places = PlacesOf(build);
    Noise noise(build.noiseSeed);
    Memory memory(places, noise);
    PutTables(memory, build, places, noise);
    PutConstants(memory, build, places, noise);
    memory.Put(places.marker, Bytes(game_link::kGameName));
    // The selected car's code is padded with zeros to the length that LayMisc set aside at the
    // start of the misc block, so the records after it are not touched.
    std::vector<std::uint8_t> code = Bytes(build.cars[build.selectedCar].code);
    code.resize(kCarCodeLength, 0);
    memory.Put(places.misc, code);
    return memory.Take();
}

namespace {

// The car and key whose value the build keeps at the address.
struct Owner {
    std::size_t car = 0;
    std::size_t key = 0;
    std::int64_t into = 0; // bytes into the value
};

// Looks through the true addresses of every car that has a record. An address in the middle of a
// value counts as well: with a float at 0x500010, 0x500012 belongs to it with into at 2.
// Constants, stale records and repeats have no owner.
std::optional<Owner> OwnerOf(const Build& build, std::int64_t address) {
    const Places places = PlacesOf(build);
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        const auto addresses = KeyAddresses(build, places, car);
        if (!addresses) continue;
        for (std::size_t key = 0; key < kKeys; ++key) {
            const std::int64_t at = (*addresses)[key];
            // The test for at >= 0 skips the rims of a car without a rim record, whose address is
            // given as -1.
            if (at >= 0 && address >= at && address < at + static_cast<std::int64_t>(Width(key)))
                return Owner{car, key, address - at};
        }
    }
    return std::nullopt;
}

std::string InRecords(const Build& build, std::int64_t address, std::int64_t start,
                      std::int64_t size, const std::vector<std::optional<std::size_t>>& records,
                      const std::string& what) {
    // Gives an empty text for an address outside the table. The test on size comes first and also
    // keeps the division below from a record size of 0.
    if (size <= 0 || address < start ||
        address >= start + size * static_cast<std::int64_t>(records.size()))
        return "";
    // With records of 0x40 from 0x1000 on, 0x1094 is in the record with index 2, 0x14 into it. The
    // remark that no key is there holds because WhatHolds asks OwnerOf first.
    const auto index = static_cast<std::size_t>((address - start) / size);
    const std::string whose =
        records[index] ? build.cars[*records[index]].code + "'s " + what : "an emptied " + what;
    return whose + " (" + Hex((address - start) % size) + " into it), where no key is";
}

} // namespace

std::string WhatHolds(const Build& build, std::int64_t address) {
    // Goes from the narrowest answer to the widest, and the first that fits is given: a value, a
    // record, a stale record, the constants, the code region, anything else.
    if (const auto owner = OwnerOf(build, address))
        return build.cars[owner->car].code + "'s " + KeyName(owner->key) +
               (owner->into != 0 ? " (" + std::to_string(owner->into) + " bytes into it)" : "");
    const Places places = PlacesOf(build);
    const RecordLayout& layout = build.layout;
    std::string inRecord =
        InRecords(build, address, places.table, layout.recordSize, build.table, "record");
    if (inRecord.empty() && layout.rimsApart)
        inRecord = InRecords(build, address, places.rimTable, layout.rimRecordSize, build.rimTable,
                             "rim record");
    if (!inRecord.empty()) return inRecord;
    for (std::size_t i = 0; i < build.stale.size(); ++i)
        if (address >= places.stale[i] &&
            address < places.stale[i] + build.stale[i].layout.recordSize)
            return "a stale record of " + build.stale[i].values.code + "'s old values (" +
                   Hex(address - places.stale[i]) + " into it)";
    // Asked before the code region, because the constants lie within it and would otherwise be
    // called code.
    if (address >= places.constants && address < places.constants + ConstantsLength(build))
        return "the game's constants, read-only";
    if (address >= places.codeBase && address < places.codeBase + places.codeSize)
        return "the game's code, read-only";
    return "other data of the game";
}

// ---- Settings.ini and known values ----

std::string SettingsText(const Build& build, std::span<const Section> sections) {
    // Writes the file that the finder starts from, with the true addresses of the build given.
    // Each section's car must have a record there, since the addresses are used without a test;
    // WithoutCar keeps to this by erasing a car's section along with its record.
    const Places places = PlacesOf(build);
    std::string text = "; a build of the patched build model\n[Settings]\nVersionOffset=" +
                       AddressText(static_cast<std::uint32_t>(places.marker)) +
                       "\nVersionTitle=0.1A\nCarCodeOffset=" +
                       AddressText(static_cast<std::uint32_t>(places.misc)) + "\n";
    for (const Section& section : sections) {
        const Car& car = build.cars[section.car];
        const auto addresses = KeyAddresses(build, section.car);
        text += "\n[" + car.code + "]\nName=Car " + car.code + "\n";
        for (std::size_t key : section.keys)
            text += KeyName(key) + "=" +
                    AddressText(static_cast<std::uint32_t>((*addresses)[key])) + "\n";
        // The line is written once for a section that has at least one rim key, not once per rim.
        if (std::ranges::any_of(section.keys, [](std::size_t key) { return key >= kEngineKeys; }))
            text += "RimEditor=1\n";
    }
    return text;
}

KnownCar KnownValuesOf(const Build& build, const Section& section) {
    // Lists the values of just the keys that the section names, so the finder is not told more
    // than what a reader of the file could have looked up at those addresses.
    const Car& car = build.cars[section.car];
    KnownCar known{car.code, {}};
    for (std::size_t key : section.keys)
        known.values.push_back({key, ValueBytes(car, key)});
    return known;
}

// ---- Patches ----

namespace {

// Gives a pointer so that MoveBlock can read and change whichever of the five offsets is meant.
// Its caller uses the pointer without a test, so a new Block needs a case here.
std::int64_t* WantedOf(Build& build, Block block) {
    switch (block) {
    case Block::CarTable:
        return &build.tableWanted;
    case Block::RimTable:
        return &build.rimTableWanted;
    case Block::Misc:
        return &build.miscWanted;
    case Block::Constants:
        return &build.constantsWanted;
    case Block::Marker:
        return &build.markerWanted;
    }
    return nullptr;
}

bool HasRecord(const Build& build, std::size_t car) {
    // An index below cars.size() does not mean that the car is in the game: a removed car stays in
    // build.cars and merely has no record any more. The size test also covers cars that an
    // operation left out of the patch would have added.
    return car < build.cars.size() &&
           (RecordOfCar(build.table, car) ||
            std::ranges::any_of(build.apart, [&](const RecordApart& r) { return r.car == car; }));
}

bool CodeTaken(const Build& build, const std::string& code) {
    // Removed cars count too, so a code is not given out twice over the life of a build. CarOfCode
    // relies on that when it takes the first match.
    return std::ranges::any_of(build.cars, [&](const Car& car) { return car.code == code; });
}

// New cars at a record of the table; of the rim table too, where the rims are apart.
void Insert(Build& build, std::size_t at, const std::vector<Car>& cars) {
    // A position past the end means the end. This matters for patches being minimized, where the
    // operations that made the table long enough may be gone.
    at = std::min(at, build.table.size());
    for (const Car& car : cars) {
        // A car whose code is taken is passed over and does not use up a position, so the cars
        // after it stay next to each other.
        if (CodeTaken(build, car.code)) continue;
        build.cars.push_back(car);
        const auto index = static_cast<std::ptrdiff_t>(at++);
        // The table holds the index of the car just added to build.cars. The rim table gets the
        // same entry at the same position, which keeps the two tables equal in length, as the
        // other operations do too.
        build.table.insert(build.table.begin() + index, build.cars.size() - 1);
        if (build.layout.rimsApart)
            build.rimTable.insert(build.rimTable.begin() + index, build.cars.size() - 1);
    }
}

void ApplyOp(const ShiftImage& op, Build& after, const Build&) {
    // As with most operations here, one that does not fit does nothing and reports nothing, so a
    // patch stays valid when others are dropped from it. The base has to stay from 0x10000 up to,
    // but not including, 0x40000000. The data follows through PlacesOf, in steps of whole pages.
    const std::int64_t base = after.codeBase + op.by;
    if (base >= 0x10000 && base < 0x40000000) after.codeBase = static_cast<std::uint32_t>(base);
}

void ApplyOp(const MoveBlock& op, Build& after, const Build&) {
    // Changes where the block would like to be. The block may not move, if the one before it was
    // already pushing it, and it may push those after it. A move that would make the offset
    // negative is left out.
    std::int64_t* wanted = WantedOf(after, op.block);
    if (*wanted + op.by >= 0) *wanted += op.by;
}

void ApplyOp(const AddCars& op, Build& after, const Build&) {
    Insert(after, op.at, op.cars);
}

void ApplyOp(const RemoveCars& op, Build& after, const Build&) {
    // Works on positions in the table, not on cars, and cuts the count at the table's end. The
    // cars themselves stay in build.cars, so indexes held elsewhere keep their meaning.
    if (op.at >= after.table.size()) return;
    const std::size_t count = std::min(op.count, after.table.size() - op.at);
    const auto begin = static_cast<std::ptrdiff_t>(op.at);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    const bool rims = after.layout.rimsApart;
    // Emptying leaves the other cars where they are. Erasing closes the gap: taking out two
    // records of 0x80 brings every later car 0x100 closer to the start of its table.
    if (op.leaveEmpty) {
        std::fill(after.table.begin() + begin, after.table.begin() + end, std::nullopt);
        if (rims)
            std::fill(after.rimTable.begin() + begin, after.rimTable.begin() + end, std::nullopt);
    } else {
        after.table.erase(after.table.begin() + begin, after.table.begin() + end);
        if (rims)
            after.rimTable.erase(after.rimTable.begin() + begin, after.rimTable.begin() + end);
    }
}

void ApplyOp(const ResizeRecord& op, Build& after, const Build&) {
    RecordLayout& layout = after.layout;
    if (op.rims && !layout.rimsApart) return;
    std::int64_t& size = op.rims ? layout.rimRecordSize : layout.recordSize;
    // Refuses a size that would cut off the last value, one under 0x10 and one over 0x4000. With
    // values ending at 0x34, a record of 0x40 can shrink to 0x34 but not to 0x30. A new size moves
    // each car by its index times the change, so the first car stays put.
    const std::int64_t resized = size + op.by;
    if (resized >= std::max<std::int64_t>(0x10, ValuesEnd(layout, !op.rims)) && resized <= 0x4000)
        size = resized;
}

void ApplyOp(const MoveField& op, Build& after, const Build&) {
    // Free leaves the key's own place out of account, so a move to the present offset is accepted
    // and changes nothing.
    if (op.key < kKeys && after.layout.Free(op.key, op.to, Width(op.key)))
        after.layout.offsets[op.key] = op.to;
}

void ApplyOp(const SwapFields& op, Build& after, const Build&) {
    RecordLayout& layout = after.layout;
    // Equal widths and the same record make a swap possible without any search for room: each
    // value fits exactly where the other stood.
    if (op.a < kKeys && op.b < kKeys && op.a != op.b && Width(op.a) == Width(op.b) &&
        InCarRecord(layout, op.a) == InCarRecord(layout, op.b))
        std::swap(layout.offsets[op.a], layout.offsets[op.b]);
}

void ApplyOp(const InsertField& op, Build& after, const Build&) {
    RecordLayout& layout = after.layout;
    if (op.rims && !layout.rimsApart) return;
    // Values that start at op.at or later move up by the width, and those that start before it
    // stay whole where they are. Inserting 8 bytes at 0x10 takes a value from 0x14 to 0x1C and
    // leaves one at 0xC. The record grows by the same width, so the last value still fits.
    for (std::size_t key = 0; key < kKeys; ++key)
        if (InCarRecord(layout, key) == !op.rims && layout.offsets[key] >= op.at)
            layout.offsets[key] += op.width;
    (op.rims ? layout.rimRecordSize : layout.recordSize) += op.width;
}

void ApplyOp(const Balance& op, Build& after, const Build&) {
    // The car may be one that a dropped operation would have added, so its index is tested. A key
    // without a float is left alone.
    if (op.car >= after.cars.size()) return;
    if (float* value = FloatOf(after.cars[op.car], op.key)) *value += op.by;
}

void ApplyOp(const NewCarWithOldValues& op, Build& after, const Build& before) {
    // The car needs a record in the build before the patch, to have old values, and one after it.
    // A car added by this same patch fails the first test, and nothing happens.
    if (!HasRecord(before, op.car) || !HasRecord(after, op.car) || CodeTaken(after, op.code))
        return;
    // The values come from before, so changes made to the car earlier in this patch do not reach
    // the new one. In a search by known values the old ones now fit the new car, while the old car
    // has moved away from them.
    Car newCar = before.cars[op.car];
    newCar.code = op.code;
    Insert(after, op.at, {newCar});
    after.cars[op.car].engine.power += op.raisedBy;
    after.cars[op.car].engine.torque += op.raisedBy;
}

void ApplyOp(const StaleCopy& op, Build& after, const Build& before) {
    // Saves the values and the layout of the build before, whatever this patch has done to either
    // so far, because the record is a leftover from then.
    if (HasRecord(before, op.car))
        after.stale.push_back({before.cars[op.car], before.layout, op.gap});
}

void ApplyOp(const RepeatOld& op, Build& after, const Build& before) {
    // The car has to be in the table, as PutTables paints repeats there alone, and the key has to
    // be a float in the car record with clear room at op.at. All is tested before the first
    // change, so the operation happens in full or not at all.
    if (!HasRecord(before, op.car) || !RecordOfCar(after.table, op.car) ||
        !InCarRecord(after.layout, op.key) || !FloatOf(after.cars[op.car], op.key) ||
        !ClearOfValues(after.layout, true, op.at, Width(op.key)))
        return;
    *FloatOf(after.cars[op.car], op.key) += op.raisedBy;
    // Stores the bytes that the key had before the patch, while the key's own field holds the
    // raised value. A search for the old value can now match at op.at of that record.
    after.repeats.push_back({op.car, op.at, ValueBytes(before.cars[op.car], op.key)});
}

void ApplyOp(const KeepConstants& op, Build& after, const Build&) {
    after.constants = op.kind;
}

void ApplyOp(const MoveApart& op, Build& after, const Build&) {
    const auto record = RecordOfCar(after.table, op.car);
    if (!record) return;
    // The slot is emptied and not erased, so the other cars do not move along. The car's rims,
    // where they are apart, stay in the rim table.
    after.table[*record] = std::nullopt;
    after.apart.push_back({op.car, op.gap});
}

void ApplyOne(const Op& op, Build& after, const Build& before) {
    // Picks the ApplyOp overload by the type of the operation. They all take the build before the
    // patch as well, though few need it, so that one call fits them all; a new operation needs an
    // overload here and one in OpText.
    std::visit([&](const auto& change) { ApplyOp(change, after, before); }, op);
}

// The build a patch starts from: the one before, less what the game kept only until it was
// rebuilt.
Build Rebuilt(const Build& before, std::uint64_t noiseSeed) {
    // Records kept apart are carried over, unlike stale records and repeats. A fresh noise seed
    // means that all data other than the cars' values changes with each patch, even with one that
    // has no operations.
    Build after = before;
    after.noiseSeed = noiseSeed;
    after.stale.clear();
    after.repeats.clear();
    return after;
}

} // namespace

Build Applied(const Build& before, const Patch& patch) {
    // Each operation sees what the earlier ones did to after, while before stays untouched as the
    // source of old values. The order of the operations therefore matters.
    Build after = Rebuilt(before, patch.noiseSeed);
    for (const Op& op : patch.ops)
        ApplyOne(op, after, before);
    return after;
}

// ---- Drawing a scenario ----

namespace {

// Values that many cars share, as a game's cars do.
struct Pools {
    std::array<float, 4> powers{};
    std::array<float, 4> torques{};
    std::array<std::array<float, kRimKeys>, 3> rims{};
};

// 2.0 stands four times among the sixteen sizes, so many cars share it, and a size alone seldom
// tells one car from another.
constexpr float kEngineSizes[] = {2.0f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 1.9f, 2.0f,
                                  2.0f, 2.2f, 2.5f, 3.0f, 3.6f, 4.2f, 5.7f, 2.0f};
constexpr std::uint8_t kDriveTrains[] = {1, 2, 3, 1, 2, 0, 4};
constexpr std::uint8_t kTurbos[] = {0, 12, 13, 0};
constexpr std::uint8_t kCylinders[] = {4, 1, 2, 3, 4, 5, 6, 6, 8, 10, 12, 4};
constexpr std::int64_t kRecordSizes[] = {0x40,  0x60,  0x80,  0xA0,  0xC0,   0x100,
                                         0x140, 0x200, 0x400, 0x800, 0x1000, 0x2000};
// Each size has to hold at least four bytes per rim, or DrawRimOffsets would ask for a start from
// a range whose upper end lies below 0.
constexpr std::int64_t kRimRecordSizes[] = {0x74, 0x78, 0x80, 0xA0, 0xC0, 0x100, 0x200};
// Rims and engine values in one record need this much of it.
constexpr std::int64_t kSmallestSharedRecord = 0xA0;
// The car table of a build is at most this long, so that a check takes a few milliseconds.
constexpr std::int64_t kLongestTable = 0x6000;

float Whole(Choices& choices, std::int64_t low, std::int64_t high) {
    return static_cast<float>(choices.Between(low, high));
}

std::array<float, kRimKeys> DrawRims(Choices& choices) {
    std::array<float, kRimKeys> rims{};
    // About half of the rims share one usual value and the rest are drawn each on its own, so a
    // set has many equal values side by side, which can fit at more than one shift.
    const float usual = Whole(choices, 0, 24);
    for (float& rim : rims)
        rim = choices.Chance(50) ? Whole(choices, 0, 24) : usual;
    return rims;
}

Pools DrawPools(Choices& choices) {
    // These values are drawn once per scenario and serve the cars of the first build as well as
    // those that patches add, so a new car can hold the same power as an old one.
    Pools pools;
    for (float& power : pools.powers)
        power = Whole(choices, 60, 700);
    for (float& torque : pools.torques)
        torque = Whole(choices, 70, 800);
    for (auto& rims : pools.rims)
        rims = DrawRims(choices);
    return pools;
}

Car DrawCar(Choices& choices, const Pools& pools, std::string code) {
    Car car{std::move(code), {}, {}};
    EngineValues& e = car.engine;
    e.engineSize = choices.OneOf(kEngineSizes);
    e.engineMax = choices.Chance(40) ? choices.OneOf(kEngineSizes) : e.engineSize;
    // Half of the cars take their power from the pool; of the others, some get a half, such as
    // 245.5, which the whole numbers of the pools do not match.
    e.power = choices.Chance(50) ? choices.OneOf(pools.powers)
                                 : Whole(choices, 60, 700) + (choices.Chance(20) ? 0.5f : 0.0f);
    e.torque = choices.Chance(50) ? choices.OneOf(pools.torques) : Whole(choices, 70, 800);
    // The factor keeps the value at multiples of 250, from 4000 for 16 to 19000 for 76.
    e.powerband = 250 * Whole(choices, 16, 76);
    e.driveTrain = choices.OneOf(kDriveTrains);
    e.turbo = choices.OneOf(kTurbos);
    e.layout = static_cast<std::uint8_t>(choices.Below(3));
    e.cylinders = choices.OneOf(kCylinders);
    // The larger of the two values is taken, so cylinderMax is not below cylinders.
    e.cylinderMax =
        choices.Chance(30) ? std::max(e.cylinders, choices.OneOf(kCylinders)) : e.cylinders;
    // A whole set of rims may come from the pool, so two cars can have the same rims and still
    // differ in their engine values.
    car.rims = choices.Chance(40) ? choices.OneOf(pools.rims) : DrawRims(choices);
    return car;
}

// Three random letters; where they are taken, the first code free.
std::string NewCode(Choices& choices, const Build& build) {
    std::string code;
    for (int i = 0; i < 3; ++i)
        code += static_cast<char>('A' + choices.Below(26));
    // The count is read as three digits in base 26: 0 is AAA, 1 is AAB, 27 is ABB and 676 is BAA.
    // The loop ends because a build has far fewer cars than the 17576 codes.
    for (std::size_t n = 0; CodeTaken(build, code); ++n)
        code = {static_cast<char>('A' + n / 676 % 26), static_cast<char>('A' + n / 26 % 26),
                static_cast<char>('A' + n % 26)};
    return code;
}

// A free offset for the key's value in its record, trying random ones first; nullopt when none
// is free.
std::optional<std::int64_t> FreeOffset(Choices& choices, const RecordLayout& layout,
                                       std::size_t key) {
    const auto width = static_cast<std::int64_t>(Width(key));
    const std::int64_t size = layout.RecordOf(key);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Multiples of the width keep a float on a 4-byte boundary and let a byte stand anywhere.
        // In a record of 0x40 a float gets one of 16 places, from 0 to 0x3C.
        const std::int64_t at = choices.Between(0, size / width - 1) * width;
        if (layout.Free(key, at, Width(key))) return at;
    }
    // Random tries can miss the last free place in a crowded record, so a walk over all places
    // settles it. The key's present place counts as free, so the result may be the offset it
    // already has.
    for (std::int64_t at = 0; at + width <= size; at += width)
        if (layout.Free(key, at, Width(key))) return at;
    return std::nullopt;
}

// The rims of a record: side by side, every other word, or anywhere.
void DrawRimOffsets(Choices& choices, RecordLayout& layout) {
    const std::int64_t size = layout.rimsApart ? layout.rimRecordSize : layout.recordSize;
    // Forms 0 to 2 put the rims side by side, 3 puts them on every other word where the record is
    // long enough, and 4 scatters them. With a start of 0x10 the rim with index 3 stands at 0x1C
    // side by side, and at 0x28 on every other word.
    const std::uint64_t form = choices.Below(5);
    const std::int64_t stride =
        form == 3 && size >= 8 * static_cast<std::int64_t>(kRimKeys) ? 8 : 4;
    const std::int64_t span = stride * static_cast<std::int64_t>(kRimKeys);
    // The start leaves room for the whole run, so no rim goes past the end of the record. Nothing
    // checks here for other values, so the engine values must not be placed yet.
    const std::int64_t start = 4 * choices.Between(0, (size - span) / 4);
    for (std::size_t rim = 0; rim < kRimKeys; ++rim)
        layout.offsets[kEngineKeys + rim] = start + stride * static_cast<std::int64_t>(rim);
    if (form != 4) return;
    // The rims already have places side by side, so each one scattered avoids those still waiting,
    // and one that finds no room keeps what it has.
    for (std::size_t rim = 0; rim < kRimKeys; ++rim)
        if (const auto at = FreeOffset(choices, layout, kEngineKeys + rim))
            layout.offsets[kEngineKeys + rim] = *at;
}

// The engine values of a record: one after another from some offset, or anywhere.
void DrawEngineOffsets(Choices& choices, RecordLayout& layout) {
    std::array<std::size_t, kEngineKeys> order{};
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Half of the layouts shuffle the keys, going from the last position down and swapping each
    // with one at or below it; the others keep the order of the keys.
    if (choices.Chance(50))
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[static_cast<std::size_t>(choices.Below(i + 1))]);
    if (choices.Chance(60)) {
        // The start is at least 0x20 bytes before the end of the record. Where the run still does
        // not fit, the pass after this one places what is left.
        std::int64_t at = 4 * choices.Between(0, (layout.recordSize - 0x20) / 4);
        for (std::size_t key : order) {
            const auto width = static_cast<std::int64_t>(Width(key));
            // A float after a byte code goes to the next multiple of 4: with the byte at 0x10, at
            // is 0x11 and the float goes to 0x14. The loop then steps over rims that share the
            // record.
            at = AlignUp(at, width);
            while (!layout.Free(key, at, Width(key)) && at + width < layout.recordSize)
                at += width;
            if (layout.Free(key, at, Width(key))) layout.offsets[key] = at;
            at += width;
        }
    }
    // Places every value that has none, which is all of them when no run was drawn. value() throws
    // if the record is full, so a record that also holds the rims has to be large enough for both;
    // kSmallestSharedRecord sees to that.
    for (std::size_t key : order)
        if (layout.offsets[key] < 0) layout.offsets[key] = FreeOffset(choices, layout, key).value();
}

RecordLayout DrawLayout(Choices& choices) {
    RecordLayout layout;
    // Marks every value as not placed, so the overlap tests skip it until it has an offset; 0
    // would claim the start of the record.
    layout.offsets.fill(-1);
    layout.recordSize = choices.OneOf(kRecordSizes);
    layout.rimsApart = layout.recordSize < kSmallestSharedRecord || choices.Chance(50);
    if (layout.rimsApart) layout.rimRecordSize = choices.OneOf(kRimRecordSizes);
    // Rims go first, because their run is laid without asking whether the places are free. The
    // engine values then find their way around them, which does not work the other way about.
    DrawRimOffsets(choices, layout);
    DrawEngineOffsets(choices, layout);
    return layout;
}

// Each car's power and torque its own, and none another car's value: values that tell every car
// apart.
void MakeDistinct(std::vector<Car>& cars) {
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // The first car gets 101.5 and 133.25, the second 118.5 and 152.25. Powers end in .5 and
        // torques in .25, .75 or on other quarters by steps of 19, so a power is not equal to any
        // torque, and all are exact as floats.
        cars[i].engine.power = 101.5f + 17.0f * static_cast<float>(i);
        cars[i].engine.torque = 133.25f + 19.0f * static_cast<float>(i);
    }
}

Build DrawBuild(Choices& choices, const Pools& pools, bool plain) {
    // A plain build is one in which the finder has to find every car, so the ambiguous parts are
    // taken out: its cars get distinct values, and its constants hold no copy of the tables.
    Build build;
    build.codeBase = static_cast<std::uint32_t>(0x400000 + 0x1000 * choices.Below(16));
    build.layout = DrawLayout(choices);
    // Most builds of a few cars, some of many: the search's time grows with the cars named.
    const std::int64_t most = std::min<std::int64_t>(choices.Chance(15) ? 40 : 10,
                                                     kLongestTable / build.layout.recordSize);
    // Long records allow fewer cars: with 0x2000 bytes each, 0x6000 has room for 3, while with
    // 0x40 the cap of 10 or 40 decides. The largest record size still leaves room for one car.
    const std::int64_t cars = choices.Between(1, most);
    for (std::int64_t car = 0; car < cars; ++car) {
        build.cars.push_back(DrawCar(choices, pools, NewCode(choices, build)));
        // In a build just drawn, the record at index i belongs to car i and no record is empty.
        // WithoutCar counts on the latter when it picks another selected car.
        build.table.push_back(build.cars.size() - 1);
    }
    if (plain) MakeDistinct(build.cars);
    if (build.layout.rimsApart) build.rimTable = build.table;
    std::array<Block, 3> order = {Block::CarTable, Block::RimTable, Block::Misc};
    // Three blocks have six orders, and up to five steps from the first one reach each of them.
    for (std::uint64_t turns = choices.Below(6); turns > 0; --turns)
        std::next_permutation(order.begin(), order.end());
    build.dataOrder = order;
    build.tableWanted = 4 * choices.Between(0, 0x600);
    build.rimTableWanted = 4 * choices.Between(0, 0x600);
    build.miscWanted = 4 * choices.Between(0, 0x600);
    build.constantsWanted = 4 * choices.Between(0, 0x400);
    build.markerWanted = 4 * choices.Between(0, 0x200);
    build.codeTail = 4 * choices.Between(0, 0x200);
    build.codeToData = 0x1000 * choices.Between(0, 2);
    build.dataTail = 4 * choices.Between(0, 0x200);
    constexpr Constants kinds[] = {Constants::None, Constants::SideBySide, Constants::Records,
                                   Constants::None};
    build.constants = choices.OneOf(kinds);
    // Records would repeat each car's values a second time in the very layout of the table;
    // SideBySide repeats a few of them in another order.
    if (plain && build.constants == Constants::Records) build.constants = Constants::SideBySide;
    build.selectedCar = static_cast<std::size_t>(choices.Below(build.cars.size()));
    build.noiseSeed = choices.Below(std::uint64_t{1} << 62);
    return build;
}

std::vector<Section> DrawSections(Choices& choices, const Build& build, bool plain) {
    std::vector<Section> sections;
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        // The last car is not skipped, so there is at least one section. DrawViewed, which draws
        // from the list, and the shuffle below, which starts at size - 1, both need that.
        if (!plain && choices.Chance(15) && car + 1 < build.cars.size()) continue;
        Section section{car, {}};
        const bool rimsOnly = !plain && choices.Chance(1);
        if (!rimsOnly)
            for (std::size_t key = 0; key < kEngineKeys; ++key)
                section.keys.push_back(key);
        if (!plain && !rimsOnly && choices.Chance(20))
            for (std::uint64_t lacking = choices.Below(3) + 1; lacking > 0; --lacking)
                std::erase(section.keys, choices.Below(kEngineKeys));
        if (rimsOnly || choices.Chance(50))
            for (std::size_t key = kEngineKeys; key < kKeys; ++key)
                section.keys.push_back(key);
        sections.push_back(std::move(section));
    }
    // Shuffles the sections so that the order in the file need not be the order of the records in
    // memory.
    if (!plain && choices.Chance(30))
        for (std::size_t i = sections.size() - 1; i > 0; --i)
            std::swap(sections[i], sections[static_cast<std::size_t>(choices.Below(i + 1))]);
    return sections;
}

// None, one, a few or all of the cars that the file names.
std::vector<std::size_t> DrawViewed(Choices& choices, const std::vector<Section>& sections) {
    // Gives the cars whose values the finder will know, as indexes into the build's cars. Needs at
    // least one section.
    std::vector<std::size_t> cars;
    for (const Section& section : sections)
        cars.push_back(section.car);
    switch (choices.Below(4)) {
    case 0:
        return {};
    case 1:
        return {cars[static_cast<std::size_t>(choices.Below(cars.size()))]};
    case 2: {
        std::vector<std::size_t> few;
        // Two to four draws may hit the same car, so the list is sorted and repeats are removed; a
        // single car can be left. This case gives the cars in index order, the last one in the
        // order of the file.
        for (std::uint64_t count = choices.Between(2, 4); count > 0; --count)
            few.push_back(cars[static_cast<std::size_t>(choices.Below(cars.size()))]);
        std::ranges::sort(few);
        few.erase(std::unique(few.begin(), few.end()), few.end());
        return few;
    }
    default:
        return cars;
    }
}

// A car that the build keeps in its table.
std::optional<std::size_t> DrawTableCar(Choices& choices, const Build& build) {
    // Collects the cars first and draws after, so emptied records do not take part. Cars kept
    // apart are not offered, and the result is nullopt when no record of the table holds a car.
    std::vector<std::size_t> cars;
    for (const auto& car : build.table)
        if (car) cars.push_back(*car);
    if (cars.empty()) return std::nullopt;
    return cars[static_cast<std::size_t>(choices.Below(cars.size()))];
}

// Two keys of one width in one record.
SwapFields DrawSwap(Choices& choices, const RecordLayout& layout) {
    if (choices.Chance(50)) return {2, 3}; // power and torque, as a patch once swapped them
    for (;;) {
        const auto a = static_cast<std::size_t>(choices.Below(kEngineKeys));
        const auto b = static_cast<std::size_t>(choices.Below(choices.Chance(20) ? kKeys : 10));
        if (a != b && Width(a) == Width(b) && InCarRecord(layout, a) == InCarRecord(layout, b))
            return {a, b};
    }
}

// Draws one operation that suits state, the build as the patch has changed it so far; before is
// needed for stale copies. A kind that finds nothing to work on breaks out of the switch and
// becomes a shift of the image, so there is always an operation to return.
Op DrawOp(Choices& choices, const Build& state, const Build& before, const Pools& pools) {
    enum Kind : std::uint8_t {
        kShift,
        kMoveBlock,
        kAdd,
        kRemove,
        kResize,
        kMoveField,
        kSwap,
        kInsertField,
        kBalance,
        kNewCar,
        kStale,
        kRepeat,
        kConstants,
        kApart,
        kKinds
    };
    // Listed in the order of Kind, and they add up to 101.
    constexpr unsigned kWeights[kKinds] = {12, 14, 10, 10, 5, 6, 6, 4, 12, 5, 7, 4, 3, 3};
    std::uint64_t pick =
        choices.Below(std::accumulate(std::begin(kWeights), std::end(kWeights), 0u));
    unsigned kind = 0;
    // Walks along the weights until the rest of pick fits in one. A pick of 30 loses 12 and then
    // 14, and the 4 that is left is below the 10 of kAdd.
    while (pick >= kWeights[kind])
        pick -= kWeights[kind++];
    const RecordLayout& layout = state.layout;
    const std::size_t records = state.table.size();
    const auto car = DrawTableCar(choices, state);
    switch (kind) {
    case kMoveBlock: {
        constexpr Block blocks[] = {Block::CarTable, Block::RimTable, Block::Misc, Block::Constants,
                                    Block::Marker};
        return MoveBlock{choices.OneOf(blocks), 4 * choices.Between(-0x200, 0x400)};
    }
    case kAdd: {
        AddCars add{static_cast<std::size_t>(choices.Below(records + 1)), {}};
        // The copy collects the new cars as they are drawn, so two cars of the same operation do
        // not get the same code; Insert would drop the second.
        Build named = state;
        for (std::int64_t count = choices.Between(1, 3); count > 0; --count) {
            add.cars.push_back(DrawCar(choices, pools, NewCode(choices, named)));
            named.cars.push_back(add.cars.back());
        }
        return add;
    }
    case kRemove:
        // Needs two records and takes at most all but one, so the table keeps at least one slot,
        // though that slot may be an empty one.
        if (records < 2) break;
        return RemoveCars{
            static_cast<std::size_t>(choices.Below(records)),
            static_cast<std::size_t>(choices.Between(1, std::min<std::int64_t>(3, records - 1))),
            choices.Chance(25)};
    case kResize:
        // From 32 bytes less to 128 more. ApplyOp leaves out a size that would cut into the
        // values.
        return ResizeRecord{layout.rimsApart && choices.Chance(30), 4 * choices.Between(-8, 32)};
    case kMoveField: {
        const auto key = static_cast<std::size_t>(choices.Below(choices.Chance(20) ? kKeys : 10));
        if (const auto to = FreeOffset(choices, layout, key)) return MoveField{key, *to};
        break;
    }
    case kSwap:
        return DrawSwap(choices, layout);
    case kInsertField: {
        const bool rims = layout.rimsApart && choices.Chance(20);
        const auto key = static_cast<std::size_t>(rims ? kEngineKeys + choices.Below(kRimKeys)
                                                       : choices.Below(kEngineKeys));
        // The room opens right at an existing value, so at least that one moves. Widths are
        // multiples of 4, which keeps the floats aligned.
        return InsertField{rims, layout.offsets[key], 4 * choices.Between(1, 4)};
    }
    case kBalance: {
        if (!car) break;
        constexpr std::size_t keys[] = {2, 3, 4, 2, 3, 0};
        const std::size_t key = choices.OneOf(keys);
        constexpr float steps[] = {5, 10, 20, 0.5f, 1, 50};
        // The step fits the size of the value: 250 to 1000 for the powerband, 0.2 for the engine
        // size and one of the listed steps for power or torque.
        const float by = key == 4   ? 250 * Whole(choices, 1, 4)
                         : key == 0 ? 0.2f
                                    : choices.OneOf(steps);
        return Balance{*car, key, by};
    }
    case kNewCar:
        if (!car) break;
        return NewCarWithOldValues{*car, static_cast<std::size_t>(choices.Below(records + 1)),
                                   NewCode(choices, state), Whole(choices, 1, 30)};
    case kStale:
        // The car comes from the build before the patch, as a copy of an old record needs a car
        // that had one.
        if (const auto old = DrawTableCar(choices, before))
            return StaleCopy{*old, 4 * choices.Between(0, 0x200)};
        break;
    case kRepeat: {
        if (!car) break;
        constexpr std::size_t keys[] = {4, 2, 3};
        const std::size_t key = choices.OneOf(keys);
        // Looks for a clear word in the car record, 4 bytes being the width of all three keys
        // above. After sixteen misses the record is taken as too full, and a shift is drawn
        // instead.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::int64_t at = 4 * choices.Between(0, layout.recordSize / 4 - 1);
            if (ClearOfValues(layout, true, at, 4))
                return RepeatOld{*car, key, key == 4 ? 400.0f : Whole(choices, 0, 20), at};
        }
        break;
    }
    case kConstants: {
        constexpr Constants kinds[] = {Constants::None, Constants::SideBySide, Constants::Records};
        return KeepConstants{choices.OneOf(kinds)};
    }
    case kApart:
        if (!car) break;
        return MoveApart{*car, 4 * choices.Between(0, 0x400)};
    default:
        break;
    }
    // Up to 0x10000 bytes either way, in steps of 4. That is small next to the first code base of
    // 0x400000 and up, so the limits of ApplyOp are not reached.
    return ShiftImage{4 * choices.Between(-0x4000, 0x4000)};
}

Patch DrawPatch(Choices& choices, const Build& before, const Pools& pools) {
    Patch patch{{}, choices.Below(std::uint64_t{1} << 62)};
    // Keeps a running copy of the build, so that each operation is drawn for the table and layout
    // it will meet. Applying the finished patch to the same build gives the same result as this
    // copy.
    Build state = Rebuilt(before, patch.noiseSeed);
    // Between none and five operations. A patch without any still changes the noise and clears
    // stale records and repeats.
    for (std::uint64_t count = choices.Below(6); count > 0; --count) {
        patch.ops.push_back(DrawOp(choices, state, before, pools));
        ApplyOne(patch.ops.back(), state, before);
    }
    return patch;
}

} // namespace

Scenario Generate(Choices& choices) {
    Scenario scenario;
    // What is drawn and in which order decides what a given input means. An added draw shifts
    // every later one, so saved inputs would then stand for other scenarios.
    const Pools pools = DrawPools(choices);
    scenario.everyCarFound = choices.Chance(10);
    const bool plain = scenario.everyCarFound;
    scenario.before = DrawBuild(choices, pools, plain);
    scenario.sections = DrawSections(choices, scenario.before, plain);
    // In a plain scenario every car has a section and known values, and the patch does nothing but
    // shift the image, if even that. A car left out or a refused search is then a problem and not
    // a matter of luck.
    if (plain) {
        for (const Section& section : scenario.sections)
            scenario.known.push_back(section.car);
        Patch patch{{}, choices.Below(std::uint64_t{1} << 62)};
        if (choices.Chance(70))
            patch.ops.push_back(ShiftImage{4 * choices.Between(-0x4000, 0x4000)});
        scenario.patches.push_back(std::move(patch));
        return scenario;
    }
    scenario.known = DrawViewed(choices, scenario.sections);
    scenario.patches.push_back(DrawPatch(choices, scenario.before, pools));
    if (choices.Chance(30)) {
        // The second patch is drawn on the build that the first one makes, so its operations refer
        // to cars and records that exist by then.
        scenario.patches.push_back(
            DrawPatch(choices, Applied(scenario.before, scenario.patches[0]), pools));
        // Decides whose values the finder still knows in the second search: all the cars in the
        // file, some of them, or none.
        switch (choices.Below(3)) {
        case 0:
            for (const Section& section : scenario.sections)
                scenario.keptAfterFirst.push_back(section.car);
            break;
        case 1:
            scenario.keptAfterFirst = DrawViewed(choices, scenario.sections);
            break;
        default:
            break;
        }
    }
    return scenario;
}

// ---- The check ----

namespace {

std::string EvidenceName(address_finder::Evidence evidence) {
    using address_finder::Evidence;
    switch (evidence) {
    case Evidence::KnownValues:
        return "its known values";
    case Evidence::BetweenKnownCars:
        return "the known cars around it";
    case Evidence::Plausibility:
        return "plausibility at the common shift";
    case Evidence::OwnShift:
        return "plausibility at its own shift";
    case Evidence::WithEngineValues:
        return "its engine values";
    }
    return "";
}

// Codes are unique within a build, so the first match is the only one. A car that lost its record
// is still found, and KeyAddresses is what tells that it is gone.
std::optional<std::size_t> CarOfCode(const Build& build, const std::string& code) {
    for (std::size_t car = 0; car < build.cars.size(); ++car)
        if (build.cars[car].code == code) return car;
    return std::nullopt;
}

std::string EvidenceOf(const address_finder::CarOutcome& outcome, std::size_t key) {
    // Evidence is kept per group of keys, so all keys of one group give the same text; a group
    // without an outcome gives an empty one.
    const auto group = std::ranges::find(outcome.groups, address_finder::GroupOf(key),
                                         &address_finder::GroupOutcome::group);
    return group == outcome.groups.end() ? "" : EvidenceName(group->evidence);
}

// One search, and what it knew.
struct Search {
    // Holds references and a span and owns nothing, so everything it points to has to outlive it.
    // Check builds one for a single call and keeps the originals in its loop.
    std::size_t number = 1;
    const Build& before; // the build whose values the known ones are
    const Build& after;  // the build searched
    const address_finder::PreviousBuild& previous;
    std::span<const KnownCar> known;
    const Snapshot& snapshot;
    const address_finder::FoundAddresses& found;
};

bool AnyPlacedBy(const address_finder::FoundAddresses& found, address_finder::ValueGroup group) {
    // Asks for all three at once: the right group, a shift that was really found, and known values
    // as the reason for it.
    return std::ranges::any_of(found.cars, [&](const address_finder::CarOutcome& car) {
        return std::ranges::any_of(car.groups, [&](const address_finder::GroupOutcome& placed) {
            return placed.group == group && placed.shift &&
                   placed.evidence == address_finder::Evidence::KnownValues;
        });
    });
}

// Whether a car's rims were placed by their own known values, beside its engine values: only
// such a car shows where the rims went and how their record is laid out; rims whose values are
// too common to place, or zero, show nothing.
bool RimsShown(const Search& search) {
    return std::ranges::any_of(search.found.cars, [&](const address_finder::CarOutcome& car) {
        return car.groups.size() == 2 && car.groups.back().shift &&
               car.groups.back().evidence == address_finder::Evidence::KnownValues;
    });
}

// Whether every value that the file gives moved by one shift: all that plausibility can see.
bool MovedAsOne(const Search& search) {
    // Compares each address in the old file with the truth in the new build. When one value moved
    // by 0x40 and another by 0x44 the answer is false, and so it is when a car of the file has no
    // record any more. Sections with a fault or without addresses say nothing.
    const Places places = PlacesOf(search.after);
    std::optional<std::int64_t> shift;
    for (const address_finder::CarSection& section : search.previous.cars) {
        if (!section.fault.empty() || section.addresses.empty()) continue;
        const auto car = CarOfCode(search.after, section.section);
        const auto truth = car ? KeyAddresses(search.after, places, *car) : std::nullopt;
        if (!truth) return false;
        for (const CarAddress& address : section.addresses) {
            const std::int64_t moved = (*truth)[address.key] - address.address;
            if (shift && *shift != moved) return false;
            shift = moved;
        }
    }
    return true;
}

// Whether each address found holds the car's value of the build before.
bool HoldsOldValues(const Search& search, std::size_t car,
                    const address_finder::CarOutcome& outcome) {
    // The index means the same car in both builds, because patches append cars and leave the
    // others in place.
    return std::ranges::all_of(outcome.addresses, [&](const CarAddress& address) {
        return address_finder::StandsAt(search.snapshot, address.address,
                                        ValueBytes(search.before.cars[car], address.key));
    });
}

// Whether every car's record holds at the address's offset in the car's record what it holds at
// the key.
bool SameInEveryRecord(const Search& search, std::size_t car, std::size_t key,
                       std::int64_t address) {
    const Build& build = search.after;
    const Places places = PlacesOf(build);
    const std::int64_t offset = build.layout.offsets[key];
    // The start of the car's record is the key's true address less its offset, and into is how far
    // past it the found address lies. With the key at 0x5010 and offset 0x10, an address of 0x5024
    // is 0x24 into the record. The car must have a record, so CauseOf asks this just where there
    // is a truth.
    const std::int64_t into = address - (KeyAddresses(build, places, car).value()[key] - offset);
    if (into < 0 || into >= build.layout.RecordOf(key)) return false;
    for (std::size_t other = 0; other < build.cars.size(); ++other) {
        const auto addresses = KeyAddresses(build, places, other);
        // Each car must hold its own value of the key at that offset. If they all do, the records
        // offer two fields that cannot be told apart by their contents.
        if (addresses && (*addresses)[key] >= 0 &&
            !address_finder::StandsAt(search.snapshot, (*addresses)[key] - offset + into,
                                      ValueBytes(build.cars[other], key)))
            return false;
    }
    return true;
}

bool InStaleRecordOf(const Build& build, std::size_t car, std::int64_t address) {
    const Places places = PlacesOf(build);
    for (std::size_t i = 0; i < build.stale.size(); ++i)
        if (build.stale[i].values.code == build.cars[car].code && address >= places.stale[i] &&
            address < places.stale[i] + build.stale[i].layout.recordSize)
            return true;
    return false;
}

// The other car whose record holds every known value of the car's group.
bool HoldsKnownValues(const Car& other, const KnownCar& known, address_finder::ValueGroup group) {
    return std::ranges::all_of(known.values, [&](const address_finder::KnownValue& value) {
        // Values of other groups pass without a look, since the groups are placed each on its own
        // evidence.
        return address_finder::GroupOf(value.key) != group ||
               ValueBytes(other, value.key) == value.bytes;
    });
}

Cause CauseOf(const Search& search, const address_finder::CarOutcome& outcome, std::size_t car,
              const CarAddress& address, std::optional<std::int64_t> truth) {
    using address_finder::Evidence;
    // The first cause that fits is given, so the order matters. The first three are ones that no
    // finder could avoid, and Report::Broken forgives them even when strict; later ones are limits
    // of this finder, and what is left over is Unexplained.
    const Build& after = search.after;
    const auto owner = OwnerOf(after, address.address);
    // The outcome's section has to be in the file that the search started from, as the result is
    // used without a test.
    const address_finder::CarSection& section = *std::ranges::find(
        search.previous.cars, outcome.section, &address_finder::CarSection::section);
    if (owner && owner->car != car && Twins(after.cars[owner->car], after.cars[car]))
        return Cause::Twin;
    if (!truth && HoldsOldValues(search, car, outcome)) return Cause::Gone;
    if (truth && SameInEveryRecord(search, car, address.key, address.address))
        return Cause::SameField;
    const address_finder::ValueGroup group = address_finder::GroupOf(address.key);
    const auto placed =
        std::ranges::find(outcome.groups, group, &address_finder::GroupOutcome::group);
    const Evidence evidence = placed->evidence;
    // Without a car whose engine values were placed by known ones, the finder has nothing but how
    // sensible the values look, and that can tell a single common shift at best.
    if (evidence != Evidence::KnownValues && !MovedAsOne(search) &&
        !AnyPlacedBy(search.found, address_finder::ValueGroup::Engine))
        return Cause::PlausibilityAlone;
    if (evidence != Evidence::KnownValues && !section.Supported()) return Cause::StaleSection;
    if (evidence == Evidence::WithEngineValues && !RimsShown(search))
        return Cause::RimsWithoutEvidence;
    if (evidence == Evidence::BetweenKnownCars && (!truth || (owner && owner->car != car)))
        return Cause::LostAndGainedBetween;
    const KnownCar* known = address_finder::FindKnownCar(search.known, outcome.section);
    if (evidence == Evidence::KnownValues && known) {
        if (owner && owner->car != car && HoldsKnownValues(after.cars[owner->car], *known, group))
            return Cause::OldValuesInNewCar;
        // The car is gone, and its old values are not all where it was found, or Cause::Gone would
        // have been given above. What led the finder there was a part of the values.
        if (!truth) return Cause::GoneOnSharedValues;
        if (InStaleRecordOf(after, car, address.address)) return Cause::StaleRecordChosen;
        const auto knownOf = [&](std::size_t key) {
            return std::ranges::find(known->values, key, &address_finder::KnownValue::key);
        };
        const auto own = knownOf(address.key);
        // Another key's own field, and its own known value there: a value the key cannot hold.
        if (owner && owner->car == car && owner->key != address.key &&
            knownOf(owner->key) != known->values.end() &&
            (own == known->values.end() || own->bytes != knownOf(owner->key)->bytes) &&
            address_finder::StandsAt(search.snapshot, address.address, knownOf(owner->key)->bytes))
            return Cause::OnAnotherKnownValue;
    }
    // Checks whether the finder moved the key along with its group: the old address plus the
    // group's shift. An old address of 0x401010 and a shift of 0x40 give 0x401050; if that was
    // found and is wrong, the field itself has moved within the record.
    const auto laidOut = std::ranges::find(section.addresses, address.key, &CarAddress::key);
    const bool inPlace = laidOut != section.addresses.end() && truth &&
                         std::int64_t{address.address} == laidOut->address + *placed->shift;
    if (!inPlace || (evidence != Evidence::KnownValues && evidence != Evidence::BetweenKnownCars))
        return Cause::Unexplained;
    return Width(address.key) == 1 ? Cause::ByteCodeMoved : Cause::FloatKeptInPlace;
}

Violation WrongAddress(const Search& search, std::size_t car,
                       const address_finder::CarOutcome& outcome, const CarAddress& address,
                       std::optional<std::int64_t> truth) {
    // Without a truth the key's name stays empty, because the whole car is wrong then and not one
    // value of it.
    return {search.number,
            outcome.section,
            truth ? KeyName(address.key) : "",
            address.address,
            truth,
            EvidenceOf(outcome, address.key),
            WhatHolds(search.after, address.address),
            CauseOf(search, outcome, car, address, truth)};
}

void CheckOutcomes(const Search& search, bool everyCar, Report& report) {
    // Counts each outcome as left out or found and turns each wrong address into a violation.
    // Leaving a car out is allowed, except where every car has to be found.
    const Places places = PlacesOf(search.after);
    for (const address_finder::CarOutcome& outcome : search.found.cars) {
        if (!outcome.Found()) {
            ++report.leftOut;
            if (everyCar)
                report.problems.push_back("search " + std::to_string(search.number) + ": " +
                                          outcome.section +
                                          " was left out: " + outcome.leftOutReason);
            continue;
        }
        ++report.found;
        report.everyCarFound += everyCar ? 1 : 0;
        // The finder answers for sections of the file, and cars of the file stay in build.cars
        // even when their record is removed, so there is a car for the code.
        const std::size_t car = CarOfCode(search.after, outcome.section).value();
        const auto truth = KeyAddresses(search.after, places, car);
        if (!truth) {
            // For a car that is gone one violation is enough; its first address stands for all of
            // them.
            report.violations.push_back(
                WrongAddress(search, car, outcome, outcome.addresses.front(), std::nullopt));
            continue;
        }
        std::vector<Violation> wrong;
        for (const CarAddress& address : outcome.addresses)
            if (address.address != (*truth)[address.key])
                wrong.push_back(WrongAddress(search, car, outcome, address, (*truth)[address.key]));
        // Rims placed with engine values that are wrong are wrong for the same cause.
        const auto engine = std::ranges::find_if(
            wrong, [](const Violation& v) { return v.key.find("Rims") == std::string::npos; });
        // Changes just the rims that have no cause of their own and were placed by the engine
        // values. They take the cause of the first wrong engine key, and if that is unexplained
        // too, nothing changes.
        for (Violation& violation : wrong)
            if (engine != wrong.end() && violation.cause == Cause::Unexplained &&
                violation.evidence == EvidenceName(address_finder::Evidence::WithEngineValues))
                violation.cause = engine->cause;
        report.violations.insert(report.violations.end(), wrong.begin(), wrong.end());
    }
    if (search.found.versionOffset != places.marker)
        report.problems.push_back("search " + std::to_string(search.number) +
                                  ": the version marker at " + Hex(search.found.versionOffset) +
                                  ", where the build keeps it at " + Hex(places.marker));
}

// The model's own promise: every value stands at its truth, which nothing else painted over.
void CheckModel(std::size_t search, const Build& build, const Snapshot& snapshot, Report& report) {
    // Reads each value back from the finished snapshot. A mismatch shows that two things were
    // painted over each other, and it is reported as a problem, so that the finder is not blamed
    // for it.
    for (std::size_t car = 0; car < build.cars.size(); ++car) {
        const auto addresses = KeyAddresses(build, car);
        if (!addresses) continue;
        for (std::size_t key = 0; key < kKeys; ++key) {
            const std::vector<std::uint8_t> value = ValueBytes(build.cars[car], key);
            const auto held =
                (*addresses)[key] < 0
                    ? std::nullopt
                    : snapshot.Bytes(static_cast<std::uint64_t>((*addresses)[key]), value.size());
            if ((*addresses)[key] >= 0 && !(held && std::ranges::equal(*held, value)))
                report.problems.push_back("the model's build " + std::to_string(search) +
                                          " does not hold " + build.cars[car].code + "'s " +
                                          KeyName(key) + " at " + Hex((*addresses)[key]));
        }
    }
}

// What the finder keeps of the cars it found: the values at their new addresses.
std::vector<KnownCar> ValuesFound(const address_finder::FoundAddresses& found,
                                  const Snapshot& snapshot, std::span<const std::string> kept) {
    // Reads the bytes at the addresses the finder gave and not from the model, as a real user of
    // its result would. Cars that were left out, or are not in kept, will have no known values in
    // the next search.
    std::vector<KnownCar> cars;
    for (const address_finder::CarOutcome& car : found.cars) {
        if (!car.Found() || std::ranges::find(kept, car.section) == kept.end()) continue;
        KnownCar values{car.section, {}};
        for (const CarAddress& address : car.addresses)
            if (const auto bytes = snapshot.Bytes(address.address, Width(address.key)))
                values.values.push_back({address.key, {bytes->begin(), bytes->end()}});
        cars.push_back(std::move(values));
    }
    return cars;
}

std::vector<KnownCar> KnownCarsOf(const Scenario& scenario) {
    std::vector<KnownCar> known;
    // Goes by sections, so the known cars come in the order of the file, each with the keys that
    // its section names.
    for (const Section& section : scenario.sections)
        if (std::ranges::count(scenario.known, section.car) > 0)
            known.push_back(KnownValuesOf(scenario.before, section));
    return known;
}

} // namespace

bool Report::Broken(bool strict) const {
    // Problems and unexplained violations break a report in any case. When strict, so does every
    // cause but the three that no finder could avoid: a twin, a field equal in every record, and a
    // car gone whose old values still stand.
    return !problems.empty() || std::ranges::any_of(violations, [&](const Violation& v) {
        return v.cause == Cause::Unexplained ||
               (strict && v.cause != Cause::Twin && v.cause != Cause::SameField &&
                v.cause != Cause::Gone);
    });
}

std::string CauseName(Cause cause) {
    // Indexed by the value of the enumerator, so the texts have to stand in the order in which
    // Cause declares them, and a new cause needs its text at the same place.
    constexpr const char* names[] = {
        "unexplained",
        "a twin: no finder could tell",
        "a field that holds the key's value in every record: no finder could tell",
        "a car gone, its old values where it was found: no finder could tell",
        "plausibility alone, the patch moved more than one shift",
        "a section left out before, of an older build, placed among the newer cars",
        "rims taken to move with the engine values, no known rims show it",
        "placed between known cars that moved alike, where a car was lost and another gained",
        "a known car placed on a new car holding its old values",
        "a known car that is gone placed on a car sharing a few of its values",
        "a known car placed on a stale copy of its old record",
        "a key placed where another of the car's known values stands",
        "a byte code moved, and the finder keeps it where it was laid out",
        "a float moved, and the finder keeps it where it was laid out",
    };
    return names[static_cast<std::size_t>(cause)];
}

void Report::Add(const Report& other) {
    // Joins the lists and sums the counters, so the reports of many scenarios can be gathered in
    // one.
    violations.insert(violations.end(), other.violations.begin(), other.violations.end());
    problems.insert(problems.end(), other.problems.begin(), other.problems.end());
    searches += other.searches;
    refusals += other.refusals;
    found += other.found;
    leftOut += other.leftOut;
    everyCarSearches += other.everyCarSearches;
    everyCarFound += other.everyCarFound;
}

Report Check(const Scenario& scenario) {
    Report report;
    // build, text and known carry over from one search to the next: the build as it is, the
    // settings file as the finder last wrote it, and the values it still knows.
    Build build = scenario.before;
    std::string text = SettingsText(build, scenario.sections);
    std::vector<KnownCar> known = KnownCarsOf(scenario);
    for (std::size_t patch = 0; patch < scenario.patches.size(); ++patch) {
        const std::size_t number = patch + 1;
        const Build next = Applied(build, scenario.patches[patch]);
        const Snapshot snapshot = SnapshotOf(next);
        const auto previous = address_finder::ParseSettings(text);
        if (!previous) {
            report.problems.push_back("the file before search " + std::to_string(number) +
                                      " does not read: " + previous.Reason());
            break;
        }
        const auto result = address_finder::SearchSnapshot(snapshot, *previous, known);
        ++report.searches;
        report.everyCarSearches += scenario.everyCarFound ? 1 : 0;
        if (!result) {
            // A refusal is counted and ends the scenario, since without new addresses there is no
            // file to go on with. It is a problem just where every car has to be found.
            ++report.refusals;
            if (scenario.everyCarFound)
                report.problems.push_back("search " + std::to_string(number) +
                                          " refused: " + result.Reason());
            break;
        }
        // The model is checked before the finder's outcomes, so a painting mistake stands in the
        // report ahead of the violations it may have caused.
        CheckModel(number, next, snapshot, report);
        CheckOutcomes({number, build, next, *previous, known, snapshot, *result},
                      scenario.everyCarFound, report);
        // A search after one that put a car wrong would start from its mistakes.
        if (report.Broken() || !report.violations.empty()) break;
        const Places places = PlacesOf(next);
        // The file for the next search holds the found addresses, not the true ones. The title
        // goes from 0.1A to 0.1B after the first patch and to 0.1C after the second.
        text = address_finder::RewriteSettings(
            text, *result, static_cast<std::uint32_t>(places.misc),
            "0.1" + std::string(1, static_cast<char>('B' + patch)), "Settings.ini");
        std::vector<std::string> kept;
        // The codes are read from the first build, which is enough because an index keeps its car
        // and a car keeps its code through every patch.
        for (std::size_t car : scenario.keptAfterFirst)
            kept.push_back(scenario.before.cars[car].code);
        known = ValuesFound(*result, snapshot, kept);
        // Comes last in the round: the build just searched becomes the one whose values count as
        // old for the next patch.
        build = next;
    }
    return report;
}

// ---- Descriptions ----

namespace {

std::string ValuesText(const Car& car) {
    const EngineValues& e = car.engine;
    std::string text = car.code + ": " + Number(e.engineSize) + "/" + Number(e.engineMax) + " l, " +
                       Number(e.power) + " hp, " + Number(e.torque) + " Nm, " +
                       Number(e.powerband) + " rpm, drive " + std::to_string(e.driveTrain) +
                       ", turbo " + std::to_string(e.turbo) + ", layout " +
                       std::to_string(e.layout) + ", cylinders " + std::to_string(e.cylinders) +
                       "/" + std::to_string(e.cylinderMax) + ", rims";
    for (float rim : car.rims)
        text += " " + Number(rim);
    return text;
}

std::string OffsetsText(const RecordLayout& layout, bool carRecord) {
    std::string text;
    for (std::size_t key = 0; key < kKeys; ++key)
        if (InCarRecord(layout, key) == carRecord)
            text += " " + KeyName(key).substr(7) + "@" + Hex(layout.offsets[key]);
    return text;
}

std::string TableText(const Build& build, const std::vector<std::optional<std::size_t>>& table) {
    std::string text;
    for (const auto& car : table)
        text += " " + (car ? build.cars[*car].code : std::string("(empty)"));
    return text;
}

std::string BlockName(Block block) {
    // In the order of the Block enumerators, as their values are the indexes.
    constexpr const char* names[] = {"car table", "rim table", "misc block", "constants",
                                     "version marker"};
    return names[static_cast<std::size_t>(block)];
}

std::string ConstantsName(Constants kind) {
    constexpr const char* names[] = {"none", "a copy of the tables",
                                     "power, torque, powerband and rims side by side"};
    return names[static_cast<std::size_t>(kind)];
}

std::string CodeOf(const Build& build, std::size_t car) {
    // While a scenario is being minimized, an operation can name a car that is not in the build,
    // because the one that added it was dropped. The text then gives the index.
    return car < build.cars.size() ? build.cars[car].code : "car " + std::to_string(car);
}

struct OpText {
    // The build as it is before the operation, which Describe sees to by writing the text first
    // and applying after. The texts tell what an operation asks for, even where ApplyOp finds that
    // it does not fit and does nothing.
    const Build& build;
    std::string operator()(const ShiftImage& op) const {
        return "the whole image moved by " + Hex(op.by);
    }
    std::string operator()(const MoveBlock& op) const {
        return "the " + BlockName(op.block) + " moved by " + Hex(op.by);
    }
    std::string operator()(const AddCars& op) const {
        std::string text = "cars added at record " + std::to_string(op.at) + ":";
        for (const Car& car : op.cars)
            text += "\n      " + ValuesText(car);
        return text;
    }
    std::string operator()(const RemoveCars& op) const {
        return std::to_string(op.count) + " records from record " + std::to_string(op.at) +
               (op.leaveEmpty ? " emptied" : " removed");
    }
    std::string operator()(const ResizeRecord& op) const {
        return std::string(op.rims ? "the rim record" : "the car record") + " resized by " +
               Hex(op.by);
    }
    std::string operator()(const MoveField& op) const {
        return KeyName(op.key) + " moved to " + Hex(op.to) + " of its record";
    }
    std::string operator()(const SwapFields& op) const {
        return KeyName(op.a) + " and " + KeyName(op.b) + " swapped";
    }
    std::string operator()(const InsertField& op) const {
        return std::to_string(op.width) + " bytes inserted at " + Hex(op.at) + " of the " +
               (op.rims ? "rim record" : "car record");
    }
    std::string operator()(const Balance& op) const {
        return CodeOf(build, op.car) + "'s " + KeyName(op.key) + " raised by " + Number(op.by);
    }
    std::string operator()(const NewCarWithOldValues& op) const {
        return "new car " + op.code + " at record " + std::to_string(op.at) + " with " +
               CodeOf(build, op.car) + "'s old values, whose power and torque rose by " +
               Number(op.raisedBy);
    }
    std::string operator()(const StaleCopy& op) const {
        return "a stale copy of " + CodeOf(build, op.car) + "'s old record, " + Hex(op.gap) +
               " after the misc block's data before it";
    }
    std::string operator()(const RepeatOld& op) const {
        return CodeOf(build, op.car) + "'s " + KeyName(op.key) + " raised by " +
               Number(op.raisedBy) + ", its old value kept at " + Hex(op.at) + " of its record";
    }
    std::string operator()(const KeepConstants& op) const {
        return "constants: " + ConstantsName(op.kind);
    }
    std::string operator()(const MoveApart& op) const {
        return CodeOf(build, op.car) + "'s record moved out of the table";
    }
};

std::string BuildText(const Build& build) {
    const Places places = PlacesOf(build);
    const RecordLayout& layout = build.layout;
    std::string text =
        "  read-only " + Hex(places.codeBase) + " (" + Hex(places.codeSize) + " bytes), writable " +
        Hex(places.dataBase) + " (" + Hex(places.dataSize) + " bytes); marker at " +
        Hex(places.marker) + ", car code (" + build.cars[build.selectedCar].code + ") at " +
        Hex(places.misc) + "; constants: " + ConstantsName(build.constants) + "\n  car table at " +
        Hex(places.table) + ", records of " + Hex(layout.recordSize) + ":" +
        TableText(build, build.table) + "\n  car record:" + OffsetsText(layout, true) + "\n";
    if (layout.rimsApart)
        text += "  rim table at " + Hex(places.rimTable) + ", records of " +
                Hex(layout.rimRecordSize) + ":" + TableText(build, build.rimTable) +
                "\n  rim record:" + OffsetsText(layout, false) + "\n";
    for (std::size_t i = 0; i < build.apart.size(); ++i)
        text += "  " + build.cars[build.apart[i].car].code + "'s record apart, at " +
                Hex(places.apart[i]) + "\n";
    for (std::size_t i = 0; i < build.stale.size(); ++i)
        text += "  a stale record of " + build.stale[i].values.code + " at " +
                Hex(places.stale[i]) + "\n";
    return text;
}

std::string CarsText(const Build& build) {
    std::string text;
    // Lists just the cars that have a record, first those of the table in its order and then those
    // apart. Removed cars are still in build.cars but do not show here.
    for (const auto& car : build.table)
        if (car) text += "    " + ValuesText(build.cars[*car]) + "\n";
    for (const RecordApart& apart : build.apart)
        text += "    " + ValuesText(build.cars[apart.car]) + "\n";
    return text;
}

std::string SectionText(const Build& build, const Section& section) {
    std::string text = build.cars[section.car].code;
    std::string lacking;
    // Names the engine keys that are missing, not those present, since most sections have them
    // all; a section with rims alone lists every engine key as lacking.
    for (std::size_t key = 0; key < kEngineKeys; ++key)
        if (std::ranges::count(section.keys, key) == 0) lacking += " " + KeyName(key);
    if (!lacking.empty()) text += " (lacks" + lacking + ")";
    if (std::ranges::count_if(section.keys, [](std::size_t k) { return k >= kEngineKeys; }) > 0)
        text += " +rims";
    return text;
}

std::string CodesText(const Build& build, const std::vector<std::size_t>& cars) {
    std::string text;
    for (std::size_t car : cars)
        text += " " + build.cars[car].code;
    return text.empty() ? " none" : text;
}

} // namespace

std::string Describe(const Scenario& scenario) {
    std::string text = "build before:\n" + BuildText(scenario.before) + "  values:\n" +
                       CarsText(scenario.before) + "  Settings.ini names:";
    for (const Section& section : scenario.sections)
        text += " " + SectionText(scenario.before, section);
    text += "\n  known values of:" + CodesText(scenario.before, scenario.known) + "\n";
    Build build = scenario.before;
    for (std::size_t i = 0; i < scenario.patches.size(); ++i) {
        const Patch& patch = scenario.patches[i];
        text += "patch " + std::to_string(i + 1) + ":\n";
        // Replays the patch in the same steps as Applied, starting from Rebuilt and taking old
        // values from build, so the text shows the very builds that Check searches. It goes one
        // operation at a time because each text needs the state just before it.
        Build state = Rebuilt(build, patch.noiseSeed);
        for (const Op& op : patch.ops) {
            text += "    " + std::visit(OpText{state}, op) + "\n";
            ApplyOne(op, state, build);
        }
        text += "build after patch " + std::to_string(i + 1) + ":\n" + BuildText(state);
        // Written between two patches alone, since the values kept after the last one are not used
        // by any search.
        if (i + 1 < scenario.patches.size())
            text += "  values found after it kept for:" +
                    CodesText(scenario.before, scenario.keptAfterFirst) + "\n";
        build = std::move(state);
    }
    return text;
}

std::string Describe(const Violation& violation) {
    std::string text = "search " + std::to_string(violation.search) + ": " + violation.section;
    // A missing truth means that the car has no record, so the text speaks of the car as a whole
    // and leaves out the key, which is empty in that case.
    if (!violation.truth)
        return text + " found at " + Hex(violation.found) +
               ", but the build keeps no record of it (placed by " + violation.evidence +
               "); there: " + violation.holds + " [" + CauseName(violation.cause) + "]";
    return text + "'s " + violation.key + " at " + Hex(violation.found) + ", truth " +
           Hex(*violation.truth) + " (placed by " + violation.evidence +
           "); there: " + violation.holds + " [" + CauseName(violation.cause) + "]";
}

std::string Describe(const Report& report) {
    std::string text;
    for (const Violation& violation : report.violations)
        text += Describe(violation) + "\n";
    for (const std::string& problem : report.problems)
        text += problem + "\n";
    return text;
}

// ---- Minimizing ----

namespace {

template <class T> std::vector<T> Without(const std::vector<T>& items, std::size_t index) {
    std::vector<T> rest = items;
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(index));
    return rest;
}

// The scenario without the car: its records, its section, its values known.
Scenario WithoutCar(const Scenario& scenario, std::size_t car) {
    Scenario smaller = scenario;
    // The car stays in build.cars and loses its record, so the indexes in sections, patches and
    // known lists keep their meaning. The cars behind it move up by one record.
    Build& build = smaller.before;
    if (const auto record = RecordOfCar(build.table, car)) {
        build.table.erase(build.table.begin() + static_cast<std::ptrdiff_t>(*record));
        // The rim record has the same index as the car record. That holds for a starting build,
        // where no car has been moved out of the table.
        if (build.layout.rimsApart)
            build.rimTable.erase(build.rimTable.begin() + static_cast<std::ptrdiff_t>(*record));
    }
    std::erase_if(smaller.sections, [&](const Section& s) { return s.car == car; });
    std::erase(smaller.known, car);
    std::erase(smaller.keptAfterFirst, car);
    // The misc block holds the selected car's code, so another car still in the game takes over
    // when that one goes.
    if (build.selectedCar == car && !build.table.empty()) build.selectedCar = *build.table.front();
    return smaller;
}

// Every scenario one step smaller than this one.
std::vector<Scenario> Smaller(const Scenario& scenario) {
    // Each candidate lacks exactly one thing and is a full copy. The large cuts come first, a
    // whole patch, then operations and cars, so that the many small ones are tried on a scenario
    // already reduced. The order is fixed, as Minimized steps through the list by index.
    std::vector<Scenario> smaller;
    if (scenario.patches.size() > 1) {
        Scenario one = scenario;
        one.patches.pop_back();
        // The values kept after the first search serve the second alone, so they go with its
        // patch.
        one.keptAfterFirst.clear();
        smaller.push_back(std::move(one));
    }
    for (std::size_t patch = 0; patch < scenario.patches.size(); ++patch)
        for (std::size_t op = 0; op < scenario.patches[patch].ops.size(); ++op) {
            Scenario fewer = scenario;
            fewer.patches[patch].ops = Without(fewer.patches[patch].ops, op);
            smaller.push_back(std::move(fewer));
        }
    for (const auto& car : scenario.before.table)
        if (car && scenario.before.table.size() > 1) smaller.push_back(WithoutCar(scenario, *car));
    for (std::size_t i = 0; i < scenario.known.size(); ++i) {
        Scenario fewer = scenario;
        fewer.known = Without(fewer.known, i);
        smaller.push_back(std::move(fewer));
    }
    for (std::size_t i = 0; i < scenario.keptAfterFirst.size(); ++i) {
        Scenario fewer = scenario;
        fewer.keptAfterFirst = Without(fewer.keptAfterFirst, i);
        smaller.push_back(std::move(fewer));
    }
    for (std::size_t i = 0; i < scenario.sections.size(); ++i)
        if (scenario.sections.size() > 1) {
            Scenario fewer = scenario;
            fewer.sections = Without(fewer.sections, i);
            smaller.push_back(std::move(fewer));
        }
    if (scenario.before.constants != Constants::None) {
        Scenario plainer = scenario;
        plainer.before.constants = Constants::None;
        smaller.push_back(std::move(plainer));
    }
    return smaller;
}

} // namespace

// Tries each step in turn, and after one that keeps it, the next from where it was; until a whole
// round takes nothing away.
Scenario Minimized(Scenario scenario, const std::function<bool(const Report&)>& keeps) {
    // The caller passes a scenario that keeps accepts; the result is then one it accepts too,
    // because a candidate replaces the scenario just when it passes. If none passes, the scenario
    // comes back unchanged.
    bool tookAway = false;
    for (std::size_t step = 0;;) {
        std::vector<Scenario> candidates = Smaller(scenario);
        if (step >= candidates.size()) {
            // One more round runs after any success, because a step refused early may work once
            // something else is gone. It ends because each accepted step takes something away and
            // a round without any returns.
            if (!tookAway) return scenario;
            tookAway = false;
            step = 0;
        } else if (keeps(Check(candidates[step]))) {
            // step stays as it is: the list is built anew from the smaller scenario, and what
            // followed the accepted candidate tends to stand at this index now. After success at 2
            // of 5 candidates, the next try is again at 2.
            scenario = std::move(candidates[step]);
            tookAway = true;
        } else {
            ++step;
        }
    }
}

} // namespace patched_build
