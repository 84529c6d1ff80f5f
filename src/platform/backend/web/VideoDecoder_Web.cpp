// The browser's video decoder. The desktop's libraries are loaded at run time, which a page
// cannot do; until the page's own decoder is wired in here, every clip is reported unavailable
// (the splash goes on without its clip, the slow motion without its video).
#include "platform/video/VideoDecoder.h"

namespace patrol {

std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string&, std::string& why, bool& refused) {
  refused = false;
  why = "this build has no video decoder";
  return nullptr;
}

}  // namespace patrol
