#pragma once
// An audio source: a clip with volume, pitch and loop, played on request or when enabled.
// Sources on inactive objects are silent. The sound backend (OpenAL) is reached through
// AudioBackend; headless runs have none and only count plays.
#include <string>

#include "platform/content/FieldTypes.h"
#include "platform/engine/Component.h"

namespace patrol {

class AudioSource;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void play(AudioSource& s) = 0;
  virtual void stop(AudioSource& s) = 0;
  virtual bool isPlaying(const AudioSource& s) const = 0;
  virtual void released(AudioSource& s) = 0;  // the source is going away
  static AudioBackend* current;
};

class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1.f;  // 0..1
  float pitch = 1.f;   // playback-rate factor
  bool loop = false;
  bool playOnAwake = false;  // play each time the source is enabled
  bool isMusic = false;      // routes to the music bus (mixing only)
  int playCount = 0;         // plays asked for since creation (automation reads it)

  void play();
  void stop();
  bool isPlaying() const;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  int backendHandle = -1;  // owned by the backend
};

}  // namespace patrol
