// A TVkPlatform that answers as a scripted user: queued message-box answers, file names for
// the dialogs and answers for the options dialog; it records what it was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/view/vkplatform.h"

namespace tessaly {

class TScriptedPlatform : public TVkPlatform {
 public:
  struct Asked {
    std::string Text, Caption;
    TVkMsgIcon Icon;
    TVkMsgButtons Buttons;
  };
  std::deque<TVkMsgResult> Answers;              // an empty queue answers OK / No
  std::deque<std::optional<std::string>> Files;  // nullopt: the user cancels
  std::deque<bool> OptionsAnswers;               // an empty queue accepts
  std::vector<Asked> Messages;
  std::vector<TVkFileDialog> FileDialogs;
  int OptionsShown = 0, Beeps = 0, Busy = 0, BusyMax = 0;
  bool LeftShift = false;

  TVkMsgResult MessageBox(const std::string& Text, const std::string& Caption, TVkMsgIcon Icon,
                          TVkMsgButtons Buttons) override {
    Messages.push_back({Text, Caption, Icon, Buttons});
    if (Answers.empty()) return Buttons == mbYesNo ? mrNo : mrOk;
    const TVkMsgResult r = Answers.front();
    Answers.pop_front();
    return r;
  }
  void Beep(TVkBeep) override { ++Beeps; }
  bool ChooseColor(TColor&) override { return false; }
  bool FileDialog(TVkFileDialog& d) {
    FileDialogs.push_back(d);
    if (Files.empty() || !Files.front()) {
      if (!Files.empty()) Files.pop_front();
      return false;
    }
    d.FileName = *Files.front();
    Files.pop_front();
    return true;
  }
  bool OpenFileDialog(TVkFileDialog& d) override { return FileDialog(d); }
  bool SaveFileDialog(TVkFileDialog& d) override { return FileDialog(d); }
  bool IOOptionsDialog(TVarnokeIO&, const std::string&) override {
    ++OptionsShown;
    if (OptionsAnswers.empty()) return true;
    const bool r = OptionsAnswers.front();
    OptionsAnswers.pop_front();
    return r;
  }
  bool LeftShiftDown() override { return LeftShift; }
  void BusyCursor(bool On) override {
    Busy += On ? 1 : -1;
    BusyMax = std::max(BusyMax, Busy);
  }
};

}  // namespace tessaly
