#include "platform/LocalGameServices.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Excerpt.h"
#include "engine/Files.h"
#include "engine/JsonFile.h"
#include "engine/Log.h"
#include "platform/LocalTime.h"

namespace ovl {

SignInOutcome SignInOutcomeFromEnvironment() {
  const char* value = std::getenv("OVALITH_SIGN_IN");
  if (value == nullptr || *value == '\0') return SignInOutcome::Succeed;
  const std::string v(value);
  if (v == "succeed") return SignInOutcome::Succeed;
  if (v == "fail") return SignInOutcome::Fail;
  if (v == "cancel") return SignInOutcome::Cancel;
  Log::Warning("OVALITH_SIGN_IN=" + QuotedExcerpt(v) + " is not succeed, fail or cancel; signing in succeeds");
  return SignInOutcome::Succeed;
}

LocalGameServices::LocalGameServices(std::filesystem::path leaderboardFile, SignInOutcome signInOutcome, bool print)
    : file(std::move(leaderboardFile)), outcome(signInOutcome), printDebug(print) {}

void LocalGameServices::Debug(const std::string& message) {
  if (!debugLogging) return;
  debugLines.push_back(message);
  if (printDebug) Log::Info("game services: " + message);
}

void LocalGameServices::Initialize(const GameServicesConfiguration&) { Debug("initialised with the default configuration"); }

void LocalGameServices::Activate() {
  Load();
  Debug("active, with the local profile of this machine");
}

void LocalGameServices::Later(Completion completion, bool success) {
  if (!completion) return;
  // Never inside the call: from the next frame on (or this coming one, between two frames).
  const Engine& engine = Engine::Current();
  const std::uint64_t due = engine.time.frameCount + (engine.InFrame() ? 1 : 0);
  pending.push_back({due, std::move(completion), success});
}

void LocalGameServices::SignIn(Completion completion) {
  switch (outcome) {
    case SignInOutcome::Succeed:
      signedIn = true;
      Debug("signed in as the local player");
      break;
    case SignInOutcome::Fail:
      Debug("sign-in failed");
      break;
    case SignInOutcome::Cancel:
      Debug("sign-in cancelled by the player");
      break;
  }
  Later(std::move(completion), signedIn);
}

namespace {

using Boards = std::map<std::string, std::vector<LeaderboardEntry>, std::less<>>;

// The boards of a leaderboard document; any value of another type than the file format's makes
// the whole file damaged.
Status TakeBoards(const nlohmann::json& doc, Boards& boards) {
  if (!doc.is_object() || !doc.contains("leaderboards") || !doc["leaderboards"].is_object()) {
    return Fail("not a leaderboard file");
  }
  for (const auto& [id, entries] : doc["leaderboards"].items()) {
    if (!entries.is_array()) {
      return Fail("board '" + id + "' is not a list");
    }
    std::vector<LeaderboardEntry>& board = boards[id];
    for (const auto& e : entries) {
      const bool wholeScore = e.is_object() && e.contains("score") && e["score"].is_number_integer() &&
                              (!e["score"].is_number_unsigned() ||
                               e["score"].get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
      if (!wholeScore) {
        return Fail("an entry of board '" + id + "' has no whole score");
      }
      const auto date = e.find("date");
      if (date != e.end() && !date->is_string()) {
        return Fail("an entry of board '" + id + "' has a date that is not text");
      }
      board.push_back({e["score"].get<std::int64_t>(), date != e.end() ? date->get<std::string>() : std::string()});
    }
  }
  return {};
}

}  // namespace

void LocalGameServices::Load() {
  if (loaded) return;
  loaded = true;
  Boards read;
  const auto result = ReadJsonFile(file, MAX_JSON_FILE_BYTES, [&](const nlohmann::json& doc) {
    return TakeBoards(doc, read);
  });
  if (result) {
    boards = std::move(read);
    return;
  }
  switch (result.Error().status) {
    case JsonFileStatus::Missing:
      return;
    case JsonFileStatus::Unreadable:
      // A file that cannot be read (a folder or pipe in its place, no permission) is not ours to
      // judge: it is left exactly as it is, and this run keeps its scores in memory only.
      writable = false;
      Log::Error("leaderboard " + file.string() + " cannot be read (" + result.Error().reason +
                 "); it is left as it is and scores of this run are not kept");
      return;
    case JsonFileStatus::Damaged:
      break;
  }
  const std::string& problem = result.Error().reason;
  if (Application::KeepsDataInMemory()) {
    // The copy that holds the data folder judges its files; this one leaves it and starts empty.
    Log::Error("leaderboard " + file.string() + " is damaged (" + problem +
               "); another copy of the game holds the data folder, so it is left as it is, starting empty");
    return;
  }
  // Keep the damaged file for whoever wants to look; never write over it.
  if (const auto keptAs = MoveAside(file, ".bad")) {
    Log::Error("leaderboard " + file.string() + " is damaged (" + problem + "); kept as " + keptAs->filename().string() +
               ", starting empty");
  } else {
    writable = false;
    Log::Error("leaderboard " + file.string() + " is damaged (" + problem + ") and cannot be moved aside (" + keptAs.Error() +
               "); scores of this run are not kept");
  }
}

std::vector<LeaderboardEntry> LocalGameServices::Ranked(std::string_view leaderboardId) const {
  const auto it = boards.find(leaderboardId);
  if (it == boards.end()) return {};
  std::vector<LeaderboardEntry> out = it->second;
  std::stable_sort(out.begin(), out.end(), [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
  if (out.size() > KEPT) out.resize(KEPT);
  return out;
}

void LocalGameServices::SubmitScore(std::string_view leaderboardId, std::int64_t score, Completion completion) {
  if (!signedIn) {
    Debug("score " + std::to_string(score) + " refused: not signed in");
    Later(std::move(completion), false);
    return;
  }
  Load();
  if (!writable) {
    Later(std::move(completion), false);
    return;
  }
  std::vector<LeaderboardEntry> previous = boards[std::string(leaderboardId)];
  std::vector<LeaderboardEntry>& board = boards[std::string(leaderboardId)];
  board.push_back({score, UtcTimestamp()});
  board = Ranked(leaderboardId);
  if (Application::KeepsDataInMemory()) {
    // Another copy holds the data folder: the board of this one lives in memory only.
    Debug("score " + std::to_string(score) + " kept in memory on " + std::string(leaderboardId));
    Later(std::move(completion), true);
    return;
  }

  nlohmann::ordered_json out;
  out["leaderboards"] = nlohmann::ordered_json::object();
  for (const auto& [id, entries] : boards) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LeaderboardEntry& e : entries) list.push_back({{"score", e.score}, {"date", e.date}});
    out["leaderboards"][id] = list;
  }
  const Status written = WriteFileAtomic(file, out.dump(2) + "\n");
  const bool ok = written.Ok();
  if (!ok) {
    // What is on disk is still the last whole file; memory goes back to match it.
    board = std::move(previous);
    Log::Warning("game services: score not kept: " + written.Error());
  }
  Debug("score " + std::to_string(score) + (ok ? " submitted to " : " not submitted to ") + std::string(leaderboardId));
  Later(std::move(completion), ok);
}

void LocalGameServices::ShowLeaderboardUI(std::string_view leaderboardId) {
  Load();
  if (screen == nullptr) {
    Debug("no screen to show the leaderboard on");
    return;
  }
  screen->Show(Ranked(leaderboardId));
}

void LocalGameServices::ShowAchievementsUI() { Debug("this game has no achievements"); }

void LocalGameServices::Pump() {
  Engine& engine = Engine::Current();
  // The board stands in front of the game, as the services' own screen would: the back key
  // closes it and goes no further.
  if (screen != nullptr && screen->IsShowing() && engine.input.backDown) {
    screen->Hide();
    engine.input.backDown = false;
  }
  if (pending.empty()) return;
  std::vector<Pending> waiting;
  std::vector<Pending> due;
  for (Pending& p : pending) (p.dueFrame <= engine.time.frameCount ? due : waiting).push_back(std::move(p));
  pending = std::move(waiting);
  // A completion may ask for more; those wait for a later frame again.
  for (Pending& p : due) p.completion(p.success);
}

}  // namespace ovl
