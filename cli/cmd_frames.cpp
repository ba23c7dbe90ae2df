// tessaly-cli frames insert|replace|delete FILE [--at N] [IMAGE]
// Edits the frames of a file in place through its format's frame entry points. The new file is
// written beside FILE and renamed over it only when complete, so a failure leaves FILE as it was.
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "io/codecs/vkcodecrow.h"
#include "io/varnokeio.h"
#include "io/vkdetect.h"
#include "io/vkformats.h"
#include "io/vksafefile.h"
#include "platform/vkstreams.h"

namespace tessaly::cli {

int RunFrames(Args& args) {
  // -1 stands for no --at, which insert allows and the other two actions refuse.
  const int at = args.Count("--at");
  const std::vector<std::string> ops = args.Operands();
  if (ops.empty()) throw UsageError("frames needs insert, replace or delete");
  const std::string& action = ops[0];
  const bool insert = action == "insert", replace = action == "replace",
             remove = action == "delete";
  if (!insert && !replace && !remove)
    throw UsageError("frames takes insert, replace or delete, not \"" + action + "\"");
  // The count includes the action itself: action and FILE make 2, with IMAGE 3.
  const size_t wanted = remove ? 2 : 3;
  if (ops.size() != wanted)
    throw UsageError(remove ? "frames delete needs FILE"
                            : "frames " + action + " needs FILE IMAGE");
  if (!insert && at < 0) throw UsageError("frames " + action + " needs --at N");
  const std::string& file = ops[1];

  std::error_code ec;
  // With an error_code this answers false instead of throwing, so a missing path and a directory
  // get the same message.
  if (!std::filesystem::is_regular_file(file, ec))
    return FileError(file, "file not found", iecIOError);
  const TIOFileType ft = DetectFileFormat(file, 0);
  if (ft == ftUnknown) return FileError(file, "unknown file format");
  const TVkCodecRow* editor = FindCodecRow(ft);
  // All four entry points are required whichever action was asked for, so the calls below need no
  // null checks.
  if (editor == nullptr || editor->InsertFrame == nullptr || editor->ReplaceFrame == nullptr ||
      editor->DeleteFrame == nullptr || editor->Count == nullptr) {
    const TVkFileFormatInfo* row = FindFormatById(ft);
    return FileError(file,
                     (row != nullptr ? row->FullName : std::string("this format")) +
                         " files have no frames to edit",
                     iecUnsupported);
  }
  // The whole file is held in memory, so the codec reads its source from there while the new file
  // is being written.
  TMemoryStream in;
  try {
    in.LoadFromFile(file);
  } catch (const std::exception& e) {
    return FileError(file, e.what(), iecIOError);
  }

  TVarnokeIO io;
  if (!remove) {
    const std::string& image = ops[2];
    try {
      if (!io.LoadFromFile(image, true)) return FileError(image, io, "cannot be read");
    } catch (const std::exception& e) {
      return FileError(image, e.what());
    }
  }
  // For delete nothing was loaded into io, and the bitmap and parameters are not passed on.
  TVkBitmap& bitmap = *io.VkBitmap();
  TIOParams& params = io.Params();
  int index = at;
  // Without --at the frame count becomes the index, so a file with three frames gives 3.
  if (insert && index < 0) index = editor->Count(in);

  // The codec reports through these three variables, which progress only points to, so they have
  // to outlive the write. The temporary-file writer also gets the address of aborting, which lets
  // it see that the codec gave up.
  bool aborting = false;
  std::string reason;
  TIOErrorCause cause = iecNone;
  TProgressRec progress;
  progress.Aborting = &aborting;
  progress.ErrorText = &reason;
  progress.ErrorCause = &cause;
  std::string error;
  const bool ok = WriteThroughTemporary(
      file,
      [&](TStream& out) {
        // The stream is shared with the load and with Count, so its position is not known here;
        // the codec has to start at the first byte.
        in.SetPosition(0);
        if (insert)
          editor->InsertFrame(in, out, bitmap, params, index, progress);
        else if (replace)
          editor->ReplaceFrame(in, out, bitmap, params, index, progress);
        else
          editor->DeleteFrame(in, out, index, progress);
      },
      true, &aborting, &error);
  // The save's own reason (a full disk, say) comes before the codec's.
  if (!ok && !error.empty()) return FileError(file, error, iecIOError);
  // With no error from the save itself, the codec's reason and cause are used, and a fixed text
  // stands in when it gave none.
  if (!ok) return FileError(file, reason.empty() ? "cannot be written" : reason, cause);
  return 0;
}

}  // namespace tessaly::cli
