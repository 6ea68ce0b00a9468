#include "shells/console/nearest_name.h"

#include <algorithm>

namespace korvane {
namespace {

// Edits between `a` and `b`, a swap of two neighbours counting as one.
std::size_t Edits(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The letters that say what a word is, without the dashes of an option.
std::string_view Letters(std::string_view word) {
  while (!word.empty() && word.front() == '-') word.remove_prefix(1);
  return word;
}

}  // namespace

std::optional<std::string> NearestName(std::string_view word, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t fewest = 0;
  for (const std::string& name : names) {
    const std::size_t edits = Edits(Letters(word), Letters(name));
    if (!best || edits < fewest) {
      best = name;
      fewest = edits;
    }
  }
  // Two slips at most, and fewer than half the word: "--wiat" is --wait, "-x" is nothing.
  if (!best || fewest > 2 || 2 * fewest >= Letters(*best).size()) return std::nullopt;
  return best;
}

}  // namespace korvane
