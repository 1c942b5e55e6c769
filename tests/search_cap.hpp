// A cap on the complete searches of the end-to-end tests, so that a broken
// search fails a test within seconds instead of running into its timeout.
// The cap is a time limit (-t), which leaves the output of a run that
// solves under it as it was: every search here solves in a small fraction
// of it, in every build.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.hpp"

namespace test_support {

#if defined(BRENNIK_CHECKED_BUILD)
inline const std::string search_cap = "600"; // the state is recomputed every few steps
#elif defined(BRENNIK_SANITIZED_BUILD) || defined(__SANITIZE_THREAD__)
inline const std::string search_cap = "60";
#else
inline const std::string search_cap = "5";
#endif

// Whether the run stopped at its time limit.
inline bool reached_time_limit(const run_result& r) { return r.out.find("c time limit of ") != std::string::npos; }

// Runs the program with -t search_cap before args (which must not set -t)
// on a search that has to end in an answer. A run that reaches the cap
// fails the test fatally; once a test has failed fatally its later
// searches do not run (they return status -1 and no output), so that a
// broken search costs a test one cap, not one per run. cpus as for
// run_brennik.
inline run_result run_search(const std::vector<std::string>& args, int cpus = 0) {
    if (::testing::Test::HasFatalFailure()) return {};
    std::vector<std::string> capped = {"-t", search_cap};
    capped.insert(capped.end(), args.begin(), args.end());
    run_result r = run_brennik(capped, cpus);
    if (reached_time_limit(r)) {
        [&] { FAIL() << "no answer within the cap of " << search_cap << " s:\n" << r.out; }();
    }
    return r;
}

} // namespace test_support
