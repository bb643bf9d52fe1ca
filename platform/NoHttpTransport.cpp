// A page built without the browser's transport reaches no service: the online client then
// finds every request unanswered and the game plays on its own. The page's fetch transport,
// where it is linked, takes the place of this one.
#if defined(__EMSCRIPTEN__)

#include "platform/HttpTransport.h"

namespace ovl {

__attribute__((weak)) std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string&, const HttpLimits&) {
  return nullptr;
}

}  // namespace ovl

#endif
