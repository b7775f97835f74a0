// The three codecs of the archives, the choice of the smallest, and the CRC-32.
// zlib, bzip2 and WavPack do the work; every result they hand back is checked for its size.
#include <bzlib.h>
#include <wavpack.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/le.h"
#include "core/platform/PKR/pkr_internal.h"

// A null buffer makes zlib return its starting value, 0, so empty content has CRC 0 whether data
// is null or not.
uint32_t bufferCRC32(const void* data, uint32_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  return uint32_t(crc32(crc, static_cast<const Bytef*>(data), size));
}

// On a mismatch the computed value is printed as the bad one and the expected one as correct. The
// text goes to this thread's last-error slot, and a match leaves that slot as it was.
bool fileCRCCheck(const void* data, uint32_t size, uint32_t crc) {
  uint32_t found = bufferCRC32(data, size);
  if (found == crc) return true;
  pkr::setError("fileCRCCheck: Bad CRC. %08X bad. %08X correct. File is Damaged.", found, crc);
  return false;
}

// ---------------------------------------------------------------- zlib

void* compressZLIB(const void* data, uint32_t size, uint32_t* outSize) {
  // The product is taken in 64 bits because size * 3 no longer fits 32 bits above about 1.43
  // billion. For 10 bytes this gives 15, less than zlib's fixed overhead alone can need, so the
  // bound below takes over.
  uLongf bufSize = uLongf(uint64_t(size) * 3 / 2);
  // Very small inputs grow past 3/2 of their size; zlib's own bound keeps them compressible.
  if (bufSize < compressBound(size)) bufSize = compressBound(size);
  void* out = std::malloc(bufSize ? bufSize : 1);
  if (!out) {
    std::printf("compressZLIB(): Out of memory in ZLIB compress() routine!\n");
    return nullptr;
  }
  // n goes in as the buffer's capacity and comes back as the number of bytes written.
  uLongf n = bufSize;
  int rc = compress(static_cast<Bytef*>(out), &n, static_cast<const Bytef*>(data), size);
  if (rc != Z_OK) {
    if (rc == Z_BUF_ERROR)
      std::printf("compressZLIB(): Destination (compressed) buffer is not large enough!(%i, %i)\n", int(size), int(bufSize));
    else if (rc == Z_MEM_ERROR)
      std::printf("compressZLIB(): Out of memory in ZLIB compress() routine!\n");
    else
      std::printf("compressZLIB(): Unexpected rcode = %i\n", rc);
    std::free(out);
    return nullptr;
  }
  *outSize = uint32_t(n);
  return out;
}

void* decompressZLIB(const void* stored, uint32_t storedSize, uint32_t size) {
  // Size 0 still allocates one byte, so a null result means failure and not an empty file.
  void* out = std::malloc(size ? size : 1);
  if (!out) {
    std::printf("decompressZLIB(): Out of memory in ZLIB uncompress() routine!\n");
    return nullptr;
  }
  // The expected size is also the capacity. Content that decodes to more ends in Z_BUF_ERROR,
  // while shorter content returns Z_OK with a smaller n, which is why the success test needs both
  // parts.
  uLongf n = size;
  int rc = uncompress(static_cast<Bytef*>(out), &n, static_cast<const Bytef*>(stored), storedSize);
  if (rc == Z_OK && n == size) return out;
  if (rc == Z_BUF_ERROR)
    std::printf("decompressZLIB(): Decompressed data buffer is too small!\n");
  else if (rc == Z_OK)
    std::printf("decompressZLIB(): ZLIB uncompress() routine says data is invalid!\n");
  else if (rc == Z_MEM_ERROR)
    std::printf("decompressZLIB(): Out of memory in ZLIB uncompress() routine!\n");
  else if (rc == Z_DATA_ERROR)
    std::printf("decompressZLIB(): ZLIB uncompress() routine says data is invalid!\n");
  else
    std::printf("decompressZLIB(): Unexpected rcode = %i\n", rc);
  std::free(out);
  return nullptr;
}

namespace {

// Computes the CRC-32 of a buffer on a second thread while another thread is still filling
// it front to back, so a large entry's check costs almost nothing beyond its decode.
class CrcFollower {
 public:
  // The thread starts inside the constructor and reads from base, so the buffer has to stay
  // allocated until finish() has joined. Each follower needs exactly one finish(): destroying a
  // std::thread that is still joinable ends the program.
  explicit CrcFollower(const uint8_t* base) : base_(base), thread_([this] { run(); }) {}
  // ready is the running total of finished bytes counted from base, not the size of the latest
  // step. Bytes below it must no longer change. Taking the lock also makes those written bytes
  // visible to the CRC thread.
  void advance(size_t ready) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ready_ = ready;
    }
    wake_.notify_one();
  }
  // Sets the final total and the end mark under one lock, so the thread can't see the end without
  // the last bytes. Joining before the read means crc_ needs no lock of its own.
  uint32_t finish(size_t total) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ready_ = total;
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    return crc_;
  }

 private:
  // Takes whatever has become ready since its last pass, in order, so the steps need not match the
  // decoder's. If three 1 MiB steps finish while it is busy, the next pass covers all 3 MiB.
  void run() {
    size_t at = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
      size_t ready;
      bool done;
      {
        std::unique_lock<std::mutex> hold(lock_);
        // The condition is tested before sleeping, so a notification sent while this thread was
        // still computing isn't lost, and a spurious wake-up goes back to waiting.
        wake_.wait(hold, [&] { return ready_ > at || done_; });
        ready = ready_;
        done = done_;
      }
      // The checksum runs outside the lock, on the copied ready value, so the decoder is not held
      // up by it.
      if (ready > at) {
        crc = crc32_z(crc, base_ + at, ready - at);
        at = ready;
      }
      // done and ready were copied together, so once done is set, ready is the final total and
      // nothing is left behind.
      if (done && at >= ready) break;
    }
    crc_ = uint32_t(crc);
  }
  const uint8_t* base_;
  std::mutex lock_;
  std::condition_variable wake_;
  size_t ready_ = 0;
  bool done_ = false;
  uint32_t crc_ = 0;
  std::thread thread_;  // last: starts once everything above is in place
};

// Compared with the decoded size, not the stored size: 4 << 20 is 4,194,304 bytes. Below that, the
// decode and the CRC run one after the other on the calling thread.
constexpr uint32_t kFollowFrom = 4u << 20;   // entries this large get the second thread
// The most output one inflate call may produce before the CRC thread is told about it.
constexpr uint32_t kInflateChunk = 1u << 20;

// Inflates into exactly size bytes in steps, handing each finished step to the CRC thread.
void* inflateFollowed(const void* stored, uint32_t storedSize, uint32_t size, uint32_t* crc) {
  auto* out = static_cast<uint8_t*>(std::malloc(size));
  if (!out) {
    std::printf("decompressZLIB(): Out of memory in ZLIB uncompress() routine!\n");
    return nullptr;
  }
  z_stream zs;
  // The zeroed allocator fields make zlib use its default allocation functions.
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit(&zs) != Z_OK) {
    std::free(out);
    std::printf("decompressZLIB(): Out of memory in ZLIB uncompress() routine!\n");
    return nullptr;
  }
  zs.next_in = static_cast<Bytef*>(const_cast<void*>(stored));
  zs.avail_in = storedSize;
  zs.next_out = out;
  // Created only after the early returns, so no failure above leaves a thread running. From here
  // on every path has to reach finish().
  CrcFollower follower(out);
  int rc = Z_OK;
  // inflate moves next_out itself, so only avail_out is set again for each step. A size of 4.5 MiB
  // takes four full steps and one of 512 KiB. A stream that runs out of input early stops making
  // progress, gets Z_BUF_ERROR and leaves the loop.
  while (rc == Z_OK && zs.total_out < size) {
    uLong left = size - zs.total_out;
    zs.avail_out = uInt(left < kInflateChunk ? left : kInflateChunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    follower.advance(zs.total_out);
  }
  if (rc == Z_OK) {
    // The buffer is full; the stream must end here and hold nothing more.
    uint8_t probe;
    // The output can be complete while the end marker and checksum of the stream are still unread.
    // The one spare byte lets inflate go on to them, and catches content longer than size without
    // writing past out.
    zs.next_out = &probe;
    zs.avail_out = 1;
    rc = inflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) rc = Z_BUF_ERROR;
  }
  // The total is size + 1 when the probe byte was filled. Capping it for finish() keeps the CRC
  // thread inside out. That call also has to come before out is freed, because the thread may
  // still be reading it.
  uLong total = zs.total_out;
  inflateEnd(&zs);
  *crc = follower.finish(total < size ? total : size);
  if (rc == Z_STREAM_END && total == size) return out;
  // More output than the size (the probe byte was taken, whether or not the stream ended with
  // it) is a buffer too small, as the one-step decode reports it.
  if (total > size || (rc == Z_BUF_ERROR && total >= size))
    std::printf("decompressZLIB(): Decompressed data buffer is too small!\n");
  else if (rc == Z_MEM_ERROR)
    std::printf("decompressZLIB(): Out of memory in ZLIB uncompress() routine!\n");
  else
    std::printf("decompressZLIB(): ZLIB uncompress() routine says data is invalid!\n");
  std::free(out);
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- bzip2

void* compressBZIP(const void* data, uint32_t size, uint32_t* outSize) {
  // Room for the worst growth of bzip2, one percent plus 600 bytes. For 1000 bytes this is 1010 +
  // 600.5, cut to 1610; empty input still gets 600.
  unsigned int bufSize = (unsigned int)(float(size) * 1.01f + 600.5f);
  void* out = std::malloc(bufSize);
  if (!out) {
    std::printf("compressBZIP(): Out of memory in ZLIB compress() routine!\n");
    return nullptr;
  }
  unsigned int n = bufSize;
  // The 5 selects blocks of 500,000 bytes; the zeros after it mean no log output and the default
  // work factor. n is the capacity on entry and the packed length on return.
  int rc = BZ2_bzBuffToBuffCompress(static_cast<char*>(out), &n, const_cast<char*>(static_cast<const char*>(data)),
                                    size, 5, 0, 0);
  if (rc != BZ_OK) {
    if (rc == BZ_CONFIG_ERROR)
      std::printf("compressBZIP(): Library miscompiled in BZIP compress() routine!\n");
    else if (rc == BZ_OUTBUFF_FULL)
      std::printf("compressBZIP(): Insufficient dest buffer in BZIP compress() routine!(%i, %i)\n", int(size), int(bufSize));
    else if (rc == BZ_MEM_ERROR)
      std::printf("compressBZIP(): Out of memory in ZLIB compress() routine!\n");
    else if (rc == BZ_PARAM_ERROR)
      std::printf("compressBZIP(): Incorrect parameters passed in BZIP compress() routine!\n");
    std::free(out);
    return nullptr;
  }
  *outSize = n;
  return out;
}

void* decompressBZIP(const void* stored, uint32_t storedSize, uint32_t size) {
  void* out = std::malloc(size ? size : 1);
  if (!out) {
    std::printf("decompressBZIP(): Out of memory in ZLIB decompress() routine!\n");
    return nullptr;
  }
  // As with zlib, the expected size is the capacity, so longer content ends in BZ_OUTBUFF_FULL and
  // cannot overrun out.
  unsigned int n = size;
  int rc = BZ2_bzBuffToBuffDecompress(static_cast<char*>(out), &n, const_cast<char*>(static_cast<const char*>(stored)),
                                      storedSize, 0, 0);
  if (rc == BZ_OK && n == size) return out;
  switch (rc) {
    // Reached only when the stream ended properly but gave fewer bytes than the record promises,
    // since a full-length BZ_OK has already returned.
    case BZ_OK: std::printf("decompressBZIP(): Data ends unexpectedly in BZIP decompress() routine!\n"); break;
    case BZ_OUTBUFF_FULL: std::printf("decompressBZIP(): Insufficient dest buffer in BZIP decompress() routine!\n"); break;
    case BZ_CONFIG_ERROR: std::printf("decompressBZIP(): Library miscompiled in BZIP decompress() routine!\n"); break;
    case BZ_UNEXPECTED_EOF: std::printf("decompressBZIP(): Data ends unexpectedly in BZIP decompress() routine!\n"); break;
    case BZ_DATA_ERROR_MAGIC:
      std::printf("decompressBZIP(): Data doesn't begin with correct magic bytes in BZIP decompress() routine!\n");
      break;
    case BZ_DATA_ERROR: std::printf("decompressBZIP(): Data integrity error in BZIP decompress() routine!\n"); break;
    case BZ_MEM_ERROR: std::printf("decompressBZIP(): Out of memory in ZLIB decompress() routine!\n"); break;
    case BZ_PARAM_ERROR:
      std::printf("decompressBZIP(): Incorrect parameters passed in BZIP decompress() routine!\n");
      break;
    default: std::printf("decompressZLIB(): Unexpected rcode = %i\n", rc); break;
  }
  std::free(out);
  return nullptr;
}

// ---------------------------------------------------------------- WavPack

namespace {

// The parts of a RIFF WAVE image that the packer needs: everything before the samples (kept as
// it stands), the samples, and everything after them.
struct WaveImage {
  uint32_t headerBytes = 0;  // up to and including the "data" chunk header
  uint32_t dataBytes = 0;
  uint16_t channels = 0;
  // Significant bits as the format chunk gives them, 16 to 24; the width actually stored is
  // container.
  uint16_t bits = 0;
  uint16_t container = 0;  // bytes per sample
  // May be 0 in the file; compressWAVE then gives the packer 44100 instead, while the original
  // header bytes are kept unchanged.
  uint32_t rate = 0;
};

// Walks the chunks from offset 12 up to the sample data and returns false when it finds none. w
// can be partly filled on failure, so its fields count only after true. With a 16-byte format
// chunk placed first, the data chunk starts at 36 and headerBytes becomes 44.
bool parseWave(const uint8_t* p, uint32_t size, WaveImage& w) {
  le::View v(p, size);
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
  size_t at = 12;
  bool haveFormat = false;
  while (v.fits(at, 8)) {
    uint32_t chunk = v.u32(at + 4);
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      if (chunk < 16 || !v.fits(at + 8, 16)) return false;
      uint16_t tag = v.u16(at + 8);
      w.channels = v.u16(at + 10);
      w.rate = v.u32(at + 12);
      uint16_t blockAlign = v.u16(at + 20);
      w.bits = v.u16(at + 22);
      // Only the plain PCM tag passes, so a file with any other format tag is refused even if its
      // samples are PCM.
      if (tag != 1 || w.channels < 1 || w.channels > 2 || w.bits < 16 || w.bits > 24) return false;
      // Rounds up to whole bytes: 16 bits take 2, and 17 to 24 bits take 3. The block size check
      // below then rejects files that pad their samples wider than that.
      w.container = uint16_t((w.bits + 7) / 8);
      if (blockAlign != w.container * w.channels) return false;
      haveFormat = true;
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      // The format has to come first, because the frame size is needed here. It also keeps the
      // divisor of the remainder test from being zero.
      if (!haveFormat || !v.fits(at + 8, chunk)) return false;
      w.headerBytes = uint32_t(at + 8);
      w.dataBytes = chunk;
      return chunk % (w.container * w.channels) == 0;
    }
    // Chunks are padded to an even length: a 5-byte chunk moves on by 8 + 5 + 1 = 14. The sum is
    // 64-bit so that a huge chunk length cannot wrap round and send the walk backwards.
    uint64_t next = uint64_t(at) + 8 + chunk + (chunk & 1);
    if (next > size) return false;
    at = size_t(next);
  }
  return false;
}

// Gathers the packer's output up to limit bytes. full stays set once a block has been refused, so
// compressWAVE can reject the result at the end.
struct BlockSink {
  std::vector<uint8_t> bytes;
  uint32_t limit;
  bool full = false;
};

// Called by WavPack for each finished block; returning 0 reports a write failure to it. The limit
// is the input size, so packing stops once the result would be larger than the original.
int collectBlock(void* id, void* data, int32_t count) {
  auto* sink = static_cast<BlockSink*>(id);
  if (count < 0 || sink->bytes.size() + size_t(count) > sink->limit) {
    sink->full = true;
    return 0;
  }
  const uint8_t* b = static_cast<const uint8_t*>(data);
  sink->bytes.insert(sink->bytes.end(), b, b + count);
  return 1;
}

// A read-only memory stream for the unpacker.
struct MemReader {
  const uint8_t* data;
  int64_t size;
  int64_t pos = 0;
  // One byte handed back by the unpacker, or -1 for none. It is read before data[pos].
  int pushed = -1;
};

// Delivers the pushed-back byte first, then copies from the image. The count returned is short, or
// 0, at the end of the data.
int32_t memRead(void* id, void* data, int32_t count) {
  auto* m = static_cast<MemReader*>(id);
  if (count <= 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(data);
  int32_t n = 0;
  if (m->pushed >= 0) {
    *out++ = uint8_t(m->pushed);
    m->pushed = -1;
    ++n;
    --count;
  }
  int64_t left = m->size - m->pos;
  int32_t take = int32_t(left < count ? left : count);
  if (take > 0) {
    std::memcpy(out, m->data + m->pos, size_t(take));
    m->pos += take;
    n += take;
  }
  return n;
}
int32_t memWrite(void*, void*, int32_t) { return 0; }
// A pushed-back byte counts as unread, so with pos at 10 and a byte waiting the position is 9.
int64_t memGetPos(void* id) {
  auto* m = static_cast<MemReader*>(id);
  return m->pos - (m->pushed >= 0 ? 1 : 0);
}
// The end itself is a valid position. A target out of range leaves the position alone, and a
// successful seek drops the pushed-back byte.
int memSetAbs(void* id, int64_t pos) {
  auto* m = static_cast<MemReader*>(id);
  if (pos < 0 || pos > m->size) return -1;
  m->pos = pos;
  m->pushed = -1;
  return 0;
}
int memSetRel(void* id, int64_t delta, int mode) {
  auto* m = static_cast<MemReader*>(id);
  int64_t base = mode == SEEK_SET ? 0 : mode == SEEK_CUR ? memGetPos(id) : m->size;
  return memSetAbs(id, base + delta);
}
// Handing back the byte just read only steps pos back, which leaves the single slot free. A
// different byte goes into the slot, and another push is refused while it is occupied.
int memPushBack(void* id, int c) {
  auto* m = static_cast<MemReader*>(id);
  if (m->pushed >= 0) return EOF;
  if (m->pos > 0 && m->data[m->pos - 1] == uint8_t(c)) {
    --m->pos;
    return c;
  }
  m->pushed = c & 0xFF;
  return c;
}
int64_t memLength(void* id) { return static_cast<MemReader*>(id)->size; }
int memCanSeek(void*) { return 1; }
int memTruncate(void*) { return -1; }
int memClose(void*) { return 0; }

// The entries are matched by position, so their order has to follow the fields of
// WavpackStreamReader64.
WavpackStreamReader64 gMemReader = {memRead,   memWrite,   memGetPos,   memSetAbs, memSetRel,
                                    memPushBack, memLength, memCanSeek, memTruncate, memClose};

// Copies all n bytes or none. at never exceeds size, so size - at cannot wrap, whereas at + n
// could. With size 100 and at 90, a request for 20 fails and leaves at unchanged.
bool appendBytes(uint8_t* out, uint32_t size, uint32_t& at, const void* src, uint32_t n) {
  if (n > size - at) return false;
  if (n) std::memcpy(out + at, src, n);
  at += n;
  return true;
}

// Unpacks a version 3 or 4 image into out (size bytes). The whole image must come back:
// exactly size bytes, the stream's full sample count and no block errors.
bool unpackWave(const uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t size) {
  MemReader m{stored, storedSize};
  char error[128] = {};
  // OPEN_WRAPPER makes the library keep the bytes stored around the samples, which are needed to
  // rebuild the WAVE image exactly.
  WavpackContext* wpc = WavpackOpenFileInputEx64(&gMemReader, &m, nullptr, error, OPEN_WRAPPER, 0);
  if (!wpc) return false;
  bool ok = false;
  uint32_t at = 0;
  int channels = WavpackGetNumChannels(wpc);
  int bytes = WavpackGetBytesPerSample(wpc);
  int64_t total = WavpackGetNumSamples64(wpc);
  // An unknown sample count is negative and fails here. The size product is tested before anything
  // is written, and the header is copied last, once the format has been accepted.
  if (channels >= 1 && channels <= 2 && bytes >= 1 && bytes <= 4 && total >= 0 &&
      uint64_t(total) * uint64_t(channels) * uint64_t(bytes) <= size &&
      appendBytes(out, size, at, WavpackGetWrapperData(wpc), WavpackGetWrapperBytes(wpc))) {
    // Drops the header just copied. Otherwise the wrapper read after the samples would contain it
    // again.
    WavpackFreeWrapper(wpc);
    std::vector<int32_t> samples(size_t(4096) * size_t(channels));
    int64_t got = 0;
    ok = true;
    while (got < total) {
      uint32_t want = uint32_t(total - got < 4096 ? total - got : 4096);
      uint32_t n = WavpackUnpackSamples(wpc, samples.data(), want);
      // No samples before the total is reached means a cut or damaged stream; got then stays below
      // total and the image is rejected below.
      if (n == 0) break;
      got += n;
      size_t count = size_t(n) * size_t(channels);
      if (uint64_t(count) * uint64_t(bytes) > uint64_t(size - at)) {
        ok = false;
        break;
      }
      for (size_t i = 0; i < count; ++i) {
        uint32_t s = uint32_t(samples[i]);
        if (bytes == 1) s += 0x80;  // 8-bit WAVE samples are unsigned
        // Writes the low bytes first, as WAVE stores them: a 2-byte sample of -2 becomes FE FF.
        for (int b = 0; b < bytes; ++b) out[at++] = uint8_t(s >> (8 * b));
      }
    }
    // Block errors don't stop the unpacking, so the error count has to be checked after the last
    // sample.
    if (ok && got == total && WavpackGetNumErrors(wpc) == 0) {
      WavpackSeekTrailingWrapper(wpc);
      ok = appendBytes(out, size, at, WavpackGetWrapperData(wpc), WavpackGetWrapperBytes(wpc)) && at == size;
    } else {
      ok = false;
    }
  }
  WavpackCloseFile(wpc);
  return ok;
}

}  // namespace

// Packs a RIFF WAVE image (PCM, 1 or 2 channels, 16 to 24 bits) losslessly. The stream written
// is WavPack 4: no library writes the older form, and the reader decodes both.
void* compressWAVE(const void* data, uint32_t size, uint32_t* outSize) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  WaveImage w;
  if (!parseWave(p, size, w)) {
    std::printf("compressWAVE(): Error! (Probably not a WAV file or a supported WAVE format.)\n");
    return nullptr;
  }
  BlockSink sink;
  sink.limit = size;
  WavpackContext* wpc = WavpackOpenFileOutput(collectBlock, &sink, nullptr);
  bool ok = wpc != nullptr;
  if (ok) {
    WavpackConfig config;
    // Zeroed flags leave the lossy hybrid mode off, which the exact round trip depends on.
    std::memset(&config, 0, sizeof config);
    config.bytes_per_sample = w.container;
    // The full container width, not w.bits: 20-bit samples held in 3 bytes are packed as 24 bits,
    // so their padding bits survive too.
    config.bits_per_sample = w.container * 8;
    config.num_channels = w.channels;
    config.channel_mask = w.channels == 1 ? 4 : 3;
    config.sample_rate = int32_t(w.rate ? w.rate : 44100);
    // Bytes per frame, one sample for each channel. 16-bit stereo gives 4, so 176,400 data bytes
    // are 44,100 frames. parseWave has made sure the division leaves no remainder.
    uint32_t frame = uint32_t(w.container) * w.channels;
    int64_t frames = w.dataBytes / frame;
    // The header has to be added before the first samples for the library to place it in front of
    // them.
    ok = WavpackSetConfiguration64(wpc, &config, frames, nullptr) &&
         WavpackAddWrapper(wpc, const_cast<uint8_t*>(p), w.headerBytes) && WavpackPackInit(wpc);
    std::vector<int32_t> samples;
    const uint8_t* s = p + w.headerBytes;
    for (int64_t done = 0; ok && done < frames;) {
      uint32_t n = uint32_t(frames - done < 4096 ? frames - done : 4096);
      samples.resize(size_t(n) * w.channels);
      for (size_t i = 0; i < samples.size(); ++i, s += w.container) {
        // Samples are sign-extended to 32 bits. For 3 bytes the value is moved to the top and
        // shifted back: FE FF FF gives 0xFFFFFE00, then -2.
        int32_t v = w.container == 2 ? int32_t(int16_t(le::u16(s))) : int32_t(uint32_t(s[0] | (s[1] << 8) | (s[2] << 16)) << 8) >> 8;
        samples[i] = v;
      }
      ok = WavpackPackSamples(wpc, samples.data(), n) != 0;
      done += n;
    }
    // Writes out the last, partly filled block. The bytes after the samples, including a pad byte,
    // can only follow once this is done, and they need a flush of their own.
    ok = ok && WavpackFlushSamples(wpc);
    uint32_t tail = w.headerBytes + w.dataBytes;
    if (ok && tail < size) ok = WavpackAddWrapper(wpc, const_cast<uint8_t*>(p + tail), size - tail) && WavpackFlushSamples(wpc);
    WavpackCloseFile(wpc);
  }
  if (!ok || sink.full || sink.bytes.empty()) {
    std::printf("compressWAVE(): Error! (Probably not a WAV file or a supported WAVE format.)\n");
    return nullptr;
  }
  // The result is copied out of the vector because callers release it with free().
  void* out = std::malloc(sink.bytes.size());
  if (!out) return nullptr;
  std::memcpy(out, sink.bytes.data(), sink.bytes.size());
  *outSize = uint32_t(sink.bytes.size());
  return out;
}

void* decompressWAVE(const void* stored, uint32_t storedSize, uint32_t size) {
  auto* out = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  // A failed allocation and a failed decode share the path below; free() accepts the null pointer.
  if (out && unpackWave(static_cast<const uint8_t*>(stored), storedSize, out, size)) return out;
  std::free(out);
  std::printf("decompressWAVE(): Data integrity error in WAVPACK decompress() routine!\n");
  return nullptr;
}

// ---------------------------------------------------------------- choosing and dispatching

namespace {
// PKR_STORED and PKR_OPTIMAL name no codec and give null like an unknown code. outSize is written
// only on success.
void* compressWith(int32_t code, const void* data, uint32_t size, uint32_t* outSize) {
  switch (code) {
    case PKR_ZLIB: return compressZLIB(data, size, outSize);
    case PKR_BZIP2: return compressBZIP(data, size, outSize);
    case PKR_WAVPACK: return compressWAVE(data, size, outSize);
    default: return nullptr;
  }
}
}  // namespace

// Measures the packed size and discards the data. PKR_OPTIMAL passes the range test but has no
// codec, so it returns -1 like any failure.
int32_t pkrCompressWithKind(void* data, uint32_t size, int32_t code) {
  if (code == PKR_STORED) return int32_t(size);
  if (code < PKR_STORED) return -1;
  uint32_t n = 0;
  void* out = compressWith(code, data, size, &n);
  if (!out) return -1;
  std::free(out);
  return int32_t(n);
}

// Runs every codec in full and keeps only the sizes, so the caller has to compress again with the
// winner. Only a strictly smaller result replaces the current one: if 1000 bytes become 400 with
// both zlib and bzip2, zlib stays. If nothing shrinks the content, it is stored.
int32_t pkrChooseBestCompression(void* data, uint32_t size, uint32_t* bestSize) {
  *bestSize = size;
  if (size == 0) return PKR_STORED;
  int32_t choice = PKR_STORED;
  for (int32_t code : {PKR_ZLIB, PKR_BZIP2, PKR_WAVPACK}) {
    uint32_t n = 0;
    void* out = compressWith(code, data, size, &n);
    // A codec that cannot handle the content is passed over, which is the normal case for WavPack
    // on anything but a WAVE file.
    if (!out) continue;
    std::free(out);
    if (n < *bestSize) {
      *bestSize = n;
      choice = code;
    }
  }
  return choice;
}

// Returns either a new buffer or data itself, and updates compression and storedSize to match.
// When data comes back it has not been freed, whatever releaseInput says, so the caller must
// compare the pointers before releasing either. A codec named outright is kept even if its result
// is larger than the input; only PKR_OPTIMAL compares sizes.
void* PKRCOMP_CompressFile(PKR_FILEINFO* info, void* data, bool releaseInput) {
  int32_t code = info->compression;
  if (code < PKR_STORED) {
    std::printf("Error: PKRCOMP_CompressFile(): compression = OPTIMAL!\n");
    code = PKR_STORED;
  } else if (info->size == 0) {
    std::printf("Error: PKRCOMP_CompressFile(): file size = 0!\n");
    code = PKR_STORED;
  }
  if (code == PKR_OPTIMAL) {
    uint32_t best = 0;
    code = pkrChooseBestCompression(data, info->size, &best);
  }
  info->compression = code;
  if (code == PKR_STORED) {
    info->storedSize = info->size;
    return data;
  }
  uint32_t n = 0;
  void* out = compressWith(code, data, info->size, &n);
  // A codec failure falls back to storing, so a WavPack request for a file that is not WAVE still
  // gives a valid record.
  if (!out) {
    info->compression = PKR_STORED;
    info->storedSize = info->size;
    return data;
  }
  if (releaseInput) std::free(data);
  info->storedSize = n;
  return out;
}

// For stored content the input itself is the result, so ownership passes through and releaseInput
// matters only when the two sizes disagree. For the other codes the input is freed after decoding,
// whether or not that worked.
void* pkrDecompressFile(const PKR_FILEINFO* info, void* stored, bool releaseInput) {
  if (info->compression == PKR_STORED) {
    if (info->storedSize == info->size) return stored;
    if (releaseInput) std::free(stored);
    return nullptr;
  }
  void* out = nullptr;
  switch (info->compression) {
    case PKR_ZLIB: out = decompressZLIB(stored, info->storedSize, info->size); break;
    case PKR_BZIP2: out = decompressBZIP(stored, info->storedSize, info->size); break;
    case PKR_WAVPACK: out = decompressWAVE(stored, info->storedSize, info->size); break;
    default: break;
  }
  if (releaseInput) std::free(stored);
  return out;
}

// Takes over stored in every case: it is freed, or for stored content returned as the result. *crc
// has a meaning only when the result is not null.
void* pkr::decodeWithCrc(const PKR_FILEINFO* info, void* stored, uint32_t* crc) {
  if (info->compression == PKR_ZLIB && info->size >= kFollowFrom) {
    void* out = inflateFollowed(stored, info->storedSize, info->size, crc);
    std::free(stored);
    return out;
  }
  void* out = pkrDecompressFile(info, stored, true);
  if (out) *crc = bufferCRC32(out, info->size);
  return out;
}
