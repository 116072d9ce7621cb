// A game build and a patch drawn from the input (tests/core/patched_build.h), searched with the
// known values of the cars a player viewed: every car the address finder finds is at its own
// addresses, in the build after the patch and, in a chain of two patches, after the second too,
// searched with the file that the first search wrote. A car left out is fine; one put where its
// values are not is a finding, unless its cause is one that the model already knows (and shows
// in the report), or no evidence could tell it (a twin). A plain patch (a whole shift, every car
// known) must find every car.
//
// Input: the model's choices, each read from as few bytes as its range needs, zeros after the
// end (a plain build of one car).
#include "fuzz/fuzz_check.h"
#include "tests/core/patched_build.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    patched_build::ByteChoices choices(fuzz::Bytes(data, size));
    const patched_build::Scenario scenario = patched_build::Generate(choices);
    const patched_build::Report report = patched_build::Check(scenario);
    if (report.Broken())
        std::fprintf(stderr, "%s%s", patched_build::Describe(report).c_str(),
                     patched_build::Describe(scenario).c_str());
    fuzz::Require(!report.Broken(), "every car found is at its own addresses");
    return 0;
}
