/*
 * Builds the message for a command line that CLI11 rejected, from the options registered with the
 * app and the words as typed. SayUsageErrorsPlainly installs a callback; when it runs, Said picks
 * a helper by the type of the error and by whether a command was parsed. The helpers find the word
 * or option concerned and return a full sentence, and an empty string from one means that CLI11's
 * own text is used. The callback then adds a line pointing to --help.
 */
#include "shells/console/usage_errors.h"

#include <algorithm>
#include <optional>

#include "shells/console/nearest_name.h"

namespace korvane {
namespace {

constexpr const char* kProgram = "korvane-update";

// A lone "-" is an ordinary word; anything longer that starts with a dash counts as an option, so
// "-5" does as well.
bool IsOption(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// "--wait" of "--wait=3".
std::string OptionWord(const std::string& word) { return word.substr(0, word.find('=')); }

// The option as typed: its first long name, else its short one, else its place's name.
std::string Spelling(const CLI::Option& option) {
  if (!option.get_lnames().empty()) return "--" + option.get_lnames().front();
  if (!option.get_snames().empty()) return "-" + option.get_snames().front();
  return option.get_name();
}

bool IsHelp(const CLI::App& command, const CLI::Option* option) {
  return option == command.get_help_ptr();
}

// Every spelling of every option of `command`, for matching what was typed.
std::vector<std::string> Spellings(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string& s : option->get_snames()) names.push_back("-" + s);
  }
  return names;
}

// Finds an option by its exact spelling, or gives null. CLI11 stores names without dashes, so two
// are cut off for a long name and one for a short one. `word` must not be empty, as substr(1)
// would throw, and must carry no "=value", which would keep it from matching.
const CLI::Option* OptionSpelt(const CLI::App& command, const std::string& word) {
  for (const CLI::Option* option : command.get_options()) {
    const auto& l = option->get_lnames();
    const auto& s = option->get_snames();
    if ((word.rfind("--", 0) == 0 && std::find(l.begin(), l.end(), word.substr(2)) != l.end()) ||
        (word.rfind("--", 0) != 0 && std::find(s.begin(), s.end(), word.substr(1)) != s.end())) {
      return option;
    }
  }
  return nullptr;
}

// An option's help text inside a sentence: "the update file (*.tp)".
std::string Described(const CLI::Option& option) {
  std::string text = option.get_description();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// "a, b and c".
std::string Listed(const std::vector<std::string>& words, const char* last = " and ") {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // With "a", "b" and "c" the loop puts ", " before b and `last` before c; two words get only
    // `last`, and a single word gets no separator.
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

std::vector<std::string> CommandNames(const CLI::App& top) {
  std::vector<std::string> names;
  // The empty filter makes CLI11 return every command defined, while get_subcommands() without an
  // argument, as used in Said, returns only those parsed.
  for (const CLI::App* command : top.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// "--port, --wait and --json" (FILE first where there is one), help left out.
std::string OptionsOf(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    if (!IsHelp(command, option)) names.push_back(Spelling(*option));
  }
  return Listed(names);
}

// The commands that have an option spelt `word`.
std::vector<std::string> CommandsWith(const CLI::App& top, const std::string& word) {
  std::vector<std::string> names;
  for (const CLI::App* command : top.get_subcommands({})) {
    const CLI::Option* option = OptionSpelt(*command, word);
    if (option != nullptr && !IsHelp(*command, option)) names.push_back(command->get_name());
  }
  return names;
}

std::string NeedsACommand(const CLI::App& top) {
  return std::string(kProgram) + " needs a command: " + Listed(CommandNames(top), " or ") + ".";
}

// An option given before any command, or with none.
std::string OptionWithoutCommand(const CLI::App& top, const std::string& word) {
  std::vector<std::string> all;
  for (const CLI::App* command : top.get_subcommands({})) {
    for (const std::string& name : Spellings(*command)) all.push_back(name);
  }
  const std::string typed = OptionWord(word);
  std::string text = typed + " is not an option of " + kProgram + " itself.";
  // An exact spelling is looked for first, and only then a near one. For "--wait=3" the word
  // compared is "--wait", and when a command has it the text goes straight to "It is an option
  // of", without "Did you mean".
  std::optional<std::string> meant = std::find(all.begin(), all.end(), typed) != all.end()
                                         ? std::optional<std::string>(typed)
                                         : NearestName(typed, all);
  if (meant) {
    const std::vector<std::string> commands = CommandsWith(top, *meant);
    text += (*meant == typed ? " " : " Did you mean " + *meant + "? ") + "It is an option of " +
            Listed(commands) + ", given after the command: " + kProgram + " " + commands.front() +
            " " + *meant + " ...";
  }
  return text + "\n" + NeedsACommand(top);
}

std::string NotACommand(const CLI::App& top, const std::string& word) {
  std::string text = "Unknown command: " + word + ".";
  if (const auto meant = NearestName(word, CommandNames(top))) text += " Did you mean " + *meant + "?";
  return text + " The commands are " + Listed(CommandNames(top)) + ".";
}

// A word `command` does not take: an option it does not have, or a word too many.
std::string Unexpected(const CLI::App& top, const CLI::App& command, const std::string& word) {
  const std::string name = command.get_name();
  if (!IsOption(word)) {
    const std::vector<std::string> commands = CommandNames(top);
    if (std::find(commands.begin(), commands.end(), word) != commands.end()) {
      return name + ": \"" + word + "\" is a command of its own: one command at a time.";
    }
    return name + ": \"" + word + "\" is one word too many. The options of " + name + ": " +
           OptionsOf(command) + ".";
  }
  const std::string typed = OptionWord(word);
  std::string text = name + ": unknown option " + typed + ".";
  // A near spelling in this command wins over an exact one in another command; `others` is
  // computed only when nothing near was found here.
  if (const auto meant = NearestName(typed, Spellings(command))) {
    text += " Did you mean " + *meant + "?";
  } else if (const std::vector<std::string> others = CommandsWith(top, typed); !others.empty()) {
    text += " It is an option of " + Listed(others) + ", not of " + name + ".";
  }
  return text + " The options of " + name + ": " + OptionsOf(command) + ".";
}

// The words left over, in the order they were given.
std::vector<std::string> LeftOver(const CLI::App& top, const std::vector<std::string>& args) {
  // remaining(true) collects the leftovers app by app, not in typed order, so they are sorted by
  // where each first stands in `args`. Repeated words share a position and keep their order, and a
  // word not found there gets args.size() and goes last.
  std::vector<std::string> left = top.remaining(true);
  const auto at = [&args](const std::string& word) {
    return std::find(args.begin(), args.end(), word) - args.begin();
  };
  std::stable_sort(left.begin(), left.end(), [&](const std::string& a, const std::string& b) {
    return at(a) < at(b);
  });
  return left;
}

// What a command lacks: its required FILE, named with what it is.
std::string Missing(const CLI::App& command) {
  // A required option is missing when it was given zero times. The first one found is named, and
  // an empty result lets Said fall back on CLI11's text.
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_required() && option->count() == 0) {
      return command.get_name() + " needs " + Spelling(*option) + ", " + Described(*option) + ": " +
             kProgram + " " + command.get_name() + " " + Spelling(*option);
    }
  }
  return {};
}

// An option given last, or before another option, without its value.
std::string ValueMissing(const CLI::App& command, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A word like "--wait=3" carries its value and matches no spelling whole, so it is passed over
    // here. Type size 0 marks a flag, which takes no value. In "--port --json", if --port takes a
    // value, the next word is an option and --port is the one reported.
    const CLI::Option* option = IsOption(args[i]) ? OptionSpelt(command, args[i]) : nullptr;
    if (option == nullptr || option->get_type_size() == 0) continue;
    if (i + 1 == args.size() || IsOption(args[i + 1])) {
      return command.get_name() + ": " + args[i] + " needs a value: " + Described(*option) + ".";
    }
  }
  return {};
}

// Two options given together that exclude each other.
std::string Together(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->count() == 0) continue;
    // Reports the first pair found where both sides were given; an exclusion has no effect while
    // either option has a count of 0.
    for (const CLI::Option* other : option->get_excludes()) {
      if (other->count() > 0) {
        return command.get_name() + ": " + Spelling(*option) + " and " + Spelling(*other) +
               " do not go together: give one of them.";
      }
    }
  }
  return {};
}

std::string Said(const CLI::App& top, const CLI::Error& error, const std::vector<std::string>& args) {
  const std::vector<CLI::App*> parsed = top.get_subcommands();
  const CLI::App* command = parsed.empty() ? nullptr : parsed.front();
  std::string said;
  // Both error types are handled together because a leftover word is reported ahead of a missing
  // option: with an unknown option typed and FILE absent, the unknown option is what gets named.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<std::string> left = LeftOver(top, args);
    // Without a parsed command the first leftover decides: none gives the list of commands, an
    // option goes to OptionWithoutCommand, and a plain word is taken for an unknown command.
    if (command == nullptr) {
      if (left.empty()) return NeedsACommand(top);
      return IsOption(left.front()) ? OptionWithoutCommand(top, left.front()) : NotACommand(top, left.front());
    }
    said = left.empty() ? Missing(*command) : Unexpected(top, *command, left.front());
  } else if (command != nullptr && dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    said = ValueMissing(*command, args);
  } else if (command != nullptr && dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    said = Together(*command);
  }
  // The option checks' own words, after the option's name, and anything else as CLI11 says it.
  return said.empty() ? std::string(error.what()) : said;
}

}  // namespace

void SayUsageErrorsPlainly(CLI::App& app, std::vector<std::string> args) {
  // The callback runs after this function has returned, so it owns the words by move instead of
  // referring to the parameter.
  app.failure_message([args = std::move(args)](const CLI::App* top, const CLI::Error& error) {
    const std::vector<CLI::App*> parsed = top->get_subcommands();
    const std::string help = parsed.empty()
                                 ? std::string("Run `") + kProgram + " --help` for what each command does."
                                 : std::string("Run `") + kProgram + " " + parsed.front()->get_name() +
                                       " --help` for what its options take.";
    return Said(*top, error, args) + "\n" + help + "\n";
  });
}

}  // namespace korvane
