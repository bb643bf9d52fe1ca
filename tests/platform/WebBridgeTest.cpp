// The system bridge of the browser build, with a stand-in for the page: which addresses reach a
// new tab, and what of a picture reaches the share sheet or the download.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Files.h"
#include "platform/WebSystemBridge.h"
#include "tests/support/BridgeAnswers.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

// Holds copies, since the page gets the bytes and names as references belonging to the call, and
// the tests read them after the call is over.
struct SharedFile {
  std::vector<std::uint8_t> bytes;
  std::string name;
  std::string type;
};

// Records what the bridge asked of the page, and answers as told.
struct PageLog {
  std::vector<std::string> tabs;
  std::vector<SharedFile> shared;
  bool opensTabs = true;
  bool shares = true;
};

// The bridge takes ownership of its page, so a test has no hold on the page once the bridge is
// made. What was asked, and the answers to give, therefore live in a PageLog that the test keeps
// and can change between calls.
class FakePage : public BrowserPage {
 public:
  explicit FakePage(PageLog& log) : log(log) {}
  bool ShareFile(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& type) override {
    // Recorded before the answer is given, so a refused picture is counted too; tests use this to
    // tell a page that said no from a page that was not asked.
    log.shared.push_back({bytes, name, type});
    return log.shares;
  }
  bool OpenTab(const std::string& url) override {
    log.tabs.push_back(url);
    return log.opensTabs;
  }

 private:
  // A reference, so the log must outlive the bridge. The tests declare the log first, which makes
  // it the last of the two to be destroyed.
  PageLog& log;
};

WebSystemBridge MakeBridge(PageLog& log) { return WebSystemBridge("com.example.ovalith", std::make_unique<FakePage>(log)); }

struct AddressCase {
  const char* name;
  const char* address;
  bool opens;
};

class WebBridgeAddressTest : public ::testing::TestWithParam<AddressCase> {};

// Only http and https reach a tab; an app's own scheme fails, so the caller falls back.
TEST_P(WebBridgeAddressTest, OpensOnlyWebAddressesInANewTab) {
  PageLog log;
  WebSystemBridge bridge = MakeBridge(log);
  const BridgeResult result = ViewNow(bridge, GetParam().address);
  EXPECT_EQ(result.Ok(), GetParam().opens) << result.Error();
  if (GetParam().opens) {
    EXPECT_EQ(log.tabs, std::vector<std::string>{GetParam().address});
  } else {
    EXPECT_TRUE(log.tabs.empty());
    EXPECT_FALSE(result.Error().empty());
  }
  // A refused address is listed as well, so the size is 1 in each case and the ok mark tells them
  // apart.
  ASSERT_EQ(bridge.ViewedAddresses().size(), 1u);
  EXPECT_EQ(bridge.ViewedAddresses()[0].ok, GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Addresses, WebBridgeAddressTest,
                         ::testing::Values(AddressCase{"Https", "https://www.facebook.com/ovalith.example", true},
                                           AddressCase{"HttpUpperCase", "HTTP://example.org/", true},
                                           AddressCase{"FacebookApp", "fb://page/100000000000000", false},
                                           AddressCase{"Store", "market://details?id=com.example.ovalith", false},
                                           AddressCase{"Script", "javascript:alert(1)", false},
                                           AddressCase{"File", "file:///etc/passwd", false},
                                           AddressCase{"NoScheme", "www.example.org", false},
                                           AddressCase{"Empty", "", false}),
                         [](const ::testing::TestParamInfo<AddressCase>& param) { return std::string(param.param.name); });

TEST(WebBridgeTest, ABlockedTabFailsSoTheCallerHearsOfIt) {
  PageLog log;
  log.opensTabs = false;
  WebSystemBridge bridge = MakeBridge(log);
  EXPECT_FALSE(ViewNow(bridge, "https://example.org/"));
  // The page was asked once, so the failure is the page's answer and not the address check's.
  EXPECT_EQ(log.tabs.size(), 1u);
}

TEST(WebBridgeTest, SendsThePictureWholeUnderItsNameAndConcreteType) {
  TempDir dir;
  const fs::path file = dir.Path() / "screenshot.jpg";
  const std::string jpeg("\xff\xd8\xff\xe0 not really a picture \0 with a zero\xff\xd9", 38);
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view(jpeg)));
  PageLog log;
  WebSystemBridge bridge = MakeBridge(log);

  // The request names a wildcard type, but the page is given a concrete one, taken from the ending
  // of the file name.
  const BridgeResult result = SendNow(bridge, {file.string(), "image/*", "com.example.ovalith.provider"});
  EXPECT_TRUE(result.Ok()) << result.Error();
  ASSERT_EQ(log.shared.size(), 1u);
  // Built from iterators, so the zero byte inside the data does not end the comparison early.
  EXPECT_EQ(std::string(log.shared[0].bytes.begin(), log.shared[0].bytes.end()), jpeg);
  EXPECT_EQ(log.shared[0].name, "screenshot.jpg");
  EXPECT_EQ(log.shared[0].type, "image/jpeg");
  EXPECT_EQ(bridge.SentRequests().size(), 1u);
}

TEST(WebBridgeTest, NoPictureOrAPageThatCannotTakeItFails) {
  TempDir dir;
  PageLog log;
  WebSystemBridge bridge = MakeBridge(log);
  const BridgeResult missing = SendNow(bridge, {(dir.Path() / "screenshot.jpg").string(), "image/*", "p"});
  EXPECT_FALSE(missing.Ok());
  // The message must name the file that was looked for.
  EXPECT_NE(missing.Error().find("screenshot.jpg"), std::string::npos) << missing.Error();
  EXPECT_FALSE(SendNow(bridge, {dir.Path().string(), "image/*", "p"}).Ok());  // a folder is no picture
  // Both failures happened in the bridge, before the page was asked.
  EXPECT_TRUE(log.shared.empty());

  const fs::path file = dir.Path() / "screenshot.jpg";
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view("jpeg")));
  // The page reads this flag at each call, so the bridge already made obeys it. This time the file
  // is read and offered once, and the page's refusal becomes the result.
  log.shares = false;
  EXPECT_FALSE(SendNow(bridge, {file.string(), "image/*", "p"}).Ok());
  EXPECT_EQ(log.shared.size(), 1u);
}

TEST(WebBridgeTest, FileTypesComeFromTheNameWhenTheRequestNamesNone) {
  // A wildcard is settled by the ending, in either case of letters. A concrete type is passed on
  // as it is, and a name without an ending falls back to plain bytes.
  EXPECT_EQ(WebFileType("screenshot.jpg", "image/*"), "image/jpeg");
  EXPECT_EQ(WebFileType("SHOT.JPEG", "image/*"), "image/jpeg");
  EXPECT_EQ(WebFileType("shot.png", "image/*"), "image/png");
  EXPECT_EQ(WebFileType("notes.txt", "text/plain"), "text/plain");
  EXPECT_EQ(WebFileType("blob", "image/*"), "application/octet-stream");
}

}  // namespace
}  // namespace ovl::test
