#include "services/ShareHandler.h"

#include <filesystem>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "platform/Deployment.h"
#include "platform/Platform.h"

namespace ovl {

void ShareHandler::Awake() {
  savePath = getExternalAndroidPath();
  PACKAGE_ID = Platform::System().PackageId();
}

std::string ShareHandler::getExternalAndroidPath() const {
  return (Platform::System().CacheDir() / (std::string(IMAGE_NAME) + ".jpg")).string();
}

void ShareHandler::ScreenshotEncodeAndShare(float value) {
  score = value;
  StartRoutine(UploadPNGAndShare());
}

// Encodes a JPEG, whatever the name says.
Routine ShareHandler::UploadPNGAndShare() {
  screenShotStartEvent.Invoke();
  co_await WaitEndOfFrame();

  // Exactly the screen's size, and no alpha: a JPEG has none.
  const int width = Screen::Width();
  const int height = Screen::Height();
  Image texture;
  if (width <= 0 || height <= 0 || !Screen::ReadPixels(texture) || texture.width != width || texture.height != height) {
    Log::Error("share: cannot read the screen");
    co_return;
  }
  for (std::size_t i = 3; i < texture.rgba.size(); i += 4) texture.rgba[i] = 255;
  screenShotEndEvent.Invoke();
  co_await WaitEndOfFrame();

  const auto jpeg = Screen::EncodeJpg(texture, JPEG_QUALITY);
  texture = Image{};  // the screen-sized copy lives only for this one request
  if (!jpeg) {
    Log::Error("share: cannot encode the screenshot: " + jpeg.Error());
    co_return;
  }
  std::error_code ec;
  std::filesystem::remove(savePath, ec);
  if (const Status written = WriteFileAtomic(savePath, std::span<const std::uint8_t>(*jpeg)); !written) {
    Log::Error("share: cannot write " + savePath + ": " + written.Error());
    co_return;
  }
  ShareImage();
}

void ShareHandler::ShareImage() { StartRoutine(ShareImageAndroid()); }

// The send request itself; a failure is logged and nobody else hears of it.
Routine ShareHandler::ShareImageAndroid() {
  Platform::System().Send(GetShareIntent(), [](const BridgeResult& result) {
    if (!result) Log::Warning("share: " + result.Error());
  });
  co_await WaitNextFrame();
}

SendRequest ShareHandler::GetShareIntent() const {
  SendRequest request;
  request.file = savePath;
  request.authority = PACKAGE_ID + ".provider";
  request.type = "image/*";
  return request;
}

void ShareHandler::LikeApp() {
  const DeploymentSettings& d = Deployment::Get();
  // The answers may come in later frames; the fallback runs when the first one is a refusal.
  Platform::System().View("fb://page/" + d.facebookPageId, [web = d.facebookPageUrl](const BridgeResult& app) {
    if (app) return;
    Log::Info("like: " + app.Error() + "; opening the page on the web");
    Platform::System().View(web, [](const BridgeResult& result) {
      if (!result) Log::Warning("like: " + result.Error());
    });
  });
}

}  // namespace ovl
