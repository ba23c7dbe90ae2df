// The window's platform services behind one small interface: message boxes, beeps, the colour
// dialog, the file dialogs, the I/O options dialog, the left Shift key and the hourglass
// cursor. The program uses TVkQtPlatform; tests queue the answers a user would give.
#pragma once

#include <string>

#include "io/varnokeio.h"
#include "platform/vkcolors.h"

namespace tessaly {

enum TVkMsgIcon : uint8_t { mtNone, mtWarning, mtError, mtQuestion, mtInformation };
enum TVkMsgButtons : uint8_t { mbOK, mbYesNo };
enum TVkMsgResult : uint8_t { mrOk, mrYes, mrNo, mrCancel };
enum TVkBeep : uint8_t { bpDefault, bpWarning, bpError };

// What a file dialog shows and what the user chose (FileName in and out).
struct TVkFileDialog {
  std::string Title;
  std::string Filter;      // "Layers|*.lyr|All|*.*"
  std::string DefaultExt;  // without the dot
  std::string FileName;
  std::string InitialDir;
  bool OverwritePrompt = false;
};

class TVkPlatform {
 public:
  virtual ~TVkPlatform() = default;
  virtual TVkMsgResult MessageBox(const std::string& Text, const std::string& Caption,
                                  TVkMsgIcon Icon, TVkMsgButtons Buttons) = 0;
  virtual void Beep(TVkBeep Kind) = 0;
  // Starts at Color; answers whether the user confirmed (Color then holds the choice).
  virtual bool ChooseColor(TColor& Color) = 0;
  virtual bool OpenFileDialog(TVkFileDialog& Dialog) = 0;
  virtual bool SaveFileDialog(TVkFileDialog& Dialog) = 0;
  // The I/O options dialog for the format the file name selects (FileName's extension) with a
  // preview of the saved result; answers whether the user accepted it. The parameters the
  // user set are left in IO's parameters.
  virtual bool IOOptionsDialog(TVarnokeIO& IO, const std::string& FileName) = 0;
  virtual bool LeftShiftDown() = 0;
  // The hourglass cursor on and off (nested calls count).
  virtual void BusyCursor(bool On) = 0;
};

// The hourglass for a scope, restored on every path (errors included).
class TVkBusy {
 public:
  explicit TVkBusy(TVkPlatform& Platform) : fPlatform(Platform) { fPlatform.BusyCursor(true); }
  ~TVkBusy() { fPlatform.BusyCursor(false); }
  TVkBusy(const TVkBusy&) = delete;
  TVkBusy& operator=(const TVkBusy&) = delete;

 private:
  TVkPlatform& fPlatform;
};

}  // namespace tessaly
