#include "engine/Files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

// POSIX file calls live only in this file, so a port swaps them here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Portability.h"

namespace ovl {

namespace {

std::atomic<bool> failBeforeRename{false};
std::atomic<int> moveAsideFault{0};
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

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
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

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
  if (path.empty() || !path.has_filename()) {
    SetError(error, "cannot write a file without a name: '" + path.string() + "'");
    return false;
  }
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
      SetError(error, "cannot create folder '" + folder.string() + "': " + code.message());
      return false;
    }
  }

  const std::filesystem::path temp = WithSuffix(path, ".tmp");
  FileHandle file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (file.Get() < 0) {
    SetError(error, Describe("cannot create", temp, errno));
    return false;
  }
  if (!WriteAll(file.Get(), bytes)) {
    SetError(error, Describe("cannot write", temp, errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (::fsync(file.Get()) != 0) {
    SetError(error, Describe("cannot flush", temp, errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (!file.Close()) {
    SetError(error, Describe("cannot close", temp, errno));
    ::unlink(temp.c_str());
    return false;
  }
  if (failBeforeRename.load()) {
    SetError(error, "write of '" + path.string() + "' stopped before the rename (test hook)");
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, Describe("cannot replace", path, errno));
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(folder);
  NotifyWritten(path);
  return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view text, std::string* error) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteFileAtomic(path, std::span<const std::uint8_t>(data, text.size()), error);
}

bool AppendToFile(const std::filesystem::path& path, std::string_view text, std::string* error) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (file.Get() < 0) {
    SetError(error, Describe("cannot open", path, errno));
    return false;
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!WriteAll(file.Get(), std::span<const std::uint8_t>(data, text.size()))) {
    SetError(error, Describe("cannot append to", path, errno));
    return false;
  }
  if (::fsync(file.Get()) != 0) {
    SetError(error, Describe("cannot flush", path, errno));
    return false;
  }
  if (!file.Close()) {
    SetError(error, Describe("cannot close", path, errno));
    return false;
  }
  NotifyWritten(path);
  return true;
}

FileContents ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileContents result;
  auto fail = [&](ReadStatus status, std::string message) {
    result.status = status;
    result.bytes.clear();
    result.error = std::move(message);
    return std::move(result);
  };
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
  const auto tooLarge = [&] {
    return fail(ReadStatus::TooLarge, Quoted(path) + " is larger than " + std::to_string(maxBytes) + " bytes");
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLarge();
  if (const int injected = InjectedReadFault(path); injected != 0)
    return fail(ReadStatus::Failed, Describe("cannot read", path, injected));

  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[8192];
  while (true) {
    const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(ReadStatus::Failed, Describe("cannot read", path, errno));
    }
    if (count == 0) break;
    // The file may grow while it is read; never hold more than was asked for.
    if (static_cast<std::size_t>(count) > maxBytes - result.bytes.size()) return tooLarge();
    result.bytes.insert(result.bytes.end(), chunk, chunk + count);
  }
  result.status = ReadStatus::Ok;
  return result;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error) {
  FileContents contents = ReadRegularFile(path);
  if (contents.status != ReadStatus::Ok) {
    SetError(error, std::move(contents.error));
    return std::nullopt;
  }
  return std::move(contents.bytes);
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string_view suffix,
                                               std::string* error) {
  if (suffix.empty()) {
    SetError(error, "cannot move '" + path.string() + "' aside onto itself");
    return std::nullopt;
  }
  if (const int injected = moveAsideFault.load(); injected != 0) {
    SetError(error, Describe("cannot move aside", path, injected));
    return std::nullopt;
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
    SetError(error, Describe("cannot move aside", path, result));
    return std::nullopt;
  }
  SetError(error, "cannot move '" + path.string() + "' aside: " + std::to_string(MAX_KEPT_ASIDE) +
                      " files are kept aside already");
  return std::nullopt;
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
}  // namespace testing

}  // namespace ovl
