#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace ovl {

namespace {

// The map of a child whose rectangle is rect, scaled by its object's scale about its pivot.
UiXform ChildXform(const UiXform& parent, const UiRect& rect, const RectTransform& rt, const GameObject& o) {
  const glm::vec2 pivot{rect.x + rt.pivot.x * rect.width, rect.y + rt.pivot.y * rect.height};
  glm::vec2 k{o.LocalScale().x, o.LocalScale().y};
  if (o.IsTilted()) {
    // Seen straight on, a turn about y narrows the element by its cosine, one about x flattens
    // it; the UI does not turn elements in the screen plane.
    const glm::mat3 r = glm::mat3_cast(o.LocalRotation());
    k.x *= r[0][0];
    k.y *= r[1][1];
  }
  return {parent.Apply(pivot - k * pivot), parent.scale * k};
}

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
  c.a *= alpha;
  return c;
}

}  // namespace

UiSystem::UiSystem(Scene& owningScene) : scene(owningScene) {}

void UiSystem::SetScreenSize(int width, int height) {
  screenWidth = std::max(1, width);
  screenHeight = std::max(1, height);
}

UiRect UiSystem::ElementRect(const GameObject& node, const UiRect& parentRect) const {
  const auto* rt = node.GetComponent<RectTransform>();
  return rt != nullptr ? rt->Layout(parentRect) : parentRect;
}

Canvas* UiSystem::FindCanvas(const GameObject& element, float& scale) const {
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
  UiRect rect{0, 0, screenWidth / scale, screenHeight / scale};
  UiXform x{{0, 0}, {scale, scale}};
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
    for (auto it = object->Children().rbegin(); it != object->Children().rend(); ++it)
      stack.push_back({*it, root, {{0, 0}, {scale, scale}}});
    while (!stack.empty()) {
      const HitFrame f = stack.back();
      stack.pop_back();
      if (!f.node->ActiveSelf()) continue;
      if (const auto* group = f.node->GetComponent<CanvasGroup>(); group != nullptr && !group->interactable) continue;
      const UiRect rect = ElementRect(*f.node, f.rect);
      UiXform x = f.xform;
      if (const auto* rt = f.node->GetComponent<RectTransform>()) x = ChildXform(x, rect, *rt, *f.node);
      if (auto* button = f.node->GetComponent<UiButton>();
          button != nullptr && button->interactable && (named || now >= button->takesPressesFrom)) {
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
    const auto copy = listeners;
    for (const auto& l : copy) l();
    return;
  }
  firingNow = true;
  firing.assign(listeners.begin(), listeners.end());
  for (const auto& l : firing) l();
  firing.clear();
  firingNow = false;
}

void UiSystem::ProcessPointer(const FrameInput& input, UiPointerState& state) {
  // A release belongs to the press before it, so it goes first when both land in one frame.
  if (input.pointerUp && pressedButton != nullptr) {
    UiButton* button = pressedButton;
    pressedButton = nullptr;
    button->pressed = false;
    Fire(button->onPointerUp);
    if (HitTest(input.pointerPosition) == button && button->Owner().ActiveInHierarchy()) Fire(button->onClick);
  }
  UiButton* hit = HitTest(input.pointerPosition, input.pointerNamed);
  state.pointerOverUi = hit != nullptr;
  if (input.pointerDown) {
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
}

void UiSystem::DrawNode(GameObject& node, const UiRect& parentRect, const UiXform& parentXform, float canvasScale,
                        float alpha, RenderBackend& backend) {
  if (!node.ActiveSelf()) return;
  const UiRect rect = ElementRect(node, parentRect);
  UiXform x = parentXform;
  if (const auto* rt = node.GetComponent<RectTransform>()) x = ChildXform(x, rect, *rt, node);
  if (const auto* group = node.GetComponent<CanvasGroup>()) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
  if (alpha <= 0.0f) return;
  if (x.scale.x != 0.0f && x.scale.y != 0.0f) {
    const auto* button = node.GetComponent<UiButton>();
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
    const glm::vec2 p = x.Apply({rect.x + points[i].x * rect.width, rect.y + points[i].y * rect.height});
    Color c = tint;
    if (i < sprite.vertexColors.size()) {
      const Color& v = sprite.vertexColors[i];
      c = {c.r * v.r, c.g * v.g, c.b * v.b, c.a * v.a};
    }
    vertices.push_back({p.x, p.y, c});
  }
  const auto& tris = sprite.mesh.Triangles();
  indices.assign(tris.begin(), tris.end());
  const std::size_t shapeCount = vertices.size();
  AppendFeather(sprite.mesh, std::span<const DrawVertex>(vertices.data(), shapeCount), 0, vertices, indices);
  backend.DrawTriangles(vertices, indices);
}

void UiSystem::DrawText(UiText& text, const UiRect& rect, const UiXform& x, float canvasScale, float alpha,
                        RenderBackend& backend) {
  if (text.Text().empty()) return;
  const Color tint = Tint(text.color, alpha, false);
  if (tint.a <= 0.0f) return;
  const int pixelSize = std::max(1, static_cast<int>(std::lround(text.fontSize * canvasScale)));
  const TextTexture& tex = text.Texture(backend, pixelSize);
  if (tex.id == 0) return;
  // The texture is made at the canvas scale; the element's own scale shrinks or grows it.
  const float w = tex.width / canvasScale;  // in reference units
  const float h = tex.height / canvasScale;
  float left = rect.x + (rect.width - w) * 0.5f;
  if (text.align == TextAlign::Left) left = rect.x;
  if (text.align == TextAlign::Right) left = rect.x + rect.width - w;
  const float top = rect.y + (rect.height - h) * 0.5f;
  const glm::vec2 a = x.Apply({left, top});
  const glm::vec2 b = x.Apply({left + w, top + h});
  vertices.clear();
  indices.clear();
  vertices.push_back({a.x, a.y, tint, 0, 0});
  vertices.push_back({b.x, a.y, tint, 1, 0});
  vertices.push_back({b.x, b.y, tint, 1, 1});
  vertices.push_back({a.x, b.y, tint, 0, 1});
  indices.insert(indices.end(), {0, 1, 2, 0, 2, 3});
  backend.DrawTriangles(vertices, indices, tex.id);
}

void AppendFeather(const Mesh& shape, std::span<const DrawVertex> points, int baseIndex,
                   std::vector<DrawVertex>& outVertices, std::vector<int>& outIndices, const SharedEdges* shared,
                   int order) {
  const auto& outline = shape.Outline();
  if (outline.empty()) return;
  // The fringe is one pixel wide; each outline vertex moves out along the mean of its edges'
  // outward normals, so neighbouring edges share their fringe corners.
  thread_local std::vector<glm::vec2> normals;
  thread_local std::vector<int> fringeIndex;
  thread_local std::vector<DrawVertex> source;
  // points may live in outVertices, which grows below: work from a copy.
  source.assign(points.begin(), points.end());
  points = source;
  normals.assign(points.size(), glm::vec2(0.0f));
  fringeIndex.assign(points.size(), -1);
  auto pos = [&](int i) { return glm::vec2(points[i].x, points[i].y); };
  for (const auto& e : outline) {
    if (e.a >= static_cast<int>(points.size()) || e.b >= static_cast<int>(points.size()) ||
        e.opposite >= static_cast<int>(points.size()))
      continue;
    const glm::vec2 d = pos(e.b) - pos(e.a);
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 1e-6f) continue;
    glm::vec2 n{-d.y / len, d.x / len};
    if (glm::dot(n, pos(e.opposite) - pos(e.a)) > 0.0f) n = -n;
    normals[e.a] += n;
    normals[e.b] += n;
  }
  for (const auto& e : outline) {
    for (int v : {e.a, e.b}) {
      if (v >= static_cast<int>(points.size()) || fringeIndex[v] >= 0) continue;
      glm::vec2 n = normals[v];
      const float len = std::sqrt(n.x * n.x + n.y * n.y);
      if (len <= 1e-6f) continue;
      n /= len;
      DrawVertex f = points[v];
      f.x += n.x;
      f.y += n.y;
      f.color.a = 0.0f;
      fringeIndex[v] = static_cast<int>(outVertices.size());
      outVertices.push_back(f);
    }
  }
  for (const auto& e : outline) {
    if (e.a >= static_cast<int>(points.size()) || e.b >= static_cast<int>(points.size())) continue;
    const int fa = fringeIndex[e.a];
    const int fb = fringeIndex[e.b];
    if (fa < 0 || fb < 0) continue;
    const int a = baseIndex + e.a;
    const int b = baseIndex + e.b;
    if (shared == nullptr || shared->Empty() || e.opposite >= static_cast<int>(points.size())) {
      outIndices.insert(outIndices.end(), {a, b, fb, a, fb, fa});
      continue;
    }
    // Sample the edge every few pixels; the fringe goes only along the stretches no nearer
    // mesh feathers.
    const glm::vec2 pa = pos(e.a);
    const glm::vec2 pb = pos(e.b);
    const glm::vec2 normal = OutwardNormal(pa, pb, pos(e.opposite));
    const bool opaque = points[e.a].color.a >= 1.0f;
    const float len = glm::length(pb - pa);
    const int samples = std::clamp(static_cast<int>(len / 3.0f), 1, 48);
    // Each sample's fringe: 0 the usual one; 1 none, a mesh drawn later feathers this edge; 2
    // a mesh drawn earlier lies along it, so the solid reaches a pixel further out before the
    // fringe, over the earlier mesh's own edge (two tessellations of one circle differ by a
    // fraction of a pixel, which would show its colour).
    auto kind = [&](int k) {
      const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(samples);
      const glm::vec2 p = pa + (pb - pa) * t;
      if (shared->CoveredAfter(p, normal, order)) return 1;
      return opaque && shared->SharedBefore(p, normal, order) ? 2 : 0;
    };
    auto lerp = [](const DrawVertex& u, const DrawVertex& v, float t) {
      DrawVertex w = u;
      w.x = u.x + (v.x - u.x) * t;
      w.y = u.y + (v.y - u.y) * t;
      return w;
    };
    auto quad = [&](const DrawVertex& v0, const DrawVertex& v1, const DrawVertex& f1, const DrawVertex& f0) {
      const int i = static_cast<int>(outVertices.size());
      outVertices.insert(outVertices.end(), {v0, v1, f1, f0});
      outIndices.insert(outIndices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
    };
    auto emit = [&](int from, int to, int what) {  // samples [from, to)
      if (what == 1) return;
      if (what == 0 && from == 0 && to == samples) {
        outIndices.insert(outIndices.end(), {a, b, fb, a, fb, fa});
        return;
      }
      const float t0 = static_cast<float>(from) / static_cast<float>(samples);
      const float t1 = static_cast<float>(to) / static_cast<float>(samples);
      const DrawVertex fva = outVertices[static_cast<std::size_t>(fa)];
      const DrawVertex fvb = outVertices[static_cast<std::size_t>(fb)];
      // A point of the edge between two of the shape's corners meets the shape's triangles in a
      // T; a strip from a pixel inwards, over the solid, leaves the rasteriser no hole along it.
      auto inner = [&](float u) {
        DrawVertex w = lerp(points[e.a], points[e.b], u);
        const DrawVertex h = lerp(fva, fvb, u);
        w.x -= h.x - w.x;
        w.y -= h.y - w.y;
        return w;
      };
      const DrawVertex v0 = inner(t0);
      const DrawVertex v1 = inner(t1);
      const DrawVertex f0 = lerp(fva, fvb, t0);
      const DrawVertex f1 = lerp(fva, fvb, t1);
      if (what == 0) {
        quad(v0, v1, lerp(points[e.a], points[e.b], t1), lerp(points[e.a], points[e.b], t0));
        quad(lerp(points[e.a], points[e.b], t0), lerp(points[e.a], points[e.b], t1), f1, f0);
        return;
      }
      // The extra pixel of solid tapers in over the run's first sample and out over its last,
      // so the fringe has no step where it meets the usual one.
      auto grown = [&](float u0, float u1, float g0, float g1) {
        const DrawVertex w0 = lerp(points[e.a], points[e.b], u0);
        const DrawVertex w1 = lerp(points[e.a], points[e.b], u1);
        const DrawVertex h0 = lerp(fva, fvb, u0);
        const DrawVertex h1 = lerp(fva, fvb, u1);
        const DrawVertex i0 = inner(u0);
        const DrawVertex i1 = inner(u1);
        auto out = [](const DrawVertex& solid, const DrawVertex& fringe, float k, bool opaqueEnd) {
          DrawVertex r = fringe;
          r.x = fringe.x + (fringe.x - solid.x) * k;
          r.y = fringe.y + (fringe.y - solid.y) * k;
          if (opaqueEnd) r.color = solid.color;
          return r;
        };
        const DrawVertex s0 = lerp(w0, out(w0, h0, 0.0f, true), g0);
        const DrawVertex s1 = lerp(w1, out(w1, h1, 0.0f, true), g1);
        DrawVertex c0 = s0;
        DrawVertex c1 = s1;
        c0.color = w0.color;
        c1.color = w1.color;
        quad(i0, i1, c1, c0);  // the solid, from a pixel inside
        quad(c0, c1, out(w1, h1, g1, false), out(w0, h0, g0, false));  // then the fringe
      };
      const float step = 1.0f / static_cast<float>(samples);
      if (to - from == 1) {
        grown(t0, (t0 + t1) * 0.5f, 0.0f, 1.0f);
        grown((t0 + t1) * 0.5f, t1, 1.0f, 0.0f);
        return;
      }
      grown(t0, t0 + step, from == 0 ? 1.0f : 0.0f, 1.0f);
      if (to - from > 2) grown(t0 + step, t1 - step, 1.0f, 1.0f);
      grown(t1 - step, t1, 1.0f, to == samples ? 1.0f : 0.0f);
    };
    int runStart = 0;
    int runKind = kind(0);
    for (int k = 1; k < samples; ++k) {
      const int next = kind(k);
      if (next == runKind) continue;
      emit(runStart, k, runKind);
      runStart = k;
      runKind = next;
    }
    emit(runStart, samples, runKind);
  }
}

}  // namespace ovl
