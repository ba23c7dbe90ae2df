// Percentages of a long operation, passed on only when the value changes.
#pragma once

#include <functional>

namespace tessaly {

using TPercentCallback = std::function<void(int percent)>;

class TProgressGate {
 public:
  explicit TProgressGate(TPercentCallback cb) : fCallback(std::move(cb)) {}
  void Report(int percent) {
    if (!fCallback || percent == fLast) return;
    fLast = percent;
    fCallback(percent);
  }

 private:
  TPercentCallback fCallback;
  int fLast = -1;
};

}  // namespace tessaly
