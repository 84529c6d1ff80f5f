// The video player: the slow-motion overlay of the first scene (frame 100, end event, speed
// divided by 10 per end), looping and seeking, addresses that are refused, missing or not
// video, and the decoded pictures themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/video/VideoPlayer.h"
#include "support/GameRun.h"

using namespace patrol;
using namespace patrol::test;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const fs::path kClip = fs::path(PATROL_CONTENT_DIR) / "Resources" / "Comp 1_4.mp4";

// A content folder of the test scenes with the shipped clip, a file that is not a video, and
// two ways out of the folder: a file beside it and a link pointing at that file.
std::string videoContent() {
  const fs::path dir = freshDir("video-content");
  fs::copy(fs::path(PATROL_SOURCE_DIR) / "tests/content/video", dir, fs::copy_options::recursive);
  fs::create_directories(dir / "Resources");
  fs::copy_file(kClip, dir / "Resources" / "Comp 1_4.mp4");
  std::ofstream(dir / "Resources" / "garbage.mp4") << "this is not a video, only some text pretending to be one";
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside.mp4");
  fs::copy_file(kClip, outside, fs::copy_options::overwrite_existing);
  fs::create_symlink(outside, dir / "Resources" / "escape.mp4");
  return dir.string();
}

GameRun runVideo(const std::string& scene, const std::string& script) {
  GameOptions o;
  o.contentDir = videoContent();
  o.scene = scene;
  return runGame(script, o);
}

int linesMentioning(const GameRun& run, const std::string& needle) {
  int n = 0;
  for (auto& l : run.logLines()) n += l.find(needle) != std::string::npos;
  return n;
}

}  // namespace

TEST(VideoPlayer, SlowMotionOverlayEndsAfterEightyFramesAndEachEndDividesTheSpeedByTen) {
  // Frame 100 of 180 at 60 frames a second and speed 1: the end comes 80 game frames later.
  // Played again (from the start) at 0.1, the whole clip takes 30 s; the second end makes it 0.01.
  GameRun run =
      runVideo("SlowMotion",
               "frames 1\ndump\nframes 78\ndump\nframes 2\ndump\ncall VideoPlayer.Play\nframes 1790\ndump\nframes 20\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 5u);
  json first = component(run.dumps[0], "VideoPlayer");
  EXPECT_EQ(first["url"], "/Resources/Comp 1_4.mp4");
  EXPECT_FLOAT_EQ(first["targetCameraAlpha"].get<float>(), 0.5f);
  EXPECT_EQ(first["isLooping"], false);
  EXPECT_EQ(first["frameCount"], 180);
  EXPECT_EQ(first["playing"], true);
  EXPECT_GE(first["frame"].get<int>(), 100);
  EXPECT_LE(first["frame"].get<int>(), 101);

  json beforeEnd = component(run.dumps[1], "VideoPlayer");
  EXPECT_EQ(beforeEnd["endCount"], 0);
  EXPECT_FLOAT_EQ(beforeEnd["playbackSpeed"].get<float>(), 1.f);

  json ended = component(run.dumps[2], "VideoPlayer");
  EXPECT_EQ(ended["endCount"], 1);
  EXPECT_EQ(ended["playing"], false);
  EXPECT_FLOAT_EQ(ended["playbackSpeed"].get<float>(), 0.1f);

  json slow = component(run.dumps[3], "VideoPlayer");
  EXPECT_EQ(slow["endCount"], 1) << "at 0.1 the replay is not over after 1790 frames";
  EXPECT_EQ(slow["playing"], true);
  EXPECT_GE(slow["frame"].get<int>(), 170);

  json second = component(run.dumps[4], "VideoPlayer");
  EXPECT_EQ(second["endCount"], 2);
  EXPECT_NEAR(second["playbackSpeed"].get<float>(), 0.01f, 1e-6f);
  EXPECT_FALSE(run.logged("VideoPlayer")) << "a good clip logs nothing";
}

// The decoding libraries are mapped only while a clip can play: the splash's clip opens them,
// and the main menu after it, which plays none, has them closed again.
TEST(VideoPlayer, TheLibrariesCloseWhenNoClipIsLeft) {
  GameOptions o;  // the game's own content, from its first scene
  const GameRun run = runGame("frames 1\ndump\nuntil-scene MainMenu 3000\nframes 2\ndump\n", o);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  EXPECT_EQ(run.dumps[0]["scene"], "Splash");
  EXPECT_EQ(run.dumps[0]["video"]["librariesOpen"], true);
  EXPECT_EQ(run.dumps[1]["scene"], "MainMenu");
  EXPECT_EQ(run.dumps[1]["video"]["librariesOpen"], false);
}

TEST(VideoPlayer, LoopingWrapsAndASetFrameSeeks) {
  GameRun run = runVideo("Player",
                         "setfield Screen VideoPlayer.isLooping true\n"
                         "setfield Screen VideoPlayer.url \"/Resources/Comp 1_4.mp4\"\n"
                         "call VideoPlayer.Play\nframes 1\n"
                         "setfield Screen VideoPlayer.frame 170\nframes 1\ndump\n"
                         "frames 12\ndump\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.dumps.size(), 2u);
  json seeked = component(run.dumps[0], "VideoPlayer");
  EXPECT_EQ(seeked["frame"], 170);
  json wrapped = component(run.dumps[1], "VideoPlayer");
  EXPECT_EQ(wrapped["endCount"], 1);
  EXPECT_EQ(wrapped["playing"], true) << "a looping clip plays on past its end";
  EXPECT_GE(wrapped["frame"].get<int>(), 0);
  EXPECT_LE(wrapped["frame"].get<int>(), 5);
}

TEST(VideoPlayer, BadAddressesWriteOneLineAndShowNothing) {
  struct Case {
    const char* url;
    const char* says;
  };
  const Case cases[] = {
      {"/Resources/missing.mp4", "cannot play '/Resources/missing.mp4': no such file"},
      {"/Resources/garbage.mp4", "cannot play '/Resources/garbage.mp4': not a video file"},
      {"/../outside.mp4", "refused '/../outside.mp4': the address leaves the content folder"},
      {"/Resources/../../outside.mp4", "refused '/Resources/../../outside.mp4'"},
      {"/Resources/escape.mp4", "refused '/Resources/escape.mp4': the address leaves the content folder"},
      {"file:///etc/hostname", "refused 'file:///etc/hostname'"},
  };
  for (const Case& c : cases) {
    const std::string script = std::string("setfield Screen VideoPlayer.url \"") + c.url +
                               "\"\ncall VideoPlayer.Play\nframes 30\ncall VideoPlayer.Play\nframes 30\ndump\n";
    GameRun run = runVideo("Player", script);
    ASSERT_EQ(run.exitCode, 0) << c.url << "\n" << run.err;
    EXPECT_EQ(linesMentioning(run, c.says), 1) << c.url;
    EXPECT_EQ(linesMentioning(run, c.url), 1) << c.url << ": one line in all, even when played twice";
    json vp = component(run.last(), "VideoPlayer");
    EXPECT_EQ(vp["playing"], false) << c.url;
    EXPECT_EQ(vp["frameCount"], 0) << c.url;
  }
}

// In-process: the pictures handed to the renderer.
TEST(VideoPlayer, DecodesPicturesInOrderAndNothingForAMissingFile) {
  Engine engine;
  engine.contentDir = PATROL_CONTENT_DIR;
  engine.log().setEcho(false);
  GameObject* cam = engine.createObject("Main Camera");
  VideoPlayer* vp = cam->addComponent<VideoPlayer>();
  EXPECT_EQ(vp->currentImage(), nullptr) << "no address: nothing shown";
  vp->url = "/Resources/Comp 1_4.mp4";
  vp->frame = 60;
  vp->Play();
  const VideoFrame* img = vp->currentImage();
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 640);
  EXPECT_EQ(img->height, 360);
  ASSERT_EQ(img->rgba.size(), 640u * 360u * 4u);
  long long sum = 0;
  for (size_t i = 0; i < img->rgba.size(); i += 4) sum += img->rgba[i + 2];  // blue
  EXPECT_GT(sum, 0) << "frame 60 has streaks on a blue field";
  const auto serial = img->serial;
  for (int i = 0; i < 3; ++i) engine.runFrame(1.0 / 60.0);
  EXPECT_GT(vp->currentImage()->serial, serial);
  EXPECT_EQ(vp->frame, 63);

  vp->Stop();
  EXPECT_EQ(vp->currentImage(), nullptr);

  // Fields written from outside (a content file, automation) cannot break it.
  VideoPlayer* odd = cam->addComponent<VideoPlayer>();
  odd->playing = true;  // "playing" with no clip: it finds nothing and stops
  engine.runFrame(1.0 / 60.0);
  EXPECT_FALSE(odd->isPlaying());
  vp->isLooping = true;
  vp->Play();
  vp->frameCount = 0;  // a wrong count is put right from the clip
  vp->playbackSpeed = 1e9f;
  engine.runFrame(1.0 / 60.0);
  EXPECT_EQ(vp->frameCount, 180);
  EXPECT_TRUE(vp->isPlaying());
  EXPECT_GE(vp->frame, 0);
  EXPECT_LT(vp->frame, 180);

  VideoPlayer* missing = cam->addComponent<VideoPlayer>();
  missing->url = "/Resources/none.mp4";
  missing->Play();
  EXPECT_EQ(missing->currentImage(), nullptr);
  EXPECT_FALSE(missing->isPlaying());
}

TEST(VideoPlayer, PlaylistsInTheContentFolderCannotPlayClipsFromOutsideIt) {
  // Planted inside a copy of the content folder: an HLS playlist (also under a .mp4 name) and
  // an ffconcat list, each naming the clip beside the folder, the concat list through a link
  // to a folder outside. Each is refused by its kind, in one line, before anything is read.
  const std::string content = videoContent();
  const fs::path res = fs::path(content) / "Resources";
  const fs::path outside = fs::path(content).parent_path() / (fs::path(content).filename().string() + "-outside.mp4");
  const std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:6.0,\n" + outside.string() + "\n#EXT-X-ENDLIST\n";
  std::ofstream(res / "list.m3u8") << hls;
  std::ofstream(res / "list.mp4") << hls;
  fs::create_directory_symlink(outside.parent_path(), res / "beside");
  std::ofstream(res / "list.ffconcat") << "ffconcat version 1.0\nfile 'beside/" << outside.filename().string() << "'\n";
  std::ofstream(res / "list.webm") << "ffconcat version 1.0\nfile 'beside/" << outside.filename().string() << "'\n";
  for (const char* url : {"/Resources/list.m3u8", "/Resources/list.mp4", "/Resources/list.ffconcat", "/Resources/list.webm"}) {
    GameOptions o;
    o.contentDir = content;
    o.scene = "Player";
    GameRun run = runGame(std::string("setfield Screen VideoPlayer.url \"") + url + "\"\ncall VideoPlayer.Play\nframes 10\ncall VideoPlayer.Play\nframes 10\ndump\n", o);
    ASSERT_EQ(run.exitCode, 0) << url << "\n" << run.err;
    json vp = component(run.last(), "VideoPlayer");
    EXPECT_EQ(vp["playing"], false) << url;
    EXPECT_EQ(vp["frameCount"], 0) << url << ": nothing of the clip outside was read";
    EXPECT_EQ(linesMentioning(run, std::string("refused '") + url + "': only MP4 or WebM video files are played"), 1) << url;
    EXPECT_EQ(linesMentioning(run, url), 1) << url;
  }
  // The shipped clip still plays from the same folder.
  GameOptions o;
  o.contentDir = content;
  o.scene = "Player";
  GameRun good = runGame("setfield Screen VideoPlayer.url \"/Resources/Comp 1_4.mp4\"\ncall VideoPlayer.Play\nframes 10\ndump\n", o);
  ASSERT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(component(good.last(), "VideoPlayer")["frameCount"], 180);
}
