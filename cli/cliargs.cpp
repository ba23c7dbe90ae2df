/*
 * Takes a command's arguments apart by removing each requested option from the list, so that what
 * is left can be read as operands. The constructor finds the first "--"; the option methods search
 * only before it and move that boundary down with each removal. Operands() has to be called last,
 * because an option not taken by then is reported as unknown.
 */
#include "cli/cliargs.h"

#include <charconv>

namespace tessaly::cli {

Args::Args(std::string command, std::vector<std::string> args)
    : fCommand(std::move(command)), fArgs(std::move(args)) {
  fEnd = fArgs.size();
  for (size_t i = 0; i < fArgs.size(); ++i)
    if (fArgs[i] == "--") {
      fEnd = i;
      break;
    }
}

bool Args::Flag(const std::string& name) {
  bool found = false;
  // An erase moves the next argument into slot i, so i advances only when nothing was removed.
  for (size_t i = 0; i < fEnd;) {
    if (fArgs[i] == name) {
      fArgs.erase(fArgs.begin() + static_cast<long>(i));
      --fEnd;
      found = true;
    } else {
      ++i;
    }
  }
  return found;
}

std::vector<std::string> Args::Values(const std::string& name) {
  std::vector<std::string> values;
  for (size_t i = 0; i < fEnd;) {
    if (fArgs[i] == name) {
      // The value has to lie before "--"; whatever stands there is taken, even if it starts with a
      // dash.
      if (i + 1 >= fEnd) throw UsageError(name + " needs a value");
      values.push_back(fArgs[i + 1]);
      fArgs.erase(fArgs.begin() + static_cast<long>(i), fArgs.begin() + static_cast<long>(i) + 2);
      fEnd -= 2;
    } else if (fArgs[i].rfind(name + "=", 0) == 0) {
      values.push_back(fArgs[i].substr(name.size() + 1));
      fArgs.erase(fArgs.begin() + static_cast<long>(i));
      --fEnd;
    } else {
      ++i;
    }
  }
  return values;
}

std::string Args::Value(const std::string& name) {
  const std::vector<std::string> values = Values(name);
  if (values.size() > 1) throw UsageError(name + " may be given only once");
  return values.empty() ? std::string() : values.back();
}

int Args::Count(const std::string& name) {
  const std::string v = Value(name);
  if (v.empty()) return -1;
  int n = -1;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // "12x" is caught by the end pointer, a number too large for int by ec.
  if (ec != std::errc() || ptr != v.data() + v.size() || n < 0)
    throw UsageError(name + " needs a non-negative number, not \"" + v + "\"");
  return n;
}

std::vector<std::string> Args::Operands() {
  std::vector<std::string> operands;
  for (size_t i = 0; i < fArgs.size(); ++i) {
    if (i == fEnd) continue;
    const std::string& a = fArgs[i];
    // A lone "-" counts as an operand, as does anything after "--".
    if (i < fEnd && a.size() > 1 && a[0] == '-')
      throw UsageError("unknown option " + a + " for " + fCommand);
    operands.push_back(a);
  }
  return operands;
}

}  // namespace tessaly::cli
