// The desktop's video decoder: FFmpeg's libraries, opened at run time (VideoLibrary.h).
// Frames skipped by a fast playback speed are decoded but not converted.
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/desktop/VideoLibrary.h"
#include "platform/video/VideoDecoder.h"

namespace patrol {

namespace {
constexpr int kMaxSide = 4096;               // larger pictures are refused
constexpr int kMaxPacketsPerFrame = 4096;    // a stream that yields no picture this long is broken
constexpr std::int64_t kForwardDecode = 90;  // a seek this close ahead decodes forward instead
// What a clip may be: a plain local file (no network, no pipe, no other protocol) read by the
// demuxer of MP4 or that of WebM, the formats the game ships. Playlists and other demuxers
// that follow references to further files (HLS, concat, ...) are refused, so a file of the
// content folder can never make the player read from outside it.
constexpr const char* kProtocols = "file";
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";
constexpr const char* kRefusedFormat = "only MP4 or WebM video files are played (not playlists or other formats)";
class FfmpegDecoder final : public VideoDecoder {
 public:
  std::shared_ptr<const video::Library> hold;  // the libraries stay open while a decoder lives
  const video::Library& ff;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* picture = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  std::int64_t startPts = 0;

  explicit FfmpegDecoder(std::shared_ptr<const video::Library> lib) : hold(std::move(lib)), ff(*hold) {}

  ~FfmpegDecoder() override {
    ff.sws_freeContext(sws);
    ff.av_frame_free(&picture);
    ff.av_packet_free(&packet);
    ff.avcodec_free_context(&codec);
    ff.avformat_close_input(&fmt);
  }

  // "" when the clip is ready to decode, else the reason; `refused` when the file is of a
  // kind the player does not open at all.
  std::string open(const std::string& path, bool& refused) {
    refused = false;
    AVDictionary* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    ff.av_dict_set(&options, "format_whitelist", kFormats, 0);
    ff.av_dict_set(&options, "enable_drefs", "0", 0);  // MP4 references to other files stay off
    const int opened = ff.avformat_open_input(&fmt, ("file:" + path).c_str(), nullptr, &options);
    ff.av_dict_free(&options);
    if (opened == AVERROR(EINVAL)) {  // the format (or a protocol) is not one of those allowed
      refused = true;
      return kRefusedFormat;
    }
    if (opened < 0) return "not a video file";
    if (!fmt->iformat || !fmt->iformat->name ||
        (std::string_view(fmt->iformat->name).find("mov") != 0 && std::string_view(fmt->iformat->name).find("matroska") != 0)) {
      refused = true;
      return kRefusedFormat;
    }
    if (ff.avformat_find_stream_info(fmt, nullptr) < 0) return "its streams cannot be read";
    const AVCodec* dec = nullptr;
    stream = ff.av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    if (stream < 0 || !dec) return "it has no video this game can decode";
    AVStream* st = fmt->streams[stream];
    codec = ff.avcodec_alloc_context3(dec);
    if (!codec || ff.avcodec_parameters_to_context(codec, st->codecpar) < 0) return "its video cannot be set up";
    codec->thread_count = 1;  // deterministic, and the clips are small
    if (ff.avcodec_open2(codec, dec, nullptr) < 0) return "its video codec cannot be opened";
    if (codec->width <= 0 || codec->height <= 0 || codec->width > kMaxSide || codec->height > kMaxSide)
      return "its picture size is not supported";
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    if (!(fps > 0.0 && fps <= 1000.0)) return "its frame rate is unknown";
    timeBase = st->time_base;
    startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (st->nb_frames > 0)
      frames = st->nb_frames;
    else if (st->duration != AV_NOPTS_VALUE)
      frames = std::llround(static_cast<double>(st->duration) * av_q2d(timeBase) * fps);
    else if (fmt->duration != AV_NOPTS_VALUE)
      frames = std::llround(static_cast<double>(fmt->duration) / AV_TIME_BASE * fps);
    packet = ff.av_packet_alloc();
    picture = ff.av_frame_alloc();
    if (!packet || !picture) return "out of memory";
    if (!next()) return "no picture could be decoded";
    if (frames <= 0) frames = decoded + 1;
    return {};
  }

  std::int64_t indexOf(const AVFrame* f) const {
    const std::int64_t pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (pts == AV_NOPTS_VALUE) return decoded + 1;
    return std::llround(static_cast<double>(pts - startPts) * av_q2d(timeBase) * fps);
  }

  // Decodes the next picture into `picture`; false at the end of the clip or on an error.
  bool next() {
    for (int guard = 0; guard < kMaxPacketsPerFrame; ++guard) {
      const int r = ff.avcodec_receive_frame(codec, picture);
      if (r == 0) {
        decoded = std::max(decoded + 1, indexOf(picture));
        return true;
      }
      if (r != AVERROR(EAGAIN) || flushing) return false;
      if (ff.av_read_frame(fmt, packet) < 0) {
        ff.avcodec_send_packet(codec, nullptr);  // drain the frames still inside the decoder
        flushing = true;
        continue;
      }
      if (packet->stream_index == stream) ff.avcodec_send_packet(codec, packet);  // a damaged packet is skipped
      ff.av_packet_unref(packet);
    }
    return false;
  }

  // Brings `picture` to the first frame at or after `target`; false when the clip ends first.
  bool seek(std::int64_t target) override {
    if (decoded >= 0 && target == decoded) return true;
    if (decoded < 0 || target < decoded || target - decoded > kForwardDecode) {
      const double seconds = static_cast<double>(target) / fps;
      const std::int64_t ts = startPts + static_cast<std::int64_t>(seconds / av_q2d(timeBase));
      if (ff.av_seek_frame(fmt, stream, ts, AVSEEK_FLAG_BACKWARD) < 0) ff.av_seek_frame(fmt, stream, startPts, AVSEEK_FLAG_BACKWARD);
      ff.avcodec_flush_buffers(codec);
      flushing = false;
      decoded = -1;
    }
    while (decoded < target)
      if (!next()) return false;
    return true;
  }

  bool convert(VideoFrame& out) override {
    const int w = picture->width, h = picture->height;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    sws = ff.sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(picture->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!sws) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * h * 4);
    std::uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {w * 4, 0, 0, 0};
    ff.sws_scale(sws, picture->data, picture->linesize, 0, h, dst, stride);
    ++out.serial;
    return true;
  }
};

}  // namespace

std::unique_ptr<VideoDecoder> openVideoDecoder(const std::string& path, std::string& why, bool& refused) {
  refused = false;
  std::shared_ptr<const video::Library> lib = video::acquire(&why);
  if (!lib) return nullptr;
  lib->av_log_set_level(AV_LOG_FATAL);  // the player's own line says what went wrong
  auto d = std::make_unique<FfmpegDecoder>(std::move(lib));
  why = d->open(path, refused);
  if (!why.empty()) return nullptr;
  return d;
}

}  // namespace patrol
