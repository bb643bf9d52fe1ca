/*
 * Sends Redis commands over a bounded set of reusable blocking connections. Commands, single or
 * batched, pass through one exchange step that borrows a connection, sends everything, reads the
 * answers and hands the connection back. The idle list, the count of open slots, the generation
 * number and the primary's name share one mutex, which is not held during network calls. When a
 * connection breaks or the server turns out not to be a writable primary, the generation number
 * goes up: connections opened before it are closed instead of reused, and the next one opened
 * looks up the primary again.
 */
#include "server/RedisPool.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <fstream>
#include <sstream>

namespace ovl::server {

// Owns its context and frees it on destruction. `generation` is the pool's number from when
// connecting began; a connection is reused only while the two are equal.
struct RedisPool::Connection {
  redisContext* context = nullptr;
  std::uint64_t generation = 0;
  ~Connection() {
    if (context) redisFree(context);
  }
};

namespace {
// 2500 ms becomes 2 seconds and 500000 microseconds; the remainder must be scaled because the
// second field counts microseconds.
timeval ToTimeval(std::chrono::milliseconds ms) {
  return timeval{static_cast<time_t>(ms.count() / 1000), static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

// Makes a deep copy, so the caller can free the hiredis reply straight after. A null pointer, a
// nil reply and types not listed in the switch come out as the default Nil.
RedisReply Convert(const redisReply* reply) {
  RedisReply out;
  if (!reply) return out;
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = reply->integer;
      break;
    case REDIS_REPLY_STRING:
      out.type = RedisReply::Type::String;
      // The length is passed because a value may hold zero bytes, as a stored binary would;
      // reading up to the first zero would cut it short.
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_STATUS:
      out.type = RedisReply::Type::Status;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = RedisReply::Type::Error;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      for (std::size_t i = 0; i < reply->elements; ++i) out.elements.push_back(Convert(reply->element[i]));
      break;
    default:
      break;
  }
  return out;
}

// Sends the commands and reads their answers; empty when the connection failed.
std::optional<std::vector<RedisReply>> Send(redisContext* context, const std::vector<std::vector<std::string>>& commands) {
  // Appending only fills the context's output buffer with a formatted copy, so `argv` may go out
  // of scope after each turn. The first redisGetReply below writes the buffer out, which is what
  // makes several commands cost one round trip.
  for (const auto& command : commands) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& arg : command) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
      return std::nullopt;
  }
  std::vector<RedisReply> replies;
  // Reads exactly one reply per command, so callers can index the result by command. After a
  // failure here, unread replies may remain and would be taken for answers to later commands, so
  // the context must be dropped. An error reply from Redis is no such failure: it is returned as a
  // Type::Error element.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context, &raw) != REDIS_OK || !raw) {
      if (raw) freeReplyObject(raw);
      return std::nullopt;
    }
    replies.push_back(Convert(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
  return replies;
}

// A non-empty `unixSocket` wins over the address. The result is either null or a connected context
// that the caller has to free.
redisContext* Open(const HostPort& address, const std::string& unixSocket, std::chrono::milliseconds timeout) {
  const timeval tv = ToTimeval(timeout);
  redisContext* context = unixSocket.empty() ? redisConnectWithTimeout(address.host.c_str(), address.port, tv)
                                             : redisConnectUnixWithTimeout(unixSocket.c_str(), tv);
  if (!context) return nullptr;
  // hiredis reports a failed connect through a context with `err` set, which still has to be
  // freed.
  if (context->err) {
    redisFree(context);
    return nullptr;
  }
  return context;
}

// A broken connection and a refused login both give false. Index 0 exists because Send returned
// one reply for the one command.
bool Authenticate(redisContext* context, const std::string& user, const std::string& password) {
  const auto replies = Send(context, {{"AUTH", user, password}});
  return replies && (*replies)[0].type == RedisReply::Type::Status;
}

// EVALSHA names a script by the lowercase hex SHA-1 of its text, so the digits' case and the exact
// body both matter.
std::string Sha1Hex(const std::string& text) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  std::string out;
  char pair[3];
  for (const unsigned char c : digest) {
    std::snprintf(pair, sizeof pair, "%02x", c);
    out += pair;
  }
  return out;
}

bool Fatal(const RedisReply& reply) {
  // The primary moved, is still loading its file, or our credentials are gone: not a reply to
  // the command, a reason to find the primary again.
  if (reply.type != RedisReply::Type::Error) return false;
  // rfind with position 0 tests only the start of the text, so a word later in a message does not
  // count. Other errors, such as NOSCRIPT, go back to the caller with the connection kept.
  for (const char* prefix : {"READONLY", "LOADING", "MASTERDOWN", "NOAUTH", "WRONGPASS", "NOPERM", "NOREPLICAS"})
    if (reply.text.rfind(prefix, 0) == 0) return true;
  return false;
}
}  // namespace

RedisPool::RedisPool(RedisSettings settings) : settings_(std::move(settings)) {}
// Defined here, where Connection is a complete type, because destroying the idle list's
// unique_ptrs needs it.
RedisPool::~RedisPool() = default;

std::string RedisPool::CurrentPrimary() const {
  std::lock_guard lock(mutex_);
  return primary_;
}

// Borrowed connections are left alone: they stay counted in `open_` until Return sees their older
// generation. With 5 open and 3 of them idle, 3 are closed and `open_` drops to 2. Several slots
// can come free at once, so all waiters are woken.
void RedisPool::Invalidate() {
  std::lock_guard lock(mutex_);
  ++generation_;
  primary_.clear();
  open_ -= static_cast<int>(idle_.size());
  idle_.clear();
  freed_.notify_all();
}

// Without Sentinels the fixed address is the answer. Otherwise they are asked in order and the
// first usable answer wins; one that is down, refuses the login or answers oddly is passed over,
// and only when none is left does this throw.
HostPort RedisPool::FindPrimary() {
  if (settings_.sentinels.empty()) return settings_.address;
  for (const HostPort& sentinel : settings_.sentinels) {
    redisContext* context = Open(sentinel, "", settings_.connectTimeout);
    if (!context) continue;
    // Frees the context on every way out of this turn: each `continue`, the return and an
    // exception.
    std::unique_ptr<redisContext, void (*)(redisContext*)> guard(context, redisFree);
    const timeval tv = ToTimeval(settings_.commandTimeout);
    redisSetTimeout(context, tv);
    if (!Authenticate(context, settings_.user, settings_.password)) continue;
    const auto replies = Send(context, {{"SENTINEL", "get-master-addr-by-name", settings_.masterName}});
    if (!replies) continue;
    const RedisReply& reply = (*replies)[0];
    if (reply.type != RedisReply::Type::Array || reply.elements.size() != 2) continue;
    // The port arrives as text; std::stoi throws when it is no number or too large for an int, and
    // then the next Sentinel is asked.
    try {
      return HostPort{reply.elements[0].text, std::stoi(reply.elements[1].text)};
    } catch (const std::exception&) {
      continue;
    }
  }
  throw RedisUnavailable("no Sentinel named a primary");
}

std::unique_ptr<RedisPool::Connection> RedisPool::Connect() {
  std::uint64_t generation;
  {
    // The number is read before the primary is looked up. If Invalidate runs while this connection
    // is being made, the connection carries the old number and Return closes it rather than
    // keeping a link to a former primary.
    std::lock_guard lock(mutex_);
    generation = generation_;
  }
  const HostPort address = FindPrimary();
  // With Sentinels configured the Unix socket is ignored, since the primary they name may be on
  // another host.
  redisContext* context = Open(address, settings_.sentinels.empty() ? settings_.unixSocket : "", settings_.connectTimeout);
  if (!context) throw RedisUnavailable("Redis does not answer");
  auto connection = std::make_unique<Connection>();
  // From here the Connection owns the context, so the throws below also close it.
  connection->context = context;
  connection->generation = generation;
  const timeval tv = ToTimeval(settings_.commandTimeout);
  redisSetTimeout(context, tv);
  if (!Authenticate(context, settings_.user, settings_.password)) throw RedisUnavailable("Redis refused our credentials");
  if (!settings_.sentinels.empty()) {
    // A Sentinel can name an old primary for a moment after a failover: ask it what it is.
    const auto role = Send(context, {{"ROLE"}});
    if (!role || (*role)[0].type != RedisReply::Type::Array || (*role)[0].elements.empty() ||
        (*role)[0].elements[0].text != "master")
      throw RedisUnavailable("the Sentinels' primary is not a primary yet");
  }
  std::lock_guard lock(mutex_);
  primary_ = settings_.unixSocket.empty() || !settings_.sentinels.empty()
                 ? address.host + ":" + std::to_string(address.port)
                 : settings_.unixSocket;
  return connection;
}

// Reuses the most recently returned connection, or else reserves a slot and connects. When all
// slots are taken it waits up to commandTimeout for one, then throws RedisUnavailable.
std::unique_ptr<RedisPool::Connection> RedisPool::Borrow() {
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        // A connection of an older generation is closed at the end of this pass and gives up its
        // slot, which may let the limit check below succeed.
        if (connection->generation == generation_) return connection;
        --open_;
      }
      if (open_ < settings_.maxConnections) break;
      if (!freed_.wait_for(lock, settings_.commandTimeout, [&] { return !idle_.empty() || open_ < settings_.maxConnections; }))
        throw RedisUnavailable("every Redis connection is busy");
    }
    // The slot is counted before the lock is released, so other threads cannot go past
    // maxConnections while this one is still connecting. If connecting fails, the catch block
    // gives it back and wakes a waiter.
    ++open_;
  }
  try {
    return Connect();
  } catch (...) {
    std::lock_guard lock(mutex_);
    --open_;
    freed_.notify_one();
    throw;
  }
}

// Takes back either a connection or, given null, just its slot. Each successful Borrow needs
// exactly one Return, or the pool loses a slot for good.
void RedisPool::Return(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(mutex_);
  if (connection && connection->generation == generation_) {
    idle_.push_back(std::move(connection));
  } else {
    --open_;
  }
  freed_.notify_one();
}

std::vector<RedisReply> RedisPool::Exchange(const std::vector<std::vector<std::string>>& commands) {
  auto connection = Borrow();
  const auto start = std::chrono::steady_clock::now();
  auto replies = Send(connection->context, commands);
  // The time covers sending and reading, not the wait in Borrow, and is reported for failed
  // exchanges too.
  if (roundTrip_) roundTrip_(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (!replies) {
    // The socket is closed before its slot is given back, so a waiter does not open a new one
    // beside it.
    connection.reset();
    Return(nullptr);
    Invalidate();
    throw RedisUnavailable("the connection to Redis broke");
  }
  // One such reply fails the whole batch, even though other commands in it may already have taken
  // effect; a caller that retries must allow for that.
  for (const RedisReply& reply : *replies) {
    if (Fatal(reply)) {
      connection.reset();
      Return(nullptr);
      Invalidate();
      throw RedisUnavailable("Redis is not a writable primary: " + reply.text.substr(0, 60));
    }
  }
  Return(std::move(connection));
  return std::move(*replies);
}

RedisReply RedisPool::Run(const std::vector<std::string>& args) { return Exchange({args})[0]; }

std::vector<RedisReply> RedisPool::Pipeline(const std::vector<std::vector<std::string>>& commands) {
  return Exchange(commands);
}

RedisReply RedisPool::Script(const std::string& body, const std::vector<std::string>& keys,
                             const std::vector<std::string>& args) {
  // The key count tells Redis where keys end and arguments begin: 2 keys and 3 arguments give 8
  // words, the third being "2".
  std::vector<std::string> command{"EVALSHA", Sha1Hex(body), std::to_string(keys.size())};
  command.insert(command.end(), keys.begin(), keys.end());
  command.insert(command.end(), args.begin(), args.end());
  RedisReply reply = Run(command);
  // NOSCRIPT means that nothing ran, so repeating the call cannot apply it twice. EVAL takes the
  // same words after the first two and also leaves the script cached for the next EVALSHA.
  if (reply.type == RedisReply::Type::Error && reply.text.rfind("NOSCRIPT", 0) == 0) {
    command[0] = "EVAL";
    command[1] = body;
    reply = Run(command);
  }
  // Script turns an error reply into an exception, while Run and Pipeline hand it back for the
  // caller to check.
  if (reply.type == RedisReply::Type::Error) throw RedisCommandError("a script failed: " + reply.text.substr(0, 120));
  return reply;
}

std::string ReadSecretFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot read the password file " + path);
  // The octal mask 077 covers all group and other bits: mode 0640 leaves 040 and is refused, 0600
  // leaves 0.
  if ((info.st_mode & 077) != 0)
    throw std::runtime_error("the password file " + path + " may be read by others: make it mode 0600");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string secret = text.str();
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  if (!in || secret.empty()) throw std::runtime_error("the password file " + path + " is empty");
  return secret;
}

HostPort ParseHostPort(const std::string& text) {
  // The last colon splits the text, so an IPv6 host may contain colons of its own; brackets around
  // it are removed below.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw std::runtime_error("not HOST:PORT: " + text.substr(0, 80));
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  for (const char c : text.substr(colon + 1)) {
    // Testing the value before each further digit keeps it from overflowing, however long the
    // text. The last digit gets no such test, so 65536 is caught after the loop. Port 0 is
    // accepted.
    if (c < '0' || c > '9' || port > 65535) throw std::runtime_error("not a port: " + text.substr(0, 80));
    port = port * 10 + (c - '0');
  }
  if (port > 65535) throw std::runtime_error("not a port: " + text.substr(0, 80));
  return {host, port};
}

}  // namespace ovl::server
