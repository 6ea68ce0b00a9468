/*
 * Turns the --catalog text into a source or a problem, then that choice into a fetcher and client
 * set-up, or the same problem passed on.
 */
#include "shells/firmware_list/list_source.h"

namespace korvane {

ListSourceChoice ChooseListSource(std::string_view given) {
  if (given.empty()) return {MakerCatalogSource(), {}};
  const SourceChoice choice = ChooseCatalogSource(given);
  if (!choice.source) return {std::nullopt, "--catalog: " + DescribeSourceProblem(choice.problem, given)};
  return {choice.source, {}};
}

ListSource OpenListSource(const ListSourceChoice& choice) {
  ListSource opened;
  if (!choice.source) {
    opened.problem = choice.problem;
    return opened;
  }
  opened.fetcher = MakeSystemFetcher();
  CatalogClientSetup setup;
  setup.source = *choice.source;
  // Stays valid when `opened` is moved: the unique_ptr changes hands, the fetcher stays put.
  setup.fetcher = opened.fetcher.get();
  opened.setup = std::move(setup);
  return opened;
}

}  // namespace korvane
