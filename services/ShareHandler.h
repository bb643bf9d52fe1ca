#pragma once
// Shares a picture of the game-over screen with whatever takes images, and opens the game's
// social page. Capturing the screen takes the end of the frame the button was pressed in;
// encoding, writing "screenshot.jpg" to the cache and the send request the end of the next one.
// Everything outside goes through the system bridge.

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "platform/SystemBridge.h"
#include "services/ShareEvent.h"

namespace ovl {

class ShareHandler : public Behaviour {
 public:
  static constexpr std::string_view IMAGE_NAME = "screenshot";
  static constexpr int JPEG_QUALITY = 75;

  // savePath and PACKAGE_ID, from the bridge.
  void Awake() override;

  // Records the score (the picture carries everything else) and starts the capture.
  void ScreenshotEncodeAndShare(float value);
  // The page in its own app if one is there, else on the web.
  void LikeApp();

  // Raised in the captured frame and right after its pixels were read, so a handler can change
  // what the picture shows and put it back.
  ShareEvent screenShotStartEvent;
  ShareEvent screenShotEndEvent;

  const std::string& SavePath() const { return savePath; }
  const std::string& PackageId() const { return PACKAGE_ID; }
  float Score() const { return score; }

 private:
  std::string getExternalAndroidPath() const;
  Routine UploadPNGAndShare();
  void ShareImage();
  Routine ShareImageAndroid();
  SendRequest GetShareIntent() const;

  std::string savePath;
  std::string PACKAGE_ID;
  float score = 0.0f;
};

}  // namespace ovl
