/*
 * Lays out, draws and hit-tests the UI trees found under the scene's canvases. Rectangles stay in
 * a canvas's reference units, while a UiXform carried down the tree turns them into screen pixels;
 * drawing, hit testing and ScreenRect build both with the same two helpers, so an element is
 * tapped where it is seen. Pointer input becomes button listeners and a selected object, which
 * persist between frames. Drawing walks the tree parent first, multiplying group alphas, and hands
 * triangles, filled outlines or text quads to the backend from scratch vectors shared by the draw
 * methods. Outlines, digits and the words before a number are cached between frames, and queued
 * texts are rendered one per Draw.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/ShapeOutline.h"
#include "engine/Time.h"

namespace ovl {

namespace {

// The map of a child whose rectangle is rect, scaled by its object's scale about its pivot.
UiXform ChildXform(const UiXform& parent, const UiRect& rect, const RectTransform& rt, const GameObject& o) {
  // The new origin is chosen so that the pivot maps to itself. With the pivot at 100 and a scale
  // of 0.9 the origin moves by 100 - 90 = 10, and 10 + 0.9 * 100 is 100 again, so a scale tween
  // grows or shrinks the element around that point.
  const glm::vec2 pivot{rect.x + rt.pivot.x * rect.width, rect.y + rt.pivot.y * rect.height};
  glm::vec2 k{o.LocalScale().x, o.LocalScale().y};
  if (o.IsTilted()) {
    // Seen straight on, a turn about y narrows the element by its cosine, one about x flattens
    // it; the UI does not turn elements in the screen plane.
    const glm::mat3 r = glm::mat3_cast(o.LocalRotation());
    // For a turn about y alone r[0][0] is the cosine and r[1][1] stays 1; about x it is the other
    // way round. Past a quarter turn the cosine is negative and the element comes out mirrored.
    k.x *= r[0][0];
    k.y *= r[1][1];
  }
  return {parent.Apply(pivot - k * pivot), parent.scale * k};
}

// Two opposite corners are enough because the map only scales and moves. A negative scale swaps
// them, so the smaller coordinate and the absolute size are taken; UiRect::Contains would reject
// every point of a rectangle with negative width.
UiRect MapRect(const UiXform& x, const UiRect& r) {
  const glm::vec2 a = x.Apply({r.x, r.y});
  const glm::vec2 b = x.Apply({r.x + r.width, r.y + r.height});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Color Tint(Color c, float alpha, bool darker) {
  if (darker) {
    c.r *= 0.82f;
    c.g *= 0.82f;
    c.b *= 0.82f;
  }
  // The darkening leaves alpha alone, so a pressed button does not become more transparent.
  c.a *= alpha;
  return c;
}

// The top left corner of a w by h box (reference units) set in rect as the text's alignment
// says: centred by default, or against the left or right edge; always centred top to bottom.
glm::vec2 AlignedCorner(const UiRect& rect, TextAlign align, float w, float h) {
  float left = rect.x + (rect.width - w) * 0.5f;
  if (align == TextAlign::Left) left = rect.x;
  if (align == TextAlign::Right) left = rect.x + rect.width - w;
  return {left, rect.y + (rect.height - h) * 0.5f};
}

}  // namespace

UiSystem::UiSystem(Scene& owningScene) : scene(owningScene) {}

void UiSystem::SetScreenSize(int width, int height) {
  // At least one pixel a side, so Canvas::ScaleFactor gets a positive screen size and the root
  // rectangles are not empty.
  screenWidth = std::max(1, width);
  screenHeight = std::max(1, height);
}

UiRect UiSystem::ElementRect(const GameObject& node, const UiRect& parentRect) const {
  const auto* rt = node.GetComponent<RectTransform>();
  // An object without a RectTransform passes its parent's rectangle on unchanged, so it can group
  // elements without affecting their layout.
  return rt != nullptr ? rt->Layout(parentRect) : parentRect;
}

Canvas* UiSystem::FindCanvas(const GameObject& element, float& scale) const {
  // The search starts at the element itself and stops at the nearest canvas. The scale is written
  // only when one is found, so callers set their own default first.
  for (const GameObject* o = &element; o != nullptr; o = o->Parent()) {
    if (auto* c = o->GetComponent<Canvas>()) {
      scale = c->ScaleFactor(screenWidth, screenHeight);
      return c;
    }
  }
  return nullptr;
}

UiRect UiSystem::ScreenRect(const GameObject& element) const {
  float scale = 1.0f;
  Canvas* canvas = FindCanvas(element, scale);
  if (canvas == nullptr) return {};
  // Walk down from the canvas to the element, composing layouts and scales.
  std::vector<const GameObject*> chain;
  for (const GameObject* o = &element; o != nullptr; o = o->Parent()) {
    chain.push_back(o);
    if (o == &canvas->Owner()) break;
  }
  // The root is the whole screen in reference units. On a 720 x 720 screen with the default 1080 x
  // 1920 reference the scale is 0.5, so the root is 1440 x 1440 units and the layout sees more
  // width than the reference has.
  UiRect rect{0, 0, screenWidth / scale, screenHeight / scale};
  UiXform x{{0, 0}, {scale, scale}};
  // The chain was gathered from the element upwards, so it is read backwards. Its last entry is
  // the canvas, which is skipped: the root rectangle already stands for it, as in Draw and
  // HitTest, which start at the canvas's children.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    const GameObject& node = **it;
    rect = ElementRect(node, rect);
    if (const auto* rt = node.GetComponent<RectTransform>()) x = ChildXform(x, rect, *rt, node);
  }
  return MapRect(x, rect);
}

UiButton* UiSystem::HitTest(glm::vec2 pixel, bool named) const {
  UiButton* hit = nullptr;
  const double now = Time::Now();
  // Depth first in drawing order; the last button under the pixel is the topmost.
  std::vector<HitFrame>& stack = hitStack;  // reused: a frame of play allocates nothing
  for (const auto& object : scene.Objects()) {
    const auto* canvas = object->GetComponent<Canvas>();
    if (canvas == nullptr || !object->ActiveInHierarchy()) continue;
    const float scale = canvas->ScaleFactor(screenWidth, screenHeight);
    stack.clear();
    const UiRect root{0, 0, screenWidth / scale, screenHeight / scale};
    // Children are pushed last to first so that the first is popped first. Pushing them in order
    // would reverse the walk, and the bottom button would win instead of the top one.
    for (auto it = object->Children().rbegin(); it != object->Children().rend(); ++it)
      stack.push_back({*it, root, {{0, 0}, {scale, scale}}});
    while (!stack.empty()) {
      const HitFrame f = stack.back();
      stack.pop_back();
      if (!f.node->ActiveSelf()) continue;
      // Skipping here drops the whole subtree, since the children are pushed only at the end of
      // the loop body. The named flag does not get past this check or a button's own interactable
      // flag; it only waives takesPressesFrom.
      if (const auto* group = f.node->GetComponent<CanvasGroup>(); group != nullptr && !group->interactable) continue;
      const UiRect rect = ElementRect(*f.node, f.rect);
      UiXform x = f.xform;
      if (const auto* rt = f.node->GetComponent<RectTransform>()) x = ChildXform(x, rect, *rt, *f.node);
      if (auto* button = f.node->GetComponent<UiButton>();
          button != nullptr && button->interactable && (named || now >= button->takesPressesFrom)) {
        // The walk goes on after a hit so that a later button can replace it, including one nested
        // inside this one. Only buttons count: an image or text drawn over a button does not cover
        // it.
        if (MapRect(x, rect).Contains(pixel)) hit = button;
      }
      const auto& children = f.node->Children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, rect, x});
    }
  }
  return hit;
}

void UiSystem::Fire(const std::vector<std::function<void()>>& listeners) {
  // A listener may rewire the button, so they run from a copy, kept in storage of its own (a
  // listener that fires others meanwhile gets a copy of its own).
  if (firingNow) {
    // Reached when a listener fires another button's listeners while the outer loop is still
    // running through firing; assigning to that vector now would destroy the functions being
    // called.
    const auto copy = listeners;
    for (const auto& l : copy) l();
    return;
  }
  firingNow = true;
  // Assigning into the member reuses its capacity from earlier calls. The clear below then
  // destroys the copies, and whatever they captured, without giving that storage back.
  firing.assign(listeners.begin(), listeners.end());
  for (const auto& l : firing) l();
  firing.clear();
  firingNow = false;
}

void UiSystem::ProcessPointer(const FrameInput& input, UiPointerState& state) {
  // A release belongs to the press before it, so it goes first when both land in one frame.
  if (input.pointerUp && pressedButton != nullptr) {
    UiButton* button = pressedButton;
    // Cleared before any listener runs, so the press is already over if a listener looks at or
    // changes the UI state.
    pressedButton = nullptr;
    button->pressed = false;
    Fire(button->onPointerUp);
    // Pointer up goes to the pressed button wherever the pointer now is, but a click needs the
    // pointer still on it. The test comes after the pointer-up listeners, so if one of them hides
    // the button or its panel there is no click.
    if (HitTest(input.pointerPosition) == button && button->Owner().ActiveInHierarchy()) Fire(button->onClick);
  }
  // Tested afresh, because the release listeners above may have opened or closed panels.
  UiButton* hit = HitTest(input.pointerPosition, input.pointerNamed);
  state.pointerOverUi = hit != nullptr;
  if (input.pointerDown) {
    // A press on no button clears the selection. Otherwise it lasts beyond the release until the
    // next press, and uiSelected below turns false while the selected object is inactive.
    selected = hit != nullptr ? &hit->Owner() : nullptr;
    pressedButton = hit;
    if (hit != nullptr) {
      hit->pressed = true;
      Fire(hit->onPointerDown);
    }
  }
  state.uiSelected = selected != nullptr && selected->ActiveInHierarchy();
}

void UiSystem::Draw(RenderBackend& backend) {
  for (const auto& object : scene.Objects()) {
    const auto* canvas = object->GetComponent<Canvas>();
    if (canvas == nullptr || !object->ActiveInHierarchy()) continue;
    const float scale = canvas->ScaleFactor(screenWidth, screenHeight);
    const UiRect root{0, 0, screenWidth / scale, screenHeight / scale};
    const UiXform x{{0, 0}, {scale, scale}};
    for (GameObject* child : object->Children()) DrawNode(*child, root, x, scale, 1.0f, backend);
  }
  // The first Draw skips this, so that frame renders only the texts it shows. Later ones take a
  // single queued element each, which spreads the cost over frames.
  if (drewAFrame) RenderOneAhead(backend);
  drewAFrame = true;
}

void UiSystem::RenderAhead(GameObject& element) {
  // New elements go in at the front and are taken from the back, so they are rendered in the order
  // they were asked for.
  renderAhead.insert(renderAhead.begin(), &element);
}

void UiSystem::RenderOneAhead(RenderBackend& backend) {
  if (renderAhead.empty()) return;
  GameObject* element = renderAhead.back();
  renderAhead.pop_back();
  // Only an element still in the scene is touched.
  const bool alive = std::any_of(scene.Objects().begin(), scene.Objects().end(),
                                 [&](const auto& o) { return o.get() == element; });
  // The queue holds plain pointers, and an object may be destroyed while it waits. The address is
  // only compared above, not followed, until the scene is seen to own it.
  if (!alive) return;
  UiText* text = element->GetComponent<UiText>();
  float canvasScale = 1.0f;
  // Whether the element is active is not asked: a text in a panel that is still switched off can
  // have its texture ready before it is shown. An element that fails here has already left the
  // queue and is not tried again.
  if (text == nullptr || text->Text().empty() || FindCanvas(*element, canvasScale) == nullptr) return;
  // The size DrawText renders it at.
  text->Texture(backend, std::max(1, static_cast<int>(std::lround(text->fontSize * canvasScale))));
}

void UiSystem::DrawNode(GameObject& node, const UiRect& parentRect, const UiXform& parentXform, float canvasScale,
                        float alpha, RenderBackend& backend) {
  if (!node.ActiveSelf()) return;
  const UiRect rect = ElementRect(node, parentRect);
  UiXform x = parentXform;
  if (const auto* rt = node.GetComponent<RectTransform>()) x = ChildXform(x, rect, *rt, node);
  // alpha is this call's own copy, so a group fades its own subtree and leaves its siblings alone.
  // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
  if (const auto* group = node.GetComponent<CanvasGroup>()) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
  if (alpha <= 0.0f) return;
  // Scales multiply down the tree, so the children of an element flattened to zero are flattened
  // too and draw nothing either.
  if (x.scale.x != 0.0f && x.scale.y != 0.0f) {
    const auto* button = node.GetComponent<UiButton>();
    // Only the button's own image darkens; its text and its children keep their colours.
    const bool darker = button != nullptr && button->pressed;
    if (const auto* image = node.GetComponent<UiImage>()) DrawImage(*image, rect, x, alpha, darker, backend);
    if (auto* text = node.GetComponent<UiText>()) DrawText(*text, rect, x, canvasScale, alpha, backend);
  }
  for (GameObject* child : node.Children()) DrawNode(*child, rect, x, canvasScale, alpha, backend);
}

void UiSystem::DrawImage(const UiImage& image, const UiRect& rect, const UiXform& x, float alpha, bool darker,
                         RenderBackend& backend) {
  const Color tint = Tint(image.color, alpha, darker);
  if (tint.a <= 0.0f) return;
  vertices.clear();
  indices.clear();
  if (!image.sprite) {
    const glm::vec2 a = x.Apply({rect.x, rect.y});
    const glm::vec2 b = x.Apply({rect.x + rect.width, rect.y + rect.height});
    vertices.push_back({a.x, a.y, tint});
    vertices.push_back({b.x, a.y, tint});
    vertices.push_back({b.x, b.y, tint});
    vertices.push_back({a.x, b.y, tint});
    indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
    backend.DrawTriangles(vertices, indices);
    return;
  }
  const Sprite& sprite = *image.sprite;
  const auto& points = sprite.mesh.Vertices();
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Sprite points run from 0 to 1 and are stretched over the rectangle, so a sprite takes the
    // element's proportions. One vertex is pushed per mesh point in mesh order, which keeps the
    // sprite's triangle indices and a run's colorVertex valid here.
    const glm::vec2 p = x.Apply({rect.x + points[i].x * rect.width, rect.y + points[i].y * rect.height});
    Color c = tint;
    if (i < sprite.vertexColors.size()) {
      const Color& v = sprite.vertexColors[i];
      c = {c.r * v.r, c.g * v.g, c.b * v.b, c.a * v.a};
    }
    vertices.push_back({p.x, p.y, c});
  }
  const auto& tris = sprite.mesh.Triangles();
  // Where the backend fills shapes, each run of triangles of one colour (a sprite's disc, its
  // ring, its glyph) is filled once from its outline, in order, its edges covered exactly; a
  // sprite with a triangle whose corners differ in colour goes out as triangles.
  if (backend.FillsPolygons()) {
    const SpriteShapes& shapes = ShapesOf(sprite);
    if (shapes.plain) {
      for (std::size_t r = 0; r < shapes.runCount; ++r) {
        const SpriteRun& run = shapes.runs[r];
        // Read from the vertices built above rather than from the sprite, so the colour already
        // holds the image colour, the group alpha and the pressed shade.
        const Color& color = vertices[static_cast<std::size_t>(run.colorVertex)].color;
        if (color.a <= 0.0f) continue;
        shapePoints.clear();
        contourEnds.clear();
        AppendContours(run.contours, vertices, shapePoints, contourEnds);
        backend.FillPolygon(shapePoints, contourEnds, color);
      }
      return;
    }
  }
  // The sprite is shared and const, so its triangles are copied into the scratch list, which can
  // then be extended with soft edges.
  indices.assign(tris.begin(), tris.end());
  const std::size_t shapeCount = vertices.size();
  if (!backend.AntialiasesTriangles())
    feather.Append(sprite.mesh, std::span<const DrawVertex>(vertices.data(), shapeCount), 0, vertices, indices);
  backend.DrawTriangles(vertices, indices);
}

void UiSystem::DrawText(UiText& text, const UiRect& rect, const UiXform& x, float canvasScale, float alpha,
                        RenderBackend& backend) {
  if (text.Text().empty()) return;
  const Color tint = Tint(text.color, alpha, false);
  if (tint.a <= 0.0f) return;
  // Tried first, so that a text ending in a changing number does not need a new texture for each
  // value. When it returns false it has drawn nothing, and the whole text is drawn below.
  if (DrawNumber(text, rect, x, canvasScale, tint, backend)) return;
  // The element's own scale is left out on purpose: UiText::Texture rebuilds when the pixel size
  // changes, so a scale tween would otherwise render the text again on nearly every frame. A 64
  // unit font at a canvas scale of 0.5 is rendered at 32 pixels.
  const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * canvasScale)));
  const TextTexture& tex = text.Texture(backend, pixelSize);
  if (tex.id == 0) return;
  // The texture is made at the canvas scale; the element's own scale shrinks or grows it.
  const float w = tex.width / canvasScale;  // in reference units
  // Dividing by the canvas scale is undone by x.Apply. A texture 40 pixels high at scale 0.5
  // counts as 80 units and lands on 40 pixels again when the element's own scale is 1.
  const float h = tex.height / canvasScale;
  const glm::vec2 corner = AlignedCorner(rect, text.align, w, h);
  const glm::vec2 a = x.Apply(corner);
  const glm::vec2 b = x.Apply({corner.x + w, corner.y + h});
  vertices.clear();
  indices.clear();
  vertices.push_back({a.x, a.y, tint, 0, 0});
  vertices.push_back({b.x, a.y, tint, 1, 0});
  vertices.push_back({b.x, b.y, tint, 1, 1});
  vertices.push_back({a.x, b.y, tint, 0, 1});
  indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
  backend.DrawTriangles(vertices, indices, tex.id);
}

const UiSystem::SpriteShapes& UiSystem::ShapesOf(const Sprite& sprite) {
  SpriteShapes& shapes = spriteShapes[&sprite.mesh];
  if (shapes.version == sprite.mesh.Version() + 1) return shapes;
  // Stored before the work below, so the early return for a sprite of mixed colours is remembered
  // as well and not worked out on each draw.
  shapes.version = sprite.mesh.Version() + 1;  // 0 is never a version seen
  shapes.plain = true;
  // Only the count is reset; the old runs stay in the vector so that their contour storage can be
  // used again.
  shapes.runCount = 0;
  const auto& points = sprite.mesh.Vertices();
  const auto& tris = sprite.mesh.Triangles();
  const int count = static_cast<int>(points.size());
  auto colorOf = [&](int v) {
    return static_cast<std::size_t>(v) < sprite.vertexColors.size() ? sprite.vertexColors[static_cast<std::size_t>(v)]
                                                                     : Color::White();
  };
  auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  // Leftover indices that do not make a full triangle are ignored: 10 indices give 9.
  const std::size_t whole = tris.size() - tris.size() % 3;
  std::size_t t = 0;
  while (t < whole) {
    const int first = tris[t];
    if (std::min({tris[t], tris[t + 1], tris[t + 2]}) < 0 || std::max({tris[t], tris[t + 1], tris[t + 2]}) >= count) {
      t += 3;  // drawn by neither path
      continue;
    }
    const Color color = colorOf(first);
    if (!same(colorOf(tris[t + 1]), color) || !same(colorOf(tris[t + 2]), color)) {
      shapes.plain = false;
      return shapes;
    }
    // Only neighbouring triangles are joined. Red, red, blue, red gives three runs, because
    // joining the last red to the first two would put it underneath the blue.
    std::size_t end = t + 3;
    while (end < whole && std::min({tris[end], tris[end + 1], tris[end + 2]}) >= 0 &&
           std::max({tris[end], tris[end + 1], tris[end + 2]}) < count && same(colorOf(tris[end]), color) &&
           same(colorOf(tris[end + 1]), color) && same(colorOf(tris[end + 2]), color))
      end += 3;
    if (shapes.runCount == shapes.runs.size()) shapes.runs.emplace_back();
    SpriteRun& run = shapes.runs[shapes.runCount++];
    run.colorVertex = first;
    TriangleOutline(points, std::span<const int>(tris.data() + t, end - t), run.contours);
    t = end;
  }
  return shapes;
}

const UiSystem::DigitFace* UiSystem::DigitsAt(RenderBackend& backend, int pixelSize, bool bold) {
  if (digitsOwner != &backend) {
    // Another backend's textures are its own to free.
    digitFaces.clear();
    digitFaces.reserve(MAX_DIGIT_FACES);
    numberWords.clear();
    numberWords.reserve(MAX_NUMBER_WORDS);
    digitsOwner = &backend;
  }
  // A face with a missing digit stays in the cache and answers null, so a font that cannot supply
  // it is not asked for ten digits again on each draw.
  for (const DigitFace& face : digitFaces)
    if (face.pixelSize == pixelSize && face.bold == bold) return face.whole ? &face : nullptr;
  if (digitFaces.size() == MAX_DIGIT_FACES) {
    // The oldest face made is dropped, not the one unused for longest. Its textures are freed
    // first, as nothing else keeps their ids.
    for (const TextTexture& digit : digitFaces.front().digits)
      if (digit.id != 0) backend.DestroyTexture(digit.id);
    digitFaces.erase(digitFaces.begin());
  }
  DigitFace face;
  face.pixelSize = pixelSize;
  face.bold = bold;
  face.whole = true;
  for (int d = 0; d < 10; ++d) {
    const char digit[2] = {static_cast<char>('0' + d), '\0'};
    face.digits[static_cast<std::size_t>(d)] = backend.RenderText(digit, pixelSize, bold);
    face.whole = face.whole && face.digits[static_cast<std::size_t>(d)].id != 0;
  }
  digitFaces.push_back(face);
  return face.whole ? &digitFaces.back() : nullptr;
}

// DigitsAt must run first in the same draw, since it is what empties this cache when the backend
// changes. The returned pointer holds until the next call, which may erase or add entries.
const TextTexture* UiSystem::WordsAt(RenderBackend& backend, std::string_view words, int pixelSize, bool bold) {
  for (const NumberWords& w : numberWords)
    if (w.pixelSize == pixelSize && w.bold == bold && w.words == words) return w.texture.id != 0 ? &w.texture : nullptr;
  if (numberWords.size() == MAX_NUMBER_WORDS) {
    if (numberWords.front().texture.id != 0) backend.DestroyTexture(numberWords.front().texture.id);
    numberWords.erase(numberWords.begin());
  }
  NumberWords w;
  w.words.assign(words);
  w.pixelSize = pixelSize;
  w.bold = bold;
  w.texture = backend.RenderText(words, pixelSize, bold);
  numberWords.push_back(std::move(w));
  return numberWords.back().texture.id != 0 ? &numberWords.back().texture : nullptr;
}

bool UiSystem::DrawNumber(const UiText& text, const UiRect& rect, const UiXform& x, float canvasScale,
                          const Color& tint, RenderBackend& backend) {
  constexpr std::size_t LONGEST = 12;
  constexpr std::size_t LONGEST_WORDS = 24;
  const std::string_view whole = text.Text();
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t first = whole.size();
  while (first > 0 && isDigit(whole[first - 1])) --first;
  // "Score: 1250" splits into "Score: " and "1250". "Level 3 of 9" splits before the 9, and a text
  // that does not end in a digit is refused below.
  const std::string_view words = whole.substr(0, first);
  const std::string_view digits = whole.substr(first);
  // A line break in the words is refused because everything below is set out as a single row.
  if (digits.empty() || digits.size() > LONGEST || words.size() > LONGEST_WORDS ||
      words.find('\n') != std::string_view::npos)
    return false;
  const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * canvasScale)));
  const DigitFace* face = DigitsAt(backend, pixelSize, text.bold);
  if (face == nullptr) return false;
  const TextTexture* lead = nullptr;
  // The call touches only the words cache, so the face pointer taken above stays valid.
  if (!words.empty() && (lead = WordsAt(backend, words, pixelSize, text.bold)) == nullptr) return false;
  // Laid out as the whole text would be: the words, then each digit its advance on, the same
  // height.
  int widthPx = lead != nullptr ? lead->width : 0;
  int heightPx = lead != nullptr ? lead->height : 0;
  for (const char c : digits) {
    const TextTexture& g = face->digits[static_cast<std::size_t>(c - '0')];
    // With words 90 pixels wide and digits of 20, "Score: 1250" is 170 wide, and the quads below
    // start at 0, 90, 110, 130 and 150.
    widthPx += g.width;
    heightPx = std::max(heightPx, g.height);
  }
  const float w = widthPx / canvasScale;  // in reference units
  const float h = heightPx / canvasScale;
  const glm::vec2 corner = AlignedCorner(rect, text.align, w, h);
  const glm::vec2 a = x.Apply(corner);
  const glm::vec2 b = x.Apply({corner.x + w, corner.y + h});
  // Pixels of the screen a pixel of the digits covers; at their own size the digits sit on
  // whole pixels apart, as in a number rendered whole.
  float sx = widthPx > 0 ? (b.x - a.x) / static_cast<float>(widthPx) : 1.0f;
  float sy = heightPx > 0 ? (b.y - a.y) / static_cast<float>(heightPx) : 1.0f;
  // Dividing by the canvas scale and multiplying back can leave a ratio just off 1, which would
  // shift later digits by a fraction of a pixel and blur them.
  if (std::abs(sx - 1.0f) < 1e-4f) sx = 1.0f;
  if (std::abs(sy - 1.0f) < 1e-4f) sy = 1.0f;
  // Both sides come from whole pixel offsets, so one quad's right edge is exactly the next one's
  // left edge, with no gap or overlap at any scale. Each quad is a draw of its own because each
  // has its own texture.
  const auto quad = [&](const TextTexture& g, int at) {
    const float x0 = a.x + static_cast<float>(at) * sx;
    const float x1 = a.x + static_cast<float>(at + g.width) * sx;
    const float y1 = a.y + static_cast<float>(g.height) * sy;
    vertices.clear();
    indices.clear();
    vertices.push_back({x0, a.y, tint, 0, 0});
    vertices.push_back({x1, a.y, tint, 1, 0});
    vertices.push_back({x1, y1, tint, 1, 1});
    vertices.push_back({x0, y1, tint, 0, 1});
    indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
    backend.DrawTriangles(vertices, indices, g.id);
  };
  int at = 0;
  if (lead != nullptr) {
    quad(*lead, 0);
    at = lead->width;
  }
  for (const char c : digits) {
    const TextTexture& g = face->digits[static_cast<std::size_t>(c - '0')];
    quad(g, at);
    at += g.width;
  }
  return true;
}

}  // namespace ovl
