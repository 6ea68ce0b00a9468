// What an option's value must be, said in plain words when it is not: each check names
// what the option takes and echoes what was given ("--wait: a number of seconds from 0
// to 86400, not -1"). CLI11 puts the option's name before the words.
#pragma once

#include <CLI/CLI.hpp>

namespace korvane {

// A number of seconds, fractions allowed, from 0 to `most`.
CLI::Validator Seconds(double most);
// A whole number of `things`, 1 or more.
CLI::Validator CountOf(const char* things);
// A SHA-256 digest: 64 hexadecimal digits, in either case.
CLI::Validator Sha256Digest();
// A folder that exists, for `what`.
CLI::Validator ExistingFolderFor(const char* what);

}  // namespace korvane
