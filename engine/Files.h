#pragma once
// Whole-file reads and crash-safe writes. Every file the game writes is written whole or not at
// all: a temporary file in the same folder, flushed to disk, then renamed over the old one.
// Nothing here logs: a failure comes back as its reason, one phrase naming the path, for the
// caller to report.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Result.h"

namespace ovl {

// Creates missing parent folders. The temporary file beside it has a name of its own for each
// write (path + "." + eight hex digits + ".tmp"), is created new (never through a link, never
// over anything already there) and gets the mode of the file it replaces. A leftover from a
// crash is left alone here; RemoveStaleTemporaryFiles clears it at start.
Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text);
// The same for a file that holds a secret (a player's token): readable and writable by this
// user alone (mode 0600) from its first byte, whatever the file it replaces allowed.
Status WriteSecretFile(const std::filesystem::path& path, std::string_view text);

// Appends the text at the end of the file (created if missing) and flushes it to disk. Only a
// regular file is appended to: a link, a pipe or a device there is refused (never followed,
// never waited on). A write cut short (a full disk, a file-size limit) is undone, so the file
// keeps only whole appends; a crash can cut off only what this call appended.
Status AppendToFile(const std::filesystem::path& path, std::string_view text);

// A file the user named on the command line or in a script (a dump, a screenshot), written as
// the shell would: a device or a pipe there is written in place (opened without creating or
// truncating it and without waiting, so a pipe nobody reads fails at once), a link is followed
// and stays a link (the file it points to is replaced whole), and anything else is written
// whole or not at all as WriteFileAtomic does.
Status WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Status WriteOutputFile(const std::filesystem::path& path, std::string_view text);

// A folder the game keeps its own files in (the data folder, the cache): created (mode 0700)
// with its parents if missing, then checked as an SSH client checks its ~/.ssh. Fails when it
// is not a folder (a file or a link to nothing in the way), cannot be created, belongs to
// another user, or can be written by others.
Status PrepareOwnFolder(const std::filesystem::path& folder);

// Removes what a killed writer left in the folder: the temporary files of the given names
// (NAME.tmp, and NAME + "." + eight hex digits + ".tmp"). Only call it while no other writer
// can be at work there (under the folder's lock).
void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::span<const std::string_view> names);

// An advisory lock (flock) on the lock file inside a folder, held for as long as this lives,
// so that two copies of the game never write the same folder.
class FolderLock {
 public:
  static constexpr std::string_view FILE_NAME = "ovalith.lock";
  enum class Outcome {
    Held,           // this copy holds the folder
    HeldElsewhere,  // another copy does
  };
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  // Never waits. On a folder where no lock file can be made (read-only), the folder itself is
  // locked instead. Fails when no lock could be taken at all.
  Result<Outcome> Take(const std::filesystem::path& folder);
  void Release();
  bool Held() const { return fd >= 0; }

 private:
  int fd = -1;
};

// Why a read failed, for a caller that treats a missing file otherwise than a damaged one.
enum class ReadStatus {
  Missing,         // nothing at that path (a dangling link counts as nothing)
  NotRegularFile,  // a folder, a pipe, a device or a socket: never opened for reading
  TooLarge,        // a regular file longer than the caller will hold
  Failed,          // there, but it could not be opened or read to its end
};

struct ReadFailure {
  ReadStatus status = ReadStatus::Failed;
  std::string reason;  // one phrase naming the path
};

// Reads a regular file whole. Anything else is refused before it is opened (and again after, in
// case it was swapped in between), so a pipe in place of a save can never hang the game.
Result<std::vector<std::uint8_t>, ReadFailure> ReadRegularFile(const std::filesystem::path& path,
                                                               std::size_t maxBytes = SIZE_MAX);

// The whole file, or why not: missing, not a regular file, or it cannot be opened or read.
Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

// Moves a damaged file aside under the first free name of path + suffix, path + suffix + ".1",
// path + suffix + ".2", ... ("info.dat" -> "info.dat.bad", then "info.dat.bad.1"), never
// replacing one kept aside earlier. Returns the name it now has, or why it stayed where it was.
Result<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix);

// How many names MoveAside tries before it gives up (the first one and the numbered ones).
inline constexpr int MAX_KEPT_ASIDE = 1000;

// Called with the path of every file that was just written, appended to or moved aside:
// a platform whose files live in memory until it copies them out (the browser) hooks in here.
// Null, the default, calls nothing.
using FileWrittenHook = void (*)(const std::filesystem::path& path);
void SetFileWrittenHook(FileWrittenHook hook);

namespace testing {
// Simulates the process dying between writing the temporary file and the rename: while set,
// WriteFileAtomic writes and flushes the temporary file, then fails without renaming.
void SetFailBeforeRename(bool fail);
// Faults that a test running as root cannot make for real. While set, reading exactly this file
// fails after it was opened, with this error number (EACCES, EIO); 0 clears it.
void SetReadFault(const std::filesystem::path& path, int errorNumber);
// While set, MoveAside fails as if the rename had failed with this error number (EROFS); 0 clears.
void SetMoveAsideFault(int errorNumber);
// While set, WriteFileAtomic fails as if its temporary file could not be created, with this
// error number (ENOSPC, EACCES); 0 clears.
void SetWriteFault(int errorNumber);
}  // namespace testing

}  // namespace ovl
