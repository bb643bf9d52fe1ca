#include "engine/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

// POSIX file calls live only in this file, so a port swaps them here.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Portability.h"

namespace ovl {

namespace {

std::atomic<bool> failBeforeRename{false};
std::atomic<int> moveAsideFault{0};
std::atomic<int> writeFault{0};
std::mutex readFaultMutex;
std::filesystem::path readFaultPath;
int readFaultErrno = 0;

int InjectedReadFault(const std::filesystem::path& path) {
  const std::lock_guard<std::mutex> lock(readFaultMutex);
  return readFaultErrno != 0 && path == readFaultPath ? readFaultErrno : 0;
}

std::atomic<FileWrittenHook> fileWritten{nullptr};

void NotifyWritten(const std::filesystem::path& path) {
  if (const FileWrittenHook hook = fileWritten.load()) hook(path);
}

std::string Quoted(const std::filesystem::path& path) {
  std::string text = "'";
  text += path.string();
  text += '\'';
  return text;
}

std::string Describe(std::string_view what, const std::filesystem::path& path, int errorNumber) {
  std::string message(what);
  message += " '";
  message += path.string();
  message += "': ";
  message += std::strerror(errorNumber);
  return message;
}

// Closes the descriptor on every way out.
class FileHandle {
 public:
  explicit FileHandle(int descriptor) : fd(descriptor) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  int Get() const { return fd; }
  // Closes now and reports whether the close succeeded (a failed close can mean lost data).
  bool Close() {
    const int descriptor = fd;
    fd = -1;
    return ::close(descriptor) == 0;
  }

 private:
  int fd;
};

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(result);
  }
  return true;
}

// Makes the rename itself durable; a folder that refuses fsync is not worth failing the save for.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

// 0, or the error number. A name already taken is EEXIST, whatever holds it.
int RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (portability::RenameNoReplace(from.c_str(), to.c_str()) == 0) return 0;
  const int errorNumber = errno;
  if (errorNumber != EINVAL && errorNumber != ENOSYS) return errorNumber;
  // A file system without the no-replace rename: look, then rename (a small race, but no worse).
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}


std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Eight hex digits of a temporary file's name: a name of its own for each writer and write.
std::string TemporaryTag() {
  static std::mutex mutex;
  static std::mt19937_64 generator(std::random_device{}() ^ (static_cast<std::uint64_t>(::getpid()) << 32));
  std::uint64_t value = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    value = generator();
  }
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(value & 0xffffffffu));
  return tag;
}

// NAME.tmp (as earlier versions named it) or NAME.XXXXXXXX.tmp.
bool IsTemporaryName(std::string_view entry, std::string_view name) {
  if (entry.size() < name.size() || entry.substr(0, name.size()) != name) return false;
  const std::string_view rest = entry.substr(name.size());
  if (rest == ".tmp") return true;
  if (rest.size() != 13 || rest[0] != '.' || rest.substr(9) != ".tmp") return false;
  for (const char c : rest.substr(1, 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A new file beside path that nothing else has: created, never opened if anything (a file, a
// link, a pipe) already holds the name. The descriptor, or -1 with errno; temp names it.
int CreateTemporary(const std::filesystem::path& path, std::filesystem::path& temp, mode_t mode = 0644) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = ".";
    suffix += TemporaryTag();
    suffix += ".tmp";
    temp = WithSuffix(path, suffix);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Why a folder could not be made: a link to nothing or a file somewhere on its way says more
// than "File exists".
std::string BlockedPathReason(const std::filesystem::path& folder, const std::error_code& code) {
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    struct stat entry {};
    if (::lstat(at.c_str(), &entry) == 0) {
      struct stat target {};
      if (S_ISLNK(entry.st_mode) && ::stat(at.c_str(), &target) != 0) {
        std::error_code ignored;
        const std::filesystem::path to = std::filesystem::read_symlink(at, ignored);
        return Quoted(at) + " is a link to " + Quoted(to) + ", which does not exist";
      }
      if (!S_ISLNK(entry.st_mode) && !S_ISDIR(entry.st_mode)) return Quoted(at) + " is not a folder";
      break;
    }
    if (at == at.parent_path()) break;
  }
  return code.message();
}

// Where a chain of links ends: the name a shell would create or replace.
Result<std::filesystem::path> FollowLinks(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat entry {};
    if (::lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return at;
    std::error_code code;
    const std::filesystem::path to = std::filesystem::read_symlink(at, code);
    if (code) {
      return Fail("cannot follow the link " + Quoted(at) + ": " + code.message());
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return Fail("cannot follow the link " + Quoted(path) + ": " + std::strerror(ELOOP));
}

// The game's standard output or error when a name stands for it, as a shell reads it:
// /dev/stdout, /dev/stderr, /dev/fd/1 and /proc/self/fd/1 (2), also at the end of a link; else
// -1. Other descriptors are the game's own business (its lock, its sound device), never written.
int DescriptorNamed(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hop = 0; hop < 40; ++hop) {
    const std::string text = at.lexically_normal().string();
    if (text == "/dev/stdout") return STDOUT_FILENO;
    if (text == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
      if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
      int number = 0;
      for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || number > 100000) return -1;
        number = number * 10 + (text[i] - '0');
      }
      return number == STDOUT_FILENO || number == STDERR_FILENO ? number : -1;
    }
    struct stat entry {};
    if (::lstat(at.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return -1;
    std::error_code code;
    const std::filesystem::path to = std::filesystem::read_symlink(at, code);
    if (code) return -1;
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  return -1;
}

// Onto a descriptor the game was given open (its standard output): written where it stands,
// appended if it was opened to append, never replaced.
Status WriteToDescriptor(int fd, const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (::fcntl(fd, F_GETFD) < 0) {
    return Fail(Describe("cannot write", path, errno));
  }
  if (!WriteAll(fd, bytes)) {
    return Fail(Describe("cannot write", path, errno));
  }
  return {};
}

// A device or a pipe: opened as it is, never created, truncated or waited on.
Status WriteInPlace(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    if (errno == ENXIO) return Fail("cannot write " + Quoted(path) + ": it is a pipe that nothing reads");
    return Fail(Describe("cannot open", path, errno));
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    return Fail(Describe("cannot look at", path, errno));
  }
  // A regular file put there meanwhile was opened without harm; it is replaced whole instead.
  if (S_ISREG(info.st_mode)) {
    file.Close();
    return WriteFileAtomic(path, bytes);
  }
  // A reader is there: from now on the write may wait for it, as a shell's would.
  if (const int flags = ::fcntl(file.Get(), F_GETFL); flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  if (!WriteAll(file.Get(), bytes)) {
    return Fail(Describe("cannot write", path, errno));
  }
  if (!file.Close()) {
    return Fail(Describe("cannot close", path, errno));
  }
  return {};
}
}  // namespace

namespace {
// secret: created 0600 and kept so, whatever the file it replaces had; otherwise the new file
// takes the old one's mode.
Status WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool secret) {
  if (path.empty() || !path.has_filename()) {
    return Fail("cannot write a file without a name: '" + path.string() + "'");
  }
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
      return Fail("cannot create folder '" + folder.string() + "': " + BlockedPathReason(folder, code));
    }
  }

  std::filesystem::path temp;
  if (const int injected = writeFault.load(); injected != 0) {
    return Fail(Describe("cannot create a temporary file beside", path, injected));
  }
  FileHandle file(CreateTemporary(path, temp, secret ? 0600 : 0644));
  // The reason is worded (errno read) before the temporary file goes.
  const auto dropTemporary = [&temp](std::string reason) {
    ::unlink(temp.c_str());
    return Fail(std::move(reason));
  };
  if (file.Get() < 0) {
    return Fail(Describe("cannot create", temp, errno));
  }
  // The new file gets the mode of the one it replaces (a read-only save stays read-only).
  struct stat old {};
  if (secret) {
    // The umask may only have taken bits away; this makes sure of the rest.
    if (::fchmod(file.Get(), 0600) != 0) return dropTemporary(Describe("cannot restrict", temp, errno));
  } else if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(file.Get(), old.st_mode & 07777);
  }
  if (!WriteAll(file.Get(), bytes)) {
    return dropTemporary(Describe("cannot write", temp, errno));
  }
  if (::fsync(file.Get()) != 0) {
    return dropTemporary(Describe("cannot flush", temp, errno));
  }
  if (!file.Close()) {
    return dropTemporary(Describe("cannot close", temp, errno));
  }
  if (failBeforeRename.load()) {
    return Fail("write of '" + path.string() + "' stopped before the rename (test hook)");
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    return dropTemporary(Describe("cannot replace", path, errno));
  }
  SyncFolder(folder);
  NotifyWritten(path);
  return {};
}
}  // namespace

Status WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return WriteWhole(path, bytes, false);
}

Status WriteSecretFile(const std::filesystem::path& path, std::string_view text) {
  return WriteWhole(path, AsBytes(text), true);
}

Status WriteFileAtomic(const std::filesystem::path& path, std::string_view text) {
  return WriteFileAtomic(path, AsBytes(text));
}

Status AppendToFile(const std::filesystem::path& path, std::string_view text) {
  // Never through a link, never waiting on a pipe; what is there is looked at once open.
  FileHandle file(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  if (file.Get() < 0) {
    const int errorNumber = errno;
    if (errorNumber == ELOOP)
      return Fail("cannot append to " + Quoted(path) + ": it is a link, and only a regular file is appended to");
    if (errorNumber == ENXIO) return Fail("cannot append to " + Quoted(path) + ": it is a pipe, not a regular file");
    return Fail(Describe("cannot open", path, errorNumber));
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    return Fail(Describe("cannot look at", path, errno));
  }
  if (!S_ISREG(info.st_mode)) {
    return Fail("cannot append to " + Quoted(path) + ": it is not a regular file");
  }
  if (!WriteAll(file.Get(), AsBytes(text))) {
    const int errorNumber = errno;
    // A line is whole or absent: what this call got onto the disk is cut off again.
    if (::ftruncate(file.Get(), info.st_size) != 0) {
      return Fail(Describe("cannot append to", path, errorNumber) + ", and the part written stays: " +
                          std::strerror(errno));
    }
    return Fail(Describe("cannot append to", path, errorNumber));
  }
  if (::fsync(file.Get()) != 0) {
    return Fail(Describe("cannot flush", path, errno));
  }
  if (!file.Close()) {
    return Fail(Describe("cannot close", path, errno));
  }
  NotifyWritten(path);
  return {};
}

Status WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (const int fd = DescriptorNamed(path); fd >= 0) return WriteToDescriptor(fd, path, bytes);
  struct stat entry {};
  if (path.empty() || ::lstat(path.c_str(), &entry) != 0) return WriteFileAtomic(path, bytes);
  struct stat target {};
  const bool reached = ::stat(path.c_str(), &target) == 0;
  if (reached && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) return WriteInPlace(path, bytes);
  if (!S_ISLNK(entry.st_mode)) return WriteFileAtomic(path, bytes);
  const Result<std::filesystem::path> resolved = FollowLinks(path);
  if (!resolved) return Fail(resolved.Error());
  return WriteFileAtomic(*resolved, bytes);
}

Status WriteOutputFile(const std::filesystem::path& path, std::string_view text) {
  return WriteOutputFile(path, AsBytes(text));
}

Status PrepareOwnFolder(const std::filesystem::path& folder) {
  if (folder.empty()) {
    return Fail("no folder given");
  }
  struct stat entry {};
  if (::lstat(folder.c_str(), &entry) != 0) {
    if (errno == ENOTDIR) {
      return Fail("cannot create " + Quoted(folder) + ": " +
                          BlockedPathReason(folder, std::error_code(ENOTDIR, std::generic_category())));
    }
    if (errno != ENOENT) {
      return Fail(Describe("cannot look at", folder, errno));
    }
    std::error_code code;
    if (const std::filesystem::path parent = folder.parent_path(); !parent.empty())
      std::filesystem::create_directories(parent, code);
    if (code || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)) {
      if (!code) code = std::error_code(errno, std::generic_category());
      return Fail("cannot create " + Quoted(folder) + ": " + BlockedPathReason(folder, code));
    }
    if (::lstat(folder.c_str(), &entry) != 0) {
      return Fail(Describe("cannot look at", folder, errno));
    }
  }
  struct stat info = entry;
  if (S_ISLNK(entry.st_mode)) {
    if (::stat(folder.c_str(), &info) != 0) {
      return Fail(Quoted(folder) + " is a link to nothing");
    }
    // A link is only as safe as the folder it sits in: there, another user could aim it anywhere.
    struct stat holder {};
    const std::filesystem::path parent = folder.parent_path().empty() ? "." : folder.parent_path();
    if (::stat(parent.c_str(), &holder) == 0 &&
        ((holder.st_uid != ::geteuid() && holder.st_uid != 0) || (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
      return Fail(Quoted(folder) + " is a link in " + Quoted(parent) + ", where others can write");
    }
  }
  if (!S_ISDIR(info.st_mode)) {
    return Fail(Quoted(folder) + " is not a folder");
  }
  if (info.st_uid != ::geteuid()) {
    return Fail(Quoted(folder) + " belongs to another user (uid " + std::to_string(info.st_uid) + ", not " +
                        std::to_string(::geteuid()) + ")");
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Fail("others can write to " + Quoted(folder) + " (mode " + mode + "; 'chmod go-w' it)");
  }
  return {};
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::span<const std::string_view> names) {
  std::error_code code;
  for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    const std::string entry = it->path().filename().string();
    bool ours = false;
    for (const std::string_view name : names) ours = ours || IsTemporaryName(entry, name);
    if (!ours) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(it->path().c_str());
  }
}

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Result<FolderLock::Outcome> FolderLock::Take(const std::filesystem::path& folder) {
  Release();
  const std::filesystem::path file = folder / std::string(FILE_NAME);
  int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (descriptor < 0) descriptor = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info {};
  if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(descriptor);
    descriptor = -1;
  }
  // A folder where no lock file can be made (read-only): the folder itself is locked.
  if (descriptor < 0) descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return Fail(Describe("cannot lock", folder, errno));
  }
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int errorNumber = errno;
    if (errorNumber == EINTR) continue;
    ::close(descriptor);
    if (errorNumber == EWOULDBLOCK) return Outcome::HeldElsewhere;
    return Fail(Describe("cannot lock", folder, errorNumber));
  }
  fd = descriptor;
  return Outcome::Held;
}

Result<std::vector<std::uint8_t>, ReadFailure> ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  auto fail = [](ReadStatus status, std::string message) { return Fail(ReadFailure{status, std::move(message)}); };
  auto notRegular = [&] { return fail(ReadStatus::NotRegularFile, Quoted(path) + " is not a regular file"); };

  // Look before opening: opening a pipe for reading waits for a writer that never comes.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int errorNumber = errno;
    // A regular file where a folder should be: then there is no file at this path either.
    if (errorNumber == ENOENT || errorNumber == ENOTDIR)
      return fail(ReadStatus::Missing, Describe("no file", path, errorNumber));
    return fail(ReadStatus::Failed, Describe("cannot look at", path, errorNumber));
  }
  if (!S_ISREG(info.st_mode)) return notRegular();

  // Non-blocking, and looked at again once open, in case something else was put there meanwhile.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) {
    const int errorNumber = errno;
    if (errorNumber == ENOENT) return fail(ReadStatus::Missing, Describe("no file", path, errorNumber));
    return fail(ReadStatus::Failed, Describe("cannot open", path, errorNumber));
  }
  if (::fstat(file.Get(), &info) != 0) return fail(ReadStatus::Failed, Describe("cannot read", path, errno));
  if (!S_ISREG(info.st_mode)) return notRegular();
  const auto tooLarge = [&]() {
    return fail(ReadStatus::TooLarge, Quoted(path) + " is larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLarge();
  if (const int injected = InjectedReadFault(path); injected != 0)
    return fail(ReadStatus::Failed, Describe("cannot read", path, injected));

  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[8192];
  while (true) {
    const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(ReadStatus::Failed, Describe("cannot read", path, errno));
    }
    if (count == 0) break;
    // The file may grow while it is read; never hold more than was asked for.
    if (static_cast<std::size_t>(count) > maxBytes - bytes.size()) return tooLarge();
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
  auto read = ReadRegularFile(path);
  if (!read) return Fail(read.Error().reason);
  return std::move(*read);
}

Result<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix) {
  if (suffix.empty()) {
    return Fail("cannot move '" + path.string() + "' aside onto itself");
  }
  if (const int injected = moveAsideFault.load(); injected != 0) {
    return Fail(Describe("cannot move aside", path, injected));
  }
  for (int number = 0; number < MAX_KEPT_ASIDE; ++number) {
    std::filesystem::path target = WithSuffix(path, suffix);
    if (number > 0) target += std::string(".") + std::to_string(number);
    const int result = RenameWithoutReplacing(path, target);
    if (result == 0) {
      SyncFolder(path.parent_path());
      NotifyWritten(target);
      return target;
    }
    if (result == EEXIST) continue;  // an earlier bad file (or anything else) holds that name
    return Fail(Describe("cannot move aside", path, result));
  }
  return Fail("cannot move '" + path.string() + "' aside: " + std::to_string(MAX_KEPT_ASIDE) +
                      " files are kept aside already");
}

void SetFileWrittenHook(FileWrittenHook hook) { fileWritten.store(hook); }

namespace testing {
void SetFailBeforeRename(bool fail) { failBeforeRename.store(fail); }

void SetReadFault(const std::filesystem::path& path, int errorNumber) {
  const std::lock_guard<std::mutex> lock(readFaultMutex);
  readFaultPath = errorNumber == 0 ? std::filesystem::path() : path;
  readFaultErrno = errorNumber;
}

void SetMoveAsideFault(int errorNumber) { moveAsideFault.store(errorNumber); }
void SetWriteFault(int errorNumber) { writeFault.store(errorNumber); }
}  // namespace testing

}  // namespace ovl
