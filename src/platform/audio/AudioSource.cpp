/*
 * Forwards a source's play, stop and teardown to the one shared AudioBackend, checking it for null
 * before each call so the lifecycle hooks also work without a device.
 */
#include "platform/audio/AudioSource.h"

#include "platform/content/Registry.h"
#include "platform/engine/GameObject.h"

namespace patrol {

AudioBackend* AudioBackend::current = nullptr;

void AudioSource::play() {
  // Counted before the checks, so a request on an inactive object still raises playCount though
  // nothing sounds.
  ++playCount;
  if (AudioBackend::current && gameObject() && gameObject()->activeInHierarchy()) AudioBackend::current->play(*this);
}

void AudioSource::stop() {
  if (AudioBackend::current) AudioBackend::current->stop(*this);
}

// Without a backend this stays false even right after play().
bool AudioSource::isPlaying() const { return AudioBackend::current && AudioBackend::current->isPlaying(*this); }

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

// Sent even if the source never played, so a backend must accept stop() for a source it is not
// playing.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
  if (AudioBackend::current) AudioBackend::current->released(*this);
}

PATROL_COMPONENT(AudioSource) {
  t.field("clip", &AudioSource::clip);
  t.field("volume", &AudioSource::volume);
  t.field("pitch", &AudioSource::pitch);
  t.field("loop", &AudioSource::loop);
  t.field("playOnAwake", &AudioSource::playOnAwake);
  t.field("isMusic", &AudioSource::isMusic);
  t.field("playCount", &AudioSource::playCount);
  t.op("Play", &AudioSource::play);
  t.op("Stop", &AudioSource::stop);
}

}  // namespace patrol
