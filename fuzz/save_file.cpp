// The save-file reader, on its own and as the game runs it at start-up: whatever "info.dat"
// holds, a record the codec accepts is read back and left alone, an empty file is replaced
// without a word, and anything else is said once and kept aside byte for byte before a fresh
// record takes its place.

#include "data/DataManager.h"
#include "data/PlayerDataCodec.h"
#include "engine/Engine.h"
#include "fuzz/FuzzSupport.h"

using namespace ovl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto decoded = DecodePlayerData(bytes);
  const bool ok = decoded.Ok();
  fuzz::Check(ok == decoded.Error().reason.empty(), "a rejected save says why, an accepted one says nothing");
  if (ok) {
    // The codec takes exactly one layout, so what it accepts is what it would write.
    const std::vector<std::uint8_t> again = EncodePlayerData(*decoded);
    fuzz::Check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()), "an accepted save re-encodes to its bytes");
  }

  const auto& folder = fuzz::FreshFolder();
  fuzz::WriteAll(folder / "info.dat", bytes);
  fuzz::LogCapture log;
  Engine engine;
  engine.app.persistentDataPath = folder;
  DataManager& store = DataManager::Instance();
  store.Initialize();
  const auto files = fuzz::Files(folder);
  const std::vector<std::uint8_t> fresh = EncodePlayerData(PlayerData{});
  fuzz::Check(store.Initialized(), "set-up completes");
  fuzz::Check(files.count("info.dat") == 1, "a save file exists after set-up");
  if (ok) {
    fuzz::Check(store.TopScore() == decoded->TopScore(), "the best score is the one saved");
    fuzz::Check(files.size() == 1 && files.at("info.dat") == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                "a good save is left exactly as it was");
    fuzz::Check(log.Lines().empty(), "a good save is read without a word");
    return 0;
  }
  fuzz::Check(store.TopScore() == 0, "a rejected save starts from a fresh record");
  fuzz::Check(files.at("info.dat") == fresh, "a rejected save is replaced by a fresh record");
  if (size == 0) {
    fuzz::Check(files.size() == 1, "an empty save leaves nothing beside the fresh one");
    fuzz::Check(log.Lines().empty(), "an empty save is replaced without a word, as a missing one is");
    return 0;
  }
  fuzz::Check(log.Lines().size() == 1, "a rejected save is said once");
  fuzz::Check(files.size() == 2 && files.count("info.dat.bad") == 1 &&
                  files.at("info.dat.bad") == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
              "a rejected save is kept aside byte for byte, and nothing else is written");
  fuzz::Check(log.Lines().front().text.find('\n') == std::string::npos, "the message is one line");
  return 0;
}
