// The page's side of the web bridge, in JavaScript: the share sheet or a download, and new tabs.
// Built only for the browser (the CMake file picks it instead of the desktop bridge).

#include <emscripten.h>

#include "platform/WebSystemBridge.h"

namespace ovl {

namespace {

// navigator.share wants a gesture of the player's; the share button's tap, a frame or two
// earlier, still counts. When the sheet cannot take files (most desktop browsers) or fails,
// the picture is downloaded; a sheet the player closes is just closed.
EM_JS(int, JsShareFile, (const std::uint8_t* data, int size, const char* nameText, const char* typeText), {
  var bytes = HEAPU8.slice(data, data + size);
  var name = UTF8ToString(nameText);
  var type = UTF8ToString(typeText);
  var file = null;
  try {
    file = new File([bytes], name, {type : type});
  } catch (e) {
    file = null;
  }
  function download() {
    var url = URL.createObjectURL(file || new Blob([bytes], {type : type}));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  }
  var canShare = false;
  try {
    canShare = !!(file && navigator.share && navigator.canShare && navigator.canShare({files : [file]}));
  } catch (e) {
    canShare = false;
  }
  if (canShare) {
    navigator.share({files : [file]}).then(function() {}, function(error) {
      if (error && error.name === 'AbortError') return;
      console.warn('ovalith: the share sheet failed (' + error + '); downloading ' + name + ' instead');
      download();
    });
    return 1;
  }
  try {
    download();
    return 1;
  } catch (e) {
    console.warn('ovalith: cannot download ' + name + ': ' + e);
    return 0;
  }
});

// A new tab that cannot reach back into the game's page.
EM_JS(int, JsOpenTab, (const char* urlText), {
  var tab = window.open(UTF8ToString(urlText), '_blank');
  if (!tab) return 0;
  try {
    tab.opener = null;
  } catch (e) {
  }
  return 1;
});

class ThisBrowser : public BrowserPage {
 public:
  bool ShareFile(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& type) override {
    return JsShareFile(bytes.data(), static_cast<int>(bytes.size()), name.c_str(), type.c_str()) != 0;
  }
  bool OpenTab(const std::string& url) override { return JsOpenTab(url.c_str()) != 0; }
};

}  // namespace

std::unique_ptr<BrowserPage> PageOfThisBrowser() { return std::make_unique<ThisBrowser>(); }

}  // namespace ovl
