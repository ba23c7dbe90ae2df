// Command-line parsing shared by the tessaly-cli commands.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tessaly::cli {

// A usage error: the tool prints the message and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments after the command name. Options may come before or after the operands; "--"
// ends the options.
class Args {
 public:
  Args(std::string command, std::vector<std::string> args);

  const std::string& Command() const { return fCommand; }
  // Removes a flag such as "--json"; True when it was given.
  bool Flag(const std::string& name);
  // Removes every "--name VALUE" (or "--name=VALUE") and answers the values in order.
  std::vector<std::string> Values(const std::string& name);
  // The last value of an option that may be given once, or "" when absent.
  std::string Value(const std::string& name);
  // A non-negative integer option; -1 when absent.
  int Count(const std::string& name);
  // What is left after the options were taken; an unknown option left here is a usage error.
  std::vector<std::string> Operands();

 private:
  std::string fCommand;
  std::vector<std::string> fArgs;
  size_t fEnd;  // index of "--" or the size
};

}  // namespace tessaly::cli
