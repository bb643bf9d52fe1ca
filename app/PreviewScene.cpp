/*
 * Builds the mesh preview once, in the constructor, and then leaves the motion to the components
 * it attached. Each piece gets an object with its own material, then a mesh builder, then a
 * component that drives that builder or the object itself. The camera comes first because the
 * scaler and the labels point at it, and the canvas comes before the labels that hang on it.
 * Labels work out their place again on every update. Dump reads the live builders, the swinging
 * object and the camera through pointers kept by the constructor.
 */
#include "app/PreviewScene.h"

#include <memory>

#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "engine/Screen.h"
#include "engine/ui/Ui.h"
#include "geometry/BuildCircleMesh.h"
#include "geometry/BuildFilledCircleMesh.h"
#include "geometry/CameraScaler.h"
#include "geometry/SinusWiggle.h"
#include "geometry/TestFilled.h"
#include "geometry/TestProgress.h"

namespace ovl {

namespace {

// The preview's own layout, in world units: two columns, three rows.
constexpr float CAMERA_SIZE = 55.0f;  // half-height on the layout's 19:32 shape
// Pieces reach 15.5 + 11 = 26.5 units from the middle, inside the half-width of 55 * 19 / 32,
// about 32.7.
constexpr float COLUMN_X = 15.5f;
// Rows are 32 units apart. The lowest label point is -34 - 14.5 = -48.5, still above the view's
// bottom edge at -55.
constexpr float ROW_Y[3] = {30.0f, -2.0f, -34.0f};
constexpr float DISC_RADIUS = 11.0f;
constexpr int DISC_ELEMENTS = 60;
// Inner radius plus width is 7 + 4 = 11, matching DISC_RADIUS so sectors and discs share the same
// spacing.
constexpr float SECTOR_INNER = 7.0f;
constexpr float SECTOR_WIDTH = 4.0f;
constexpr int SECTOR_STATIONS = 60;
constexpr float LABEL_GAP = 14.5f;    // from a piece's centre down to its label
constexpr float WIGGLE_DEGREES = 70.0f;  // wide enough that the narrowing is plain to see
constexpr float WIGGLE_TIME_FACTOR = 1.2f;

// Keeps a label under a world point whatever the screen's shape: the camera's fit and the
// canvas scale differ between narrow and wide screens, so the place is worked out each frame.
class LabelUnderPoint : public Behaviour {
 public:
  // Borrowed pointers, set by Label; both must outlive this component, and Update does nothing
  // while either is null.
  const Camera* camera = nullptr;
  const Canvas* canvas = nullptr;
  glm::vec3 point{0.0f};  // world units
  float below = 0.0f;     // reference pixels under the point

  void Update() override {
    auto* rt = Owner().GetComponent<RectTransform>();
    // Leaves the label where it was rather than divide by a zero camera size.
    if (camera == nullptr || canvas == nullptr || rt == nullptr || camera->orthographicSize <= 0.0f) return;
    const float h = static_cast<float>(Screen::Height());
    // orthographicSize is half the view's height, so the whole screen spans twice that many units.
    const float pixelsPerUnit = h / (2.0f * camera->orthographicSize);
    const float scale = canvas->ScaleFactor(Screen::Width(), Screen::Height());
    if (scale <= 0.0f) return;
    // Subtracting the camera's position keeps labels on their pieces if the camera is moved.
    const glm::vec3 eye = camera->Owner().WorldPosition();
    // Centre-anchored: the offset from the screen's centre, in reference pixels.
    rt->anchoredPosition = {(point.x - eye.x) * pixelsPerUnit / scale, -(point.y - eye.y) * pixelsPerUnit / scale + below};
  }
};

// The object has a mesh filter but no geometry yet; Sector or Disc adds the builder afterwards. A
// separate material per piece keeps one piece's colour from tinting the others.
GameObject& Piece(Scene& s, const std::string& name, float x, float y, Color color) {
  GameObject& o = s.CreateObject(name);
  o.SetLocalPosition({x, y, 0.0f});
  o.AddComponent<MeshFilter>();
  auto material = std::make_shared<Material>(name);
  material->SetColor("_Color", color);
  o.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(material));
  return o;
}

BuildCircleMesh& Sector(GameObject& o, float endAngle) {
  return o.AddComponentWith<BuildCircleMesh>([&](BuildCircleMesh& m) {
    m.elements = SECTOR_STATIONS;
    m.startAngle = 0.0f;
    m.endAngle = endAngle;
    m.innerRadius = SECTOR_INNER;
    m.circleWidth = SECTOR_WIDTH;
  });
}

BuildFilledCircleMesh& Disc(GameObject& o) {
  return o.AddComponentWith<BuildFilledCircleMesh>([](BuildFilledCircleMesh& m) {
    m.radius = DISC_RADIUS;
    m.elements = DISC_ELEMENTS;
  });
}

// Adds two lines under the piece centred at (x, y). Both follow the same world point, LABEL_GAP
// below that centre. With a 1920-pixel-high screen, a camera at the origin of size 55 and a canvas
// scale of 1, a unit is about 17.5 pixels, so the piece at (-15.5, 30) has its title at about
// (-271, -271) from the screen's centre; canvas y grows downwards.
void Label(Scene& s, GameObject& canvasObject, const Camera& camera, const std::string& name, float x, float y,
           std::string_view title, std::string_view mode) {
  const Canvas* canvas = canvasObject.GetComponent<Canvas>();
  auto follow = [&](GameObject& o, float below) {
    o.AddComponentWith<LabelUnderPoint>([&](LabelUnderPoint& l) {
      l.camera = &camera;
      l.canvas = canvas;
      l.point = {x, y - LABEL_GAP, 0.0f};
      l.below = below;
    });
  };
  // The zero offsets are only a start: Update overwrites them, and needs the centre anchor because
  // it measures from the screen's centre.
  GameObject& head = Element(s, canvasObject, name + "Title", Anchor::Centre, 0, 0, 500, 50);
  AddText(head, title, 34.0f, scene::TEXT_COLOR);
  follow(head, 0.0f);
  GameObject& sub = Element(s, canvasObject, name + "Mode", Anchor::Centre, 0, 0, 520, 44);
  AddText(sub, mode, 28.0f, scene::HINT_COLOR, false);
  // The 42 is in reference pixels, not world units, so the spacing of the two lines follows the
  // canvas scale and not the camera's zoom.
  follow(sub, 42.0f);
}

}  // namespace

PreviewScene::PreviewScene(Engine& e) : engine(e) {
  Scene& s = engine.scene;
  GameObject& cameraObject = s.CreateObject("Main Camera");
  cameraObject.SetLocalPosition({0.0f, 0.0f, -10.0f});
  camera = &cameraObject.AddComponent<Camera>();
  camera->orthographicSize = CAMERA_SIZE;
  camera->backgroundColor = scene::BACKGROUND;
  cameraObject.AddComponentWith<CameraScaler>([this](CameraScaler& c) { c.cameras = {camera}; });

  // Indices 0 to 5 are used below, one colour a piece, so the palette needs at least six entries.
  const auto& colours = scene::RING_COLORS;
  GameObject& radiusObject = Piece(s, "Radius Disc", -COLUMN_X, ROW_Y[0], colours[4]);
  radiusDisc = &Disc(radiusObject);
  // The driver reads radiusDisc through this, so the member must be assigned before the component
  // is added; the pieces below keep the same order.
  radiusObject.AddComponentWith<TestFilled>([this](TestFilled& t) { t.circle = radiusDisc; });

  GameObject& elementsObject = Piece(s, "Elements Disc", COLUMN_X, ROW_Y[0], colours[3]);
  elementsDisc = &Disc(elementsObject);
  elementsObject.AddComponentWith<TestFilled>([this](TestFilled& t) {
    t.circle = elementsDisc;
    t.animateElements = true;
  });

  GameObject& endObject = Piece(s, "End Angle Sector", -COLUMN_X, ROW_Y[1], colours[0]);
  endSector = &Sector(endObject, 0.0f);
  endObject.AddComponentWith<TestProgress>([this](TestProgress& t) { t.circle = endSector; });

  GameObject& startObject = Piece(s, "Start Angle Sector", COLUMN_X, ROW_Y[1], colours[1]);
  // Starts as a full ring, 0 to 360 degrees, while the end-angle sector above starts empty.
  startSector = &Sector(startObject, 360.0f);
  startObject.AddComponentWith<TestProgress>([this](TestProgress& t) {
    t.circle = startSector;
    t.startAngleInsteadOfEndAngle = true;
  });

  GameObject& bothObject = Piece(s, "Both Angles Sector", -COLUMN_X, ROW_Y[2], colours[5]);
  bothSector = &Sector(bothObject, 360.0f);
  bothObject.AddComponentWith<TestProgress>([this](TestProgress& t) {
    t.circle = bothSector;
    t.bothAngles = true;
  });

  wiggleObject = &Piece(s, "Wiggle Sector", COLUMN_X, ROW_Y[2], colours[2]);
  // The builder isn't kept, since this piece is animated by turning its object. The arc leaves 60
  // degrees open.
  Sector(*wiggleObject, 300.0f);
  wiggleObject->AddComponentWith<SinusWiggle>([](SinusWiggle& w) {
    w.animate = true;
    w.multiplier = WIGGLE_DEGREES;
    w.timeFactor = WIGGLE_TIME_FACTOR;
  });

  GameObject& canvasObject = s.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvas.referenceWidth = scene::REFERENCE_WIDTH;
  canvas.referenceHeight = scene::REFERENCE_HEIGHT;
  GameObject& title = Element(s, canvasObject, "previewTitle", Anchor::Top, 0, 120, 1000, 120);
  AddText(title, "MESH PREVIEW", 72.0f, scene::TEXT_COLOR);
  Label(s, canvasObject, *camera, "radius", -COLUMN_X, ROW_Y[0], "TestFilled", "radius");
  Label(s, canvasObject, *camera, "elements", COLUMN_X, ROW_Y[0], "TestFilled", "animateElements");
  Label(s, canvasObject, *camera, "endAngle", -COLUMN_X, ROW_Y[1], "TestProgress", "endAngle");
  Label(s, canvasObject, *camera, "startAngle", COLUMN_X, ROW_Y[1], "TestProgress", "startAngleInsteadOfEndAngle");
  Label(s, canvasObject, *camera, "bothAngles", -COLUMN_X, ROW_Y[2], "TestProgress", "bothAngles");
  Label(s, canvasObject, *camera, "wiggle", COLUMN_X, ROW_Y[2], "SinusWiggle", "animate");
}

// The caller supplies the frame number, as the scene keeps no count. Every value is read at the
// moment of the call, so a dump taken after a frame shows that frame's state.
nlohmann::json PreviewScene::Dump(std::uint64_t frame) const {
  auto sector = [](const BuildCircleMesh& m) {
    return nlohmann::json{{"startAngle", m.startAngle}, {"endAngle", m.endAngle}, {"count", m.count}};
  };
  auto disc = [](const BuildFilledCircleMesh& m) {
    return nlohmann::json{{"radius", m.radius}, {"elements", m.elements}};
  };
  // The swing shows in the object's rotation, not in its mesh angles, so that is what gets
  // written.
  const glm::vec3 wiggle = wiggleObject->LocalEulerAngles();
  return {{"frame", frame},
          {"time", engine.time.time},
          {"preview",
           {{"radius", disc(*radiusDisc)},
            {"animateElements", disc(*elementsDisc)},
            {"endAngle", sector(*endSector)},
            {"startAngleInsteadOfEndAngle", sector(*startSector)},
            {"bothAngles", sector(*bothSector)},
            {"wiggle", {{"rotation", {wiggle.x, wiggle.y, wiggle.z}}}},
            {"orthographicSize", camera->orthographicSize}}}};
}

}  // namespace ovl
