#pragma once
// A small scene of its own that shows the run-time meshes moving: two filled discs breathing
// (radius, and number of elements), three ring sectors growing (end angle, start angle, both
// angles), and a sector swinging about its vertical axis, each with its name under it.
// `ovalith --preview` opens it instead of the game.

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/Camera.h"
#include "engine/Engine.h"

namespace ovl {

class BuildCircleMesh;
class BuildFilledCircleMesh;
class SinusWiggle;
class TestFilled;
class TestProgress;

class PreviewScene {
 public:
  explicit PreviewScene(Engine& engine);
  PreviewScene(const PreviewScene&) = delete;
  PreviewScene& operator=(const PreviewScene&) = delete;

  Camera& MainCamera() const { return *camera; }
  // Nothing to press here; a script may still tap.
  const std::map<std::string, GameObject*>& Controls() const { return controls; }

  BuildFilledCircleMesh& RadiusDisc() const { return *radiusDisc; }
  BuildFilledCircleMesh& ElementsDisc() const { return *elementsDisc; }
  BuildCircleMesh& EndAngleSector() const { return *endSector; }
  BuildCircleMesh& StartAngleSector() const { return *startSector; }
  BuildCircleMesh& BothAnglesSector() const { return *bothSector; }
  GameObject& WiggleSector() const { return *wiggleObject; }

  // What each preview shows this frame, for the runner's state dump.
  nlohmann::json Dump(std::uint64_t frame) const;

 private:
  Engine& engine;
  Camera* camera = nullptr;
  BuildFilledCircleMesh* radiusDisc = nullptr;
  BuildFilledCircleMesh* elementsDisc = nullptr;
  BuildCircleMesh* endSector = nullptr;
  BuildCircleMesh* startSector = nullptr;
  BuildCircleMesh* bothSector = nullptr;
  GameObject* wiggleObject = nullptr;
  std::map<std::string, GameObject*> controls;
};

}  // namespace ovl
