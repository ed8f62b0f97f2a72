#pragma once

#include <string>
#include <vector>

#include "bitmap/rle.h"
#include "bitmap/vobix_bitmap.h"
#include "notedb/vobix_database.h"
#include "platform/careful_save.h"

// The messages users are shown for what the note store, the bitmaps and the
// .bmp writer report. Those layers return what happened and show nothing;
// the window, vobix-export and the set-up check word it here, so that all
// three say the same, in the same order.

namespace vobix {

class MessageSink;

// "Cannot Open Vobix Image File "<path>"": a note file that did not open, or
// opened but could not be read into memory.
[[nodiscard]] std::string CannotOpenMessage(const std::string& path);

// The same for a note file the user named or chose (on the command line, with
// File > Open or Open Recent, by a drop), with the reason on a line of its
// own, worded as vobix-export words it ("No such file or directory", "Is a
// directory", "not a regular file").
[[nodiscard]] std::string CannotOpenNamedFile(const std::string& path, const LoadResult& result);

// A note file the user chose that opens but holds no notes.
[[nodiscard]] std::string NoNotesFoundIn(const std::string& path);

// The text for a load status: IDS_DB_TOO_OLD, IDS_DB_UNRECOGNISED, or
// IDS_DB_DAMAGED for any other value.
[[nodiscard]] const char* LoadStatusText(int status);

// The message for a run-length stream that ends so: "Didn't match length",
// "Didn't find terminator", "About to overrun uncompressed image"; null for
// kTerminated.
[[nodiscard]] const char* RleMessage(RleEnd end);

// The messages a load of `path` shows while it runs, in their order: that the
// file cannot be opened, or one for each bitmap whose run-length stream ends
// in an error, in file order. The load status is not among them: its callers
// show it afterwards, when it is not LOAD_OK (ShowLoadStatus).
[[nodiscard]] std::vector<std::string> LoadMessages(const std::string& path,
                                                    const LoadResult& result);

// The messages a failed save of a .bmp file shows, in their order (none when
// it was saved): the part whose write failed, of the file header, the info
// block and the pixel rows, and a file that could not be created or closed.
[[nodiscard]] std::vector<const char*> BmpSaveMessages(const SaveResult& save);

// The same for a WriteBmp: nothing when the bitmap did not convert, as then
// nothing was written.
[[nodiscard]] std::vector<const char*> BmpWriteMessages(const BmpWriteResult& result);

// What a save that could not make its file adds on a line of its own after
// its message: "\n" and the path in quotes, with the system's reason
// ("Permission denied"); empty when the save made its file or the system
// gave no reason.
[[nodiscard]] std::string SaveFailureDetail(const std::string& path, const SaveResult& save);

// Shows LoadMessages, LoadStatusText and BmpWriteMessages on `messages`.
void ShowLoadMessages(const std::string& path, const LoadResult& result, MessageSink& messages);
void ShowLoadStatus(int status, MessageSink& messages);
void ShowBmpWriteMessages(const BmpWriteResult& result, MessageSink& messages);

}  // namespace vobix
