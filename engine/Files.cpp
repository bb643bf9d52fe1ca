#include "engine/Files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

// POSIX file calls live only in this file, so a port swaps them here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovl {

namespace {

std::atomic<bool> failBeforeRename{false};
std::atomic<FileWrittenHook> fileWritten{nullptr};

void NotifyWritten(const std::filesystem::path& path) {
  if (const FileWrittenHook hook = fileWritten.load()) hook(path);
}

void SetError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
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

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path, std::string* error) {
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    SetError(error, Describe("cannot open", path, errno));
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) {
    SetError(error, Describe("cannot read", path, errno));
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    SetError(error, "cannot read '" + path.string() + "': not a regular file");
    return std::nullopt;
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[8192];
  while (true) {
    const ssize_t result = ::read(file.Get(), chunk, sizeof chunk);
    if (result < 0) {
      if (errno == EINTR) continue;
      SetError(error, Describe("cannot read", path, errno));
      return std::nullopt;
    }
    if (result == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + result);
  }
  return bytes;
}

bool MoveAside(const std::filesystem::path& path, std::string_view suffix, std::string* error) {
  if (suffix.empty()) {
    SetError(error, "cannot move '" + path.string() + "' aside onto itself");
    return false;
  }
  const std::filesystem::path target = WithSuffix(path, suffix);
  // rename() replaces an existing regular file at the target in one step.
  if (::rename(path.c_str(), target.c_str()) != 0) {
    SetError(error, Describe("cannot move aside", path, errno));
    return false;
  }
  SyncFolder(path.parent_path());
  NotifyWritten(target);
  return true;
}

void SetFileWrittenHook(FileWrittenHook hook) { fileWritten.store(hook); }

namespace testing {
void SetFailBeforeRename(bool fail) { failBeforeRename.store(fail); }
}  // namespace testing

}  // namespace ovl
