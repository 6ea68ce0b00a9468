/*
 * Turns the fenced blocks of a README into commands with the lines shown below them, and decides
 * whether a program's output agrees with those lines. Reading goes line by line, with the last
 * text before a block parsed for what the block runs against. For a comparison, raw terminal
 * output is first split into lines, then both sides go through the same normalisation, and only
 * then are they matched. The matcher knows nothing of times or paths, and it recognises chargers
 * by their numbered places, so lines that skip normalisation compare wrongly.
 */
#include "readme_examples.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace korvane::testing {
namespace {

constexpr const char* kCommand = "$ korvane-update";

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Trimmed(std::string text) {
  // The parameter is unsigned char because std::isspace is undefined for the negative values a
  // plain char can hold, as in UTF-8 text.
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

// "<!-- example: sim --chargers 2; first: flash x.tp --all --yes -->" into the example.
void ReadMarker(const std::string& line, ReadmeExample& example) {
  static const std::regex checked(R"(^<!-- example: (.*) -->$)");
  static const std::regex unchecked(R"(^<!-- example not checked: .* -->$)");
  std::smatch match;
  if (std::regex_match(line, unchecked)) {
    example.marked = true;
    return;
  }
  // Any other text, such as ordinary prose or an empty marker, leaves both flags false, so the
  // block counts as unmarked.
  if (!std::regex_match(line, match, checked)) return;
  example.marked = example.checked = true;
  std::string rest = match[1];
  std::vector<std::string> parts;
  // The piece after the last ';' is added below the loop, so `parts` has at least one element and
  // parts.front() is valid.
  for (std::size_t at; (at = rest.find(';')) != std::string::npos; rest.erase(0, at + 1)) {
    parts.push_back(Trimmed(rest.substr(0, at)));
  }
  parts.push_back(Trimmed(rest));
  const std::vector<std::string> against = Words(parts.front());
  example.simulator = !against.empty() && against.front() == "sim";
  if (example.simulator) example.simulatorArgs.assign(against.begin() + 1, against.end());
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::vector<std::string> words = Words(parts[i]);
    // Only a leading "first:" is dropped, so "sim; first: list; doctor" gives two commands to run
    // beforehand, {list} and {doctor}.
    if (!words.empty() && words.front() == "first:") words.erase(words.begin());
    example.first.push_back(words);
  }
}

ExampleCommand ReadCommand(const std::string& line) {
  ExampleCommand command;
  // The caller has checked that the line starts with kCommand, which keeps substr in range. Words
  // are split at whitespace alone, so quotes do not hold an argument together.
  command.args = Words(line.substr(std::string(kCommand).size()));
  if (!command.args.empty() && command.args.back() == "2>/dev/null") {
    command.args.pop_back();
    command.errorsShown = false;
  }
  return command;
}

// Puts every match of `pattern` (its group 1 the part that varies) in its form: `name`
// numbered by the order the different matches sort in, by `order`.
template <typename Order>
void Numbered(std::vector<std::string>& lines, const std::regex& pattern, const std::string& name,
              Order order) {
  std::vector<std::string> seen;
  // Every match in all lines is collected before any is replaced, because a number depends on the
  // sorted position among all of them and not on where a match first appears.
  for (const std::string& line : lines) {
    for (std::sregex_iterator it(line.begin(), line.end(), pattern), end; it != end; ++it) {
      if (std::find(seen.begin(), seen.end(), (*it)[1].str()) == seen.end()) seen.push_back((*it)[1]);
    }
  }
  std::sort(seen.begin(), seen.end(), order);
  for (std::string& line : lines) {
    std::string out;
    std::size_t from = 0;
    for (std::sregex_iterator it(line.begin(), line.end(), pattern), end; it != end; ++it) {
      // Only group 1 is replaced and the text around it stays: if 1-1.3 sorts second, "@1-1.3"
      // becomes "@<place2>".
      const std::size_t at = static_cast<std::size_t>(it->position(1));
      out += line.substr(from, at - from);
      const auto n = std::find(seen.begin(), seen.end(), (*it)[1].str()) - seen.begin() + 1;
      out += "<" + name + std::to_string(n) + ">";
      from = at + static_cast<std::size_t>(it->length(1));
    }
    line = out + line.substr(from);
  }
}

// The number a device path ends in: pts/12 comes after pts/9.
long Trailing(const std::string& text) {
  // For text made of digits alone, npos + 1 wraps to 0 and the whole text is the number. Text
  // without a digit at its end gives -1 and sorts first.
  const std::size_t digits = text.find_last_not_of("0123456789") + 1;
  return digits < text.size() ? std::stol(text.substr(digits)) : -1;
}

// The charger a line of many chargers belongs to: its "NAME: " prefix, if any.
std::string ChargerOf(const std::string& line) {
  // This matches only places InTheirForm has already numbered; a raw name gives an empty result.
  static const std::regex prefix(R"(^(SILICON_LABORATORIES-0001\S*@<place\d+>): )");
  std::smatch match;
  return std::regex_search(line, match, prefix) ? match[1].str() : std::string();
}

// One line: equal, or equal around its `...` words.
bool LineShows(const std::string& expected, const std::string& shown) {
  const std::vector<std::string> words = Words(expected);
  if (std::find(words.begin(), words.end(), "...") == words.end()) return expected == shown;
  // Each "..." starts a new piece, so "SHA-256 ... README.md" gives "SHA-256" and "README.md". A
  // leading "..." leaves the first piece empty, which fits any start.
  std::vector<std::string> pieces{""};
  for (const std::string& word : words) {
    if (word == "...") {
      pieces.push_back("");
    } else {
      pieces.back() += (pieces.back().empty() ? "" : " ") + word;
    }
  }
  if (shown.rfind(pieces.front(), 0) != 0) return false;
  std::size_t at = pieces.front().size();
  // Taking the earliest find of each middle piece leaves the most text for the pieces after it, so
  // no backtracking is needed.
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = shown.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  const std::string& last = pieces.back();
  // The size check stops the last piece from reusing matched text: "ab ... b" does not fit "ab",
  // since 2 + 1 is more than 2.
  return shown.size() >= at + last.size() && shown.compare(shown.size() - last.size(), last.size(), last) == 0;
}

}  // namespace

std::vector<ReadmeExample> ReadReadmeExamples(const std::filesystem::path& readme) {
  std::ifstream in(readme);
  std::vector<ReadmeExample> examples;
  std::string line, heading, marker;
  bool inBlock = false;
  ReadmeExample block;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.rfind("```", 0) == 0) {
      if (!inBlock) {
        block = ReadmeExample{};
        block.line = number;
        block.heading = heading;
        ReadMarker(marker, block);
      } else if (!block.commands.empty()) {
        // A block is stored at its closing fence, and only if it held a command.
        examples.push_back(block);
      }
      inBlock = !inBlock;
      continue;
    }
    if (inBlock) {
      if (line.rfind(kCommand, 0) == 0) {
        block.commands.push_back(ReadCommand(line));
      } else if (!block.commands.empty()) {
        // Lines in a block before its first command belong to no command and are dropped.
        block.commands.back().shown.push_back(line);
      }
      continue;
    }
    if (line.rfind("#", 0) == 0) heading = line.substr(line.find(' ') + 1);
    // Blank lines do not replace the marker, so they may stand between the comment and the fence,
    // but any other text there leaves the block unmarked.
    if (!Trimmed(line).empty()) marker = Trimmed(line);
  }
  return examples;
}

std::vector<std::string> TerminalLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // Line-end CRs are already gone here, so a CR still found marks a redraw and not the end of
    // the line.
    const std::size_t redrawn = line.rfind('\r');
    lines.push_back(redrawn == std::string::npos ? line : line.substr(redrawn + 1));
  }
  return lines;
}

std::vector<std::string> InTheirForm(const std::vector<std::string>& lines) {
  std::vector<std::string> form = lines;
  static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3})?Z)");
  static const std::regex tenths(R"(\b\d+\.\d s\b)");
  static const std::regex taken(R"(\bin \d+ s\b)");
  static const std::regex left(R"(\b\d+ s left\b)");
  static const std::regex programVersion(R"("version":"\d+\.\d+\.\d+")");
  for (std::string& line : form) {
    line = std::regex_replace(line, time, "<time>");
    line = std::regex_replace(line, tenths, "<n> s");
    // Whole seconds vary only after "in" or before "left"; elsewhere, as in "Waiting up to 30 s",
    // the number is kept and must agree.
    line = std::regex_replace(line, taken, "in <n> s");
    line = std::regex_replace(line, left, "<n> s left");
    line = std::regex_replace(line, programVersion, "\"version\":\"<version>\"");
  }
  // A charger's place (in its name, or as a JSON location) and its device path.
  Numbered(form, std::regex(R"(SILICON_LABORATORIES-0001(?:-\d+)?@([A-Za-z0-9._-]+))"), "place",
           std::less<std::string>());
  Numbered(form, std::regex(R"rx("location":"([^"<]+)")rx"), "place", std::less<std::string>());
  // Sorting by number matters here: as strings, /dev/pts/10 would come before /dev/pts/9 and the
  // nodes would swap numbers.
  Numbered(form, std::regex(R"((/dev/(?:ttyUSB|ttyACM|pts/)\d+))"), "node",
           [](const std::string& a, const std::string& b) { return Trailing(a) < Trailing(b); });
  for (std::string& line : form) {
    std::string single;
    for (const std::string& word : Words(line)) single += (single.empty() ? "" : " ") + word;
    line = single;
  }
  return form;
}

bool ShowsTheSame(const std::vector<std::string>& expected, const std::vector<std::string>& shown) {
  // Results are kept per pair of positions, since several "..." lines can reach the same pair by
  // many routes and would otherwise repeat the work.
  std::map<std::pair<std::size_t, std::size_t>, bool> known;
  const auto match = [&](const auto& self, std::size_t i, std::size_t j) -> bool {
    if (i == expected.size()) return j == shown.size();
    const auto key = std::make_pair(i, j);
    if (const auto found = known.find(key); found != known.end()) return found->second;
    bool result = false;
    if (expected[i] == "...") {
      // Starting at k = j lets "..." stand for no lines at all, and k = shown.size() lets it take
      // all the rest.
      for (std::size_t k = j; k <= shown.size() && !result; ++k) result = self(self, i + 1, k);
    } else if (j < shown.size()) {
      result = LineShows(expected[i], shown[j]) && self(self, i + 1, j + 1);
      // Between two lines of one charger, another charger's lines may come.
      const std::string charger = ChargerOf(expected[i]);
      const std::string other = ChargerOf(shown[j]);
      // The other charger's line is passed over while expected[i] stays due. This is not done
      // before the first expected line, nor after "...", which can absorb such lines itself. A
      // line without a charger prefix cannot be passed over.
      if (!result && i > 0 && expected[i - 1] != "..." && !charger.empty() && !other.empty() &&
          other != charger) {
        result = self(self, i, j + 1);
      }
    }
    known[key] = result;
    return result;
  };
  return match(match, 0, 0);
}

}  // namespace korvane::testing
